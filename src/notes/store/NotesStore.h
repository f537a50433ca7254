#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>

#include "account/TeamNotesEditingStore.h"
#include "account/TeamNotesService.h"
#include "base/RawValues.h"
#include "notes/records/NoteFolder.h"
#include "notes/records/NoteItem.h"
#include "notes/records/NoteTag.h"
#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesDragPayload.h"
#include "notes/services/NotesMarkdownExport.h"
#include "notes/services/NotesSearchClient.h"
#include "notes/records/NotesSmartCollection.h"
#include "notes/store/NotesStoreOutcomes.h"
#include "notes/store/NotesTagSmartFolderStore.h"

namespace murmela {

// The layouts of the note column.
enum class NotesListMode { list, journal, gallery };
MURMELA_RAW_VALUES(NotesListMode, {NotesListMode::list, "list"}, {NotesListMode::journal, "journal"},
    {NotesListMode::gallery, "gallery"})

// The note another part of the application asks the notes window to show. Process-wide, main
// thread; the notes store takes it (reads and clears it) once it shows the window's content.
namespace NotesNavigation {
std::optional<QString> pendingNoteID();
void setPendingNoteID(const std::optional<QString> &noteID);
// The pending id, cleared.
std::optional<QString> takePendingNoteID();
} // namespace NotesNavigation

// The model behind the notes window: folders and tags, the loaded part of the note list, the
// selection, the search with the server's answer, and the team space. Main thread. List reads
// go through the database's asynchronous reads and never block; so do the window's writes, the
// ...Async operations, on the database's queue. The synchronous writes wait for the database. Every property has one
// change signal, emitted only when the value changed; assigning a property never reloads anything by itself.
class NotesStore final : public QObject, public TeamNotesEditingStore
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 100;
    static constexpr int kServerSearchLimit = 50;
    static constexpr int kServerSearchDelayMs = 300;
    // Where a published note goes when no team folder is known.
    static constexpr const char *kDefaultTeamFolderID = "01900000-0000-7000-8000-000000000010";

    // What the store reaches beyond the database. An empty member takes its default, the real one.
    struct Services
    {
        // The server search (NotesSearchClient::searchIDs).
        std::function<QCoro::Task<NotesSearchClient::Result>(QString query, QString baseURL, QString token, int limit)>
            searchIDs;
        // The wait before a server search is sent (300 ms).
        std::function<QCoro::Task<void>()> searchDelay;
        // The token a server search sends, asked for once the wait is over: the app refreshes an
        // expired one first; throws when none can be had. The default sends the given one.
        std::function<QCoro::Task<QString>(QString baseURL, QString storedToken)> searchToken;
        // The session of the team calls: the API base address, none when the application is not
        // there (the default), and a valid access token, which throws when none can be had (the
        // default always throws).
        std::function<std::optional<QString>()> baseURL;
        std::function<QCoro::Task<QString>(QString baseURL)> accessToken;
        // The team service (TeamNotesService).
        std::function<QCoro::Task<TeamNotesService::Snapshot>(QString baseURL, QString token)> teamFetch;
        std::function<QCoro::Task<TeamNoteFolderItem>(
            QString name, std::optional<QString> parentID, QString baseURL, QString token)>
            teamCreateFolder;
        std::function<QCoro::Task<TeamNoteItem>(
            QString title, QString body, QString folderID, QString baseURL, QString token)>
            teamPublish;
        std::function<QCoro::Task<TeamNoteItem>(QString noteID, QString title, QString body,
            std::optional<QString> folderID, QString baseURL, QString token)>
            teamUpdate;
        std::function<QCoro::Task<void>(QString noteID, QString baseURL, QString token)> teamRemove;
        // Announces a changed note, or a change of no single note ("murmela.notesDidChange" with
        // the id as "object").
        std::function<void(const std::optional<QString> &noteID)> postNotesChanged;
        // The tag smart folders (NotesTagSmartFolderStore::shared()).
        std::function<QList<NotesTagSmartFolder>()> tagSmartFolders;
        // Recomputes the sync status line after a handled change (NotesSyncStatus).
        std::function<void()> refreshSyncStatus;

