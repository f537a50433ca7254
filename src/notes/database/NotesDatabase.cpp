#include "notes/database/NotesDatabase.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <QElapsedTimer>
#include <QScopeGuard>

#include "base/Dates.h"
#include "base/FaultPoints.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "foundation/MurmelaSQLiteSalvage.h"
#include "notes/database/NotesDatabaseSchema.h"
#include "storage/FullTextMerges.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteMigrations.h"
#include "storage/SyncCursor.h"

namespace murmela {

namespace {

constexpr const char *kFullTextIndex = "notes_fts";
constexpr const char *kWikiIndex = "note_wiki_refs";
// While an import's full-text index is being built: the highest note rowid the build has passed.
// An older version does not know the row; it finds the index short by its counts and rebuilds it.
constexpr const char *kFullTextBuild = "notes_fts_build";
// The same for the wiki references, built after the full-text index; the index's stamp is set
// when the build ends, so that an older version rebuilds a part-built one.
constexpr const char *kWikiBuild = "note_wiki_refs_build";
// FTS5's hash size during the build (one segment a step) and its default; the build holds the
// merges until its end.
constexpr const char *kBuildHashSize = "INSERT INTO notes_fts(notes_fts, rank) VALUES('hashsize', 33554432);";
constexpr const char *kDefaultHashSize = "INSERT INTO notes_fts(notes_fts, rank) VALUES('hashsize', 1048576);";

std::mutex g_sharedMutex;
std::unique_ptr<NotesDatabase> g_shared;

// A repaired file's full-text index is made again from the notes it indexes, whatever of the
// damaged index still read.
constexpr const char *kFillFullText = "INSERT INTO notes_fts(rowid, note_id, title, body) SELECT rowid, id, title, "
                                      "body FROM notes WHERE deleted_at IS NULL;";
const bool g_fillKnown = [] {
    MurmelaSQLiteSalvage::setIndexFill(QLatin1String(kFullTextIndex), kFillFullText);
    return true;
}();

} // namespace

NotesDatabase::NotesDatabase(const QString &dataFolder, Hooks hooks, OpenMode mode)
    : m_folder(dataFolder.isEmpty() ? Paths::dataDir() : dataFolder)
    , m_path(MurmelaSQLiteBackup::databasePath(m_folder))
    , m_hooks(std::move(hooks))
    , m_mode(mode)
    , m_db(QStringLiteral("notes database"))
{
    MurmelaSQLiteGate::markQueue();
    Paths::ensureDir(m_folder);
    // The start's copy of the file is whole before a store's open may change it.
    MurmelaSQLiteBackup::waitForStartCopy();
    onGate([this] {
        openOnGate();
        if (m_mode == OpenMode::complete)
            maintainOnGate();
    });
    MurmelaSQLiteGate::registerClient(this);
}

NotesDatabase::~NotesDatabase()
{
    // What the build has not reached yet is left to the next open.
    stopFullTextBuild();
    MurmelaSQLiteGate::unregisterClient(this);
    onGate([this] { m_db.close(); });
}

NotesDatabase &NotesDatabase::shared()
{
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared)
        g_shared = std::make_unique<NotesDatabase>();
    return *g_shared;
}

bool NotesDatabase::hasShared()
{
    std::lock_guard lock(g_sharedMutex);
    return g_shared != nullptr;
}

std::unique_ptr<NotesDatabase> NotesDatabase::replaceShared(std::unique_ptr<NotesDatabase> instance)
{
    std::lock_guard lock(g_sharedMutex);
    std::swap(g_shared, instance);
    return instance;
}

QString NotesDatabase::timestampText(const QDateTime &date)
{
    return Dates::toIso8601(date);
}

std::optional<QDateTime> NotesDatabase::parseTimestamp(QStringView text)
{
    return Dates::fromIso8601(text);
}

QDateTime NotesDatabase::readTimestamp(const QString &text)
{
    if (auto date = parseTimestamp(text))
        return *date;
    MurmelaLog::info(
        QStringLiteral("Notes: a stored time is not a time (%1 characters); read as now").arg(text.size()));
    return QDateTime::currentDateTimeUtc();
}

