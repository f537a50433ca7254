#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "clipboard/ClipboardCollection.h"
#include "clipboard/ClipboardEntry.h"
#include "clipboard/ClipboardLibraryState.h"
#include "storage/GateStep.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SQLiteConnection.h"

namespace murmela {

// The footer's figures over the whole history.
struct ClipboardStats
{
    qint64 totalItems = 0;
    qint64 totalCharacters = 0;
    std::optional<QDateTime> oldestCopiedAt;

    friend bool operator==(const ClipboardStats &, const ClipboardStats &) = default;
};

struct ClipboardAppFacet
{
    QString name;
    std::optional<QString> bundle;
    qint64 count = 0;
    friend bool operator==(const ClipboardAppFacet &, const ClipboardAppFacet &) = default;
};

struct ClipboardLanguageFacet
{
    QString code;
    qint64 count = 0;
    friend bool operator==(const ClipboardLanguageFacet &, const ClipboardLanguageFacet &) = default;
};

struct ClipboardCollectionFacet
{
    ClipboardCollection collection;
    qint64 count = 0;
    friend bool operator==(const ClipboardCollectionFacet &, const ClipboardCollectionFacet &) = default;
};

// The sidebar's counts over the whole history.
struct ClipboardFacets
{
    qint64 total = 0;
    qint64 pinned = 0;
    qint64 recentlyUsed = 0;
    // Kinds without entries have no key.
    QMap<ClipboardContentKind, qint64> byKind;
    // Most entries first.
    QList<ClipboardAppFacet> byApp;
    QList<ClipboardLanguageFacet> byLanguage;
    // In the collections' name order; only those with entries.
    QList<ClipboardCollectionFacet> collections;

    friend bool operator==(const ClipboardFacets &, const ClipboardFacets &) = default;
};

// A condition on clipboard_entries under the alias `e`, with the values it binds.
struct ClipboardFilterClause
{
    QString sql;
    QList<SQLiteBind> binds;
};

// The filter's condition. An application filter's value is the bundle identifier when the entry
// had one, else the application name, as the filter's id names it.
ClipboardFilterClause clipboardFilterClause(const ClipboardSidebarFilter &filter);
// The order terms of a sort order over `e`; pinned entries always first.
const char *clipboardOrderTerms(ClipboardSortOrder order);

// What a capture derives from a copied text before it writes it; made off the gate, since the
// language's recognition takes longer than the writes.
struct ClipboardTextChecks
{
    QString hash;
    qint64 charCount = 0;
    qint64 lineCount = 0;
    ClipboardContentKind kind = ClipboardContentKind::Text;
    std::optional<QString> language;
};

// How many of the newest pinned and unpinned entries a snapshot reads beside the listing.
struct ClipboardShortLimits
{
    int pinned = 0;
    int recent = 0;
};

// What the library shows after a reload, read under one hold of the gate.
struct ClipboardSnapshot
{
    QList<ClipboardEntry> entries;
    ClipboardFacets facets;
    ClipboardStats stats;
    // The newest pinned entries and the newest unpinned ones, as many as the limits asked for.
    QList<ClipboardEntry> pinned;
    QList<ClipboardEntry> recent;
};

// The clipboard history's store in the shared SQLite file: the entries, their full-text index and
// the collections. Every call is synchronous, may come from any thread and runs on the SQLite
// gate; the *Async forms run on the gate's own thread. No call reports an SQLite error: a failed
// read is an empty result, a failed change returns false and changes nothing.
//
// A copy marked sensitive (from a password manager) is never stored: it can refresh an ordinary
// entry it repeats, and otherwise leaves no row; rows that older versions kept for such copies
// are removed at open.
class ClipboardDatabase final : public SQLiteGateClient
{
public:
    enum class OpenMode {
        // Schema and a full-text index in step with the entries before the constructor returns.
        complete,
        // Schema only; runOpenMaintenance() brings the index in step, off the caller's thread.
        startup,
    };

    // The capture window of the pasteboard monitor, in seconds.
    static constexpr double kDedupeWindowSeconds = 60;
    // The near-duplicate search reads this many of the newest entries.
    static constexpr int kSimilarCandidates = 40;
    // An entry the classifier answered this often without a summary is not sent again.
    static constexpr int kMaxClassifyAttempts = 3;
    // Retention deletes at most this many entries under one hold of the gate (about 5 ms at
    // 100,000 entries), so that a read of the main thread never waits long for one; a trim's
    // step ends sooner when another thread waits for the gate.
    static constexpr int kRetentionStep = 30;
    // A trim merges the full-text index's segments itself, about this many pages under one hold
    // of the gate (at most about 6 ms), in place of FTS5's own merges, up to 0.2 s in one write.
    static constexpr int kMergePages = 4;

