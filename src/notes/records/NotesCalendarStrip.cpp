/*
 * Does the journal's date arithmetic on calendar dates in the given zone, not on elapsed seconds,
 * and turns a date back into a moment only through startOfDay.
 */
#include "notes/records/NotesCalendarStrip.h"

#include <algorithm>

namespace murmela::NotesCalendarStrip {

QList<QDateTime> days(const QDateTime &around, int radius, const QTimeZone &timeZone)
{
    QList<QDateTime> result;
    if (radius < 0 || !around.isValid())
        return result;
    const QDate anchor = around.toTimeZone(timeZone).date();
    // Both ends are included: radius 3 gives seven days, radius 0 just the anchor.
    for (int offset = -radius; offset <= radius; ++offset) {
        const QDate day = anchor.addDays(offset);
        if (day.isValid())
            result.append(day.startOfDay(timeZone));
    }
    return result;
}

std::pair<QDateTime, QDateTime> dayRange(const QDateTime &date, const QTimeZone &timeZone)
{
    const QDate day = date.toTimeZone(timeZone).date();
    // The end is the start of the next date, not 24 hours later, so a day of 23 or 25 hours is
    // still covered exactly.
    return {day.startOfDay(timeZone), day.addDays(1).startOfDay(timeZone)};
}

QList<NoteItem> notes(const QList<NoteItem> &notes, const QDateTime &day, const QTimeZone &timeZone)
{
    const QDate wanted = day.toTimeZone(timeZone).date();
    QList<NoteItem> kept;
    for (const NoteItem &note : notes) {
        if (note.updatedAt.toTimeZone(timeZone).date() == wanted)
            kept.append(note);
    }
    std::stable_sort(
        kept.begin(), kept.end(), [](const NoteItem &a, const NoteItem &b) { return a.updatedAt > b.updatedAt; });
    return kept;
}

} // namespace murmela::NotesCalendarStrip
