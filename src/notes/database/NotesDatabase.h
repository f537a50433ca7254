#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <thread>
#include <utility>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "notes/records/NoteCalendarLink.h"
#include "notes/records/NoteFolder.h"
#include "notes/records/NoteItem.h"
#include "notes/records/NoteReminderRow.h"
#include "notes/records/NoteTag.h"
#include "notes/records/NoteVoiceDestination.h"
#include "notes/records/NotesSmartCollection.h"
#include "notes/records/NotesSyncPayload.h"
#include "notes/records/ReminderDraft.h"
#include "storage/GateStep.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SQLiteConnection.h"

namespace murmela {

struct NotesDatabaseTestAccess;
class NotesDatabase;

// Where the later notes features plug in. Each runs on the gate, inside the write it belongs to.
struct NotesDatabaseHooks
{
    // After a note row was written: refresh the note's outgoing wiki references.
    std::function<void(NotesDatabase &, const NoteItem &)> reindexWikiLinks;
    // Rebuild every wiki reference; run at open only when the stamp is out of date.
    std::function<void(NotesDatabase &)> rebuildAllWikiLinks;
    // The version of the wiki index the hooks build; another stamp makes the open rebuild it.
    qint64 wikiIndexVersion = 0;
    // Before a save overwrites a note: the stored state, for the version history.
    std::function<void(NotesDatabase &, const NoteItem &)> recordRevision;
    // Before a synced copy replaces a note's content: the stored state, however recent the last
    // revision (the next save may be the service's again).
    std::function<void(NotesDatabase &, const NoteItem &)> recordReplacedRevision;
};

// The notes side's store in the shared file: folders, tags, notes with their tag links and
// full-text index, the sync journal and cursors, and the tables of the later notes features.
// Every call is synchronous, may come from any thread and runs as one piece of work on the SQLite
// gate; none throws: a failure reads as an empty list, false, 0 or no value.
class NotesDatabase final : public SQLiteGateClient
{
public:
    using Hooks = NotesDatabaseHooks;

    enum class OpenMode {
        // Schema, seeds, the file's quick check and every out-of-date index rebuilt before the
        // constructor returns.
        complete,
        // What start-up needs before its first window: schema and seeds. The quick check of the
        // whole file is the start-up migration's (the dictation store ran it on the same file just
        // before); runOpenMaintenance() does the rest, off the caller's thread.
        startup,
    };

    static constexpr const char *kInboxID = "01900000-0000-7000-8000-000000000001";
    static constexpr const char *kArchiveID = "01900000-0000-7000-8000-000000000002";
    static constexpr int kTrashDays = 30;
    static constexpr int kMaxFolderDepth = 3;
    // From this many matches on, a tag filter is checked along the list order instead of reading
    // all its matches and sorting them.
    static constexpr int kDenseMatches = 3000;
    // From this many matches a search of longer terms walks its matches along the list order.
    static constexpr int kDenseWalkMatches = 500;
    // Whether every term of a search is no longer than the prefix indexes of the full-text table,
    // which then answer it without merging the terms that start with it.
    static bool shortPrefixesOnly(const QString &text);

    // Whether this version's open (and its maintenance) would change the notes' layout in the
    // file `db` is connected to: the schema steps run on `db`, inside the caller's transaction,
    // which the caller rolls back. The start's backup asks it before any store opens the file.
    static bool layoutWouldChange(SQLiteConnection &db);

    // Opens "murmela.sqlite" in `dataFolder` (default ~/.murmela, created when missing).
    explicit NotesDatabase(const QString &dataFolder = {}, Hooks hooks = {}, OpenMode mode = OpenMode::complete);
    ~NotesDatabase() override;

    NotesDatabase(const NotesDatabase &) = delete;
    NotesDatabase &operator=(const NotesDatabase &) = delete;

    // The process-wide store; opened completely on first use unless the app installed one.
    static NotesDatabase &shared();
    static bool hasShared();
    // Makes `instance` the process-wide store and hands back the previous one.
    static std::unique_ptr<NotesDatabase> replaceShared(std::unique_ptr<NotesDatabase> instance);

    // True when the file opened, the schema was set up and the file passed its health check.
    bool isAvailable() const { return m_available.load(); }
    const QString &databasePath() const { return m_path; }

    // Timestamps: written in UTC with whole seconds and "Z"; read with or without a fraction and
    // with "Z" or any offset.
    static QString timestampText(const QDateTime &date);
    static std::optional<QDateTime> parseTimestamp(QStringView text);
    // A stored timestamp; a text that is no time at all reads as now, with a log line.
    static QDateTime readTimestamp(const QString &text);
    static QString nowText();

    // Statement primitives for the notes features, each on the gate. `run` is true when the
    // statement ran to completion; `query` calls `row` for every row.
    bool run(const char *sql, const QList<SQLiteBind> &binds = {});
    void query(const char *sql, const QList<SQLiteBind> &binds, const std::function<void(const SQLiteRow &)> &row);
    bool exec(const char *sql);
    // Runs `body` in one write transaction on the gate; committed only when it returns true.
    bool transaction(const std::function<bool()> &body);
    // Whether a statement that failed since clearLastFailure() failed for the store (locked,
    // read-only, full, damaged, closed) rather than for what it wrote. Both belong in one block on
    // the gate with the statements, so that no other work comes between.
    void clearLastFailure();
    bool lastFailureWasTheStores();
    // The errno of the last note save (updateNoteReadingBack) that failed for the store; 0 after
    // one that succeeded or failed for what it held.
    int lastNoteSaveErrno() const { return m_noteSaveErrno.load(); }