QString NotesDatabase::nowText()
{
    return timestampText(QDateTime::currentDateTimeUtc());
}

void NotesDatabase::openOnGate()
{
    m_available = false;
    m_ftsReady = false;
    m_db.resetReports();
    if (!m_db.open(m_path))
        return;
    // A newer version's notes layout is read, never altered: no statement of this version's
    // schema touches it, and no other store of the file writes into it either.
    const bool versioned
        = m_db.queryText("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'notes_schema_version'")
              .has_value();
    const qint64 layout = versioned
        ? m_db.queryText("SELECT max(version) FROM notes_schema_version").value_or(QString()).toLongLong()
        : 0;
    if (layout > NotesDatabaseSchema::kVersion) {
        m_db.open(m_path, SQLiteConnection::Mode::ReadOnly);
        SQLiteConnection::refuse(m_path, SQLiteConnection::Refusal::newerLayout);
        m_db.reportOnce(QStringLiteral("read-only: its notes layout %1 is newer than this version's %2")
                            .arg(layout)
                            .arg(NotesDatabaseSchema::kVersion));
        loadVoiceDestinationsOnGate();
        return;
    }
    // Readers go on while one writer writes; a dictation's write never waits for a full sync.
    m_db.exec("PRAGMA journal_mode=WAL;");
    m_db.exec("PRAGMA synchronous=NORMAL;");
    m_db.exec(NotesDatabaseSchema::kCacheSize);
    m_db.exec("PRAGMA foreign_keys=ON;");
    const bool migrated = migrate();
    seedSystemFolders();
    seedVoiceDestinationsIfNeeded();
    loadVoiceDestinationsOnGate();
    m_available = migrated && !m_db.isReadOnly()
        && (m_mode == OpenMode::startup || MurmelaSQLiteMigrations::isHealthy(m_db.handle()));
}

void NotesDatabase::addColumn(SQLiteConnection &db, const char *table, const char *column, const char *declaration)
{
    if (db.columnExists(QLatin1String(table), QLatin1String(column)))
        return;
    // Names come from the schema's own table, never from outside.
    const QByteArray sql
        = QByteArrayLiteral("ALTER TABLE ") + table + " ADD COLUMN " + column + ' ' + declaration + ';';
    db.exec(sql.constData());
}

bool NotesDatabase::migrateLayout(SQLiteConnection &db)
{
    using namespace NotesDatabaseSchema;
    // Each step is idempotent and a failing one leaves the next to run, as every open repeats them.
    bool ok = db.exec(kCreateSchemaVersion);
    ok = db.exec(kCreateTables) && ok;
    for (const auto &column : kNoteColumns)
        addColumn(db, column.table, column.column, column.declaration);
    for (const auto &column : kReminderColumns)
        addColumn(db, column.table, column.column, column.declaration);
    ok = db.exec(kCreateIndexes) && ok;
    ok = db.exec(kCreateSyncTables) && ok;
    ok = db.exec(kCreateLinkTables) && ok;
    addColumn(db, kSnoozeColumn.table, kSnoozeColumn.column, kSnoozeColumn.declaration);
    ok = db.exec(kCreateWikiTables) && ok;
    ok = db.exec(kCreateIndexState) && ok;
    ok = db.exec(kCreateReminderTombstones) && ok;
    addColumn(db, kJournalSequenceColumn.table, kJournalSequenceColumn.column, kJournalSequenceColumn.declaration);
    ok = db.exec(kCreateJournalSequenceIndex) && ok;
    return ok;
}

bool NotesDatabase::migrate()
{
    using namespace NotesDatabaseSchema;
    bool ok = migrateLayout(m_db);
    // The full-text table is made, or remade in a new layout, by the rebuild; until then it is
    // not used.
    const bool versionNew = !m_db.queryText("SELECT 1 FROM notes_schema_version WHERE version = ?", {kVersion});
    ok = m_db.run(
             "INSERT OR IGNORE INTO notes_schema_version (version, applied_at) VALUES (?, ?);", {kVersion, nowText()})
        && ok;
    // The planner's statistics are taken once a layout is new; later opens refresh them only
    // where they have gone stale (PRAGMA optimize, in the maintenance).
    if (versionNew)
        m_db.exec("ANALYZE;");
    return ok;
}

