#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "notes/records/NoteItem.h"

// Splits a list of notes into one section per local day of their last update, newest day first.
// Pure: any thread.
namespace murmela::NotesDayGrouper {

// The days are those of `timeZone`; `now` decides which of them is today and yesterday.
struct Calendar
{
    QTimeZone timeZone;
    QLocale locale;
    QDateTime now;

    // The system's time zone and locale at the present moment.
    static Calendar current();
};

struct Section
{
    // The day as "yyyy-MM-dd" in the calendar's time zone; unique among the sections.
    QString id;
    // The today or yesterday label, else the day as a medium-style date of the locale.
    QString title;
    // Most recently updated first; equal times keep their input order.
    QList<NoteItem> notes;

    bool operator==(const Section &) const = default;
};

QList<Section> sections(
    const QList<NoteItem> &notes, const QString &todayLabel, const QString &yesterdayLabel, const Calendar &calendar);

// The same titled "Today" and "Yesterday" in the current UI language. Main thread only (it reads
// the UI language).
QList<Section> sections(const QList<NoteItem> &notes, const Calendar &calendar);

// The locale's long date format without its weekday ("MMMM d, yyyy", "d. MMMM yyyy").
QString longFormatWithoutWeekday(const QLocale &locale);

// A date as the locale writes it in medium style: day, abbreviated month and year, no weekday.
QString mediumDate(QDate date, const QLocale &locale);

} // namespace murmela::NotesDayGrouper
