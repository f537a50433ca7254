#include "clipboard/ClipboardDatabase.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThreadPool>

#include "base/Coro.h"
#include "base/FutureAwait.h"
#include "base/Paths.h"
#include "clipboard/ClipboardContentDetector.h"
#include "clipboard/ClipboardDatabaseSchema.h"
#include "clipboard/ClipboardSimilarity.h"
#include "clipboard/ClipboardTimes.h"
#include "foundation/UUIDv7.h"
#include "storage/FullTextMerges.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/SharedStore.h"

namespace murmela {

namespace {

SharedStore<ClipboardDatabase> g_shared;

// The columns this version's layout gives clipboard_entries, read from the layout itself.
const QStringList &layoutColumns()
{
    static const QStringList columns = [] {
        QStringList names;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_exec(db, ClipboardDatabaseSchema::kCreateTables, nullptr, nullptr, nullptr) == SQLITE_OK) {
            sqlite3_stmt *statement = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA table_info(clipboard_entries);", -1, &statement, nullptr);
            while (statement && sqlite3_step(statement) == SQLITE_ROW)
                names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1))));
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        for (const ClipboardDatabaseSchema::Column &column : ClipboardDatabaseSchema::kAddedColumns)
            names.append(QLatin1String(column.column));
        return names;
    }();
    return columns;
}

} // namespace

ClipboardDatabase::ClipboardDatabase(const QString &dataFolder, OpenMode mode)
    : m_folder(dataFolder.isEmpty() ? Paths::dataDir() : dataFolder)
    , m_path(MurmelaSQLiteBackup::databasePath(m_folder))
    , m_mode(mode)
    , m_db(QStringLiteral("clipboard database"))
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

ClipboardDatabase::~ClipboardDatabase()
{
    stopRetention();
    // What the build has not reached is the next open's.
    m_build->stopped = true;
    MurmelaSQLiteGate::unregisterClient(this);
    onGate([this] {
        releaseMergesOnGate();
        m_db.close();
    });
}

ClipboardDatabase &ClipboardDatabase::shared()
{
    return g_shared.get();
}

bool ClipboardDatabase::hasShared()
{
    return g_shared.has();
}

std::unique_ptr<ClipboardDatabase> ClipboardDatabase::replaceShared(std::unique_ptr<ClipboardDatabase> instance)
{
    return g_shared.replace(std::move(instance));
}

void ClipboardDatabase::openForStartup()
{
    // A launch in another home (a test's) opens that home's file.
    if (!hasShared() || shared().databasePath() != MurmelaSQLiteBackup::databasePath(Paths::dataDir()))
        replaceShared(std::make_unique<ClipboardDatabase>(QString(), OpenMode::startup));
}

void ClipboardDatabase::startOpenMaintenance()
{
    if (hasShared() && shared().isAvailable())
        detach(shared().runOpenMaintenanceAsync(), QStringLiteral("clipboard database maintenance"));
}

void ClipboardDatabase::openOnGate()
{
    m_available = false;
    m_mergesHeld = false;
    m_ftsBuilding = false;
    m_ftsPassed.reset();
    m_ftsMergeDue = false;
    m_db.resetReports();
    if (!m_db.open(m_path))
        return;
    // A column this version does not know is a newer version's layout: read, never altered,
    // rather than failing each copy's insert.
    QStringList unknown;
    m_db.query("PRAGMA table_info(clipboard_entries);", {}, [&unknown](const SQLiteRow &row) {
        if (!layoutColumns().contains(row.text(1)))
            unknown.append(row.text(1));
    });
    if (!unknown.isEmpty()) {
        m_db.open(m_path, SQLiteConnection::Mode::ReadOnly);
        m_db.reportOnce(QStringLiteral("read-only: its clipboard layout is a newer version's (columns %1); no copy "
                                       "is kept until that version runs")
                            .arg(unknown.join(QStringLiteral(", "))));
        return;
    }
    m_db.exec("PRAGMA journal_mode=WAL;");
    // A listing of 2,000 entries meets more pages than the default 2 MB hold: each listing read
    // them again from the file.
    m_db.exec("PRAGMA cache_size=-16384;");
    const bool migrated = migrate();
    m_available = migrated && !m_db.isReadOnly();
    if (m_available)
        restoreMergesOnGate();
}