    // What the open leaves to later in the deferred mode: rebuilds of out-of-date indexes, the
    // purge of the expired trash and the planner's statistics. Safe to repeat.
    void runOpenMaintenance();
    QCoro::Task<void> runOpenMaintenanceAsync();
    // Deletes for good the notes trashed more than 30 days ago.
    void purgeExpiredDeletedNotes();
    // False while the full-text index is missing, being rebuilt or still being built after an
    // import: searches then match the notes' text by LIKE, a slower scan that misses nothing.
    bool isFullTextReady() const { return m_ftsReady.load() && !m_ftsBuilding.load(); }
    // True while an import's full-text index is built off the caller's thread, in steps that each
    // commit; a quit in between leaves the rest to the next open, which goes on where it stopped.
    bool isFullTextBuilding() const { return m_ftsBuilding.load(); }
    // Waits until that build has stopped, done or not. Never on the gate.
    void waitForFullTextBuild();

    // Sync journal and cursors.
    std::optional<QString> syncMeta(const QString &key);
    bool hasSyncDirty();
    // Marks one entity ("folder", "tag", "note", "reminder") for the next push; no empty id. True
    // when the entity is in the journal.
    bool markSyncDirty(const QString &entityType, const QString &entityID);
    qint64 notesCloudVersion();
    void setNotesCloudVersion(qint64 version);
    qint64 lastConfirmedSyncVersion();
    void setLastConfirmedSyncVersion(qint64 version);
    qint64 notesCloudNotesTotal();
    void setNotesCloudNotesTotal(qint64 total);
    void setNotesCloudFullyLoaded(bool loaded);
    std::optional<QString> pendingPutIdempotencyKey();
    void setPendingPutIdempotencyKey(const std::optional<QString> &key);

    // Folders and tags.
    QList<NoteFolder> folders(bool includeDeleted = false);
    QList<NoteTag> tags(bool includeDeleted = false);
    // None for a blank name or a parent already at the deepest level.
    std::optional<NoteFolder> createFolder(
        const QString &name, const std::optional<QString> &parentID, const QString &icon = QStringLiteral("folder"));
    // Creates the tag of the slug made from `text`, or revives and updates the one stored under it.
    std::optional<NoteTag> createTag(const QString &text, const std::optional<QString> &displayName = {},
        const std::optional<QString> &anchorFolderID = {});
    // False for a system folder, a missing one, a cycle or a parent too deep.
    bool reparentFolder(const QString &id, const std::optional<QString> &newParentID);
    // 1 for a top-level folder; a chain deeper than the limit reads as one level beyond it.
    int folderDepth(const QString &id);
    // The live tags on live notes of the folder or its live subfolders, in slug order.
    QList<NoteTag> tagsUsedInFolder(const QString &folderID);
    // The folder and its live descendants, parents before children.
    QStringList descendantFolderIDs(const QString &root);
    static QString tagSlug(const QString &text);

    // Notes.
    std::optional<NoteItem> note(const QString &id);
    std::optional<NoteItem> createNote(
        const QString &folderID, const QString &title, const QString &body, const QStringList &tagIDs = {});
    // Saves the note, or trashes it when it is empty; a note whose blocks did not all decode is
    // never counted as empty. A note read without its blocks (a list's) keeps the stored ones.
    bool updateNote(const NoteItem &note);
    // The same save, with the note as stored read back before the save commits, in its
    // transaction: `saved` only when the write, the read-back and the commit all succeeded;
    // `note` is none when the save trashed an emptied note.
    struct SavedNote
    {
        bool saved = false;
        std::optional<NoteItem> note;
    };
    SavedNote updateNoteReadingBack(const NoteItem &note);
    bool deleteNote(const QString &id);
    bool restoreNote(const QString &id);
    // Removes the note with its tag links, reminders, revisions, calendar links, wiki references
    // and daily-note identity, all or nothing.
    bool permanentlyDeleteNote(const QString &id);
    bool moveNote(const QString &id, const QString &folderID);
    QList<NoteItem> recentlyDeletedNotes();
    QStringList tagIDs(const QString &noteID);

    // The paged list: live notes, pinned first, then newest, then the larger id.
    struct PageCursor
    {
        bool pinned = false;
        QDateTime updatedAt;
        QString id;
        bool operator==(const PageCursor &) const = default;
        static PageCursor after(const NoteItem &note) { return {note.pinned, note.updatedAt, note.id}; }
    };
    struct ListFilter
    {
        std::optional<QString> folderID;
        bool includeSubfolders = true;
        std::optional<QString> tagID;
        std::optional<QString> search;
        // Notes carrying any of these tags (none matches an empty list).
        std::optional<QStringList> anyTagIDs;
        // Only the notes of a smart collection's rule (not the trash, which has its own list).
        std::optional<NotesSmartCollection> collection;
        // Only the notes with one of these ids (none matches an empty list).
        std::optional<QStringList> ids;
        // Only the notes last updated in [first, second).
        std::optional<std::pair<QDateTime, QDateTime>> updatedWithin;
        // False for a list: the notes come without their blocks (NoteItem::blocksRead).
        bool readBlocks = true;
    };
    QList<NoteItem> notes(const ListFilter &filter, std::optional<int> limit = {}, int offset = 0,
        const std::optional<PageCursor> &after = {});

