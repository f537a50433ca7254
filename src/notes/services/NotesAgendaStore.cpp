/*
 * Loads one local day of calendar events, publishes them as items and derives merged busy blocks
 * from them. A load asks the source for access, reads the events of the day window, sorts them,
 * finds the note each one links to and writes link rows to the notes database. It suspends twice
 * on the way, so after each wait it checks the shared alive flag and the generation counter before
 * touching members. busyBlocks then works on the published items and depends on their order.
 */
#include "notes/services/NotesAgendaStore.h"

#include <algorithm>
#include <cmath>

#include <QUuid>

#include "base/Dates.h"
#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NoteCalendarLink.h"
#include "notes/database/NotesDatabase.h"
#include "notes/database/NotesKnowledgeIndex.h"

namespace murmela {

namespace {

// One factory for the whole process, created on first use, so installing it does not depend on the
// order in which static objects are initialised.
NotesAgendaStore::SourceFactory &installedFactory()
{
    static NotesAgendaStore::SourceFactory factory;
    return factory;
}

// Falls back both when no factory is installed and when the factory returns null, so a store can
// use its source without a null check.
std::unique_ptr<CalendarEventSource> madeSource()
{
    if (const auto &factory = installedFactory())
        if (auto source = factory())
            return source;
    return std::make_unique<NoCalendarEventSource>();
}

// Shortest text that reads back to the same double, with at least one digit after the point.
QString seconds(const QDateTime &date)
{
    const double value = double(date.toMSecsSinceEpoch()) / 1000.0;
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // The 'g' format may choose an exponent. A value such as 1.7e+09 is then written out as
    // 1700000000, and the step below makes it 1700000000.0.
    if (text.contains(u'e') || text.contains(u'E'))
        text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

// An invalid date becomes an absent value, so the link row carries no time rather than a malformed
// one.
std::optional<QString> isoOrNone(const QDateTime &date)
{
    if (!date.isValid())
        return std::nullopt;
    return Dates::toIso8601(date);
}

} // namespace

QString NotesAgendaStore::BusyBlock::identity() const
{
    return seconds(startDate) + u'-' + seconds(endDate);
}

// Affects stores constructed afterwards; an existing store keeps the source it took in its
// constructor.
void NotesAgendaStore::installSourceFactory(SourceFactory factory)
{
    installedFactory() = std::move(factory);
}

NotesAgendaStore::NotesAgendaStore(QObject *parent)
    : NotesAgendaStore(Dependencies {}, parent)
{
}

NotesAgendaStore::NotesAgendaStore(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_source(dependencies.source ? std::move(dependencies.source) : madeSource())
    , m_database(dependencies.database)
    , m_now(std::move(dependencies.now))
{
}

// Suspended loads share this flag. Once it is false they end at their next check without reading a
// member of the destroyed store.
NotesAgendaStore::~NotesAgendaStore()
{
    *m_alive = false;
}

// Looked up at each use and not kept, so a shared database opened after the store was constructed
// is still found.
NotesDatabase *NotesAgendaStore::database() const
{
    if (m_database)
        return m_database;
    return NotesDatabase::hasShared() ? &NotesDatabase::shared() : nullptr;
}

std::pair<QDateTime, QDateTime> NotesAgendaStore::dayWindow(const QDateTime &date)
{
    const QDateTime start = date.toLocalTime().date().startOfDay();
    // Moves the calendar date by one instead of adding 86400 seconds, which would miss the next
    // day's start when the clocks change.
    QDateTime end = start.addDays(1);
    if (!end.isValid())
        end = start.addSecs(86400);
    return {start, end};
}

// The same event gives the same id on every load, which lets recordLink find the row written
// earlier. Identifier "abc" gives the provider name followed by ":abc:single".
QString NotesAgendaStore::linkID(const QString &eventIdentifier)
{
    return QLatin1String(NoteCalendarLink::kEvolutionProvider) + u':' + eventIdentifier + QStringLiteral(":single");
}

std::optional<QString> NotesAgendaStore::linkedNoteID(const std::optional<QString> &notes)
{
    if (!notes)
        return std::nullopt;
    // Links without a target id are passed over, so a later link in the same notes can still
    // decide.
    for (const NotesKnowledgeIndex::Link &link : NotesKnowledgeIndex::links(*notes))
        if (link.targetID)
            return link.targetID;
    return std::nullopt;
}

QCoro::Task<void> NotesAgendaStore::load(QDateTime date)
{
    // This copy lives in the coroutine and outlives the store. After a wait the flag has to be
    // tested before m_generation, because the latter is a member and may be gone.
    const std::shared_ptr<bool> alive = m_alive;
    // With two overlapping loads numbered 1 and 2, the first resumes, sees 2 and ends. It must
    // leave m_loading alone then, since the newer load is still running.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_errorMessage.reset();
    Q_EMIT changed();

    CalendarEventSource::Access access = CalendarEventSource::Access::refused;
    std::optional<QString> failure;
    try {
        access = co_await m_source->requestAccess();
    } catch (const Error &error) {
        failure = error.message();
    } catch (...) {
        failure = AppLanguageStore::shared().t(u"notes.agenda.permission");
    }
    // A newer load, or the store's end, decides instead of this one.
    if (!*alive || generation != m_generation)
        co_return;
    // An exception during the access request leaves the items of the previous load in place beside
    // the message, while a refusal below clears them.
    if (failure) {
        m_errorMessage = failure;
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    if (access == CalendarEventSource::Access::refused) {
        m_errorMessage = AppLanguageStore::shared().t(u"notes.agenda.permission");
        m_items.clear();
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }

    const auto [start, end] = dayWindow(date);
    QList<CalendarEvent> events;
    try {
        auto pendingEvents = m_source->events(start, end);
        events = co_await std::move(pendingEvents);
    } catch (...) {
        // A failed read is treated as a day without events: the items become empty and no error
        // message is set.
        events.clear();
    }
    // Reading the events was a second wait, so the store may have gone or a newer load begun since
    // the first check.
    if (!*alive || generation != m_generation)
        co_return;

    // busyBlocks compares each item only with the last block and so needs ascending starts. The
    // stable sort keeps events with equal starts in the source's order.
    std::stable_sort(
        events.begin(), events.end(), [](const CalendarEvent &a, const CalendarEvent &b) { return a.start < b.start; });
    const QString stamp = Dates::toIso8601(m_now ? m_now() : QDateTime::currentDateTimeUtc());
    const QString untitled = AppLanguageStore::shared().t(u"notes.agenda.untitled");
    QList<Item> items;
    items.reserve(events.size());
    for (const CalendarEvent &event : events) {
        Item item;
        // A generated id differs on each load, so it cannot serve to recognise the event later;
        // the link below is therefore recorded only for events with their own identifier.
        item.id = event.identifier.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : event.identifier;
        item.title = event.title.value_or(untitled);
        item.startDate = event.start;
        item.endDate = event.end;
        item.calendarTitle = event.calendarTitle;
        item.noteID = linkedNoteID(event.notes);
        if (item.noteID && !event.identifier.isEmpty())
            recordLink(event, item, stamp);
        items.append(std::move(item));
    }
    m_items = std::move(items);
    m_loading = false;
    Q_EMIT changed();
}

// The caller must have set item.noteID and checked that the event's identifier is not empty; the
// note id is dereferenced here without a test.
void NotesAgendaStore::recordLink(const CalendarEvent &event, const Item &item, const QString &stamp)
{
    NotesDatabase *db = database();
    // A link in some calendar to a note this database does not hold is not recorded.
    if (!db || !db->note(*item.noteID))
        return;
    NoteCalendarLink link;
    link.id = linkID(event.identifier);
    link.noteID = *item.noteID;
    link.provider = QLatin1String(NoteCalendarLink::kEvolutionProvider);
    link.providerItemID = event.identifier;
    link.relationKind = QLatin1String(NoteCalendarLink::kEventRelation);
    link.titleSnapshot = item.title;
    link.startAt = isoOrNone(event.start);
    link.endAt = isoOrNone(event.end);
    link.createdAt = stamp;
    link.updatedAt = stamp;
    // The row keeps the time it was first written.
    for (const NoteCalendarLink &existing : db->calendarLinks(link.noteID))
        if (existing.id == link.id && !existing.createdAt.isEmpty())
            link.createdAt = existing.createdAt;
    // The item is shown whatever the write says.
    db->upsertCalendarLink(link);
}

// Uses the items of the last published load and does not fetch anything, so a date outside the
// loaded day yields only what happens to reach into it.
QList<NotesAgendaStore::BusyBlock> NotesAgendaStore::busyBlocks(const QDateTime &date) const
{
    const auto [dayStart, dayEnd] = dayWindow(date);
    QList<BusyBlock> blocks;
    for (const Item &item : m_items) {
        const QDateTime start = std::max(dayStart, item.startDate);
        const QDateTime end = std::min(dayEnd, item.endDate);
        // Drops items that lie outside the day, have no length or end before they start.
        if (!(end > start))
            continue;
        // Touching counts as overlapping: 9:00-10:00 and 10:00-11:00 become 9:00-11:00. Taking the
        // later end keeps 11:00 when a 10:15-10:30 item follows.
        if (!blocks.isEmpty() && blocks.last().endDate >= start) {
            blocks.last().endDate = std::max(blocks.last().endDate, end);
            continue;
        }
        blocks.append({start, end});
    }
    return blocks;
}

} // namespace murmela

#include "moc_NotesAgendaStore.cpp"