        // Editing operations. Empty by default: the operation that needs one stops without
        // reporting success.
        // One notes sync pass with the service; throws when it fails.
        std::function<QCoro::Task<void>(QString baseURL, QString token)> syncNotes;
        // Uploads a vault archive to the service; throws when it is refused.
        std::function<QCoro::Task<void>(QString baseURL, QString token, QByteArray zipData, QString filename)>
            importVaultZip;
        // The file the user chooses to save to (suggested name, name filter); none when cancelled.
        std::function<std::optional<QString>(const QString &suggestedFilename, const QString &nameFilter)>
            chooseSaveFile;
        // The file the user chooses to open (name filter); none when cancelled.
        std::function<std::optional<QString>(const QString &nameFilter)> chooseOpenFile;
    };
    static Services defaultServices();

    explicit NotesStore(NotesDatabase &db, Services services = {}, QObject *parent = nullptr);
    ~NotesStore() override;

    // Published state.
    const QList<NoteFolder> &folders() const { return m_folders; }
    const QList<NoteTag> &tags() const { return m_tags; }
    const QList<NoteItem> &notes() const { return m_notes; }
    bool notesHasMore() const { return m_notesHasMore; }
    const QString &selectedFolderID() const { return m_selectedFolderID; }
    const std::optional<QString> &selectedTagID() const { return m_selectedTagID; }
    const std::optional<NotesSmartCollection> &selectedSmartCollection() const { return m_selectedSmartCollection; }
    const std::optional<QUuid> &selectedTagSmartFolderID() const { return m_selectedTagSmartFolderID; }
    const std::optional<QString> &selectedNoteID() const { return m_selectedNoteID; }
    const QString &searchText() const { return m_searchText; }
    const std::optional<QSet<QString>> &serverSearchIDs() const { return m_serverSearchIDs; }
    const std::optional<QString> &searchError() const { return m_searchError; }
    NotesListMode listMode() const { return m_listMode; }
    const QSet<QString> &combineSelection() const { return m_combineSelection; }
    bool viewingTeamNotes() const { return m_viewingTeamNotes; }
    const QList<TeamNoteFolderItem> &teamFolders() const { return m_teamFolders; }
    const std::optional<QString> &selectedTeamFolderID() const { return m_selectedTeamFolderID; }
    const QList<TeamNoteItem> &teamNotes() const { return m_teamNotes; }
    const std::optional<QString> &selectedTeamNoteID() const { return m_selectedTeamNoteID; }
    const std::optional<QString> &teamNotesError() const { return m_teamNotesError; }
    bool teamNotesLoading() const { return m_teamNotesLoading; }
    // The notes database the store reads and writes.
    NotesDatabase &db() const { return m_db; }

    // What the window writes directly; none of them reloads anything.
    void setSearchText(const QString &text);
    void setListMode(NotesListMode mode);
    void setSelectedNoteID(const std::optional<QString> &noteID);
    void setSelectedTeamNoteID(const std::optional<QString> &noteID);