bool NotesDatabase::layoutWouldChange(SQLiteConnection &db)
{
    using namespace NotesDatabaseSchema;
    return MurmelaSQLiteBackup::schemaChangedBy(db, [&db] { return migrateLayout(db); })
        || !db.queryText("SELECT 1 FROM notes_schema_version WHERE version = ?", {kVersion})
        // The maintenance remakes the full-text table in a new layout after the start.
        || db.queryText("SELECT version FROM notes_index_state WHERE name = ?", {QLatin1String(kFullTextIndex)})
        != QString::number(kFullTextVersion);
}

void NotesDatabase::seedSystemFolders()
{
    const QString now = nowText();
    m_db.run(NotesDatabaseSchema::kSeedFolder,
        {QString::fromLatin1(kInboxID), QStringLiteral("Inbox"), QStringLiteral("tray"), qint64(0), now});
    m_db.run(NotesDatabaseSchema::kSeedFolder,
        {QString::fromLatin1(kArchiveID), QStringLiteral("Archive"), QStringLiteral("archivebox"), qint64(99), now});
}

std::optional<qint64> NotesDatabase::indexStamp(const char *name)
{
    const auto text = m_db.queryText("SELECT version FROM notes_index_state WHERE name = ?", {QLatin1String(name)});
    if (!text)
        return std::nullopt;
    return text->toLongLong();
}

void NotesDatabase::setIndexStamp(const char *name, qint64 version)
{
    m_db.run("INSERT INTO notes_index_state (name, version, built_at) VALUES (?, ?, ?) "
             "ON CONFLICT(name) DO UPDATE SET version = excluded.version, built_at = excluded.built_at;",
        {QLatin1String(name), version, nowText()});
}

bool NotesDatabase::fullTextUpToDate()
{
    if (indexStamp(kFullTextIndex) != NotesDatabaseSchema::kFullTextVersion)
        return false;
    // A writer that bypassed the index (an older build, a crash between two statements of one)
    // leaves the counts apart.
    const auto live
        = m_db.queryText("SELECT count(*) FROM notes INDEXED BY idx_notes_live_order WHERE deleted_at IS NULL");
    const auto indexed = m_db.queryText("SELECT count(*) FROM notes_fts_docsize");
    return live && indexed && *live == *indexed;
}

bool NotesDatabase::indexesUpToDate()
{
    return onGate([this] {
        return fullTextUpToDate()
            && (!m_hooks.rebuildAllWikiLinks || indexStamp(kWikiIndex) == m_hooks.wikiIndexVersion);
    });
}

void NotesDatabase::rebuildFullText()
{
    m_ftsReady = false;
    m_db.exec(NotesDatabaseSchema::kBatchCacheSize);
    const auto cacheBack = qScopeGuard([this] { m_db.exec(NotesDatabaseSchema::kCacheSize); });
    const bool built = m_db.transaction([this] {
        return m_db.exec("DROP TABLE IF EXISTS notes_fts;") && m_db.exec(NotesDatabaseSchema::kCreateFullText)
            && m_db.run("DELETE FROM notes_index_state WHERE name = ?;", {QLatin1String(kFullTextBuild)})
            && m_db.exec(kFillFullText)
            // One segment: a search that checks note by note seeks once a note instead of once a
            // segment.
            && m_db.exec("INSERT INTO notes_fts(notes_fts) VALUES('optimize');");
    });
    if (!built) {
        m_db.reportOnce(QStringLiteral("full-text index not rebuilt"));
        return;
    }
    setIndexStamp(kFullTextIndex, NotesDatabaseSchema::kFullTextVersion);
    m_ftsUnindexed.clear();
    m_ftsBuilding = false;
    m_ftsReady = true;
}

