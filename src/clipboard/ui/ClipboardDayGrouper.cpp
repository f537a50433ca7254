#include "clipboard/ui/ClipboardDayGrouper.h"

#include "foundation/L10n/AppLanguageStore.h"

namespace murmela::ClipboardDayGrouper {

QList<Section> sections(const QList<ClipboardEntry> &entries, const QString &todayLabel, const QString &yesterdayLabel,
    const Calendar &calendar)
{
    // The notes' day sections decide the days, their order and titles; each entry stands in as a
    // note updated at noon of its copy day, named by its position. One time per day makes the
    // notes' newest-first order within a day a stable no-op, so each day keeps the list's order:
    // the chosen sort order, pinned entries first.
    QList<NoteItem> days;
    days.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        NoteItem day;
        day.id = QString::number(i);
        const QDate date = entries.at(i).copiedAt.toTimeZone(calendar.timeZone).date();
        day.updatedAt = QDateTime(date, QTime(12, 0), calendar.timeZone);
        days.append(std::move(day));
    }
    QList<Section> result;
    for (const NotesDayGrouper::Section &daySection :
        NotesDayGrouper::sections(days, todayLabel, yesterdayLabel, calendar)) {
        Section section {daySection.id, daySection.title, {}};
        section.entries.reserve(daySection.notes.size());
        for (const NoteItem &day : daySection.notes)
            section.entries.append(entries.at(day.id.toLongLong()));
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
