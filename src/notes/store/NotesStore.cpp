/*
 * Holds the state of a notes view, personal notes and the team space, and loads it through
 * coroutines. A selection or a search changes the state through setters that signal, then starts a
 * list read; its answer is taken over only if no newer read began meanwhile. Team calls first ask
 * for a session, turn exceptions into a text and then update the lists or the error. A coroutine
 * may outlive the store, so after a wait members are touched only behind a Live check, and new
 * code must keep to that.
 */
#include "notes/store/NotesStore.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QPointer>
#include <QScopeGuard>
#include <QSet>

#include <QCoro/QCoroTimer>

#include "account/AuthError.h"
#include "base/Coro.h"
#include "base/Error.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/records/NotesEmptyGuard.h"
#include "notes/services/NotesSyncStatus.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace NotesNavigation {

namespace {
// One slot for the whole process: a second set replaces the first id, which waits here until a
// store takes it in applyPendingSelectionAsync.
std::optional<QString> g_pendingNoteID;
} // namespace

std::optional<QString> pendingNoteID()
{
    return g_pendingNoteID;
}

void setPendingNoteID(const std::optional<QString> &noteID)
{
    g_pendingNoteID = noteID;
}

std::optional<QString> takePendingNoteID()
{
    // Reads and clears in one step: the first taker gets the id, a second gets none, so one
    // request selects its note once.
    return std::exchange(g_pendingNoteID, std::nullopt);
}

} // namespace NotesNavigation

namespace {

const QString kStoreNotesDidChange = QStringLiteral("murmela.notesDidChange");

// Whether a server answer replaces the local text match for this search text.
bool storeServerMode(const QString &trimmed)
{
    // "a" has size 1 and stays with the local match, "ab" has size 2 and may use server ids.
    // scheduleServerSearch tests the same bound itself, so the two must change together.
    return trimmed.size() >= 2;
}

} // namespace

NotesStore::Services NotesStore::defaultServices()
{
    Services services;
    services.searchIDs = &NotesSearchClient::searchIDs;
    services.searchDelay = []() -> QCoro::Task<void> {
        auto pendingSleepFor = QCoro::sleepFor(std::chrono::milliseconds(kServerSearchDelayMs));
        co_await std::move(pendingSleepFor);
    };
    services.searchToken = [](QString, QString storedToken) -> QCoro::Task<QString> { co_return storedToken; };
    // Without a base URL session() reports no application, so by default no team call reaches the
    // service.
    services.baseURL = [] { return std::optional<QString>(); };
    services.accessToken = [](QString) -> QCoro::Task<QString> {
        // The co_return below is never reached but makes this lambda a coroutine: the error then
        // comes out at the co_await, inside the caller's try, as it would from a real token
        // request.
        throw AuthError(AuthError::Kind::notLoggedIn);
        co_return QString();
    };
    services.teamFetch = &TeamNotesService::fetch;
    services.teamCreateFolder = &TeamNotesService::createFolder;
    services.teamPublish = &TeamNotesService::publish;
    services.teamUpdate = &TeamNotesService::update;
    services.teamRemove = &TeamNotesService::remove;
    services.postNotesChanged = [](const std::optional<QString> &noteID) {
        QVariantMap userInfo;
        if (noteID)
            userInfo.insert(QStringLiteral("object"), *noteID);
        NotificationCenter::shared().post(kStoreNotesDidChange, userInfo);
    };
    services.tagSmartFolders = [] { return NotesTagSmartFolderStore::shared().items(); };
    services.refreshSyncStatus = [] { NotesSyncStatus::shared().refreshFromLocal(); };
    return services;
}

NotesStore::NotesStore(NotesDatabase &db, Services services, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_services(std::move(services))
{
    // A caller may pass only the services it wants to replace; the empty ones take the defaults.
    // After this every service can be called without a check, so a new member of Services needs a
    // default and a fill line too.
    Services defaults = defaultServices();
    auto fill = [](auto &mine, auto &fallback) {
        if (!mine)
            mine = std::move(fallback);
    };
    fill(m_services.searchIDs, defaults.searchIDs);
    fill(m_services.searchDelay, defaults.searchDelay);
    fill(m_services.searchToken, defaults.searchToken);
    fill(m_services.baseURL, defaults.baseURL);
    fill(m_services.accessToken, defaults.accessToken);
    fill(m_services.teamFetch, defaults.teamFetch);
    fill(m_services.teamCreateFolder, defaults.teamCreateFolder);
    fill(m_services.teamPublish, defaults.teamPublish);
    fill(m_services.teamUpdate, defaults.teamUpdate);
    fill(m_services.teamRemove, defaults.teamRemove);
    fill(m_services.postNotesChanged, defaults.postNotesChanged);
    fill(m_services.tagSmartFolders, defaults.tagSmartFolders);
    fill(m_services.refreshSyncStatus, defaults.refreshSyncStatus);
}

// The flag is shared with the Live checks handed out. A coroutine still waiting sees false when it
// resumes and ends before it touches the destroyed store.
NotesStore::~NotesStore()
{
    *m_alive = false;
}

// Setters.

#define MURMELA_NOTES_STORE_SETTER(Name, Type, member, signal)                                                         \
    void NotesStore::Name(Type value)                                                                                  \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        Q_EMIT signal();                                                                                               \
    }

