/*
 * Turns a suggested action into a call on one of the Environment's functions and its result into a
 * status line. execute picks the branch by type and awaits it, and an exception from a branch
 * becomes the general failure line. Reminders and events fall back on the label and on a delay
 * from now when text or time is missing. desktop() fills in the real functions, and the
 * constructor accepts others in their place.
 */
#include "self/actions/SelfActionExecutor.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include "foundation/L10n/UiText.h"
#include "notes/reminders/ReminderBridge.h"
#include "notes/reminders/ReminderSchedulingService.h"
#include "self/actions/SelfMailDraftBridge.h"

namespace murmela {

namespace {

// Items made for the assistant link back to this note id.
const QString kNoteID = QStringLiteral("self");

QString failed()
{
    return uitext::t(u"self.companion.actionFailed");
}

} // namespace

SelfActionExecutor::Environment SelfActionExecutor::desktop()
{
    Environment environment;
    environment.createReminder
        = [](QString reminderID, QString title, QDateTime due) -> QCoro::Task<std::optional<QString>> {
        auto creating = ReminderBridge::createSystemReminder(reminderID, kNoteID, title, due);
        std::optional<QString> made = co_await std::move(creating);
        // Most Linux desktops keep no reminders for other programs: murmela's own notification
        // stands in then, as it does for a note's reminder.
        const QString identifier = QStringLiteral("murmela-self-reminder-") + reminderID;
        // Tried only when the bridge gave no id. The notification's identifier then serves as the
        // id, so executeReminder reports success; if scheduling fails too, `made` stays empty.
        if (!made && ReminderSchedulingService::scheduleNotificationAs(identifier, {}, title, due))
            made = identifier;
        co_return made;
    };
    environment.createEvent = [](QString reminderID, QString title, QDateTime start) {
        return ReminderBridge::createCalendarEvent(std::move(reminderID), kNoteID, std::move(title), std::move(start));
    };
    environment.saveToMind = [](MindCaptureRequest request) { return MindCaptureIngest::ingest(std::move(request)); };
    environment.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    environment.now = [] { return QDateTime::currentDateTime(); };
    return environment;
}

SelfActionExecutor::SelfActionExecutor(Environment environment)
    : m_environment(std::move(environment))
{
}

std::optional<QDateTime> SelfActionExecutor::parseDate(const std::optional<QString> &text)
{
    // Fixes the shape first, because the ISO parser also takes other forms, such as a date alone
    // or a time without an offset.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!text || !form.match(*text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODate);
    // The pattern checks digits, not ranges: month 13 matches it and is turned away here.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QCoro::Task<std::optional<QString>> SelfActionExecutor::execute(SelfAction action)
{
    // Each branch is awaited inside the try, since an exception thrown in a coroutine surfaces at
    // its await. Handing the task on unawaited would let it get past the handler.
    try {
        if (action.type == u"remind_me") {
            auto running = executeReminder(std::move(action));
            co_return co_await running;
        }
        if (action.type == u"schedule") {
            auto running = executeSchedule(std::move(action));
            co_return co_await running;
        }
        if (action.type == u"save_to_mind" || action.type == u"save_to_life") {
            // Worked out before `action` is moved into the call.
            const bool intoNotebook = action.type == u"save_to_mind";
            auto running = executeSave(std::move(action), intoNotebook);
            co_return co_await running;
        }
        if (action.type == u"send_email")
            co_return executeMailDraft(action);
    } catch (const std::exception &) {
        co_return failed();
    }
    // An unknown type gives no line at all, which a caller can tell from a failure.
    co_return std::nullopt;
}

QCoro::Task<QString> SelfActionExecutor::executeReminder(SelfAction action)
{
    // A blank text gives way to the label; any other text is used untrimmed.
    const QString title = action.text && !action.text->trimmed().isEmpty() ? *action.text : action.label;
    // A missing or unreadable time becomes one hour from now (3600 s).
    const QDateTime due = parseDate(action.at).value_or(m_environment.now().addSecs(kReminderDelaySeconds));
    auto creating = m_environment.createReminder(action.id, title, due);
    const std::optional<QString> id = co_await creating;
    co_return id ? uitext::t(u"self.companion.reminderCreated") : failed();
}

QCoro::Task<QString> SelfActionExecutor::executeSchedule(SelfAction action)
{
    // The text whenever there is one, even blank.
    const QString title = action.text.value_or(action.label);
    // The fallback is two hours from now (7200 s).
    const QDateTime start = parseDate(action.at).value_or(m_environment.now().addSecs(kEventDelaySeconds));
    auto creating = m_environment.createEvent(action.id, title, start);
    const std::optional<QString> id = co_await creating;
    co_return id ? uitext::t(u"self.companion.eventCreated") : failed();
}

QCoro::Task<QString> SelfActionExecutor::executeSave(SelfAction action, bool intoNotebook)
{
    MindCaptureRequest request;
    request.source = MindCaptureRequest::Source::InApp;
    request.action = MindCaptureRequest::Action::SaveText;
    // Text that is present but blank does not fall back on the label; it is handed on empty.
    request.text = action.text.value_or(action.label).trimmed();
    // A notebook given with "save_to_life" is ignored.
    if (intoNotebook && action.notebook)
        request.notebookTitle = action.notebook->trimmed();
    auto saving = m_environment.saveToMind(std::move(request));
    const MindCaptureIngest::SaveResult result = co_await saving;
    switch (result.outcome) {
    case MindCaptureIngest::Outcome::Saved:
        co_return uitext::t(u"mind.savedToMind");
    case MindCaptureIngest::Outcome::Queued:
        // Why it waits, when the capture said: a refusal or a save that may have gone is no queue.
        if (!result.notice.isEmpty() && result.notice != uitext::t(u"mind.saveToMindQueued"))
            co_return result.notice;
        // A notice equal to the Mind line ends up here as well, so that "save_to_life" still gets
        // its own wording.
        co_return intoNotebook ? uitext::t(u"mind.saveToMindQueued") : uitext::t(u"self.life.saveQueued");
    // Every outcome other than Saved and Queued reads as a failure.
    default:
        co_return failed();
    }
}

QString SelfActionExecutor::executeMailDraft(const SelfAction &action)
{
    // A missing recipient or text becomes an empty value, and the draft is still built with the
    // fixed subject.
    return SelfMailDraftBridge::insert(action.to.value_or(QString()), QString::fromLatin1(kMailSubject),
        action.text.value_or(QString()), m_environment.openUrl);
}

} // namespace murmela