    // Opens "murmela.sqlite" in `dataFolder` (default ~/.murmela, created when missing).
    explicit ClipboardDatabase(const QString &dataFolder = {}, OpenMode mode = OpenMode::complete);
    ~ClipboardDatabase() override;

    ClipboardDatabase(const ClipboardDatabase &) = delete;
    ClipboardDatabase &operator=(const ClipboardDatabase &) = delete;

    // The process-wide store; opened completely on first use unless the app installed one.
    static ClipboardDatabase &shared();
    static bool hasShared();
    static std::unique_ptr<ClipboardDatabase> replaceShared(std::unique_ptr<ClipboardDatabase> instance);

    // The start-up migration's step: installs the process-wide store with its schema.
    // Whether this version's open would change the clipboard's layout in the file `db` is
    // connected to: the schema steps run on `db`, inside the caller's transaction, which the
    // caller rolls back. The start's backup asks it before any store opens the file.
    static bool layoutWouldChange(SQLiteConnection &db);
    static void openForStartup();
    // Brings the process-wide store's indexes in step on the gate's thread, when it is open.
    static void startOpenMaintenance();

    bool isAvailable() const { return m_available.load(); }
    const QString &databasePath() const { return m_path; }

    // Brings the full-text index in step with the entries when it is not. Safe to repeat. An index
    // out of step is made again a step at a time, each a transaction and a hold of the gate of its
    // own of a few milliseconds, so that whoever waits for the gate is let in between two steps;
    // the asynchronous form runs each step on the gate's thread and resumes the caller between
    // them. A build a quit interrupts goes on at the next open.
    void runOpenMaintenance();
    QCoro::Task<void> runOpenMaintenanceAsync();
    // While the index is being made again a search reads it for the entries the build has passed
    // and the entries' texts beyond them.
    bool isFullTextBuilding() const { return m_ftsBuilding.load(); }
    // Empties the full-text index and fills it again from the entries.
    void rebuildFTSIndex();

    // Capture. The stored entry as read back: a repeat within the window or a near-duplicate
    // refreshes the older entry (its time and source, and a near-duplicate's newer text); else a
    // new entry. None for a blank text, a failed write, or a sensitive copy that repeats nothing.
    std::optional<ClipboardEntry> save(const QString &text, const std::optional<QString> &sourceAppBundle,
        const std::optional<QString> &sourceAppName, bool isSensitive, double dedupeWithinSeconds);
    // The same with the text's checks made beforehand (checkText of the same text).
    std::optional<ClipboardEntry> save(const QString &text, const std::optional<QString> &sourceAppBundle,
        const std::optional<QString> &sourceAppName, bool isSensitive, double dedupeWithinSeconds,
        const ClipboardTextChecks &checks);
    static ClipboardTextChecks checkText(const QString &text);
    // The monitor's step: the capture and, when it stored an entry, retention, in one gate body on
    // the gate's thread. `failure`, when given, takes the errno of the write that failed when no
    // entry came for that (-1 for a failure no errno names), and stays 0 when there was nothing
    // to keep; it must outlive the task.
    QCoro::Task<std::optional<ClipboardEntry>> captureAsync(QString text, std::optional<QString> sourceAppBundle,
        std::optional<QString> sourceAppName, bool isSensitive, double dedupeWithinSeconds, int maxItems,
        int retentionDays, int *failure = nullptr);
    // The id stored for the trimmed slug, the collection made when missing; none for a blank slug.
    std::optional<QString> upsertAutoCollection(const QString &slug);