bool ClipboardDatabase::migrateLayout(SQLiteConnection &db)
{
    using namespace ClipboardDatabaseSchema;
    // A failing step leaves the next ones to run; the next open repeats them all.
    bool ok = db.exec(kCreateTables);
    for (const Column &column : kAddedColumns) {
        if (db.columnExists(QStringLiteral("clipboard_entries"), QLatin1String(column.column)))
            continue;
        // Names come from the schema's own table, never from outside.
        const QByteArray sql = QByteArrayLiteral("ALTER TABLE clipboard_entries ADD COLUMN ") + column.column + ' '
            + column.declaration + ';';
        ok = db.exec(sql.constData()) && ok;
    }
    ok = db.exec(kCreateIndexes) && ok;
    ok = db.exec(kCreateFacetTriggers) && ok;
    return ok;
}

bool ClipboardDatabase::layoutWouldChange(SQLiteConnection &db)
{
    return MurmelaSQLiteBackup::schemaChangedBy(db, [&db] { return migrateLayout(db); });
}

bool ClipboardDatabase::migrate()
{
    bool ok = migrateLayout(m_db);
    // Copies from password managers are not kept; older versions stored their whole text.
    ok = m_db.transaction([this] {
        return m_db.run("DELETE FROM clipboard_fts WHERE rowid IN "
                        "(SELECT rowid FROM clipboard_entries WHERE is_sensitive <> 0);")
            && m_db.run("DELETE FROM clipboard_entries WHERE is_sensitive <> 0;");
    }) && ok;
    return ok;
}

bool ClipboardDatabase::ftsInStep()
{
    // Counted from b-trees of small rows (the index's own row sizes), never the stored texts.
    const auto entries = m_db.queryText("SELECT COUNT(*) FROM clipboard_entries;");
    const auto indexed = m_db.queryText("SELECT COUNT(*) FROM clipboard_fts_docsize;");
    if (!entries || !indexed || *entries != *indexed)
        return false;
    // Older versions keyed the rows by id alone: an index without the stamp is gone through by the
    // build, which reads every row against its entry and writes only what differs.
    return m_db.queryText("SELECT version FROM clipboard_index_state WHERE name = 'clipboard_fts';")
        == QString::number(ClipboardDatabaseSchema::kFullTextLayout);
}

void ClipboardDatabase::stampFullText()
{
    m_db.run("INSERT OR REPLACE INTO clipboard_index_state (name, version) VALUES ('clipboard_fts', ?);",
        {ClipboardDatabaseSchema::kFullTextLayout});
}

void ClipboardDatabase::rebuildFTSOnGate()
{
    const bool built = m_db.transaction([this] {
        return m_db.run("DELETE FROM clipboard_fts;")
            && m_db.run("INSERT INTO clipboard_fts(rowid, entry_id, text, source_app_name)\n"
                        "SELECT rowid, id, text, COALESCE(source_app_name, '')\n"
                        "FROM clipboard_entries\nWHERE is_sensitive = 0;");
    });
    if (!built)
        m_db.reportOnce(QStringLiteral("full-text index not rebuilt"));
    else
        stampFullText();
}

bool ClipboardDatabase::facetCountsKept()
{
    return m_db.queryText("SELECT version FROM clipboard_index_state WHERE name = 'clipboard_facets';")
        == QString::number(ClipboardDatabaseSchema::kFacetLayout);
}

void ClipboardDatabase::maintainFacetCounts()
{
    // The kept total against the entries' b-tree count catches counts a restored or damaged file
    // left out of step.
    if (facetCountsKept()
        && m_db.queryText("SELECT COALESCE(SUM(entries), 0) FROM clipboard_facet_counts WHERE facet = 'kind';")
            == m_db.queryText("SELECT COUNT(*) FROM clipboard_entries;"))
        return;
    const bool built = m_db.transaction([this] {
        return m_db.exec(ClipboardDatabaseSchema::kRebuildFacetCounts)
            && m_db.run("INSERT OR REPLACE INTO clipboard_index_state (name, version) VALUES ('clipboard_facets', ?);",
                {ClipboardDatabaseSchema::kFacetLayout});
    });
    if (!built)
        m_db.reportOnce(QStringLiteral("sidebar counts not rebuilt"));
}