    // How a page of a search finds its notes.
    enum class SearchPlan {
        // Nothing matches.
        none,
        // The few matches read once and handed to the page statement.
        listed,
        // All matches, then put in the list order.
        sorted,
        // The matches read once into a set, walked along the list order.
        walk,
        // Each note along the list order looked up in the index.
        probe,
    };
    // Where a search of short prefixes changes its plan. Fewer than `walkFrom` matches are read
    // once and handed to the page; more are walked along the list order, until a probe of each
    // note costs less: the walk reads every match m once, the probe looks up about
    // page × notes / m notes at `probeCost` times a match's read each, so from m² = probeCost ×
    // page × notes on. The share of matches is taken on the newest `sampleNotes` rowids, so that
    // deciding reads no more than that many matches.
    struct ShortPrefixCrossing
    {
        int walkFrom = kDenseWalkMatches;
        // A probe's cost in match reads with the index in one segment, and what each further
        // segment adds: a probe seeks in every segment, the walk reads each match once.
        double probeCost = 50;
        int sampleNotes = 2000;
        double probeCostPerSegment = 12.5;
    };
    void setShortPrefixCrossing(const ShortPrefixCrossing &crossing);
    // The plan a first page of `pageSize` notes of `text` takes now.
    SearchPlan searchPlan(const QString &text, int pageSize = 100);

    struct NotesListQuery
    {
        std::optional<QString> folderID;
        std::optional<QString> tagID;
        std::optional<NotesSmartCollection> smartCollection;
        QString searchText;
        std::optional<QSet<QString>> serverSearchIDs;
        int pageSize = 100;
        // The next page after this note; none for the first page.
        std::optional<PageCursor> after;
        // A tag smart folder: the notes of the tags matching this slug (nested tags included).
        std::optional<QString> tagSmartFolderSlug;
        // Only the notes last updated in [first, second): one journal day, paged like the rest.
        std::optional<std::pair<QDateTime, QDateTime>> updatedWithin;
    };
    struct NotesListFetchResult
    {
        QList<NoteItem> notes;
        bool hasMore = false;
    };
    // A list's page: its notes come without their blocks (NoteItem::blocksRead), but in the trash,
    // whose notes the editor opens as listed.
    NotesListFetchResult fetchNotesListSync(const NotesListQuery &query);
    QCoro::Task<NotesListFetchResult> fetchNotesList(NotesListQuery query);
    QCoro::Task<std::optional<NoteItem>> noteAsync(QString id);
    QCoro::Task<QList<NoteFolder>> foldersAsync(bool includeDeleted);
    QCoro::Task<QList<NoteTag>> tagsAsync(bool includeDeleted);

    // The full-text query for a search text: every term quoted as a prefix ("term"*, inner quotes
    // doubled), all terms required. Empty when the text holds no letter or digit.
    static QString ftsPrefixQuery(const QString &text);
    // The same terms as whole words ("term"): its matches are some of the prefix query's.
    static QString ftsWholeWordQuery(const QString &text);

    // Voice slots and quick appends. The slots 1 to 8 name the folders captures land in; the
    // seeding writes the Inbox, Personal and Work slots (and the two preset folders) only where
    // they have no row, so the user's choices survive every open. Nothing here is journaled.
    static constexpr const char *kPersonalFolderID = "01900000-0000-7000-8000-000000000003";
    static constexpr const char *kWorkFolderID = "01900000-0000-7000-8000-000000000004";
    static constexpr int kVoiceSlotCount = 8;
    void seedVoiceDestinationsIfNeeded();
    // Slot ascending. Both read the file when the gate is free, and what they last read while
    // anything holds or awaits it, never waiting: the tray's menu and a slot's hotkey ask for
    // them on the main thread while a build may hold the gate.
    QList<NoteVoiceDestination> voiceDestinations();
    std::optional<QString> folderIDForVoiceSlot(int slot);
    // False for a slot outside 1 to 8, a blank label (stored trimmed) or a failed write.
    bool setVoiceDestination(int slot, const QString &label, const QString &folderID);
    // A new note in the folder titled from the trimmed text; none for blank text or a failed save.
    std::optional<NoteItem> appendVoiceCapture(const QString &text, const QString &folderID);
    // Adds the trimmed text to the last edited live note (else the most recently updated one) and
    // records it as last edited; with no live note, a new note in the Inbox. None for blank text
    // or when the save failed, so that the caller keeps the text.
    std::optional<NoteItem> appendToLastNote(const QString &text);