bool NotesDatabase::deferFullText()
{
    // A large old index is set aside and emptied in steps after the build: dropping it in this
    // transaction held the gate, and the start's every read, for seconds.
    const auto exists = [this](const char *name) {
        return m_db.queryText("SELECT 1 FROM sqlite_master WHERE name = ?", {QLatin1String(name)}).has_value();
    };
    const bool setAside = exists("notes_fts_docsize") && !exists("notes_fts_stale")
        && m_db.queryText("SELECT count(*) FROM notes_fts_docsize").value_or(QString()).toLongLong() > m_ftsBuildStep;
    const bool gone = setAside ? m_db.exec("ALTER TABLE notes_fts RENAME TO notes_fts_stale;")
                               : m_db.exec("DROP TABLE IF EXISTS notes_fts;");
    // The table is made again empty: the build reads every live note from the notes table. Its
    // merges run as it writes, a few pages a step; held until its end they came due at once.
    return gone && m_db.exec(NotesDatabaseSchema::kCreateFullText) && m_db.exec(kBuildHashSize)
        && m_db.run("INSERT INTO notes_index_state (name, version, built_at) VALUES (?, 0, ?) "
                    "ON CONFLICT(name) DO UPDATE SET version = 0, built_at = excluded.built_at;",
            {QLatin1String(kFullTextBuild), nowText()});
}

bool NotesDatabase::deferWikiLinks()
{
    return m_db.exec("DELETE FROM note_wiki_refs;")
        && m_db.run("UPDATE notes_index_state SET version = 0 WHERE name = ?;", {QLatin1String(kWikiIndex)})
        && m_db.run("INSERT INTO notes_index_state (name, version, built_at) VALUES (?, 0, ?) "
                    "ON CONFLICT(name) DO UPDATE SET version = 0, built_at = excluded.built_at;",
            {QLatin1String(kWikiBuild), nowText()});
}

void NotesDatabase::resumeFullTextBuild()
{
    const bool fullText = indexStamp(kFullTextBuild).has_value();
    if (!fullText && !indexStamp(kWikiBuild) && !m_ftsMergeLeft && !staleFullTextLeft())
        return;
    if (fullText) {
        m_ftsBuilding = true;
        // A build an older version began holds the merges until its end, when they all came due.
        m_db.exec(fullTextMerges::defaults(kFullTextIndex).constData());
    }
    std::lock_guard lock(m_ftsBuilderMutex);
    if (m_ftsBuilderRunning)
        return;
    // A builder that stopped has nothing left to do but end.
    if (m_ftsBuilder.joinable())
        m_ftsBuilder.join();
    m_ftsStopBuild = false;
    m_ftsBuilderRunning = true;
    m_ftsBuilder = std::thread([this] {
        while (!m_ftsStopBuild) {
            FaultPoints::holdAt("notes-index-step", m_ftsStopBuild);
            // Marked as ended on the gate: a build asked for after this step starts a new builder.
            // The gate lets every thread that waits in before the next step.
            const bool more = onGate([this] {
                FaultPoints::holdAt("notes-index-in-step", m_ftsStopBuild);
                if (m_onFullTextStep)
                    m_onFullTextStep(false);
                const bool stepped
                    = buildFullTextStep() || mergeFullTextStep() || buildWikiLinksStep() || clearStaleFullTextStep();
                if (!stepped)
                    m_ftsBuilderRunning = false;
                if (m_onFullTextStep)
                    m_onFullTextStep(true);
                return stepped;
            });
            if (!more)
                return;
            if (m_afterFullTextStep && !m_afterFullTextStep(m_ftsStepRows))
                break;
        }
        m_ftsBuilderRunning = false;
    });
}