    // Reads.
    QList<ClipboardEntry> fetch(
        const ClipboardSidebarFilter &filter, ClipboardSortOrder sort, const QString &searchQuery, int limit);
    // The same on the gate's thread, the caller resumed with the rows.
    QCoro::Task<QList<ClipboardEntry>> fetchAsync(
        ClipboardSidebarFilter filter, ClipboardSortOrder sort, QString searchQuery, int limit);
    // Every white-space-separated piece as one quoted prefix term; none when there is no piece.
    static std::optional<QString> ftsMatchQuery(const QString &searchText);
    std::optional<ClipboardEntry> fetch(const QString &id);
    // Pinned first, then newest first.
    QList<ClipboardEntry> recent(int limit);
    // Newest first, pinned entries left out.
    QList<ClipboardEntry> recentUnpinned(int limit);
    // Entries of 120 characters or more without a summary that the classifier has answered for
    // fewer than kMaxClassifyAttempts times, newest first.
    QList<ClipboardEntry> unclassified(int limit);
    qint64 count();
    ClipboardStats stats();
    ClipboardFacets facets(int limitApps, int limitLangs);
    // In name order, letter case ignored.
    QList<ClipboardCollection> collections();
    // The listing, the facets, the statistics and the short lists under one hold of the gate.
    ClipboardSnapshot snapshot(const ClipboardSidebarFilter &filter, ClipboardSortOrder sort,
        const QString &searchQuery, int limit, int limitApps, int limitLangs, ClipboardShortLimits shortLists = {});
    QCoro::Task<ClipboardSnapshot> snapshotAsync(ClipboardSidebarFilter filter, ClipboardSortOrder sort,
        QString searchQuery, int limit, int limitApps, int limitLangs, ClipboardShortLimits shortLists = {});

    // Changes; each true when it completed.
    bool deleteEntry(const QString &id);
    // All in one transaction: every entry goes or none.
    bool deleteEntries(const QSet<QString> &ids);
    // Unpinned entries copied more than `retentionDays` × 86,400 s ago go (0: none by age), then
    // unpinned entries outside the `maxItems` newest (below 1: no limit). In steps of at most
    // kRetentionStep entries, each a transaction and a hold of the gate of its own.
    bool applyRetention(int maxItems, int retentionDays);
    // The same in steps run on the gate's thread, the caller's thread resumed between two of them:
    // a trim of a long history holds neither the caller nor the gate, and every step leaves the
    // entries retention keeps in place. A newer trim takes over from a running one. True once
    // nothing more is to go; false when a step failed, a newer trim took over or
    // stopRetention() came first (the steps done stay done). While it deletes, FTS5's own merges
    // are off in the file and the trim merges the index in short steps of its own after each
    // step of deletions; they are back on when it ends, when the store goes or at the next open.
    QCoro::Task<bool> trimAsync(int maxItems, int retentionDays);
    // Ends running trims after their current step and starts none after, as the application quits.
    void stopRetention();
    bool deleteAll(bool keepPinned);
    bool setPinned(const QString &id, bool pinned);
    // The same three on the gate's thread, the caller resumed with the answer: each is queued
    // before whatever the caller asks of the gate after it.
    QCoro::Task<bool> deleteEntriesAsync(QSet<QString> ids);
    QCoro::Task<bool> deleteAllAsync(bool keepPinned);
    QCoro::Task<bool> setPinnedAsync(QString id, bool pinned);
    bool incrementUseCount(const QString &id);
    // The same on the gate's thread, queued as the three above.
    QCoro::Task<bool> incrementUseCountAsync(QString id);
    // An empty summary stores none; an absent language keeps the stored one. Counts one attempt.
    bool applyClassification(const QString &id, const std::optional<QString> &summary, const QStringList &tags,
        const std::optional<QString> &collectionID, const std::optional<QString> &detectedLang);

    // The entries as a pretty-printed JSON array of objects with sorted keys.
    static std::optional<QByteArray> exportJSON(const QList<ClipboardEntry> &entries);

    // On the gate.
    void closeConnection() override;
    void reopenConnection() override;

private:
    friend struct ClipboardDatabaseTestAccess;

    template <typename F> auto onGate(F &&body) { return MurmelaSQLiteGate::sync(std::forward<F>(body)); }

