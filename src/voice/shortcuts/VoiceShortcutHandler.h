#pragma once

#include <optional>
#include <utility>

#include <QDateTime>
#include <QString>

#include "self/records/SelfAction.h"

namespace murmela {

// The few commands a message to the assistant may open with ("remind me", "send email", "save to
// mind", "save to life", "schedule"), each turned into the assistant's action. No state; reads the
// UI language for the labels; any thread.
class VoiceShortcutHandler final
{
public:
    // `now` is the clock the dates are read against.
    explicit VoiceShortcutHandler(QDateTime now = QDateTime::currentDateTime());

    // The action the trimmed message opens with; none for no command.
    std::optional<SelfAction> parseLocal(const QString &message) const;

    // The date a text names ("tomorrow" at 9 when a 9 is in it, else at 10; otherwise what the
    // reminder parser reads) and the text without its time words; no date and the text unchanged
    // when it names none.
    std::pair<std::optional<QDateTime>, QString> extractDate(const QString &text) const;
    // Each time word ("tomorrow", "at", "9am"...) replaced by a space wherever it stands, letter
    // case ignored, then trimmed.
    static QString stripTimeWords(const QString &text);

private:
    std::optional<SelfAction> parseReminder(const QString &text) const;
    std::optional<SelfAction> parseSchedule(const QString &text) const;
    std::optional<SelfAction> parseEmail(const QString &text) const;
    std::optional<SelfAction> parseMindSave(const QString &text) const;
    std::optional<SelfAction> parseLifeSave(const QString &text) const;

    QDateTime m_now;
};

} // namespace murmela