    // Loading and selection.
    // Marks the store loaded and (re)starts the full reload: folders, tags, list, pending note.
    void reload();
    // (Re)starts the read of the note list for the current selection.
    void refreshNotes();
    // Reloads folders and tags only, in the reload slot.
    void reloadMetadata();
    // Appends the next page of the shown list, whatever its first read paged: a folder, a tag, a
    // smart collection, a text search or the server's hits. A tag smart folder arrives whole. The
    // page is read off the main thread and appended when it comes, unless the list was read again
    // meanwhile; a call while a page is on its way asks for nothing more.
    void loadMoreNotes();
    // Whether a page asked for by loadMoreNotes() is still on its way.
    bool loadingMoreNotes() const { return m_pageLoading; }
    // Starts taking NotesNavigation::pendingNoteID.
    void applyPendingSelection();
    // The reaction to "murmela.notesDidChange" (its object when a string).
    void handleNotesDidChange(const std::optional<QString> &noteID);
    // (Re)schedules the server search for the current search text.
    void scheduleServerSearch(const std::optional<QString> &baseURL, const std::optional<QString> &token);
    void selectFolder(const QString &folderID);
    void selectSmartCollection(const std::optional<NotesSmartCollection> &collection);
    void selectTagSmartFolder(const std::optional<NotesTagSmartFolder> &folder);
    void selectTag(const std::optional<QString> &tagID);
    // The folders directly under `parentID`, in `folders` order.
    QList<NoteFolder> childFolders(const QString &parentID) const;
    // The list query of the current selection narrowed to the notes last updated in `range`
    // (the journal's day, paged from the database); none while a tag smart folder is shown,
    // whose notes are all loaded.
    std::optional<NotesDatabase::NotesListQuery> dayQuery(const std::pair<QDateTime, QDateTime> &range) const;
    // Puts a new or changed note into the visible list, or refreshes the list.
    void prependNoteIfVisible(const NoteItem &note);

    // Editing operations.
    // Saves and reads back; true only when the saved note is live.
    bool saveNote(const NoteItem &note);
    // The same save for the database's queue, where it runs with a read of the note in one turn:
    // a note gone or in the trash is refused, so that a save never brings it back. Called there,
    // it answers what the main thread runs next to bring the store up to date (true when saved,
    // the store gone meanwhile or not).
    std::function<std::function<bool()>(const NoteItem &)> queuedSave();
    // That save sent to the database's queue; true once its answer is taken and the note saved.
    QCoro::Task<bool> saveNoteAsync(NoteItem note);
    void deleteNote(const NoteItem &note);
    void restoreNote(const NoteItem &note);
    void permanentlyDeleteNote(const NoteItem &note);
    // The same on the database's queue; the restore answers the note as stored afterwards.
    QCoro::Task<std::optional<NoteItem>> restoreNoteAsync(QString noteID);
    QCoro::Task<void> permanentlyDeleteNoteAsync(QString noteID);
    void togglePin(const NoteItem &note);
    // The same off the main thread: read, flipped and written in one turn of the database's queue,
    // so that clicks in a row each flip what the one before wrote.
    QCoro::Task<void> togglePinAsync(QString noteID);
    // The same on the database's queue: trashed there, the list and the selection follow when
    // the answer comes; true once trashed.
    QCoro::Task<bool> deleteNoteAsync(QString noteID);
    // The new folder; none for a blank name, a parent too deep or a failed write.
    std::optional<NoteFolder> createFolder(const QString &name, const std::optional<QString> &parentID);
    // The same on the database's queue, with whether the parent was too deep when it failed.
    QCoro::Task<NotesFolderMade> createFolderAsync(QString name, std::optional<QString> parentID);
    // The created or revived tag; none for an empty slug or a failed write.
    std::optional<NoteTag> createTag(const QString &slug, const std::optional<QString> &anchorFolderID);
    QCoro::Task<std::optional<NoteTag>> createTagAsync(QString slug, std::optional<QString> anchorFolderID);
    // A note made in `folderID` on the database's queue and put into the list when the answer
    // comes; none when the database refused it.
    QCoro::Task<std::optional<NoteItem>> createNoteAsync(QString folderID, QString title, QString body);
    // Tags the note as stored when the database's queue gets to it (after every save before);
    // true when the stored note carries the tag afterwards.
    QCoro::Task<bool> addTagAsync(QString slug, QString noteID);
    void setCombineSelected(const QString &noteID, bool selected);
    void selectAllVisibleNotes();
    // On the database's queue, for the pick (or the drop) as it is when called; the published
    // state follows the answer. A note picked meanwhile stays picked.
    // True once the merged note is stored and read back; only then are the others trashed and
    // the pick cleared. On false nothing was trashed and the pick stays.
    QCoro::Task<bool> combineSelectedNotesAsync();
    // The bulk actions count what changed; the notes that did not stay picked.
    QCoro::Task<NotesBulkResult> bulkMoveSelectedAsync(QString folderID);
    QCoro::Task<NotesBulkResult> bulkDeleteSelectedAsync();
    // The same for the notes `picked` when the press came (the pick may change while it waits).
    QCoro::Task<NotesBulkResult> bulkDeleteAsync(QStringList picked);
    QCoro::Task<NotesBulkResult> bulkAddTagAsync(QString slug);
    // True when the drop was taken.
    QCoro::Task<bool> handleDragDropAsync(NotesDragPayload payload, QString folderID);
    // Whether the folders as published take the drop: a folder is not nested into itself, its
    // own subtree or below the deepest level, and a system folder does not move. The database
    // checks again when it writes.
    bool takesDrop(const NotesDragPayload &payload, const QString &folderID) const;
    // The new note, none when the trigger or expansion is blank or the note was not made.
    std::optional<NoteItem> createNoteFromSnippet(const QString &trigger, const QString &expansion);
    // The same on the database's queue; announced also when the store has gone meanwhile.
    QCoro::Task<std::optional<NoteItem>> createNoteFromSnippetAsync(QString trigger, QString expansion);
    // The exports of the listed notes through the save panel; `saved` only once the file is whole.
    NotesExportOutcome exportVisibleNotesMarkdown();
    NotesExportOutcome exportVisibleNotesZip();
    NotesExportOutcome exportObsidianVaultZip();
    // Asks for a vault archive, sends it, syncs and reloads. Runs on the main thread; the caller
    // awaits it or detaches it.
    QCoro::Task<NotesImportOutcome> importObsidianVaultZip();