    // Wiki links: the outgoing links of every live note's body, by id or by title key, and the
    // notes linking to a note. The index is derived: rebuilt whenever its stamp is out of date.
    static constexpr qint64 kWikiIndexVersion = 1;
    // `hooks` with the wiki index's: each note write reindexes the note, an out-of-date open
    // rebuilds the whole index.
    static Hooks withWikiLinks(Hooks hooks = {});
    // "title:" and the trimmed title lower-cased by the current locale; empty for a blank title.
    static QString wikiTitleRefKey(const QString &title);
    void reindexWikiLinks(const NoteItem &note);
    void rebuildAllWikiLinks();
    // The other live notes linking to `note` by its id or its current title, each once, in no
    // particular order.
    QStringList backlinkNoteIDs(const NoteItem &note);

    // Calendar links, local only. Writing a link replaces the row with its id and the row of the
    // same item occurrence (another note's included); true when the statement finished.
    bool upsertCalendarLink(const NoteCalendarLink &link);
    // The note's links, those without a start first, then by start text.
    QList<NoteCalendarLink> calendarLinks(const QString &noteID);

    // Daily notes: the note bound to a day key ("2026-12-17@Europe/Berlin"). Binding a note that
    // was bound to another key moves it to this one.
    std::optional<QString> dailyNoteID(const QString &key);
    bool bindDailyNote(const QString &key, const QString &noteID);

    // SQLiteGateClient
    void closeConnection() override;
    void reopenConnection() override;

private:
    friend struct NotesDatabaseTestAccess;

    template <typename F> auto onGate(F &&body) { return MurmelaSQLiteGate::sync(std::forward<F>(body)); }

    void openOnGate();
    void loadVoiceDestinationsOnGate();
    bool migrate();
    static bool migrateLayout(SQLiteConnection &db);
    static void addColumn(SQLiteConnection &db, const char *table, const char *column, const char *declaration);
    void seedSystemFolders();
    // The open's maintenance: the index checks (and a rebuild's start), the purges of what has
    // expired, the planner's statistics; each a turn of the gate at a start.
    void maintainOnGate();
    void maintainIndexesOnGate();
    void purgeOnGate();
    void optimizeOnGate();
    bool fullTextUpToDate();
    void rebuildFullText();
    // In an import's transaction: the index is emptied and left to the build after the commit.
    bool deferFullText();
    // After a commit: starts the build when one is pending.
    void resumeFullTextBuild();
    // One step of the build, on the gate, in its own transaction; false when nothing is left or
    // the step could not run.
    bool buildFullTextStep();
    // After the build: one step of the merge of its segments into one; false when it is done.
    bool mergeFullTextStep();
    // The index an open found out of date, set aside under another name and emptied a step at a
    // time after the build; false when none is left.
    bool clearStaleFullTextStep();
    bool staleFullTextLeft();
    // The wiki references in the same way: emptied and marked at the open, then one step of notes
    // a turn of the gate on the build's thread, after the full-text index.
    bool deferWikiLinks();
    bool buildWikiLinksStep();
    void stopFullTextBuild();
    std::optional<qint64> indexStamp(const char *name);
    // Whether the next open finds nothing to rebuild.
    bool indexesUpToDate();
    void setIndexStamp(const char *name, qint64 version);

    qint64 cursor(const char *key);
    void setCursor(const char *key, qint64 value);
    bool setSyncMeta(const QString &key, const QString &value);

    static NoteFolder folderFrom(const SQLiteRow &row);
    static NoteTag tagFrom(const SQLiteRow &row);
    qint64 nextFolderSortOrder(const std::optional<QString> &parentID);