std::optional<qint64> ClipboardDatabase::fullTextBuildPassed()
{
    const std::optional<QString> passed
        = m_db.queryText("SELECT version FROM clipboard_index_state WHERE name = 'clipboard_fts_build';");
    if (!passed)
        return std::nullopt;
    return passed->toLongLong();
}

void ClipboardDatabase::beginFullTextBuildOnGate()
{
    // The stamp goes first: an older version that opens a part-built index checks it whole.
    const bool begun = m_db.transaction([this] {
        return m_db.exec("DELETE FROM clipboard_index_state WHERE name = 'clipboard_fts';")
            && m_db.exec("INSERT OR REPLACE INTO clipboard_index_state (name, version) "
                         "VALUES ('clipboard_fts_build', 0);");
    });
    if (!begun) {
        m_db.reportOnce(QStringLiteral("full-text index not rebuilt"));
        return;
    }
    m_ftsPassed = 0;
}

bool ClipboardDatabase::fullTextStepOnGate()
{
    if (!m_ftsBuilding || !m_db.isOpen() || m_db.isReadOnly())
        return false;
    if (m_build->onStep)
        m_build->onStep(false);
    const auto ended = qScopeGuard([this] {
        if (m_build->onStep)
            m_build->onStep(true);
    });
    if (!m_ftsPassed)
        return false;
    // FTS5's own merges are held off: one that came due in a step's commit merged tens of pages
    // there. What a step wrote is merged after it instead, a few pages a step, as a trim does;
    // never left to pile up, since a merge opens every segment it takes for each page it writes.
    if (m_ftsMergeDue) {
        QElapsedTimer timer;
        timer.start();
        const RetentionStep piece = mergeStepOnGate(int(m_ftsMergeStep.size()));
        m_ftsMergeStep.took(timer.nsecsElapsed());
        m_ftsMergeDue = piece.completed && piece.more;
        return true;
    }
    if (!m_mergesHeld) {
        if (!m_db.exec(fullTextMerges::held("clipboard_fts").constData()))
            return false;
        m_mergesHeld = true;
    }
    const qint64 passed = *m_ftsPassed;
    qint64 reached = passed;
    bool whole = false;
    QElapsedTimer timer;
    timer.start();
    const bool stepped = m_db.transaction([&] {
        const QString end = m_db.queryText("SELECT max(rowid) FROM (SELECT rowid FROM clipboard_entries "
                                           "WHERE rowid > ? ORDER BY rowid LIMIT ?);",
                                    {passed, m_ftsStep.size()})
                                .value_or(QString());
        if (end.isEmpty()) {
            // Rows of the index past the last entry go a step at a time too.
            if (!m_db.run("DELETE FROM clipboard_fts WHERE rowid IN "
                          "(SELECT rowid FROM clipboard_fts WHERE rowid > ? LIMIT ?);",
                    {passed, m_ftsStep.size()}))
                return false;
            if (sqlite3_changes64(m_db.handle()) > 0)
                return true;
            whole = true;
            if (!m_db.exec("DELETE FROM clipboard_index_state WHERE name = 'clipboard_fts_build';"))
                return false;
            stampFullText();
            return true;
        }
        reached = end.toLongLong();
        // A row that is not its entry's (a rowid an older version gave another entry, a text
        // changed behind the index, a secret's) goes; what is missing is added. A row that is
        // right stays as it is: an index that only lacked its stamp is read, not written.
        return m_db.run("DELETE FROM clipboard_fts WHERE rowid IN (\n"
                        "    SELECT f.rowid FROM clipboard_fts f LEFT JOIN clipboard_entries e ON e.rowid = f.rowid\n"
                        "    WHERE f.rowid > ?1 AND f.rowid <= ?2 AND (e.rowid IS NULL OR e.is_sensitive <> 0\n"
                        "        OR e.id IS NOT f.entry_id OR e.text IS NOT f.text\n"
                        "        OR COALESCE(e.source_app_name, '') IS NOT f.source_app_name));",
                   {passed, reached})
            && m_db.run("INSERT INTO clipboard_fts(rowid, entry_id, text, source_app_name)\n"
                        "SELECT rowid, id, text, COALESCE(source_app_name, '') FROM clipboard_entries\n"
                        "WHERE rowid > ?1 AND rowid <= ?2 AND is_sensitive = 0\n"
                        "    AND rowid NOT IN (SELECT rowid FROM clipboard_fts WHERE rowid > ?1 AND rowid <= ?2)\n"
                        "ORDER BY rowid;",
                {passed, reached})
            && m_db.run("UPDATE clipboard_index_state SET version = ? WHERE name = 'clipboard_fts_build';", {reached});
    });
    m_ftsStep.took(timer.nsecsElapsed());
    if (!stepped) {
        m_db.reportOnce(QStringLiteral("full-text index not built further; the next open goes on"));
        return false;
    }
    if (whole) {
        m_ftsPassed.reset();
        m_ftsBuilding = false;
        releaseMergesOnGate();
        return false;
    }
    m_ftsPassed = reached;
    m_ftsMergeDue = true;
    return true;
}