// Each setter made by the macro returns early on an equal value, so writing the same list again
// signals nothing. The member is stored before the signal goes out, so a slot that reads the store
// sees the new value.
MURMELA_NOTES_STORE_SETTER(setSearchText, const QString &, m_searchText, searchTextChanged)
MURMELA_NOTES_STORE_SETTER(setListMode, NotesListMode, m_listMode, listModeChanged)
MURMELA_NOTES_STORE_SETTER(setSelectedNoteID, const std::optional<QString> &, m_selectedNoteID, selectedNoteIDChanged)
MURMELA_NOTES_STORE_SETTER(
    setSelectedTeamNoteID, const std::optional<QString> &, m_selectedTeamNoteID, selectedTeamNoteIDChanged)
MURMELA_NOTES_STORE_SETTER(setFolders, const QList<NoteFolder> &, m_folders, foldersChanged)
MURMELA_NOTES_STORE_SETTER(setTags, const QList<NoteTag> &, m_tags, tagsChanged)
MURMELA_NOTES_STORE_SETTER(setNotes, const QList<NoteItem> &, m_notes, notesChanged)
MURMELA_NOTES_STORE_SETTER(setNotesHasMore, bool, m_notesHasMore, notesHasMoreChanged)
MURMELA_NOTES_STORE_SETTER(setSelectedFolderID, const QString &, m_selectedFolderID, selectedFolderIDChanged)
MURMELA_NOTES_STORE_SETTER(setSelectedTagID, const std::optional<QString> &, m_selectedTagID, selectedTagIDChanged)
MURMELA_NOTES_STORE_SETTER(setSelectedSmartCollection, const std::optional<NotesSmartCollection> &,
    m_selectedSmartCollection, selectedSmartCollectionChanged)
MURMELA_NOTES_STORE_SETTER(setSelectedTagSmartFolderID, const std::optional<QUuid> &, m_selectedTagSmartFolderID,
    selectedTagSmartFolderIDChanged)
MURMELA_NOTES_STORE_SETTER(
    setServerSearchIDs, const std::optional<QSet<QString>> &, m_serverSearchIDs, serverSearchIDsChanged)
MURMELA_NOTES_STORE_SETTER(setSearchError, const std::optional<QString> &, m_searchError, searchErrorChanged)
MURMELA_NOTES_STORE_SETTER(setCombineSelection, const QSet<QString> &, m_combineSelection, combineSelectionChanged)
MURMELA_NOTES_STORE_SETTER(setViewingTeamNotes, bool, m_viewingTeamNotes, viewingTeamNotesChanged)
MURMELA_NOTES_STORE_SETTER(setTeamFolders, const QList<TeamNoteFolderItem> &, m_teamFolders, teamFoldersChanged)
MURMELA_NOTES_STORE_SETTER(
    setSelectedTeamFolderID, const std::optional<QString> &, m_selectedTeamFolderID, selectedTeamFolderIDChanged)
MURMELA_NOTES_STORE_SETTER(setTeamNotes, const QList<TeamNoteItem> &, m_teamNotes, teamNotesChanged)
MURMELA_NOTES_STORE_SETTER(setTeamNotesError, const std::optional<QString> &, m_teamNotesError, teamNotesErrorChanged)
MURMELA_NOTES_STORE_SETTER(setTeamNotesLoading, bool, m_teamNotesLoading, teamNotesLoadingChanged)

#undef MURMELA_NOTES_STORE_SETTER

// Task bookkeeping.

NotesStore::Live NotesStore::alive()
{
    // The closure holds the shared flag and not the store, so it can still be asked after the
    // store is gone.
    return [flag = m_alive] { return *flag; };
}

NotesStore::Live NotesStore::liveFor(Slot NotesStore::*slot, std::uint64_t generation)
{
    // The flag is tested first and the slot second: reading the slot goes through this, which is
    // valid only while the flag is true. A later start() on the slot makes the generation stale,
    // and the check then answers false although the store lives.
    return [flag = m_alive, this, slot, generation] { return *flag && (this->*slot).current(generation); };
}

// Loading.

void NotesStore::reload()
{
    // Set when the load starts, not when it ends: a change notice that comes during the first load
    // already takes the later path in handleNotesDidChange.
    m_hasLoadedOnce = true;
    const std::uint64_t generation = m_reloadSlot.start();
    detach(reloadFromDatabase(true, liveFor(&NotesStore::m_reloadSlot, generation)), QStringLiteral("notes reload"));
}

void NotesStore::reloadMetadata()
{
    const std::uint64_t generation = m_reloadSlot.start();
    // The store and the check are parameters, not captures. Captures live in the lambda object,
    // which is gone when this method returns, while parameters are kept in the coroutine's own
    // frame across its waits.
    auto task = [](NotesStore *self, Live live) -> QCoro::Task<void> {
        auto pendingLoadMetadata = self->loadMetadata(std::move(live));
        co_await std::move(pendingLoadMetadata);
    };
    detach(task(this, liveFor(&NotesStore::m_reloadSlot, generation)), QStringLiteral("notes metadata reload"));
}

void NotesStore::refreshNotes()
{
    // Makes an earlier refresh stale. A reload runs on another slot, so between a refresh and a
    // reload the read counter in refreshNotesFromDatabase decides.
    const std::uint64_t generation = m_refreshSlot.start();
    detach(refreshNotesFromDatabase(liveFor(&NotesStore::m_refreshSlot, generation)), QStringLiteral("notes refresh"));
}

QCoro::Task<bool> NotesStore::loadMetadata(Live live)
{
    // Both reads are under way before either is awaited.
    QCoro::Task<QList<NoteFolder>> foldersRead = m_db.foldersAsync(false);
    QCoro::Task<QList<NoteTag>> tagsRead = m_db.tagsAsync(false);
    QList<NoteFolder> folders = co_await std::move(foldersRead);
    QList<NoteTag> tags = co_await std::move(tagsRead);
    // Checked once, after both reads: folders and tags are taken over together or not at all, and
    // false tells the caller to stop.
    if (!live())
        co_return false;
    setFolders(folders);
    setTags(tags);
    co_return true;
}