    NoteItem noteFrom(const SQLiteRow &row);
    // Fills a default-made `note` from the row, where it stays.
    void readNote(const SQLiteRow &row, NoteItem &note);
    // The same with the row's id, pinned and updated_at columns as the caller read them already;
    // without `blocks` the row's blocks column is not read and the note says so (a list's note).
    void readNote(const SQLiteRow &row, NoteItem &note, QByteArrayView id, qint64 pinned, QByteArrayView updatedAt,
        bool blocks = true);
    // A folder or tag id as rows repeat it: made once and shared by every note read with it.
    QString sharedID(QByteArrayView bytes);
    // The list of that one id, shared as well: a note with a single tag makes no list of its own.
    const QStringList &sharedTagList(QByteArrayView bytes);
    // `stored`: the live note it replaces, whose unchanged text keeps its index rows.
    bool writeNote(const NoteItem &note, bool replace, const std::optional<NoteItem> &stored = std::nullopt);
    bool writeTagLinks(const QString &noteID, const QStringList &tagIDs, bool replace);
    bool indexNoteFTS(const QString &id);
    bool removeNoteFTS(const QString &id);
    // Runs `work` (inside a transaction) with the full-text rows it changes written at its end,
    // in two statements; false undoes nothing by itself: the caller's transaction does.
    bool withFullTextBatch(const std::function<bool()> &work);
    // Marks a note's full-text row for the batch's end; `stale`: the row may exist now.
    void batchFullText(qint64 rowid, bool stale);
    bool trashOnGate(const QString &id);
    // updateNote's body for a note that is not empty (or whose blocks were not read: it is
    // checked here, with the stored ones); `readBack`, when given, takes the note as stored inside
    // the transaction.
    bool saveOnGate(const NoteItem &note, std::optional<NoteItem> *readBack);
    void indexWikiLinksOnGate(const QString &noteID, const QString &body);
    void writeWikiRefsOnGate(const QString &noteID, const QStringList &keys);
    static NoteCalendarLink calendarLinkFrom(const SQLiteRow &row);
    // `expected`: how many rows the statement may give at most (its LIMIT), 0 when unknown.
    // `blocks`: whether the statement reads the blocks (NotesDatabaseQueries::noteColumns).
    QList<NoteItem> noteRows(
        const QString &sql, const QList<SQLiteBind> &binds, qsizetype expected = 0, bool blocks = true);
    // The notes of `sql` (`selectNotesTagPerRow`) in the list order (pinned first, newest first,
    // then by id, as SQLite compares them), `count` of them from `from`.
    QList<NoteItem> noteRowsInListOrder(
        const QString &sql, const QList<SQLiteBind> &binds, qsizetype from, qsizetype count, bool blocks = true);
    // The same for a page read along its picked rowids (`selectPageTagPerRow`), `count` at most:
    // read in place as they come, sorted only when they come out of order.
    QList<NoteItem> notePageRows(const QString &sql, const QList<SQLiteBind> &binds, qsizetype count, bool blocks);
    // The rowids, as a JSON array, of the open-task page among the rows `conditions` picks (with
    // their order): the first `count` notes with an open line after `skip` such notes. No value
    // when a statement failed.
    std::optional<QString> openTaskPage(
        const QString &conditions, const QList<SQLiteBind> &binds, qsizetype skip, qsizetype count);
    NotesListFetchResult fetchOnGate(const NotesListQuery &query);
    struct SearchChoice
    {
        SearchPlan plan = SearchPlan::none;
        // For `listed`: the matches' rowids as a JSON array, and how many.
        QString matches;
        qsizetype count = 0;
    };
    // The plan of a search whose prefix query is `match`, for a page of `pageRows` rows (its
    // offset included), 0 for the whole list.
    SearchChoice chooseSearchPlan(const QString &search, const QString &match, qint64 pageRows);
    // Up to `walkFrom` of the matches of `match`: none, listed, or walked when there are that many.
    SearchChoice listedOrWalked(const QString &match, int walkFrom);
    // The same for matches already read, as many as `walkFrom` when there are that many.
    static SearchChoice listedOrWalked(const QList<qint64> &rowids, int walkFrom);
    // The plan of a page of `pageRows` rows of the short prefixes `match`: probed note by note
    // where the matches are dense, listed or walked otherwise.
    SearchChoice shortPrefixChoice(const QString &match, qint64 pageRows);
    // True when the count statement (its last bind the bound) reaches `many`.
    bool matchesMany(const char *countSql, const QList<SQLiteBind> &binds, int many = kDenseMatches);
    // Whether `tagID` is on kDenseMatches notes or more: counted once, then kept until the file
    // changes, here or through another connection.
    bool tagIsCommon(const QString &tagID);
    QStringList tagIDsForSlug(const QString &slug);

    const QString m_folder;
    const QString m_path;
    Hooks m_hooks;
    const OpenMode m_mode;
    SQLiteConnection m_db;
    ShortPrefixCrossing m_shortPrefixCrossing;
    // The file's state as this connection sees it: another connection's commits move its data
    // version, this connection's own writes the total of its changes, a reopen the count of opens.
    using FileStamp = std::tuple<qint64, qint64, quint64>;
    FileStamp fileStamp();
    // On the gate: tagIsCommon()'s answers, and the file's state they were counted in.
    QHash<QString, bool> m_commonTags;
    FileStamp m_commonTagsCounted {-1, -1, 0};
    // On the gate: each folder's children in the folders' order, and the file's state they were
    // read in.
    QHash<QString, QStringList> m_folderChildren;
    FileStamp m_folderChildrenRead {-1, -1, 0};
    // The ids sharedID() made, each with the list of it alone, by their stored bytes.
    struct SharedID
    {
        QString id;
        QStringList alone;
    };
    const SharedID &sharedEntry(QByteArrayView bytes);
    QHash<QByteArray, SharedID> m_sharedIDs;
    // Copies of the entries met, found from their last bytes (the next slot taken when one is
    // held): a page's rows name a few folders and tags again and again, and a slot is compared
    // without hashing the bytes.
    struct SharedSlot
    {
        quint64 tail = 0;
        QByteArray bytes;
        SharedID shared;
    };
    std::array<SharedSlot, 256> m_sharedSlots;
    int m_sharedSlotsHeld = 0;
    std::atomic<bool> m_available {false};
    std::atomic<int> m_noteSaveErrno {0};
    std::atomic<bool> m_ftsReady {false};
    // Ends with the store: a maintenance between two turns of the gate stops at it.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    // The voice slots as stored, loaded on the gate and read from any thread.
    mutable std::mutex m_voiceMutex;
    QList<NoteVoiceDestination> m_voiceSlots;
    // Notes written while the full-text index was not ready, for the maintenance to index. On the
    // gate only.
    QSet<QString> m_ftsUnindexed;
    // Every write statement in a transaction makes FTS5 flush the rows it holds in memory, so an
    // import writing a full-text row between its other statements left one segment a note for the
    // merges to fold. In a batch the rows are written together at its end. On the gate only.
    struct FullTextBatch
    {
        QSet<qint64> stale; // rows that may hold an older text
        QSet<qint64> notes; // rowids of every note whose row follows it
    };
    std::optional<FullTextBatch> m_ftsBatch;
    // The build after an import: searches scan the text meanwhile; writers keep the rows of the
    // notes they write, and the build adds those it has not met yet.
    std::atomic<bool> m_ftsBuilding {false};
    std::atomic<bool> m_ftsStopBuild {false};
    std::atomic<bool> m_ftsBuilderRunning {false};
    std::mutex m_ftsBuilderMutex;
    std::thread m_ftsBuilder;
    // The most notes a step reads (and the store size from which an open leaves the index to the
    // build), and the batch size from which an import does.
    qint64 m_ftsBuildStep = 1000;
    qsizetype m_ftsDeferFrom = 1000;
    // How much each kind of step takes on, so that it holds the gate a few milliseconds. On the
    // build's thread only, but for the open setting them.
    GateStep m_ftsStep {1000};
    GateStep m_wikiStep {1000};
    GateStep m_ftsMergeStep {256, 8};
    GateStep m_ftsClearStep {4096, 64};
    // The merge after a build: left to do, and begun (its first step gathers the segments).
    bool m_ftsMergeLeft = false;
    bool m_ftsMergeBegun = false;
    // Rows the last step added.
    qint64 m_ftsStepRows = 0;
    // Tests only: called off the gate after each step with the rows it added; false stops the
    // build there, as a quit would.
    std::function<bool(qint64)> m_afterFullTextStep;
    // Tests only: called on the gate as each step of the build begins (false) and ends (true).
    std::function<void(bool)> m_onFullTextStep;
    // Tests only: called on the gate inside a permanent deletion after each of its statements;
    // false fails the deletion there.
    std::function<bool()> m_midDeleteForGood;