void ClipboardDatabase::maintainOnGate(bool whole)
{
    if (!m_db.isOpen())
        return;
    if (m_db.isReadOnly()) {
        if (!ftsInStep())
            rebuildFTSOnGate();
        return;
    }
    if (!m_ftsBuilding) {
        // A build a quit interrupted goes on where it stopped.
        m_ftsPassed = fullTextBuildPassed();
        if (!m_ftsPassed && !ftsInStep())
            beginFullTextBuildOnGate();
        m_ftsBuilding = m_ftsPassed.has_value();
    }
    if (whole) {
        while (fullTextStepOnGate()) { }
    }
    maintainFacetCounts();
}

void ClipboardDatabase::runOpenMaintenance()
{
    onGate([this] { maintainOnGate(false); });
    while (onGate([this] { return fullTextStepOnGate(); })) { }
}

QCoro::Task<void> ClipboardDatabase::runOpenMaintenanceAsync()
{
    // Only the bodies touch the store, and only while the build runs: one that goes away stops it
    // first and waits for the body queued, which then finds it stopped.
    const std::shared_ptr<FullTextBuild> build = m_build;
    auto begun = MurmelaSQLiteGate::awaitSync([this, build] {
        if (build->stopped.load())
            return false;
        maintainOnGate(false);
        return m_ftsBuilding.load();
    });
    // Each step queued after the one before came back: whoever asked for the gate meanwhile has
    // had it before the next step.
    for (bool more = co_await std::move(begun); more;) {
        auto step
            = MurmelaSQLiteGate::awaitSync([this, build] { return !build->stopped.load() && fullTextStepOnGate(); });
        more = co_await std::move(step);
    }
}

void ClipboardDatabase::rebuildFTSIndex()
{
    onGate([this] { rebuildFTSOnGate(); });
}

void ClipboardDatabase::closeConnection()
{
    m_db.close();
    m_available = false;
}

void ClipboardDatabase::reopenConnection()
{
    openOnGate();
    maintainOnGate();
}

// Capture.

ClipboardTextChecks ClipboardDatabase::checkText(const QString &text)
{
    return {ClipboardContentDetector::hash(text), graphemeCount(text), newlinePieceCount(text),
        ClipboardContentDetector::detectKind(text), ClipboardContentDetector::detectLanguage(text)};
}

std::optional<ClipboardEntry> ClipboardDatabase::save(const QString &text,
    const std::optional<QString> &sourceAppBundle, const std::optional<QString> &sourceAppName, bool isSensitive,
    double dedupeWithinSeconds)
{
    return save(text, sourceAppBundle, sourceAppName, isSensitive, dedupeWithinSeconds, checkText(text));
}

std::optional<ClipboardEntry> ClipboardDatabase::save(const QString &text,
    const std::optional<QString> &sourceAppBundle, const std::optional<QString> &sourceAppName, bool isSensitive,
    double dedupeWithinSeconds, const ClipboardTextChecks &checks)
{
    return onGate(
        [&] { return saveOnGate(text, sourceAppBundle, sourceAppName, isSensitive, dedupeWithinSeconds, checks); });
}