QCoro::Task<void> NotesStore::reloadFromDatabase(bool withPendingSelection, Live live)
{
    // The metadata comes first because a tag smart folder is matched against m_tags; with the list
    // read first, its notes would be filtered by the old tags.
    auto pendingLoadMetadata = loadMetadata(live);
    const bool loaded = co_await std::move(pendingLoadMetadata);
    if (!loaded)
        co_return;
    auto pendingRefreshNotesFromDatabase = refreshNotesFromDatabase(live);
    co_await std::move(pendingRefreshNotesFromDatabase);
    // Runs last, so a pending note replaces the selection the plain reload left, and reads the
    // list again for that note's folder.
    if (withPendingSelection && live()) {
        auto pendingApplyPendingSelectionAsync = applyPendingSelectionAsync();
        co_await std::move(pendingApplyPendingSelectionAsync);
    }
}

std::optional<QSet<QString>> NotesStore::applicableServerIDs() const
{
    // Ids that belong to a longer text must not filter a shorter one. After a search for "plan"
    // left its ids, a text cut down to "p" gets no value here, and the local match applies.
    if (!storeServerMode(NotesEmptyGuard::trimmed(m_searchText)))
        return std::nullopt;
    return m_serverSearchIDs;
}

// Gathers the current filters for one page. Without a cursor it is the first page, with one the
// page after that note. Later pages must be asked with the filters of the first, which is why
// loadNextPage drops its answer once another list read has begun.
NotesDatabase::NotesListQuery NotesStore::listQuery(const std::optional<NotesDatabase::PageCursor> &cursor) const
{
    NotesDatabase::NotesListQuery query;
    query.folderID = m_selectedFolderID;
    query.tagID = m_selectedTagID;
    query.smartCollection = m_selectedSmartCollection;
    query.searchText = m_searchText;
    query.serverSearchIDs = m_serverSearchIDs;
    query.pageSize = kPageSize;
    query.after = cursor;
    return query;
}

std::optional<NotesDatabase::NotesListQuery> NotesStore::dayQuery(const std::pair<QDateTime, QDateTime> &range) const
{
    // A tag smart folder is narrowed by slug after its read, in matchesTagSlug, and the query has
    // no field set for that, so no day query can stand for it.
    if (m_selectedTagSmartFolderID)
        return std::nullopt;
    NotesDatabase::NotesListQuery query = listQuery(std::nullopt);
    query.serverSearchIDs = applicableServerIDs();
    query.updatedWithin = range;
    return query;
}

// Matches along the tag path in both directions. With slug "work" the tags "work" and "work/plans"
// match; with slug "work/plans" the tag "work" matches too. The added slash keeps "workshop" out.
// The slug must come in lower case, as only the tag's own is lowered here, and a tag id missing
// from the list is passed over.
bool NotesStore::matchesTagSlug(const NoteItem &note, const QString &slug, const QList<NoteTag> &tags)
{
    if (slug.isEmpty())
        return false;
    for (const QString &tagID : note.tagIDs) {
        const auto tag = std::find_if(tags.begin(), tags.end(), [&](const NoteTag &t) { return t.id == tagID; });
        if (tag == tags.end())
            continue;
        const QString own = tag->slug.toLower();
        if (own == slug || own.startsWith(slug + u'/') || slug.startsWith(own + u'/'))
            return true;
    }
    return false;
}

QCoro::Task<void> NotesStore::refreshNotesFromDatabase(Live live)
{
    // A newer list read supersedes this one whichever task started it.
    const std::uint64_t read = ++m_listRead;
    // Both conditions are needed: live covers the task that started the read, the counter covers
    // reads from other tasks. If read 5 is waiting when read 6 starts, m_listRead is 6 when 5
    // returns, and its answer is dropped.
    auto current = [this, live, read] { return live() && m_listRead == read; };

    const QList<NotesTagSmartFolder> smartFolders
        = m_selectedTagSmartFolderID ? m_services.tagSmartFolders() : QList<NotesTagSmartFolder>();
    const auto smartFolder = std::find_if(smartFolders.begin(), smartFolders.end(),
        [&](const NotesTagSmartFolder &folder) { return folder.id == m_selectedTagSmartFolderID; });
    // A selected id that no longer names a smart folder falls through to the ordinary list below.
    if (smartFolder != smartFolders.end()) {
        const QString trimmed = NotesEmptyGuard::trimmed(m_searchText);
        const bool serverIDs = storeServerMode(trimmed) && m_serverSearchIDs.has_value();
        NotesDatabase::ListFilter filter;
        filter.includeSubfolders = false;
        // With server ids at hand the text is left out of the filter, since the server may find
        // notes whose text the local match would miss. The ids are applied to the candidates after
        // the read instead.
        if (!trimmed.isEmpty() && !serverIDs)
            filter.search = trimmed;
        // Listed as the other lists are: the editor and the saves read a note's blocks by its id.
        filter.readBlocks = false;
        const QString slug = NotesEmptyGuard::trimmed(smartFolder->tagSlug).toLower();
        // The read takes the database pointer and its own copy of the filter, not the store, whose
        // selection and search text can change during the wait.
        NotesDatabase *db = &m_db;
        // Named, not a temporary of the await: GCC 12 destroys such a temporary twice.
        auto readAll = [db, filter] { return db->notes(filter, std::nullopt, 0, {}); };
        QCoro::Task<QList<NoteItem>> read = MurmelaSQLiteGate::awaitSync(std::move(readAll));
        QList<NoteItem> candidates = co_await std::move(read);
        if (!current())
            co_return;
        // The ids are asked for again because the search may have moved on during the read. If
        // they no longer apply, the candidates stay unfiltered by them. An empty set does apply
        // and removes every note.
        if (serverIDs) {
            const std::optional<QSet<QString>> ids = applicableServerIDs();
            if (ids)
                candidates.removeIf([&](const NoteItem &note) { return !ids->contains(note.id); });
        }
        candidates.removeIf([&](const NoteItem &note) { return !matchesTagSlug(note, slug, m_tags); });
        setNotes(candidates);
        // The smart folder was read in one go, so a true value left from an earlier list must not
        // offer a next page.
        setNotesHasMore(false);
    } else {
        QCoro::Task<NotesDatabase::NotesListFetchResult> read = m_db.fetchNotesList(listQuery(std::nullopt));
        NotesDatabase::NotesListFetchResult result = co_await std::move(read);
        if (!current())
            co_return;
        setNotes(result.notes);
        setNotesHasMore(result.hasMore);
    }
    co_await repairSelection();
}