    // Posts the change of one note through the services.
    void announce(const QString &noteID);

    // The team space.
    // Shows the team space and starts its reload.
    void selectTeamNotes();
    QCoro::Task<void> reloadTeamNotes();
    // All team notes when no team folder is chosen, else those of the chosen folder.
    QList<TeamNoteItem> teamNotesInSelectedFolder() const;
    QCoro::Task<void> createTeamFolder(QString name);
    void selectTeamFolder(const QString &folderID);
    QCoro::Task<void> publishNoteToTeam(NoteItem note);
    QCoro::Task<void> deleteSelectedTeamNote();
    // The edit of the selected team note; false without one.
    QCoro::Task<bool> updateSelectedTeamNote(QString title, QString body);
    // TeamNotesEditingStore: true when the service stored the edit of that note.
    QCoro::Task<bool> updateTeamNote(QString noteID, QString title, QString body) override;
    // Asked before the store itself replaces the selected team note (another team folder, a
    // reload that lost it); false keeps the folder and the note. `retry` repeats the change, for
    // a guard that answers later. Empty: always allowed.
    using TeamSelectionGuard = std::function<bool(std::function<void()> retry)>;
    void setTeamSelectionGuard(TeamSelectionGuard guard) { m_teamSelectionGuard = std::move(guard); }

Q_SIGNALS:
    void foldersChanged();
    void tagsChanged();
    void notesChanged();
    void notesHasMoreChanged();
    void selectedFolderIDChanged();
    void selectedTagIDChanged();
    void selectedSmartCollectionChanged();
    void selectedTagSmartFolderIDChanged();
    void selectedNoteIDChanged();
    void searchTextChanged();
    void serverSearchIDsChanged();
    void searchErrorChanged();
    void listModeChanged();
    void combineSelectionChanged();
    void viewingTeamNotesChanged();
    void teamFoldersChanged();
    void selectedTeamFolderIDChanged();
    void teamNotesChanged();
    void selectedTeamNoteIDChanged();
    // The service deleted the team note; sent before the note leaves the list.
    void teamNoteDeleted(const QString &noteID);
    void teamNotesErrorChanged();
    void teamNotesLoadingChanged();

private:
    // A task slot: starting a task takes a new generation; a task whose generation is no longer
    // the slot's has been superseded and publishes nothing.
    struct Slot
    {
        std::uint64_t generation = 0;
        std::uint64_t start() { return ++generation; }
        bool current(std::uint64_t mine) const { return generation == mine; }
    };
    // A check of a task: whether the store is still there and the task still its slot's.
    using Live = std::function<bool()>;