bool NotesDatabase::buildFullTextStep()
{
    m_ftsStepRows = 0;
    if (!m_db.isOpen() || m_db.isReadOnly() || m_ftsStopBuild)
        return false;
    const std::optional<qint64> passed = indexStamp(kFullTextBuild);
    if (!passed) {
        // A rebuild or another store of the file finished it.
        m_ftsBuilding = false;
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    bool more = false;
    const bool stepped = m_db.transaction([&] {
        const QString end = m_db.queryText("SELECT max(rowid) FROM (SELECT rowid FROM notes WHERE rowid > ? "
                                           "ORDER BY rowid LIMIT ?);",
                                    {*passed, m_ftsStep.size()})
                                .value_or(QString());
        if (end.isEmpty()) {
            // Every note was met: FTS5's defaults back, and the marker goes. The segments are
            // merged into one by the steps after it.
            return m_db.exec(kDefaultHashSize) && m_db.exec(fullTextMerges::defaults(kFullTextIndex).constData())
                && m_db.run("DELETE FROM notes_index_state WHERE name = ?;", {QLatin1String(kFullTextBuild)});
        }
        more = true;
        // A note a writer indexed meanwhile has its row already.
        if (!m_db.run("INSERT INTO notes_fts(rowid, note_id, title, body)\n"
                      "SELECT rowid, id, title, body FROM notes\n"
                      "WHERE rowid > ?1 AND rowid <= ?2 AND deleted_at IS NULL\n"
                      "    AND rowid NOT IN (SELECT id FROM notes_fts_docsize WHERE id > ?1 AND id <= ?2)\n"
                      "ORDER BY rowid;",
                {*passed, end.toLongLong()}))
            return false;
        m_ftsStepRows = m_db.queryText("SELECT changes();").value_or(QString()).toLongLong();
        return m_db.run("UPDATE notes_index_state SET version = ? WHERE name = ?;",
            {end.toLongLong(), QLatin1String(kFullTextBuild)});
    });
    m_ftsStep.took(timer.nsecsElapsed());
    if (!stepped) {
        m_db.reportOnce(QStringLiteral("full-text index not built further; the next open goes on"));
        return false;
    }
    if (!more) {
        m_ftsBuilding = false;
        m_ftsMergeLeft = true;
        m_ftsMergeBegun = false;
    }
    return true;
}

bool NotesDatabase::mergeFullTextStep()
{
    if (!m_ftsMergeLeft || !m_db.isOpen() || m_db.isReadOnly() || m_ftsStopBuild)
        return false;
    // One segment: a search that checks note by note seeks once a note instead of once a
    // segment. A negative count first gathers every segment into one level, as 'optimize' does at
    // once; FTS5 writes less than two rows once nothing is left to merge.
    QElapsedTimer timer;
    timer.start();
    const qint64 before = m_db.queryText("SELECT total_changes();").value_or(QString()).toLongLong();
    const qint64 pages = m_ftsMergeStep.size();
    const bool merged
        = m_db.run("INSERT INTO notes_fts(notes_fts, rank) VALUES('merge', ?);", {m_ftsMergeBegun ? pages : -pages});
    const qint64 after = m_db.queryText("SELECT total_changes();").value_or(QString()).toLongLong();
    m_ftsMergeStep.took(timer.nsecsElapsed());
    if (!merged) {
        m_db.reportOnce(QStringLiteral("full-text index segments not merged"));
        m_ftsMergeLeft = false;
        return false;
    }
    m_ftsMergeBegun = true;
    if (after - before < 2)
        m_ftsMergeLeft = false;
    return true;
}

bool NotesDatabase::staleFullTextLeft()
{
    return m_db.isOpen()
        && m_db.queryText("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'notes_fts_stale'").has_value();
}

bool NotesDatabase::clearStaleFullTextStep()
{
    if (!m_db.isOpen() || m_db.isReadOnly() || m_ftsStopBuild || !staleFullTextLeft())
        return false;
    // Its own tables are emptied a few rows a step; the drop then has nearly nothing to free. The
    // averages and structure records (ids 1 and 10) stay for the drop to read.
    static constexpr const char *kClears[][2] = {
        {"notes_fts_stale_data",
            "DELETE FROM notes_fts_stale_data WHERE id IN (SELECT id FROM notes_fts_stale_data WHERE id NOT IN (1, 10) "
            "LIMIT ?);"},
        {"notes_fts_stale_idx",
            "DELETE FROM notes_fts_stale_idx WHERE (segid, term) IN (SELECT segid, term FROM notes_fts_stale_idx "
            "LIMIT ?);"},
        {"notes_fts_stale_content",
            "DELETE FROM notes_fts_stale_content WHERE id IN (SELECT id FROM notes_fts_stale_content LIMIT ?);"},
        {"notes_fts_stale_docsize",
            "DELETE FROM notes_fts_stale_docsize WHERE id IN (SELECT id FROM notes_fts_stale_docsize LIMIT ?);"},
    };
    QElapsedTimer timer;
    timer.start();
    const bool stepped = m_db.transaction([&] {
        for (const auto &clear : kClears) {
            if (!m_db.queryText("SELECT 1 FROM sqlite_master WHERE name = ?", {QLatin1String(clear[0])}))
                continue;
            if (!m_db.run(clear[1], {m_ftsClearStep.size()}))
                return false;
            if (m_db.queryText("SELECT changes();").value_or(QString()).toLongLong() > 0)
                return true;
        }
        return m_db.exec("DROP TABLE notes_fts_stale;");
    });
    m_ftsClearStep.took(timer.nsecsElapsed());
    if (!stepped) {
        m_db.reportOnce(QStringLiteral("old full-text index not cleared; the next open goes on"));
        return false;
    }
    return true;
}

bool NotesDatabase::buildWikiLinksStep()
{
    if (!m_db.isOpen() || m_db.isReadOnly() || m_ftsStopBuild)
        return false;
    const std::optional<qint64> passed = indexStamp(kWikiBuild);
    if (!passed)
        return false;
    QElapsedTimer timer;
    timer.start();
    bool more = false;
    const bool stepped = m_db.transaction([&] {
        qint64 end = 0;
        // Each note is indexed while the query steps on: no copy of a step's bodies at once.
        m_db.query("SELECT rowid, id, body, deleted_at IS NULL FROM notes WHERE rowid > ? ORDER BY rowid LIMIT ?;",
            {*passed, m_wikiStep.size()}, [&](const SQLiteRow &row) {
                end = row.int64(0);
                if (row.int64(3))
                    indexWikiLinksOnGate(row.text(1), row.text(2));
            });
        if (end == 0) {
            setIndexStamp(kWikiIndex, m_hooks.wikiIndexVersion);
            return m_db.run("DELETE FROM notes_index_state WHERE name = ?;", {QLatin1String(kWikiBuild)});
        }
        more = true;
        return m_db.run("UPDATE notes_index_state SET version = ? WHERE name = ?;", {end, QLatin1String(kWikiBuild)});
    });
    m_wikiStep.took(timer.nsecsElapsed());
    if (!stepped) {
        m_db.reportOnce(QStringLiteral("wiki references not built further; the next open goes on"));
        return false;
    }
    return more;
}

void NotesDatabase::stopFullTextBuild()
{
    m_ftsStopBuild = true;
    waitForFullTextBuild();
}

void NotesDatabase::waitForFullTextBuild()
{
    std::thread builder;
    {
        std::lock_guard lock(m_ftsBuilderMutex);
        builder = std::move(m_ftsBuilder);
    }
    if (builder.joinable())
        builder.join();
}

void NotesDatabase::maintainOnGate()
{
    maintainIndexesOnGate();
    purgeOnGate();
    optimizeOnGate();
}

void NotesDatabase::maintainIndexesOnGate()
{
    if (!m_db.isOpen())
        return;
    // An import's build that a quit interrupted goes on where it stopped.
    const bool building
        = indexStamp(kFullTextBuild) && indexStamp(kFullTextIndex) == NotesDatabaseSchema::kFullTextVersion;
    const bool fullTextStale = !building && !fullTextUpToDate();
    // Made again by the build, a step per turn of the gate: one transaction over every note
    // held the gate, and whoever waited on it, for seconds. A complete open rebuilds before it
    // returns, as does a store of one step's notes.
    // Counted once, through the partial index of the live notes: the planner read the table itself,
    // every body with it, for a fifth of a second at 100,000 notes.
    std::optional<bool> large;
    const auto stepped = [this, &large] {
        if (!large) {
            large = m_mode == OpenMode::startup
                && m_db.queryText("SELECT count(*) FROM notes INDEXED BY idx_notes_live_order WHERE deleted_at IS NULL")
                        .value_or(QString())
                        .toLongLong()
                    > m_ftsBuildStep;
        }
        return *large;
    };
    if (fullTextStale) {
        // Searches scan the text meanwhile.
        if (stepped() && m_db.transaction([this] { return deferFullText(); })) {
            setIndexStamp(kFullTextIndex, NotesDatabaseSchema::kFullTextVersion);
            m_ftsUnindexed.clear();
            m_ftsReady = true;
            resumeFullTextBuild();
        } else {
            rebuildFullText();
        }
    } else {
        m_ftsBuilding = building;
        m_ftsReady = true;
        // What was written since the open (an edit keeps the counts equal) is indexed now; a note
        // that is gone or in the trash only loses its row.
        const QSet<QString> written = std::exchange(m_ftsUnindexed, {});
        const bool indexed = m_db.transaction([&] {
            return std::all_of(written.begin(), written.end(), [this](const QString &id) { return indexNoteFTS(id); });
        });
        if (!indexed)
            rebuildFullText();
        else if (building)
            resumeFullTextBuild();
    }
    // The wiki references follow the notes they are read from: whatever left the full-text index
    // behind left them behind too.
    // A build a quit interrupted goes on at a start open; backlinks are partial meanwhile.
    const bool wikiBuilding = m_hooks.rebuildAllWikiLinks && indexStamp(kWikiBuild);
    if (m_hooks.rebuildAllWikiLinks
        && (fullTextStale || (wikiBuilding && m_mode != OpenMode::startup)
            || (!wikiBuilding && indexStamp(kWikiIndex) != m_hooks.wikiIndexVersion))) {
        if (stepped() && m_db.transaction([this] { return deferWikiLinks(); })) {
            resumeFullTextBuild();
        } else {
            m_db.transaction([this] {
                m_hooks.rebuildAllWikiLinks(*this);
                return m_db.run("DELETE FROM notes_index_state WHERE name = ?;", {QLatin1String(kWikiBuild)});
            });
            setIndexStamp(kWikiIndex, m_hooks.wikiIndexVersion);
        }
    } else if (wikiBuilding) {
        resumeFullTextBuild();
    }
}

void NotesDatabase::purgeOnGate()
{
    if (!m_db.isOpen())
        return;
    purgeExpiredDeletedNotes();
    purgeSentReminderTombstones();
}

void NotesDatabase::optimizeOnGate()
{
    if (!m_db.isOpen())
        return;
    m_db.exec("PRAGMA analysis_limit=400; PRAGMA optimize;");
}

void NotesDatabase::runOpenMaintenance()
{
    onGate([this] { maintainOnGate(); });
}

void NotesDatabase::closeConnection()
{
    m_db.close();
    m_available = false;
    m_ftsReady = false;
}

void NotesDatabase::reopenConnection()
{
    openOnGate();
    maintainOnGate();
}

bool NotesDatabase::run(const char *sql, const QList<SQLiteBind> &binds)
{
    return onGate([&] { return m_db.run(sql, binds); });
}

void NotesDatabase::query(
    const char *sql, const QList<SQLiteBind> &binds, const std::function<void(const SQLiteRow &)> &row)
{
    onGate([&] { m_db.query(sql, binds, row); });
}

bool NotesDatabase::exec(const char *sql)
{
    return onGate([&] { return m_db.exec(sql); });
}

bool NotesDatabase::transaction(const std::function<bool()> &body)
{
    return onGate([&] { return m_db.transaction(body); });
}

void NotesDatabase::clearLastFailure()
{
    onGate([&] { m_db.clearLastFailure(); });
}

bool NotesDatabase::lastFailureWasTheStores()
{
    return onGate([&] { return !m_available || SQLiteConnection::isStoreFailure(m_db.lastFailureCode()); });
}

// Sync journal and cursors.

std::optional<QString> NotesDatabase::syncMeta(const QString &key)
{
    return onGate([&] { return m_db.queryText("SELECT value FROM sync_meta WHERE key = ? LIMIT 1", {key}); });
}

bool NotesDatabase::setSyncMeta(const QString &key, const QString &value)
{
    return onGate([&] {
        return m_db.run("INSERT INTO sync_meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET "
                        "value=excluded.value;",
            {key, value});
    });
}

bool NotesDatabase::hasSyncDirty()
{
    return onGate(
        [&] { return m_db.queryText("SELECT COUNT(*) FROM notes_sync_dirty;").value_or(QString()).toLongLong() > 0; });
}

bool NotesDatabase::markSyncDirty(const QString &entityType, const QString &entityID)
{
    if (entityID.isEmpty())
        return false;
    return onGate([&] {
        // Marked again, the entry takes a new number: a push in flight carried the old one.
        return m_db.run("INSERT INTO notes_sync_dirty (entity_type, entity_id, seq)\n"
                        "VALUES (?, ?, (SELECT coalesce(max(seq), 0) + 1 FROM notes_sync_dirty))\n"
                        "ON CONFLICT(entity_type, entity_id) DO UPDATE SET seq = excluded.seq;",
            {entityType, entityID});
    });
}

qint64 NotesDatabase::cursor(const char *key)
{
    return SyncCursor::parse(syncMeta(QLatin1String(key)));
}

void NotesDatabase::setCursor(const char *key, qint64 value)
{
    setSyncMeta(QLatin1String(key), QString::number(value));
}

qint64 NotesDatabase::notesCloudVersion()
{
    return cursor("notes_cloud_version");
}

void NotesDatabase::setNotesCloudVersion(qint64 version)
{
    setCursor("notes_cloud_version", version);
}

qint64 NotesDatabase::lastConfirmedSyncVersion()
{
    return cursor("notes_confirmed_sync_version");
}

void NotesDatabase::setLastConfirmedSyncVersion(qint64 version)
{
    setCursor("notes_confirmed_sync_version", version);
}

qint64 NotesDatabase::notesCloudNotesTotal()
{
    return cursor("notes_cloud_notes_total");
}

void NotesDatabase::setNotesCloudNotesTotal(qint64 total)
{
    setCursor("notes_cloud_notes_total", total);
}

void NotesDatabase::setNotesCloudFullyLoaded(bool loaded)
{
    setSyncMeta(QStringLiteral("notes_cloud_fully_loaded"), loaded ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<QString> NotesDatabase::pendingPutIdempotencyKey()
{
    auto key = syncMeta(QStringLiteral("notes_put_idempotency_key"));
    if (key && key->isEmpty())
        return std::nullopt;
    return key;
}

void NotesDatabase::setPendingPutIdempotencyKey(const std::optional<QString> &key)
{
    if (key && !key->isEmpty()) {
        setSyncMeta(QStringLiteral("notes_put_idempotency_key"), *key);
        return;
    }
    run("DELETE FROM sync_meta WHERE key = ?;", {QStringLiteral("notes_put_idempotency_key")});
}

// Asynchronous wrappers: the work runs on the gate's queue, the caller's thread stays free. They
// hand back the gate's own task rather than awaiting it in a coroutine frame of their own, which
// would hold one more copy of the argument.

QCoro::Task<NotesDatabase::NotesListFetchResult> NotesDatabase::fetchNotesList(NotesListQuery query)
{
    return MurmelaSQLiteGate::awaitSync([this, query = std::move(query)] { return fetchOnGate(query); });
}

QCoro::Task<std::optional<NoteItem>> NotesDatabase::noteAsync(QString id)
{
    return MurmelaSQLiteGate::awaitSync([this, id = std::move(id)] { return note(id); });
}

QCoro::Task<QList<NoteFolder>> NotesDatabase::foldersAsync(bool includeDeleted)
{
    return MurmelaSQLiteGate::awaitSync([this, includeDeleted] { return folders(includeDeleted); });
}

QCoro::Task<QList<NoteTag>> NotesDatabase::tagsAsync(bool includeDeleted)
{
    return MurmelaSQLiteGate::awaitSync([this, includeDeleted] { return tags(includeDeleted); });
}

QCoro::Task<void> NotesDatabase::runOpenMaintenanceAsync()
{
    // A turn of the gate for each part, so that whatever waits for the gate goes in between; a
    // store that went away meanwhile (its destructor drains the gate's queue) is left alone.
    const std::weak_ptr<int> alive = m_lifetime;
    auto indexes = MurmelaSQLiteGate::awaitSync([this] { maintainIndexesOnGate(); });
    co_await std::move(indexes);
    if (alive.expired())
        co_return;
    auto purges = MurmelaSQLiteGate::awaitSync([this] { purgeOnGate(); });
    co_await std::move(purges);
    if (alive.expired())
        co_return;
    auto statistics = MurmelaSQLiteGate::awaitSync([this] { optimizeOnGate(); });
    co_await std::move(statistics);
}

} // namespace murmela