// A selection outside the loaded list is not lost by that alone: the note may sit on a later page
// or in another folder. Only a note the database no longer has gives way, to the first listed note
// or to none when the list is empty.
QCoro::Task<void> NotesStore::repairSelection()
{
    if (!m_selectedNoteID)
        co_return;
    const QString id = *m_selectedNoteID;
    if (std::any_of(m_notes.begin(), m_notes.end(), [&](const NoteItem &note) { return note.id == id; }))
        co_return;
    const Live live = alive();
    // The database is asked only after the list did not contain the note, so the common case costs
    // no read.
    const std::optional<NoteItem> stored = co_await m_db.noteAsync(id);
    // Kept only while nobody chose another note during the read.
    if (!live() || stored || m_selectedNoteID != id)
        co_return;
    setSelectedNoteID(m_notes.isEmpty() ? std::nullopt : std::optional<QString>(m_notes.first().id));
}

void NotesStore::loadMoreNotes()
{
    // While a page is loading further requests are ignored, since they would ask for the same page
    // from the same last note. An empty list has no last note to continue from.
    if (!m_notesHasMore || m_notes.isEmpty() || m_pageLoading)
        return;
    // Every list the first read paged continues from the last loaded note, the server search's
    // hits too; a tag smart folder arrives whole and never has more.
    m_pageLoading = true;
    // The current read number goes along, so the page can tell later whether the list it continues
    // is still the one shown.
    detach(loadNextPage(listQuery(NotesDatabase::PageCursor::after(m_notes.last())), m_listRead),
        QStringLiteral("notes next page"));
}

QCoro::Task<void> NotesStore::loadNextPage(NotesDatabase::NotesListQuery query, std::uint64_t read)
{
    // The guard below also runs when the coroutine ends after the store is gone, so it needs its
    // own Live check before it clears the flag.
    const Live live = alive();
    // Also when the read fails: the next click asks again.
    const auto landed = qScopeGuard([this, live] {
        if (live())
            m_pageLoading = false;
    });
    QCoro::Task<NotesDatabase::NotesListFetchResult> reading = m_db.fetchNotesList(std::move(query));
    NotesDatabase::NotesListFetchResult page = co_await std::move(reading);
    if (!live())
        co_return;
    // A list read since then replaces the list this page continues.
    if (m_listRead != read)
        co_return;
    // Works on a copy and sets it once, so a page sends one change signal and not one for each
    // note.
    QList<NoteItem> notes = m_notes;
    // By id: each page is checked against every loaded note, and those grow with each page.
    QSet<QString> loaded;
    loaded.reserve(notes.size());
    for (const NoteItem &note : std::as_const(notes))
        loaded.insert(note.id);
    // A note already loaded keeps its entry and place. With a, b, c loaded and a page of c, d the
    // list becomes a, b, c, d.
    for (const NoteItem &note : std::as_const(page.notes))
        if (!loaded.contains(note.id)) {
            loaded.insert(note.id);
            notes.append(note);
        }
    setNotes(notes);
    setNotesHasMore(page.hasMore);
}

// Pending selection.

void NotesStore::applyPendingSelection()
{
    detach(applyPendingSelectionAsync(), QStringLiteral("notes pending selection"));
}

QCoro::Task<void> NotesStore::applyPendingSelectionAsync()
{
    // Taken before the note is looked up: an id without a stored note is used up as well and is
    // not tried again on the next load.
    const std::optional<QString> pending = NotesNavigation::takePendingNoteID();
    if (!pending)
        co_return;
    const Live live = alive();
    auto pendingNoteAsync = m_db.noteAsync(*pending);
    const std::optional<NoteItem> note = co_await std::move(pendingNoteAsync);
    if (!live() || !note)
        co_return;
    // The list moves to the note's own folder, and the collection and tag filters that could hide
    // the note are dropped.
    setSelectedFolderID(note->folderID);
    setSelectedSmartCollection(std::nullopt);
    setSelectedTagID(std::nullopt);
    // Set before the list is read. The note may lie beyond the first page; repairSelection then
    // finds it in the database and leaves it selected.
    setSelectedNoteID(*pending);
    auto pendingRefreshNotesFromDatabase = refreshNotesFromDatabase(live);
    co_await std::move(pendingRefreshNotesFromDatabase);
}

// Notes-changed handling.