    // Reminders of notes: rows of note_reminders tied to a note by its id (which nothing checks).
    // Every write of a stored reminder marks it in the sync journal, then posts
    // "murmela.notesDidChange" on the calling thread with the owning note's id as "object" (none
    // when no row has the id).
public:
    // The pending local notification of a reminder is this prefix followed by the reminder id.
    static constexpr const char *kReminderNotificationPrefix = "murmela-note-";
    static QString reminderNotificationIdentifier(const QString &reminderID);
    // Takes away the pending local notification with the given identifier.
    using PendingReminderRemover = std::function<void(const QString &identifier)>;
    // Installed by the reminder scheduler; without one there is nothing pending to take away.
    void setPendingReminderRemover(PendingReminderRemover remover);

    // A once-only notification reminder at `iso` under a new id. True when the row was written.
    bool scheduleReminder(const QString &noteID, const QString &text, const QString &iso);
    // Stores `draft` under `reminderID`, due at `iso` as given (the draft's date is not stored).
    // The id is journalled even when the row was not written (an id already stored keeps its row).
    bool scheduleReminderV2(const QString &noteID, const QString &reminderID, const ReminderDraft &draft,
        const QString &iso, const QString &source);
    // Snoozes to `until` and reopens. False when the statement failed; nothing is journalled or
    // posted then. The pending notification is the caller's to move.
    bool snoozeReminder(const QString &id, const QDateTime &until);
    // Completes now, taking away the pending notification, or reopens (the snooze stays).
    bool setReminderCompleted(const QString &id, bool completed);
    // Removes the reminder and its pending notification; a tombstone carries the deletion to the
    // next push.
    bool deleteReminder(const QString &id);
    // Links the reminder to an item of an outside system (none clears the item).
    bool updateReminderSystemLink(const QString &id, const std::optional<QString> &externalID, const QString &provider);
    // The note's reminders by due text, ties in the order they were stored.
    QList<NoteReminderRow> reminders(const QString &noteID);
    // Whether the reminder's row is stored and not completed; none when the store could not say.
    std::optional<bool> isReminderOpen(const QString &id);
    // The wire record of a journalled reminder: its row, or the tombstone of a deleted one; none
    // when neither is stored.
    std::optional<NotesSyncPayload::Reminder> syncReminderPayload(const QString &id);
    // Drops the tombstones whose journal entries a confirmed push has cleared.
    void purgeSentReminderTombstones();
    // An open reminder with a place, as the location monitor arms it again at launch.
    struct ReminderPlace
    {
        QString id;
        QString noteID;
        QString text;
        double latitude = 0;
        double longitude = 0;
        qint64 radiusM = 0;

        bool operator==(const ReminderPlace &) const = default;
    };
    // The reminders not completed that store both coordinates, in the table's order.
    QList<ReminderPlace> openReminderPlaces();

private:
    // One full row of note_reminders.
    struct StoredReminder
    {
        QString id;
        QString noteID;
        std::optional<QString> itemID;
        QString text;
        QString remindAt;
        std::optional<QString> completedAt;
        std::optional<QString> recurrenceKind;
        std::optional<QString> recurrenceCron;
        std::optional<QString> channelsJSON;
        std::optional<double> locationLat;
        std::optional<double> locationLng;
        std::optional<qint64> locationRadiusM;
        std::optional<QString> locationLabel;
        std::optional<QString> timezone;
        std::optional<QString> source;
        std::optional<QString> systemExternalID;
        std::optional<QString> systemProvider;

