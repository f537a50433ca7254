#pragma once

#include <utility>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include "notes/records/NoteItem.h"

// The journal's strip of days and the notes of one of its days. Pure: any thread.
namespace murmela::NotesCalendarStrip {

// The starts of the days from `radius` days before the day of `around` to `radius` days after,
// ascending, in calendar days of `timeZone` (a daylight-saving change still gives midnights).
// A negative radius gives nothing.
QList<QDateTime> days(const QDateTime &around, int radius, const QTimeZone &timeZone);

// The start of the day of `date` and the start of the next day, in `timeZone`.
std::pair<QDateTime, QDateTime> dayRange(const QDateTime &date, const QTimeZone &timeZone);

// The notes last updated on the day of `day`, latest first; equal times keep their order.
QList<NoteItem> notes(const QList<NoteItem> &notes, const QDateTime &day, const QTimeZone &timeZone);

} // namespace murmela::NotesCalendarStrip