void NotesStore::handleNotesDidChange(const std::optional<QString> &noteID)
{
    // No id means anything may have changed, so metadata and list are read again. The first time
    // this goes through reload, which also applies a pending selection; later notices leave a
    // pending selection alone.
    if (!noteID) {
        if (!m_hasLoadedOnce) {
            reload();
            return;
        }
        detach(reloadFromDatabase(false, alive()), QStringLiteral("notes changed"));
        return;
    }
    detach(noteDidChange(*noteID), QStringLiteral("note changed"));
}

QCoro::Task<void> NotesStore::noteDidChange(QString noteID)
{
    const Live live = alive();
    auto pendingNoteAsync = m_db.noteAsync(noteID);
    const std::optional<NoteItem> fresh = co_await std::move(pendingNoteAsync);
    if (!live())
        co_return;
    // Three cases follow. A note gone from the database leaves the list, a listed one is replaced
    // in place, and one that is stored but not listed makes the list be read again, as it may
    // belong there now.
    if (!fresh) {
        QList<NoteItem> notes = m_notes;
        notes.removeIf([&](const NoteItem &note) { return note.id == noteID; });
        setNotes(notes);
        // m_notes already lacks the deleted note here, so the first entry is a note that still
        // exists. With the order reversed, the deleted note could be selected again.
        if (m_selectedNoteID == noteID)
            setSelectedNoteID(m_notes.isEmpty() ? std::nullopt : std::optional<QString>(m_notes.first().id));
    } else if (!patchListedNote(*fresh)) {
        auto pendingRefreshNotesFromDatabase = refreshNotesFromDatabase(live);
        co_await std::move(pendingRefreshNotesFromDatabase);
        if (!live())
            co_return;
    }
    // Reached in all three cases, but only after the list is up to date.
    m_services.refreshSyncStatus();
}

// The cleared text and the false flag belong together: the flag tells that the blocks were not
// read, so the empty text is not taken for a note without content.
NoteItem NotesStore::withoutBlocks(NoteItem note)
{
    note.blocksJSON = QString();
    note.blocksRead = false;
    return note;
}

// Pinned notes come first, then the newer updatedAt, then the larger id. A pinned note of 10:00
// stands before unpinned ones of 12:00 and 11:00, in that order. The id settles equal times, so
// the order does not depend on how the notes arrived.
void NotesStore::sortNotes(QList<NoteItem> &notes)
{
    std::stable_sort(notes.begin(), notes.end(), [](const NoteItem &a, const NoteItem &b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return a.id > b.id;
    });
}

// False leaves the list untouched and tells the caller to read it anew. A changed updatedAt or pin
// can move the note, so the list is sorted again after the replacement.
bool NotesStore::patchListedNote(const NoteItem &fresh)
{
    QList<NoteItem> notes = m_notes;
    const auto listed
        = std::find_if(notes.begin(), notes.end(), [&](const NoteItem &note) { return note.id == fresh.id; });
    if (listed == notes.end())
        return false;
    // The list keeps its notes as it reads them: a note listed without its blocks stays so.
    *listed = listed->blocksRead ? fresh : withoutBlocks(fresh);
    sortNotes(notes);
    setNotes(notes);
    return true;
}

void NotesStore::announce(const QString &noteID)
{
    m_services.postNotesChanged(noteID);
}

void NotesStore::prependNoteIfVisible(const NoteItem &note)
{
    // Under a collection or a tag, or for a note of another folder, whether the note belongs is
    // left to a database read.
    if (m_selectedSmartCollection || m_selectedTagID || note.folderID != m_selectedFolderID) {
        refreshNotes();
        return;
    }
    QList<NoteItem> notes = m_notes;
    // An earlier entry of the same note goes first, so it cannot be listed twice. The sort below
    // then moves the new one behind the pinned notes.
    notes.removeIf([&](const NoteItem &listed) { return listed.id == note.id; });
    // As the folder's list reads it.
    notes.prepend(withoutBlocks(note));
    sortNotes(notes);
    setNotes(notes);
    setNotesHasMore(notes.size() >= kPageSize);
}

// Server search.

void NotesStore::scheduleServerSearch(const std::optional<QString> &baseURL, const std::optional<QString> &token)
{
    // A newer schedule supersedes whatever search is still waiting or under way.
    const std::uint64_t generation = m_searchSlot.start();
    const QString query = NotesEmptyGuard::trimmed(m_searchText);
    // Too short a text or no session to ask with returns to the local match: the ids go and the
    // list is read again. The slot was started before this test, so clearing the text also stops a
    // search that is still waiting.
    if (query.size() < 2 || !baseURL || !token || token->isEmpty()) {
        setServerSearchIDs(std::nullopt);
        setSearchError(std::nullopt);
        refreshNotes();
        return;
    }
    // Only the old error goes at once. The ids of the search before stay until this one answers,
    // so the list does not fall back to local matches in between.
    setSearchError(std::nullopt);
    detach(runServerSearch(generation, query, *baseURL, *token), QStringLiteral("notes server search"));
}