        bool operator==(const StoredReminder &) const = default;
    };
    // Every row, in the table's order.
    QList<StoredReminder> fetchAllReminders();
    // A stored channel list; none for no text or text that is not a JSON array of strings.
    static std::optional<QStringList> decodeChannels(const std::optional<QString> &json);
    std::optional<QString> noteIDForReminder(const QString &id);
    static StoredReminder storedReminderFrom(const SQLiteRow &row);
    static NotesSyncPayload::Reminder reminderPayload(const StoredReminder &stored);
    void removePendingReminder(const QString &id);
    // The ids of the reminders not completed, on the gate.
    QSet<QString> openReminderIDs();
    // Every way a reminder row leaves (a deletion of its note for good, the trash purge, a sync
    // delta or snapshot) goes through here: the pending notification of each reminder of
    // `openBefore` no longer open is taken away.
    void removePendingOfClosed(const QSet<QString> &openBefore);

    std::mutex m_reminderRemoverMutex;
    PendingReminderRemover m_removePendingReminder;

    // Sync snapshots and deltas: what a push sends and what a pull takes in. An import and a delta
    // each run as one transaction on the gate, so a failure or a crash leaves the store as it was.
    // None of them posts a notification; writes that come from the server never mark the journal.
public:
    // One journal entry as an export read it. `sequence` grows at every mark of the entity, so an
    // entity marked again after the export no longer matches the entry the push carried.
    struct SyncJournalEntry
    {
        QString entityType;
        QString entityID;
        qint64 sequence = 0;
        bool operator==(const SyncJournalEntry &) const = default;
    };
    // A push body and the journal entries it answers for.
    struct SyncPush
    {
        NotesSyncPayload payload;
        QList<SyncJournalEntry> carried;
    };
    // The tombstones a delta applied, by kind, for the caller's telemetry.
    struct DeltaTombstones
    {
        qint64 notes = 0;
        qint64 folders = 0;
        qint64 tags = 0;
        qint64 reminders = 0;
        // Incoming notes left unwritten because the local one, different, waits in the journal.
        QStringList keptLocalNotes;
        qint64 total() const { return notes + folders + tags + reminders; }
        bool operator==(const DeltaTombstones &) const = default;
    };

    // Every live folder, tag and note, every reminder and the reminder deletions not yet pushed,
    // read in one block on the gate. `carried` receives the journal entries of what it holds.
    NotesSyncPayload exportSyncSnapshot(QList<SyncJournalEntry> *carried = nullptr);
    // The journalled entities as stored, tombstones included; rows gone for good are left out.
    NotesSyncPayload exportPartialSyncSnapshot(QList<SyncJournalEntry> *carried = nullptr);
    // The asynchronous forms run the work as one block on the gate's queue, off the caller's
    // thread; a caller already on the gate uses the synchronous ones.
    QCoro::Task<NotesSyncPayload> exportSyncSnapshotAsync();
    // The partial or the full export with its journal entries.
    QCoro::Task<SyncPush> exportSyncPushAsync(bool partial);
    // After the service accepted a push: removes the entries it carried that were not marked again
    // since, and the reminder tombstones no entry still waits for. False when nothing changed.
    bool clearSentSyncJournal(const QList<SyncJournalEntry> &sent);

    // A push body kept with its idempotency key until the service confirms it: a retry sends these
    // very bytes again, so that an answer the service replays for the key fits what was sent.
    struct PendingPut
    {
        QString key;
        QByteArray body;
        QList<SyncJournalEntry> carried;
        bool operator==(const PendingPut &) const = default;
    };
    // None when no push waits, or when what is stored does not read whole.
    std::optional<PendingPut> pendingPut();
    // Stores the push in one transaction; true when it committed.
    bool storePendingPut(const PendingPut &put);
    // After the service refused the push under `key` for good: the push goes (its journal entries
    // stay). True when no push with that key waits any longer.
    bool dropPendingPut(const QString &key);
    // After the service answered the push with `version`: the cloud and confirmed versions take it,
    // the journal entries the body carried go, and so does the pending push, all in one
    // transaction. True when it committed.
    bool confirmPut(qint64 version, const QList<SyncJournalEntry> &carried);

    // The one rule by which an incoming sync record meets the stored one, in the delta, the
    // snapshot merge and the import alike, tombstones included: a record journalled here keeps its
    // content (the next push carries it). Otherwise the incoming one wins, except that the merge of
    // two snapshots (`byTime`) keeps a local record with a later "updated_at"; a tie goes to the
    // incoming record. A delta, and a snapshot of the service, say what the service holds now, so
    // they outrank any stored record that is not journalled.
    static bool incomingSyncRecordWins(
        const QString &storedUpdatedAt, const QString &incomingUpdatedAt, bool journalled, bool byTime);
    // A sync time in milliseconds since 1970, a time ahead of now counting as now (a record dated
    // in the future must not outrank every later edit); the earliest instant for text that is not
    // an internet date-time (with or without a fraction of a second).
    static qint64 syncInstant(const QString &text);