QCoro::Task<std::optional<ClipboardEntry>> ClipboardDatabase::captureAsync(QString text,
    std::optional<QString> sourceAppBundle, std::optional<QString> sourceAppName, bool isSensitive,
    double dedupeWithinSeconds, int maxItems, int retentionDays, int *failure)
{
    // The checks on a pool thread, so that the gate is held for the writes alone.
    auto promise = std::make_shared<QPromise<ClipboardTextChecks>>();
    QFuture<ClipboardTextChecks> checked = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, text] {
        promise->addResult(checkText(text));
        promise->finish();
    });
    const ClipboardTextChecks checks = co_await awaitFromLoop(checked);
    auto task = MurmelaSQLiteGate::awaitSync([=, this] {
        m_db.clearLastFailure();
        std::optional<ClipboardEntry> entry
            = saveOnGate(text, sourceAppBundle, sourceAppName, isSensitive, dedupeWithinSeconds, checks);
        // One step: a longer trim is trimAsync's, which the start and the settings run.
        if (entry)
            retentionStepOnGate(maxItems, retentionDays, m_trims->stepLimit);
        else if (failure)
            *failure = m_db.lastFailureErrno();
        return entry;
    });
    co_return co_await std::move(task);
}

std::optional<ClipboardEntry> ClipboardDatabase::saveOnGate(const QString &text,
    const std::optional<QString> &sourceAppBundle, const std::optional<QString> &sourceAppName, bool isSensitive,
    double dedupeWithinSeconds, const ClipboardTextChecks &checks)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QString &hash = checks.hash;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString windowStart = ClipboardTimes::write(now.addMSecs(-qint64(dedupeWithinSeconds * 1000)));
    const QByteArray repeatSql = QByteArrayLiteral("SELECT ") + ClipboardDatabaseSchema::kColumns
        + " FROM clipboard_entries e\nWHERE e.text_hash = ? AND e.copied_at >= ?\nORDER BY e.copied_at DESC LIMIT 1;";
    const QList<ClipboardEntry> repeats = entriesOnGate(repeatSql.constData(), {hash, windowStart});
    if (!repeats.isEmpty())
        return refreshOnGate(repeats.first(), sourceAppBundle, sourceAppName, nullptr, checks);
    if (const std::optional<ClipboardEntry> similar = findSimilarOnGate(text)) {
        // The newer wording is what the user copied last; a secret's never replaces a text.
        return refreshOnGate(*similar, sourceAppBundle, sourceAppName, isSensitive ? nullptr : &text, checks);
    }
    if (isSensitive)
        return std::nullopt;

    ClipboardEntry entry;
    entry.id = UUIDv7::generate(now);
    entry.text = text;
    entry.textHash = hash;
    entry.copiedAt = now;
    entry.sourceAppBundle = sourceAppBundle;
    entry.sourceAppName = sourceAppName;
    entry.charCount = checks.charCount;
    entry.lineCount = checks.lineCount;
    entry.contentKind = checks.kind;
    entry.detectedLang = checks.language;
    const bool stored = m_db.transaction([&] {
        if (!m_db.run("INSERT INTO clipboard_entries (\n"
                      "    id, text, text_hash, copied_at, source_app_bundle, source_app_name,\n"
                      "    char_count, line_count, content_kind, detected_lang, use_count, is_pinned, is_sensitive,\n"
                      "    summary, ai_tags, collection_id\n"
                      ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, NULL, '[]', NULL);",
                {entry.id, entry.text, entry.textHash, ClipboardTimes::write(now),
                    ClipboardDatabaseSchema::optionalBind(sourceAppBundle),
                    ClipboardDatabaseSchema::optionalBind(sourceAppName), entry.charCount, entry.lineCount,
                    toRaw(entry.contentKind), ClipboardDatabaseSchema::optionalBind(entry.detectedLang)}))
            return false;
        const qint64 rowid = sqlite3_last_insert_rowid(m_db.handle());
        return m_db.run("INSERT INTO clipboard_fts(rowid, entry_id, text, source_app_name) VALUES (?, ?, ?, ?);",
            {rowid, entry.id, entry.text, sourceAppName.value_or(QString())});
    });
    if (!stored)
        return std::nullopt;
    return fetchOnGate(entry.id);
}

