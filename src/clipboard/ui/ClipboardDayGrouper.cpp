#include "clipboard/ui/ClipboardDayGrouper.h"

#include <QHash>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/LocalDays.h"

namespace murmela::ClipboardDayGrouper {

QList<Section> sections(const QList<ClipboardEntry> &entries, const QString &todayLabel, const QString &yesterdayLabel,
    const Calendar &calendar)
{
    // The notes' day sections decide the days, their order and titles; each copy day stands in
    // as one note updated at its noon, named by its place. The entries of a day then follow in
    // the list's order: the chosen sort order, pinned entries first. One stand-in a day, not one
    // an entry: a list of 2,000 entries was grouped in milliseconds of the window's opening.
    QList<NoteItem> days;
    QHash<QDate, qsizetype> dayIndex;
    QList<QList<qsizetype>> dayEntries;
    LocalDays localDays(calendar.timeZone);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QDate date = localDays.dayOf(entries.at(i).copiedAt);
        auto known = dayIndex.constFind(date);
        if (known == dayIndex.constEnd()) {
            NoteItem day;
            day.id = QString::number(days.size());
            day.updatedAt = QDateTime(date, QTime(12, 0), calendar.timeZone);
            known = dayIndex.insert(date, days.size());
            days.append(std::move(day));
            dayEntries.append(QList<qsizetype>());
        }
        dayEntries[*known].append(i);
    }
    QList<Section> result;
    for (const NotesDayGrouper::Section &daySection :
        NotesDayGrouper::sections(days, todayLabel, yesterdayLabel, calendar)) {
        Section section {daySection.id, daySection.title, {}};
        for (const NoteItem &day : daySection.notes) {
            const QList<qsizetype> &listed = dayEntries.at(day.id.toLongLong());
            section.entries.reserve(section.entries.size() + listed.size());
            for (const qsizetype i : listed)
                section.entries.append(entries.at(i));
        }
        result.append(std::move(section));
    }
    return result;
}

QList<Section> sections(const QList<ClipboardEntry> &entries, const Calendar &calendar)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    return sections(entries, language.t(u"clipboard.today"), language.t(u"clipboard.yesterday"), calendar);
}

} // namespace murmela::ClipboardDayGrouper