    // Replaces the folders, tags, notes and reminders by the payload's, keeping its tombstones, the
    // local trash of the last 30 days and (in the trash) the live notes the payload lacks. Each
    // record the payload shares with the store meets it by incomingSyncRecordWins(): a journalled
    // one stays, and `keptIncoming` receives the incoming copies of the journalled notes that
    // differ and are later than the edit made here. An incoming deletion of a live note trashes it now, as a local
    // deletion does; a replaced body is kept as a revision. A reminder deleted here and not yet pushed stays deleted.
    // True when it committed.
    bool importSyncSnapshot(const NotesSyncPayload &payload, QList<NotesSyncPayload::Note> *keptIncoming = nullptr);
    QCoro::Task<bool> importSyncSnapshotAsync(NotesSyncPayload payload);

    // Writes the server's changes; a record with a non-empty deleted_at is a tombstone. Folders,
    // tags and notes meet the stored ones by incomingSyncRecordWins(), as in the import, and a
    // reminder deleted here and not yet pushed stays deleted. None when the transaction did not
    // commit.
    std::optional<DeltaTombstones> applyIncrementalDelta(const std::optional<QList<NotesSyncPayload::Folder>> &folders,
        const std::optional<QList<NotesSyncPayload::Tag>> &tags,
        const std::optional<QList<NotesSyncPayload::Note>> &notes,
        const std::optional<QList<NotesSyncPayload::Reminder>> &reminders);
    QCoro::Task<std::optional<DeltaTombstones>> applyIncrementalDeltaAsync(
        std::optional<QList<NotesSyncPayload::Folder>> folders, std::optional<QList<NotesSyncPayload::Tag>> tags,
        std::optional<QList<NotesSyncPayload::Note>> notes, std::optional<QList<NotesSyncPayload::Reminder>> reminders);
    // The cloud copy of one note over the local one (live, even when it was in the trash), with its
    // tag links. True when the note row was written.
    bool applySyncNote(const NotesSyncPayload::Note &note);

    // The stored record of one journalled entity; none when no row has the id.
    std::optional<NotesSyncPayload::Folder> syncFolderPayload(const QString &id);
    std::optional<NotesSyncPayload::Tag> syncTagPayload(const QString &id);
    std::optional<NotesSyncPayload::Note> syncNotePayload(const QString &id);
    NotesSyncPayload::Note notePayload(const NoteItem &note);

private:
    // A note of the local trash, within the 30 days.
    struct TrashRow
    {
        NoteItem note;
        QString deletedAt;
    };
    QList<TrashRow> fetchTrashRows();
    QList<SyncJournalEntry> readSyncJournal();
    QSet<QString> journalledIDs(const QString &entityType);
    // Reminder ids deleted here whose deletion waits for a push.
    QSet<QString> pendingReminderTombstones();
    QList<NotesSyncPayload::Reminder> pendingReminderTombstonePayloads();
    // Writes the record over the stored note in place, in the trash when `deletedAt` is given, and
    // keeps its full-text row and (live) tag links up; `replaceLinks` drops the stored links first.
    // A live body it replaces is kept as a revision.
    bool writeSyncNote(const NotesSyncPayload::Note &note, const std::optional<QString> &deletedAt, bool replaceLinks);
    // What the stored row of an incoming note says to the sync rule.
    struct StoredSyncTimes
    {
        QString updatedAt;
        std::optional<QString> deletedAt;
    };
    std::optional<StoredSyncTimes> storedSyncTimes(const char *table, const QString &id);
    // How an incoming note lands: over the stored one, not at all (the stored one wins), or as a
    // deletion of the live stored note, which goes to the trash now as a local deletion would.
    enum class SyncNoteLanding { write, keepStored, trashStored };
    static SyncNoteLanding syncNoteLanding(
        const NotesSyncPayload::Note &incoming, const std::optional<StoredSyncTimes> &stored, bool journalled);
    // Carries out a landing other than keepStored; the stored note's links stay as they are unless
    // `replaceLinks`.
    bool landSyncNote(const NotesSyncPayload::Note &incoming, SyncNoteLanding landing, bool replaceLinks);
    bool insertReminderFromSync(const NotesSyncPayload::Reminder &reminder);
    bool restoreRemindersFromPayload(const QList<NotesSyncPayload::Reminder> &payload,
        const QList<StoredReminder> &fallback, const QSet<QString> &deletedHere);
    NoteItem noteItem(const NotesSyncPayload::Note &note);
    bool importOnGate(const NotesSyncPayload &payload, QList<NotesSyncPayload::Note> *keptIncoming);
    std::optional<DeltaTombstones> deltaOnGate(const QList<NotesSyncPayload::Folder> &folders,
        const QList<NotesSyncPayload::Tag> &tags, const QList<NotesSyncPayload::Note> &notes,
        const QList<NotesSyncPayload::Reminder> &reminders);

    // Tests only: called on the gate inside an import after each note row it wrote, with their
    // count; false fails the import there.
    std::function<bool(int)> m_afterImportedNote;
};

} // namespace murmela