    void openOnGate();
    bool migrate();
    static bool migrateLayout(SQLiteConnection &db);
    // `whole`: an index build it starts or finds interrupted runs to its end before it returns.
    void maintainOnGate(bool whole = true);
    bool ftsInStep();
    void stampFullText();
    void rebuildFTSOnGate();
    // The highest entry rowid an interrupted build has passed; none when no build is under way.
    std::optional<qint64> fullTextBuildPassed();
    void beginFullTextBuildOnGate();
    // One step of the build: true while more is left.
    bool fullTextStepOnGate();
    // What a running build shares with the steps queued for it; a store that goes away stops it.
    struct FullTextBuild
    {
        std::atomic<bool> stopped {false};
        // Run on the gate as each step begins (false) and ends (true).
        std::function<void(bool ended)> onStep;
    };
    bool facetCountsKept();
    // Every entry, from the kept counts when they are kept.
    qint64 entryCountOnGate();
    void maintainFacetCounts();
    std::optional<ClipboardEntry> saveOnGate(const QString &text, const std::optional<QString> &sourceAppBundle,
        const std::optional<QString> &sourceAppName, bool isSensitive, double dedupeWithinSeconds,
        const ClipboardTextChecks &checks);
    std::optional<ClipboardEntry> refreshOnGate(const ClipboardEntry &entry, const std::optional<QString> &bundle,
        const std::optional<QString> &name, const QString *newerText, const ClipboardTextChecks &checks);
    std::optional<ClipboardEntry> findSimilarOnGate(const QString &text);
    struct RetentionStep
    {
        bool completed = false;
        bool more = false;
    };
    // What the store's trims share; it outlives a store that goes away in the middle of one.
    struct Trims
    {
        std::atomic<bool> stopped {false};
        // The newest trim's turn: an older one ends at its next step.
        std::atomic<quint64> latest {0};
        int stepLimit = kRetentionStep;
        int mergePages = kMergePages;
        // Run on the gate after each step of deletions and each piece of merging of a trim, and
        // after each entry a trim's step deletes.
        std::function<void()> afterStep;
        std::function<void()> afterMerge;
        std::function<void()> afterDeletion;

        bool runs(quint64 turn) const { return !stopped.load() && latest.load() == turn; }
    };
    // Deletes at most `limit` of the entries retention would delete, in one transaction. A trim's
    // step (`trimming`) turns FTS5's own merges off before its first deletion, and ends after
    // any deletion while another thread waits for the gate: that thread waits for one deletion
    // and the commit, not for the whole step.
    RetentionStep retentionStepOnGate(int maxItems, int retentionDays, int limit, bool trimming = false);
    // One piece of the merging a trim does while it holds FTS5's merges: more when it merged.
    RetentionStep mergeStepOnGate(int pages);
    bool releaseMergesOnGate();
    void restoreMergesOnGate();
    static QCoro::Task<bool> trimSteps(
        std::shared_ptr<Trims> trims, ClipboardDatabase *db, quint64 turn, int maxItems, int retentionDays);
    // How many of `rowids` it deleted, in their order; none when a deletion failed.
    std::optional<qsizetype> deleteRowsOnGate(const QList<qint64> &rowids, bool trimming = false);
    QList<ClipboardEntry> entriesOnGate(const char *sql, const QList<SQLiteBind> &binds, int expected = 1);
    bool isDenseMatch(const QString &match, int limit);
    QList<ClipboardEntry> fetchOnGate(
        const ClipboardSidebarFilter &filter, ClipboardSortOrder sort, const QString &searchQuery, int limit);
    std::optional<ClipboardEntry> fetchOnGate(const QString &id);
    QList<ClipboardEntry> recentUnpinnedOnGate(int limit);
    ClipboardSnapshot snapshotOnGate(const ClipboardSidebarFilter &filter, ClipboardSortOrder sort,
        const QString &searchQuery, int limit, int limitApps, int limitLangs, ClipboardShortLimits shortLists);
    ClipboardStats statsOnGate();
    ClipboardFacets facetsOnGate(int limitApps, int limitLangs);
    ClipboardFacets countFacetsOnGate(int limitApps, int limitLangs);
    QList<ClipboardCollection> collectionsOnGate();
    std::optional<QString> collectionIDOnGate(const QString &slug);

    QString m_folder;
    QString m_path;
    OpenMode m_mode;
    SQLiteConnection m_db;
    std::atomic<bool> m_available {false};
    // A trim turned FTS5's own merges off in the file and merges in pieces of its own; on the gate.
    bool m_mergesHeld = false;
    // Shared with the running trims, which outlive a store that goes away in their middle.
    std::shared_ptr<Trims> m_trims = std::make_shared<Trims>();
    std::shared_ptr<FullTextBuild> m_build = std::make_shared<FullTextBuild>();
    // Set on the gate; read anywhere.
    std::atomic<bool> m_ftsBuilding {false};
    // On the gate: the entries' rowid up to which the index under construction is whole (a search
    // reads the texts beyond it); none once it is whole.
    std::optional<qint64> m_ftsPassed;
    // What the last step wrote is still to be merged.
    bool m_ftsMergeDue = false;
    GateStep m_ftsStep {4000};
    GateStep m_ftsMergeStep {64, 4};
};

} // namespace murmela