    // Private setters; each emits its signal when the value changed.
    void setFolders(const QList<NoteFolder> &folders);
    void setTags(const QList<NoteTag> &tags);
    void setNotes(const QList<NoteItem> &notes);
    void setNotesHasMore(bool hasMore);
    void setSelectedFolderID(const QString &folderID);
    void setSelectedTagID(const std::optional<QString> &tagID);
    void setSelectedSmartCollection(const std::optional<NotesSmartCollection> &collection);
    void setSelectedTagSmartFolderID(const std::optional<QUuid> &folderID);
    void setServerSearchIDs(const std::optional<QSet<QString>> &ids);
    void setSearchError(const std::optional<QString> &error);
    void setCombineSelection(const QSet<QString> &selection);
    void setViewingTeamNotes(bool viewing);
    void setTeamFolders(const QList<TeamNoteFolderItem> &folders);
    void setSelectedTeamFolderID(const std::optional<QString> &folderID);
    void setTeamNotes(const QList<TeamNoteItem> &notes);
    void setTeamNotesError(const std::optional<QString> &error);
    void setTeamNotesLoading(bool loading);
    // A selected team note no longer fetched gives way to the first of the folder's.
    void replaceLostTeamSelection();

    QCoro::Task<void> reloadFromDatabase(bool withPendingSelection, Live live);
    // Folders and tags; false when the task was superseded before they arrived.
    QCoro::Task<bool> loadMetadata(Live live);
    QCoro::Task<void> refreshNotesFromDatabase(Live live);
    // Reads the page of `query` and appends it while `read` is still the newest list read.
    QCoro::Task<void> loadNextPage(NotesDatabase::NotesListQuery query, std::uint64_t read);
    QCoro::Task<void> applyPendingSelectionAsync();
    QCoro::Task<void> noteDidChange(QString noteID);
    // A save's answer taken into the published state; false unless the saved note is live.
    // `select` selects the note: a queued save's answer may come once another note is selected.
    bool takeSaved(const QString &id, const NotesDatabase::SavedNote &saved, qint64 startedMs, bool select = true);
    QCoro::Task<void> runServerSearch(std::uint64_t generation, QString query, QString baseURL, QString token);
    // Tasks of the slots; each ends at once once the store is gone.
    Live liveFor(Slot NotesStore::*slot, std::uint64_t generation);
    Live alive();
    // The list query of the current selection, first page or after `cursor`.
    NotesDatabase::NotesListQuery listQuery(const std::optional<NotesDatabase::PageCursor> &cursor) const;
    // The server ids when they replace the local text match.
    std::optional<QSet<QString>> applicableServerIDs() const;
    // After a published list: a selected note that is neither listed nor live any more gives way
    // to the first listed note.
    QCoro::Task<void> repairSelection();
    // The note as a list page reads it (NoteItem::blocksRead).
    static NoteItem withoutBlocks(NoteItem note);
    // Sorts `notes` into the list order (pinned, later update, greater id; stable).
    static void sortNotes(QList<NoteItem> &notes);
    // Whether a note's tags fall under a tag smart folder's slug (nested both ways).
    static bool matchesTagSlug(const NoteItem &note, const QString &slug, const QList<NoteTag> &tags);
    // The session of a team call: the base address (none without the application), then a token
    // (none when it cannot be had).
    struct Session
    {
        bool hasApplication = false;
        std::optional<QString> baseURL;
        std::optional<QString> token;
    };
    QCoro::Task<Session> session();
    QString signInText() const;