std::optional<ClipboardEntry> ClipboardDatabase::refreshOnGate(const ClipboardEntry &entry,
    const std::optional<QString> &bundle, const std::optional<QString> &name, const QString *newerText,
    const ClipboardTextChecks &checks)
{
    const QString now = ClipboardTimes::write(QDateTime::currentDateTimeUtc());
    if (!newerText || *newerText == entry.text) {
        m_db.run("UPDATE clipboard_entries\nSET copied_at = ?, source_app_bundle = COALESCE(?, source_app_bundle),\n"
                 "    source_app_name = COALESCE(?, source_app_name)\nWHERE id = ?;",
            {now, ClipboardDatabaseSchema::optionalBind(bundle), ClipboardDatabaseSchema::optionalBind(name),
                entry.id});
        return fetchOnGate(entry.id);
    }
    const QString &text = *newerText;
    m_db.transaction([&] {
        return m_db.run(
                   "UPDATE clipboard_entries\nSET copied_at = ?, source_app_bundle = COALESCE(?, source_app_bundle),\n"
                   "    source_app_name = COALESCE(?, source_app_name), text = ?, text_hash = ?, char_count = ?,\n"
                   "    line_count = ?, content_kind = ?, detected_lang = ?\nWHERE id = ?;",
                   {now, ClipboardDatabaseSchema::optionalBind(bundle), ClipboardDatabaseSchema::optionalBind(name),
                       text, checks.hash, checks.charCount, checks.lineCount, toRaw(checks.kind),
                       ClipboardDatabaseSchema::optionalBind(checks.language), entry.id})
            && m_db.run("DELETE FROM clipboard_fts WHERE rowid = (SELECT rowid FROM clipboard_entries WHERE id = ?);",
                {entry.id})
            && m_db.run("INSERT INTO clipboard_fts(rowid, entry_id, text, source_app_name)\n"
                        "SELECT rowid, id, text, COALESCE(source_app_name, '') FROM clipboard_entries WHERE id = ?;",
                {entry.id});
    });
    return fetchOnGate(entry.id);
}

std::optional<ClipboardEntry> ClipboardDatabase::findSimilarOnGate(const QString &text)
{
    // The text's words are made at the first candidate that can be merged into.
    std::optional<QSet<QString>> words;
    std::optional<ClipboardEntry> found;
    // Pinned entries take their places among the candidates but are never merged into.
    m_db.query("SELECT e.id, e.text, e.is_pinned FROM clipboard_entries e WHERE e.is_sensitive = 0\n"
               "ORDER BY e.is_pinned DESC, e.copied_at DESC LIMIT ?;",
        {qint64(kSimilarCandidates)}, [&](const SQLiteRow &row) {
            if (found || row.int64(2) != 0)
                return;
            if (!words)
                words = ClipboardSimilarity::tokenSet(text);
            if (ClipboardSimilarity::isNearDuplicate(text, *words, row.text(1))) {
                found = ClipboardEntry {};
                found->id = row.text(0);
                found->text = row.text(1);
            }
        });
    if (!found)
        return std::nullopt;
    return fetchOnGate(found->id);
}

// Collections.

std::optional<QString> ClipboardDatabase::collectionIDOnGate(const QString &slug)
{
    return m_db.queryText("SELECT id FROM clipboard_collections WHERE slug = ? LIMIT 1;", {slug});
}

std::optional<QString> ClipboardDatabase::upsertAutoCollection(const QString &slug)
{
    const QString trimmed = slug.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return onGate([&]() -> std::optional<QString> {
        if (std::optional<QString> existing = collectionIDOnGate(trimmed))
            return existing;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        m_db.run("INSERT OR IGNORE INTO clipboard_collections (id, slug, name, kind, icon, created_at)\n"
                 "VALUES (?, ?, ?, ?, ?, ?);",
            {UUIDv7::generate(now), trimmed, ClipboardCollection::nameFromSlug(trimmed), QStringLiteral("auto"),
                QStringLiteral("folder"), ClipboardTimes::write(now)});
        // The id stored for the slug, whoever stored it.
        return collectionIDOnGate(trimmed);
    });
}

} // namespace murmela
