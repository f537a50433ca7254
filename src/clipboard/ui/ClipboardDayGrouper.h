#pragma once

#include <QList>
#include <QString>

#include "clipboard/ClipboardEntry.h"
#include "notes/records/NotesDayGrouper.h"

// Splits clipboard entries into one section per calendar day of their copy time, newest day
// first, with the notes' day pattern and titles. Pure: any thread.
namespace murmela::ClipboardDayGrouper {

// The time zone decides the day boundaries, the locale the dates of older days, `now` which
// days are today and yesterday.
using Calendar = NotesDayGrouper::Calendar;

struct Section
{
    // The day as "yyyy-MM-dd" in the calendar's time zone.
    QString id;
    // The today or yesterday label, else the day as a medium-style date of the locale.
    QString title;
    // In their input order (the list's sort order), not re-sorted by copy time.
    QList<ClipboardEntry> entries;

    bool operator==(const Section &) const = default;
};

QList<Section> sections(const QList<ClipboardEntry> &entries, const QString &todayLabel, const QString &yesterdayLabel,
    const Calendar &calendar);

// Titled with "clipboard.today" and "clipboard.yesterday" in the UI language. Main thread.
QList<Section> sections(const QList<ClipboardEntry> &entries, const Calendar &calendar = Calendar::current());

} // namespace murmela::ClipboardDayGrouper
