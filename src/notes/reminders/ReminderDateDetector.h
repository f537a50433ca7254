#pragma once

#include <optional>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace murmela {

// The first date phrase found in a text: where it stands (UTF-16 offsets) and the point in time it
// names, absent when the phrase names no real date ("31 February").
struct ReminderDateMatch
{
    qsizetype start = 0;
    qsizetype length = 0;
    std::optional<QDateTime> date;

    bool operator==(const ReminderDateMatch &) const = default;
};

// Finds calendar dates and weekdays in English and Russian text, with a time of day before or
// after them: "friday at 5pm", "at 17:30 on March 3", "12 марта 2027", "в пятницу в 9 вечера",
// "2027-03-12", "12.03.2027". Days and hours are read in `zone`; a weekday is the next one after
// the reference's day (the same day only when the time given is still ahead), a date without a
// year the next one from the reference's day on, and a phrase without a time of day means 09:00.
// Relative phrases ("tomorrow", "in 2 hours", "at 5") are left to the caller's own rules.
std::optional<ReminderDateMatch> detectReminderDate(
    const QString &text, const QDateTime &reference, const QTimeZone &zone);

} // namespace murmela