QCoro::Task<void> NotesStore::runServerSearch(std::uint64_t generation, QString query, QString baseURL, QString token)
{
    const Live live = liveFor(&NotesStore::m_searchSlot, generation);
    auto pendingSearchDelay = m_services.searchDelay();
    // The wait gathers keystrokes. Each schedule makes the former generation stale, so of several
    // typed in quick succession only the last gets past the check below and asks the server.
    co_await std::move(pendingSearchDelay);
    if (!live())
        co_return;
    QString validToken;
    // A failed token request is treated like an empty token: the search goes back to the local
    // matches and shows no error.
    try {
        auto pendingSearchToken = m_services.searchToken(baseURL, std::move(token));
        validToken = co_await std::move(pendingSearchToken);
    } catch (const std::exception &) {
        validToken.clear();
    }
    if (!live())
        co_return;
    if (validToken.isEmpty()) {
        // No session to search with: the local matches stand.
        setServerSearchIDs(std::nullopt);
        setSearchError(std::nullopt);
        refreshNotes();
        co_return;
    }
    auto pendingSearchIDs = m_services.searchIDs(query, std::move(baseURL), std::move(validToken), kServerSearchLimit);
    const NotesSearchClient::Result result = co_await std::move(pendingSearchIDs);
    // An answer to a query a newer one replaced changes nothing.
    if (!live())
        co_return;
    // A good answer without hits sets an empty set, which means no note matches. A failure sets no
    // value, which means the local match applies, with the error beside it. The two must not be
    // mixed up.
    if (result.ok()) {
        setServerSearchIDs(result.ids);
        setSearchError(std::nullopt);
    } else {
        setServerSearchIDs(std::nullopt);
        setSearchError(result.error ? result.error->localizedDescription() : QString());
    }
    refreshNotes();
}

// Selection.

void NotesStore::selectFolder(const QString &folderID)
{
    // The setters signal one by one, but the list is read once, after all of them, so the query
    // never sees a half-changed selection. Tag, collection and tag smart folder are cleared
    // because any of them would narrow or replace the folder's list.
    setViewingTeamNotes(false);
    setSelectedFolderID(folderID);
    setSelectedTagID(std::nullopt);
    setSelectedSmartCollection(std::nullopt);
    setSelectedTagSmartFolderID(std::nullopt);
    // With no note selected, repairSelection returns at once, so the new list opens without
    // choosing a note by itself.
    setSelectedNoteID(std::nullopt);
    refreshNotes();
}

void NotesStore::selectSmartCollection(const std::optional<NotesSmartCollection> &collection)
{
    setViewingTeamNotes(false);
    setSelectedSmartCollection(collection);
    setSelectedTagID(std::nullopt);
    setSelectedTagSmartFolderID(std::nullopt);
    setSelectedNoteID(std::nullopt);
    refreshNotes();
}

void NotesStore::selectTagSmartFolder(const std::optional<NotesTagSmartFolder> &folder)
{
    setViewingTeamNotes(false);
    setSelectedTagSmartFolderID(folder ? std::optional<QUuid>(folder->id) : std::nullopt);
    setSelectedSmartCollection(std::nullopt);
    setSelectedTagID(std::nullopt);
    setSelectedNoteID(std::nullopt);
    refreshNotes();
}

void NotesStore::selectTag(const std::optional<QString> &tagID)
{
    // The selected note is kept here, unlike in the other selections; the refresh replaces it only
    // if it is no longer stored.
    setViewingTeamNotes(false);
    setSelectedTagID(tagID);
    setSelectedSmartCollection(std::nullopt);
    setSelectedTagSmartFolderID(std::nullopt);
    refreshNotes();
}

// Only direct children, in the order of m_folders; a tree is built by asking again for each child.
QList<NoteFolder> NotesStore::childFolders(const QString &parentID) const
{
    QList<NoteFolder> children;
    for (const NoteFolder &folder : m_folders)
        if (folder.parentID == parentID)
            children.append(folder);
    return children;
}

// The team space.

QString NotesStore::signInText() const
{
    return AppLanguageStore::shared().t(u"notes.teamSignIn");
}

// Has three outcomes: no base URL gives no application, a failed token request gives an
// application without a token, and otherwise both are set. A token is set only along with a base
// URL, so callers that have checked the token may read *session.baseURL.
QCoro::Task<NotesStore::Session> NotesStore::session()
{
    Session session;
    session.baseURL = m_services.baseURL();
    session.hasApplication = session.baseURL.has_value();
    if (!session.baseURL)
        co_return session;
    try {
        auto pendingAccessToken = m_services.accessToken(*session.baseURL);
        session.token = co_await std::move(pendingAccessToken);
    } catch (const std::exception &) {
        session.token.reset();
    }
    co_return session;
}

QList<TeamNoteItem> NotesStore::teamNotesInSelectedFolder() const
{
    // Without a chosen folder the notes of all folders are shown.
    if (!m_selectedTeamFolderID)
        return m_teamNotes;
    QList<TeamNoteItem> shown;
    for (const TeamNoteItem &note : m_teamNotes)
        if (note.folderID == *m_selectedTeamFolderID)
            shown.append(note);
    return shown;
}

namespace {

void sortTeamFolders(QList<TeamNoteFolderItem> &folders)
{
    std::stable_sort(folders.begin(), folders.end(),
        [](const TeamNoteFolderItem &a, const TeamNoteFolderItem &b) { return a.sortOrder < b.sortOrder; });
}

std::optional<QString> firstTeamNoteID(const QList<TeamNoteItem> &notes)
{
    return notes.isEmpty() ? std::nullopt : std::optional<QString>(notes.first().id);
}

// What a team service call answered, or the text of its failure.
template <typename T> struct TeamAnswer
{
    // A present value means success, and failure is to be read only when there is none.
    std::optional<T> value;
    QString failure;
};

// Awaits the call inside the try, so that a service error becomes data and the callers have one
// path after the wait: check Live, then look at the value. The call is taken by value and so lives
// in this coroutine until it is done.
template <typename T> QCoro::Task<TeamAnswer<T>> teamAnswer(QCoro::Task<T> call)
{
    TeamAnswer<T> answer;
    try {
        answer.value = co_await std::move(call);
    } catch (const std::exception &error) {
        answer.failure = describe(error);
    }
    co_return answer;
}

// A call without a result answers true on success, so callers can test value as they do for the
// others. The bool is never set to false; a failure leaves it empty.
QCoro::Task<TeamAnswer<bool>> teamAnswer(QCoro::Task<void> call)
{
    TeamAnswer<bool> answer;
    try {
        co_await std::move(call);
        answer.value = true;
    } catch (const std::exception &error) {
        answer.failure = describe(error);
    }
    co_return answer;
}

} // namespace

