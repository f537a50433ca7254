#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "notes/reminders/ReminderDateDetector.h"
#include "notes/records/ReminderDraft.h"

namespace murmela {

// Turns one typed or dictated English or Russian phrase into a reminder draft: when it is due and
// what it says. A date detector has the first word; relative spoken rules ("in 2 hours",
// "tomorrow at 5", "завтра в 9 вечера") take over when it finds nothing usable. Keeps no state.
class ReminderNLParser final
{
public:
    // The first date phrase of a text, read against the reference in the given zone.
    using DateDetector = std::function<std::optional<ReminderDateMatch>(
        const QString &text, const QDateTime &reference, const QTimeZone &zone)>;

    // Days and hours are read in `timeZone`; an empty detector goes straight to the relative rules.
    explicit ReminderNLParser(
        QTimeZone timeZone = QTimeZone::systemTimeZone(), DateDetector detector = &detectReminderDate);

    // A draft due after `reference` (callers pass the current time), or nothing when no date was
    // understood; never the text alone.
    std::optional<ReminderDraft> parse(const QString &text, const QDateTime &reference) const;

private:
    std::optional<ReminderDraft> parseRelativeSpoken(const QString &text, const QDateTime &reference) const;
    // The first match's first group and, when it took part, its second; nothing without a first.
    static std::optional<std::pair<QString, std::optional<QString>>> matchFirst(
        const QString &text, const QString &pattern);
    // The text without its "remind me" prefix, trimmed.
    static QString cleanReminderText(const QString &text);

    QTimeZone m_timeZone;
    DateDetector m_detector;
};

} // namespace murmela
