#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "mind/capture/MindCaptureIngest.h"
#include "self/records/SelfAction.h"

namespace murmela {

// Carries out an action the assistant suggests with a reply: a reminder or an event in the
// desktop's calendar store, a save into Mind, a mail draft. Main thread.
class SelfActionExecutor final
{
public:
    // What the actions reach of the desktop and the application.
    struct Environment
    {
        // The new item's id, or none when refused or failed.
        std::function<QCoro::Task<std::optional<QString>>(QString reminderID, QString title, QDateTime due)>
            createReminder;
        std::function<QCoro::Task<std::optional<QString>>(QString reminderID, QString title, QDateTime start)>
            createEvent;
        std::function<QCoro::Task<MindCaptureIngest::SaveResult>(MindCaptureRequest request)> saveToMind;
        // True when the desktop says it opened the address.
        std::function<bool(const QUrl &url)> openUrl;
        std::function<QDateTime()> now;
    };

    static constexpr int kReminderDelaySeconds = 3600;
    static constexpr int kEventDelaySeconds = 7200;
    static constexpr const char *kMailSubject = "Murmela Self draft";

    // The reminder bridge, the Mind capture, the desktop's opener and the system clock.
    static Environment desktop();

    explicit SelfActionExecutor(Environment environment = desktop());

    // The status line of the action, or none for a type it does not know (matched exactly).
    // Never throws.
    QCoro::Task<std::optional<QString>> execute(SelfAction action);

    // An internet date-time with "Z" or a numeric offset and no fractions; none for anything else.
    static std::optional<QDateTime> parseDate(const std::optional<QString> &text);

private:
    QCoro::Task<QString> executeReminder(SelfAction action);
    QCoro::Task<QString> executeSchedule(SelfAction action);
    QCoro::Task<QString> executeSave(SelfAction action, bool intoNotebook);
    QString executeMailDraft(const SelfAction &action);

    Environment m_environment;
};

} // namespace murmela
