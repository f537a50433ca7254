/*
 * Groups notes into one section per local calendar day, newest day first and newest note first
 * within it. Notes are gathered in a hash under a yyyy-MM-dd key, which then serves as sort key,
 * section id and source of the title. The zone, locale and current time all come in through
 * Calendar, so the result depends on the clock only where the caller passes Calendar::current().
 */
#include "notes/records/NotesDayGrouper.h"

#include <algorithm>

#include <QHash>
#include <QRegularExpression>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/LocalDays.h"

namespace murmela::NotesDayGrouper {

namespace {

const QString kKeyPattern = QStringLiteral("yyyy-MM-dd");

} // namespace

Calendar Calendar::current()
{
    return {QTimeZone::systemTimeZone(), QLocale(), QDateTime::currentDateTimeUtc()};
}

QString longFormatWithoutWeekday(const QLocale &locale)
{
    // The first branch takes a leading weekday with its separators, "dddd, MMMM d, yyyy" becoming
    // "MMMM d, yyyy"; the second takes the comma before a trailing one.
    static const QRegularExpression weekday(QStringLiteral(R"(\s*dddd[\s,.]*|[\s,]*dddd)"));
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(weekday);
    return format.trimmed();
}

QString mediumDate(QDate date, const QLocale &locale)
{
    // Qt has a short and a long style only: the long one without its weekday and with the
    // month abbreviated is the medium one ("Mar 14, 2025", "14. März 2025", "2025年3月14日").
    QString format = longFormatWithoutWeekday(locale);
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return locale.toString(date, format);
}

QList<Section> sections(
    const QList<NoteItem> &notes, const QString &todayLabel, const QString &yesterdayLabel, const Calendar &calendar)
{
    QHash<QString, QList<NoteItem>> groups;
    LocalDays days(calendar.timeZone);
    QDate keyed;
    QString key;
    for (const NoteItem &note : notes) {
        // Neighbouring notes of the same day reuse the formatted key; the empty check makes the
        // first note format one.
        if (const QDate day = days.dayOf(note.updatedAt); day != keyed || key.isEmpty()) {
            keyed = day;
            key = day.toString(kKeyPattern);
        }
        groups[key].append(note);
    }
    QStringList keys = groups.keys();
    // The hash has no order; zero-padded keys with the year first sort as text just as their dates
    // do.
    std::sort(keys.begin(), keys.end(), std::greater<>());

    // Today is judged in the calendar's zone: 23:30 UTC on March 1 is already March 2 at UTC+1,
    // making March 1 yesterday.
    const QDateTime now = calendar.now.toTimeZone(calendar.timeZone);
    const QString todayKey = now.date().toString(kKeyPattern);
    const QString yesterdayKey = now.date().addDays(-1).toString(kKeyPattern);

    QList<Section> result;
    result.reserve(keys.size());
    for (const QString &key : keys) {
        Section section;
        section.id = key;
        if (key == todayKey) {
            section.title = todayLabel;
        } else if (key == yesterdayKey) {
            section.title = yesterdayLabel;
        } else {
            const QDate day = QDate::fromString(key, kKeyPattern);
            // A key that does not parse back into a date becomes the title itself.
            section.title = day.isValid() ? mediumDate(day, calendar.locale) : key;
        }
        section.notes = groups.value(key);
        std::stable_sort(section.notes.begin(), section.notes.end(),
            [](const NoteItem &a, const NoteItem &b) { return a.updatedAt > b.updatedAt; });
        result.append(std::move(section));
    }
    return result;
}

QList<Section> sections(const QList<NoteItem> &notes, const Calendar &calendar)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    return sections(notes, language.t(u"notes.today"), language.t(u"notes.yesterday"), calendar);
}

} // namespace murmela::NotesDayGrouper