void NotesStore::selectTeamNotes()
{
    setViewingTeamNotes(true);
    setSelectedSmartCollection(std::nullopt);
    setSelectedTagID(std::nullopt);
    setSelectedNoteID(std::nullopt);
    setSelectedTeamNoteID(std::nullopt);
    detach(reloadTeamNotes(), QStringLiteral("team notes reload"));
}

QCoro::Task<void> NotesStore::reloadTeamNotes()
{
    const Live live = alive();
    // Turned off again on both ways out, failure and success. Only a destroyed store returns
    // without doing so.
    setTeamNotesLoading(true);
    setTeamNotesError(std::nullopt);
    auto pendingSession = this->session();
    const Session session = co_await std::move(pendingSession);
    if (!live())
        co_return;
    std::optional<QString> failure;
    std::optional<TeamNotesService::Snapshot> snapshot;
    if (!session.token) {
        failure = signInText();
    } else {
        auto pendingTeamAnswer = teamAnswer(m_services.teamFetch(*session.baseURL, *session.token));
        TeamAnswer<TeamNotesService::Snapshot> answer = co_await std::move(pendingTeamAnswer);
        if (!live())
            co_return;
        snapshot = std::move(answer.value);
        failure = answer.failure;
    }
    // A failed load empties notes and folders, so nothing old stands beside the error. The chosen
    // folder and note ids are left as they are and can fit again after the next good load.
    if (!snapshot) {
        setTeamNotesError(failure);
        setTeamNotes({});
        setTeamFolders({});
        setTeamNotesLoading(false);
        co_return;
    }
    QList<TeamNoteFolderItem> folders = snapshot->folders;
    sortTeamFolders(folders);
    setTeamFolders(folders);
    setTeamNotes(snapshot->items);
    // A folder is picked only when none is chosen: the system folder wherever it stands, else the
    // first by sortOrder. With an ordinary folder at 1 and the system folder at 2, the system
    // folder is chosen.
    if (!m_selectedTeamFolderID && !folders.isEmpty()) {
        const auto system = std::find_if(
            folders.begin(), folders.end(), [](const TeamNoteFolderItem &folder) { return folder.isSystem; });
        setSelectedTeamFolderID(system != folders.end() ? system->id : folders.first().id);
    }
    // Must come after the notes and the folder are set, since it looks for the open note in the
    // first and takes the replacement from the second.
    replaceLostTeamSelection();
    setTeamNotesLoading(false);
}

void NotesStore::replaceLostTeamSelection()
{
    // Nothing to do while no team note is open or the open one is still listed. The search covers
    // all team notes and not just the chosen folder.
    if (!m_selectedTeamNoteID || std::any_of(m_teamNotes.begin(), m_teamNotes.end(), [&](const TeamNoteItem &note) {
            return note.id == *m_selectedTeamNoteID;
        }))
        return;
    QPointer<NotesStore> self(this);
    // The guard can refuse by answering false; the selection then stays. It is given a function
    // that runs this method again from the start, so the state of that later moment counts. The
    // QPointer makes that function do nothing if the store is gone by then.
    if (m_teamSelectionGuard && !m_teamSelectionGuard([self] {
            if (self)
                self->replaceLostTeamSelection();
        }))
        return;
    setSelectedTeamNoteID(firstTeamNoteID(teamNotesInSelectedFolder()));
}

QCoro::Task<void> NotesStore::createTeamFolder(QString name)
{
    const QString trimmed = NotesEmptyGuard::trimmed(name);
    if (trimmed.isEmpty())
        co_return;
    const Live live = alive();
    auto pendingSession = this->session();
    const Session session = co_await std::move(pendingSession);
    // Without a token nothing is created and no error is shown.
    if (!live() || !session.token)
        co_return;
    auto pendingTeamAnswer
        = teamAnswer(m_services.teamCreateFolder(trimmed, m_selectedTeamFolderID, *session.baseURL, *session.token));
    TeamAnswer<TeamNoteFolderItem> created = co_await std::move(pendingTeamAnswer);
    if (!live())
        co_return;
    if (!created.value) {
        setTeamNotesError(created.failure);
        co_return;
    }
    // The answer is sorted into the list at once, without a new fetch, and the folder is selected
    // after it is listed.
    QList<TeamNoteFolderItem> folders = m_teamFolders;
    folders.append(*created.value);
    sortTeamFolders(folders);
    setTeamFolders(folders);
    setSelectedTeamFolderID(created.value->id);
}

void NotesStore::selectTeamFolder(const QString &folderID)
{
    // True when no note is open or the open note lies in the new folder. The switch then closes
    // nothing, and the guard need not be asked.
    const bool stays = !m_selectedTeamNoteID
        || std::any_of(m_teamNotes.begin(), m_teamNotes.end(),
            [&](const TeamNoteItem &note) { return note.id == *m_selectedTeamNoteID && note.folderID == folderID; });
    // The open note gives way to the folder's first: its draft is saved first, or both stay.
    QPointer<NotesStore> self(this);
    if (!stays && m_teamSelectionGuard && !m_teamSelectionGuard([self, folderID] {
            if (self)
                self->selectTeamFolder(folderID);
        }))
        return;
    // The folder is set before the note, because teamNotesInSelectedFolder reads it. An empty
    // folder leaves no note selected.
    setSelectedTeamFolderID(folderID);
    if (!stays)
        setSelectedTeamNoteID(firstTeamNoteID(teamNotesInSelectedFolder()));
}