    // Shared with the editing operations (defined with the loading).
    // Replaces the first listed note with the fresh one's id and sorts the list; false when the
    // note is not listed.
    bool patchListedNote(const NoteItem &fresh);

    // Editing operations' helpers
    // (The editing operations live in NotesStoreOperations.cpp; their own helpers go here.)
    // Takes the note out of the list, the pick and, when selected, the selection (which goes to
    // the first listed note).
    void dropListedNote(const QString &noteID);
    // The first listed note's id, none for an empty list.
    std::optional<QString> firstListedID() const;
    // What a restore or a delete for good changes of the published state, once it is written.
    void takeRestored(const QString &id, const std::optional<NoteItem> &fresh);
    void takeDeletedForever(const QString &id);
    // What the other writes change of the published state, once the database answered. The bulk
    // actions' picks lose the notes that changed; `selectedAtCall` is the selection when the
    // delete was asked, which the first listed note replaces only while it stands.
    void takeDeleted(const QString &id, const std::optional<QString> &selectedAtCall);
    bool takeCombined(const std::optional<QString> &mergedID);
    NotesBulkResult takeBulkMoved(const QStringList &picked, const QStringList &moved);
    NotesBulkResult takeBulkDeleted(const QStringList &picked, const QStringList &trashed);
    NotesBulkResult takeBulkTagged(const std::optional<NotesTagged> &done);
    bool takeDropped(const NotesDragPayload &payload, bool moved);
    // A snippet's note: the trimmed trigger and expansion, none when either is blank.
    static std::optional<std::pair<QString, QString>> snippetText(const QString &trigger, const QString &expansion);
    std::optional<NoteItem> takeSnippetNote(const std::optional<NoteItem> &created);
    // The notes the combine merges, as listed, in list order; none when fewer than two.
    QList<NoteItem> combineChoice() const;
    QCoro::Task<NotesImportOutcome> importArchive(QString path);

    // End of the editing operations' helpers.

    NotesDatabase &m_db;
    Services m_services;

    QList<NoteFolder> m_folders;
    QList<NoteTag> m_tags;
    QList<NoteItem> m_notes;
    bool m_notesHasMore = false;
    QString m_selectedFolderID = QString::fromLatin1(NotesDatabase::kInboxID);
    std::optional<QString> m_selectedTagID;
    std::optional<NotesSmartCollection> m_selectedSmartCollection;
    std::optional<QUuid> m_selectedTagSmartFolderID;
    std::optional<QString> m_selectedNoteID;
    QString m_searchText;
    std::optional<QSet<QString>> m_serverSearchIDs;
    std::optional<QString> m_searchError;
    NotesListMode m_listMode = NotesListMode::list;
    QSet<QString> m_combineSelection;
    bool m_viewingTeamNotes = false;
    QList<TeamNoteFolderItem> m_teamFolders;
    std::optional<QString> m_selectedTeamFolderID;
    QList<TeamNoteItem> m_teamNotes;
    std::optional<QString> m_selectedTeamNoteID;
    TeamSelectionGuard m_teamSelectionGuard;
    std::optional<QString> m_teamNotesError;
    bool m_teamNotesLoading = false;

    Slot m_reloadSlot;
    Slot m_refreshSlot;
    Slot m_searchSlot;
    // Every list read takes the next number; only the newest one publishes.
    std::uint64_t m_listRead = 0;
    bool m_pageLoading = false;
    bool m_hasLoadedOnce = false;
    // Shared with the running tasks, which stop touching the store once it is false.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace murmela