QCoro::Task<void> NotesStore::publishNoteToTeam(NoteItem note)
{
    const Live live = alive();
    auto pendingSession = this->session();
    const Session session = co_await std::move(pendingSession);
    if (!live())
        co_return;
    // No application shows the sign-in text and empties the list; an application without a token
    // ends below without any change.
    if (!session.hasApplication) {
        setTeamNotesError(signInText());
        setTeamNotes({});
        co_return;
    }
    if (!session.token)
        co_return;
    // The target is the chosen folder, else the system folder, else the default id, which is used
    // when the folders have not been loaded or hold no system folder.
    QString folderID = QString::fromLatin1(kDefaultTeamFolderID);
    if (m_selectedTeamFolderID) {
        folderID = *m_selectedTeamFolderID;
    } else {
        const auto system = std::find_if(m_teamFolders.begin(), m_teamFolders.end(),
            [](const TeamNoteFolderItem &folder) { return folder.isSystem; });
        if (system != m_teamFolders.end())
            folderID = system->id;
    }
    auto pendingTeamAnswer
        = teamAnswer(m_services.teamPublish(note.title, note.body, folderID, *session.baseURL, *session.token));
    TeamAnswer<TeamNoteItem> published = co_await std::move(pendingTeamAnswer);
    if (!live())
        co_return;
    if (!published.value) {
        setTeamNotesError(published.failure);
        co_return;
    }
    // The note's entry is not added by hand; the whole team list is fetched again, which also
    // clears an earlier error.
    auto pendingReloadTeamNotes = reloadTeamNotes();
    co_await std::move(pendingReloadTeamNotes);
}

QCoro::Task<void> NotesStore::deleteSelectedTeamNote()
{
    if (!m_selectedTeamNoteID)
        co_return;
    // Copied before the first wait: the user can select another note while the call runs, and the
    // one removed must be the one that was chosen.
    const QString noteID = *m_selectedTeamNoteID;
    const Live live = alive();
    auto pendingSession = this->session();
    const Session session = co_await std::move(pendingSession);
    if (!live())
        co_return;
    if (!session.hasApplication) {
        setTeamNotesError(signInText());
        setTeamNotes({});
        co_return;
    }
    if (!session.token)
        co_return;
    auto pendingTeamAnswer = teamAnswer(m_services.teamRemove(noteID, *session.baseURL, *session.token));
    TeamAnswer<bool> removed = co_await std::move(pendingTeamAnswer);
    if (!live())
        co_return;
    if (!removed.value) {
        setTeamNotesError(removed.failure);
        co_return;
    }
    // Sent before the list and the selection change, so a listener hears of the deletion while the
    // note is still the listed one. It goes out only after the service has confirmed the removal.
    Q_EMIT teamNoteDeleted(noteID);
    QList<TeamNoteItem> notes = m_teamNotes;
    notes.removeIf([&](const TeamNoteItem &note) { return note.id == noteID; });
    setTeamNotes(notes);
    // The next selection comes from what the list shows: the chosen folder's notes.
    setSelectedTeamNoteID(firstTeamNoteID(teamNotesInSelectedFolder()));
}

QCoro::Task<bool> NotesStore::updateSelectedTeamNote(QString title, QString body)
{
    if (!m_selectedTeamNoteID)
        co_return false;
    // The id is copied into the call here, so a later change of the selection does not redirect
    // the update to another note.
    auto pendingUpdateTeamNote = updateTeamNote(*m_selectedTeamNoteID, std::move(title), std::move(body));
    co_return co_await std::move(pendingUpdateTeamNote);
}

QCoro::Task<bool> NotesStore::updateTeamNote(QString noteID, QString title, QString body)
{
    // The note stays in its own folder whichever folder the sidebar shows; a note no longer
    // listed is sent without a folder, which the service leaves as it is.
    std::optional<QString> folderID;
    // Looked up before the first wait, so a reload during the session request cannot change the
    // folder that is sent.
    const auto listed = std::find_if(
        m_teamNotes.begin(), m_teamNotes.end(), [&](const TeamNoteItem &note) { return note.id == noteID; });
    if (listed != m_teamNotes.end())
        folderID = listed->folderID;
    const Live live = alive();
    auto pendingSession = this->session();
    const Session session = co_await std::move(pendingSession);
    if (!live())
        co_return false;
    if (!session.hasApplication) {
        setTeamNotesError(signInText());
        co_return false;
    }
    if (!session.token)
        co_return false;
    auto pendingTeamAnswer
        = teamAnswer(m_services.teamUpdate(noteID, title, body, folderID, *session.baseURL, *session.token));
    TeamAnswer<TeamNoteItem> stored = co_await std::move(pendingTeamAnswer);
    if (!live())
        co_return false;
    if (!stored.value) {
        setTeamNotesError(stored.failure);
        co_return false;
    }
    QList<TeamNoteItem> notes = m_teamNotes;
    // Searched anew, because the list may have been replaced during the waits and the earlier
    // iterator belongs to the old one. A note no longer listed is not added, yet the answer is
    // still true, as the service has stored the text.
    const auto slot
        = std::find_if(notes.begin(), notes.end(), [&](const TeamNoteItem &note) { return note.id == noteID; });
    if (slot != notes.end()) {
        *slot = *stored.value;
        setTeamNotes(notes);
    }
    // A success also takes away the error of an earlier failed attempt.
    setTeamNotesError(std::nullopt);
    co_return true;
}

} // namespace murmela

#include "moc_NotesStore.cpp"
