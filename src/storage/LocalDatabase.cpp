/*
 * Keeps the dictation history, the dictionary and snippet rules, the usage events and the sync
 * cursors in one SQLite file. Work on the connection goes through MurmelaSQLiteGate, and gate
 * calls nest: a method holding the gate calls others that enter it again. Opening judges the file
 * first and falls back to a read-only connection when it must not be changed. The two rule lists
 * are also kept in memory under a mutex of their own, so reading them need not wait for the gate;
 * a write refreshes that copy before it lets the gate go.
 */
#include "storage/LocalDatabase.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

#include <QHash>
#include <QSet>

#include <QRegularExpression>

#include "base/Dates.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "storage/LocalDatabaseStatements.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteMigrations.h"
#include "storage/SyncCursor.h"

namespace murmela {

using namespace LocalDatabaseStatements;

namespace {

// The sync_meta key of the account the insight events belong to; claimInsightsOwner clears the
// events when that account changes.
constexpr const char *kInsightsOwnerKey = "insights_owner_email";
// The account the four cursors below were written for.
constexpr const char *kCursorAccountKey = "sync_cursors_account";
// The positions matter: the accessors at the end pick a key by its index. setCursor deletes the
// whole list when the account changes, so a cursor tied to an account has to be listed here.
constexpr const char *kCursorKeys[]
    = {"dictionary_version", "snippets_version", "history_cloud_version", "voice_cloud_version"};

// Accounts are compared as plain text, so surrounding spaces and letter case are removed before
// they are stored or compared.
QString normalizedAccount(const QString &account)
{
    return account.trimmed().toLower();
}

// The key and value of a rule trimmed; no value when either is empty.
std::optional<std::pair<QString, QString>> trimmedRule(const QString &key, const QString &value)
{
    const QString trimmedKey = key.trimmed();
    const QString trimmedValue = value.trimmed();
    if (trimmedKey.isEmpty() || trimmedValue.isEmpty())
        return std::nullopt;
    return std::pair(trimmedKey, trimmedValue);
}

// Two overloads let replaceTextRules read either entry type as a key and a value.
std::pair<QString, QString> ruleParts(const DictionaryEntry &entry)
{
    return {entry.word, entry.replacement};
}

std::pair<QString, QString> ruleParts(const SnippetEntry &entry)
{
    return {entry.trigger, entry.expansion};
}

// Guards both globals below. The provider is kept beside the instance so that one set before the
// first shared() call still reaches the instance made later.
std::mutex g_sharedMutex;
std::unique_ptr<LocalDatabase> g_shared;
LocalDatabase::AccountProvider g_sharedAccountProvider;

} // namespace

// The statements of one of the two lists of text rules (dictionary, snippets).
struct LocalDatabase::TextRuleTable
{
    const char *name;
    // The sync_meta key of the list's change mark.
    const char *changesKey;
    // Has to return id, key, value and date in this order, because readRulesOnGate reads the
    // columns by position.
    const char *select;
    // Takes key, value and date. A key that is already there gets the new value and date and keeps
    // its row id.
    const char *upsert;
    const char *remove;
    const char *removeAll;
};

// An empty folder means the application's data folder, and an empty version the running
// application's. The steps build on each other: the folder has to exist before the copy, and the
// copy has to be made before openOnGate may migrate the file.
LocalDatabase::LocalDatabase(const QString &dataFolder, const QString &appVersion)
    : m_folder(dataFolder.isEmpty() ? Paths::dataDir() : dataFolder)
    , m_path(MurmelaSQLiteBackup::databasePath(m_folder))
    , m_db(QStringLiteral("dictation database"))
{
    Paths::ensureDir(m_folder);
    // A new version's first copy, taken only before a migration changes the file; the daily
    // renewal reads the whole file and runs off the main thread.
    MurmelaSQLiteBackup::backupIfNeeded(m_folder,
        appVersion.isEmpty() ? MurmelaSQLiteBackup::applicationVersion() : appVersion,
        MurmelaSQLiteBackup::Renewal::newVersionOnly);
    MurmelaSQLiteGate::sync([this] { openOnGate(); });
    // Registered once the store is open, and unregistered in the destructor before the connection
    // closes, so the gate has no client that is half built or already closed.
    MurmelaSQLiteGate::registerClient(this);
}

LocalDatabase::~LocalDatabase()
{
    MurmelaSQLiteGate::unregisterClient(this);
    MurmelaSQLiteGate::sync([this] { m_db.close(); });
}

// Makes the instance on first use while holding the mutex, opening the file included, so a second
// caller waits for a finished store. The account provider is in place before the reference is
// handed out.
LocalDatabase &LocalDatabase::shared()
{
    std::lock_guard lock(g_sharedMutex);
    if (!g_shared) {
        g_shared = std::make_unique<LocalDatabase>();
        g_shared->setSyncAccountProvider(g_sharedAccountProvider);
    }
    return *g_shared;
}

// Null while the start's backup copy is pending. After that it goes through shared(), so it opens
// the store itself if nothing has done so yet.
LocalDatabase *LocalDatabase::sharedIfOpen()
{
    return MurmelaSQLiteBackup::startCopyPending() ? nullptr : &shared();
}

void LocalDatabase::whenOpen(std::function<void(LocalDatabase &)> work)
{
    // On the gate's queue: a dictation's rows come from the main thread, which must not wait for
    // the gate behind another store's long write (an index build's step, a sync).
    MurmelaSQLiteBackup::afterStartCopy(
        [work = std::move(work)] {
            LocalDatabase &db = shared();
            // The queued work holds a plain reference, so the instance has to stay alive until the
            // gate's queue has run it.
            MurmelaSQLiteGate::post([&db, work] { work(db); });
        },
        true);
}

// An empty list can mean a dictionary without words or a store that is not open yet; a caller
// cannot tell the two apart.
QStringList LocalDatabase::dictionaryWordsIfOpen()
{
    LocalDatabase *db = sharedIfOpen();
    return db ? db->dictionaryWords() : QStringList();
}

void LocalDatabase::setSharedAccountProvider(AccountProvider provider)
{
    std::lock_guard lock(g_sharedMutex);
    g_sharedAccountProvider = std::move(provider);
    if (g_shared)
        g_shared->setSyncAccountProvider(g_sharedAccountProvider);
}

// The previous instance goes back to the caller, so its destructor, which waits for the gate, does
// not run under this mutex. An instance put in keeps the account provider it came with. After a
// null, the next shared() builds a new one.
std::unique_ptr<LocalDatabase> LocalDatabase::replaceShared(std::unique_ptr<LocalDatabase> instance)
{
    std::lock_guard lock(g_sharedMutex);
    std::swap(g_shared, instance);
    return instance;
}

// Has to run on the gate; the constructor and reopenConnection both come through here. The store
// counts as available for Problem::none alone, even though some of the other outcomes leave a
// connection that can be read.
void LocalDatabase::openOnGate()
{
    m_available = false;
    m_db.resetReports();
    // This store judges the file first; its verdict then binds the other stores of the file.
    SQLiteConnection::refuse(m_path, SQLiteConnection::Refusal::none);
    const Problem problem = openProblem();
    m_problem = problem;
    m_available = problem == Problem::none;
    // Follows the verdict because keepRulesOnGate looks at m_available. The lists are loaded when
    // the store is available and dropped when it is not, so a reopen cannot go on serving the
    // rules of the earlier state.
    keepRulesOnGate(dictionaryTable());
    keepRulesOnGate(snippetsTable());
    switch (problem) {
    case Problem::inUse:
        SQLiteConnection::refuse(m_path, SQLiteConnection::Refusal::inUse);
        break;
    case Problem::damaged:
    case Problem::newerSchema:
        SQLiteConnection::refuse(m_path, SQLiteConnection::Refusal::leftAsItIs);
        break;
    // These outcomes set no refusal, so the one cleared at the top stays cleared and the other
    // stores of the file find out for themselves.
    case Problem::none:
    case Problem::unopened:
    case Problem::readOnly:
        break;
    }
}

// Returns the first reason not to write, or none once the schema step has run. The order is
// deliberate: health is known before a query relies on the schema, the version is read before
// migrate() could touch a newer file, and the check for another writer comes before the journal
// setting and the migration, which both may write.
LocalDatabase::Problem LocalDatabase::openProblem()
{
    if (!m_db.open(m_path))
        return Problem::unopened;
    // A file we may not write is checked through the read-only connection, which can read it.
    const bool writable = !m_db.isReadOnly();
    if (!writable && !m_db.open(m_path, SQLiteConnection::Mode::ReadOnly))
        return Problem::unopened;
    // The whole file is checked by the resilience guard when there is a reason, off the main
    // thread; what an open needs is the header and schema, and the verdict of the start's check.
    auto health = MurmelaSQLiteMigrations::probe(m_db.handle());
    // The guard's verdict replaces a healthy result alone. Busy stays busy, so a locked file is
    // reported as in use and not as damaged.
    if (health == MurmelaSQLiteMigrations::Health::healthy && MurmelaResilienceGuard::knownDamaged(m_path))
        health = MurmelaSQLiteMigrations::Health::damaged;
    // Repair belongs to the resilience guard, and a newer schema to the version that wrote it.
    // Until then the store reads what it can and writes nothing, so no statement of its own
    // makes the file worse.
    const auto readOnly = [this](Problem problem, const QString &message) {
        if (!m_db.isReadOnly())
            m_db.open(m_path, SQLiteConnection::Mode::ReadOnly);
        // The given problem is returned whether or not the read-only reopening worked; after a
        // failed one, later reads simply fail.
        m_db.reportOnce(QStringLiteral("unavailable: ") + message);
        return problem;
    };
    if (health == MurmelaSQLiteMigrations::Health::busy)
        return readOnly(Problem::inUse, QStringLiteral("the file is in use by another process"));
    if (health == MurmelaSQLiteMigrations::Health::damaged)
        return readOnly(Problem::damaged, QStringLiteral("the file failed its quick check"));
    if (!writable)
        return readOnly(Problem::readOnly, QStringLiteral("the file is read-only"));
    // A new file has no schema_migrations table, and selecting from it would fail, so its presence
    // is checked first. A missing or empty table counts as version 0, which is not above
    // kSchemaVersion and lets the migration go on.
    const bool versioned
        = m_db.queryText("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'").has_value();
    const qint64 version
        = versioned ? m_db.queryText("SELECT max(version) FROM schema_migrations").value_or(QString()).toLongLong() : 0;
    if (version > kSchemaVersion)
        return readOnly(Problem::newerSchema,
            QStringLiteral("its schema %1 is newer than this version's %2").arg(version).arg(kSchemaVersion));
    // A writer that holds the file (a write-ahead-log file lets readers through) would make every
    // write of every store wait out the busy timeout: one wait here tells.
    if (m_db.isHeldByAnotherWriter())
        return readOnly(Problem::inUse, QStringLiteral("the file is in use by another process"));
    // A dictation is one small transaction: the log appends it without a full sync of the file,
    // and a crash loses at most the last ones, never the file.
    if (!m_db.exec("PRAGMA journal_mode=WAL;") || !m_db.exec("PRAGMA synchronous=NORMAL;"))
        m_db.reportOnce(QStringLiteral("write-ahead log not set"));
    // A schema that is not complete is reported, yet the store still opens. Later calls therefore
    // have to deal with a statement of their own that fails.
    if (!migrate())
        m_db.reportOnce(QStringLiteral("schema not fully created"));
    return Problem::none;
}

// The new call stands to the left of "&& ok", so a step runs even when an earlier one failed, and
// the result is true when all of them worked. This runs on every open, so the steps have to be
// repeatable.
bool LocalDatabase::migrateLayout(SQLiteConnection &db)
{
    bool ok = db.exec(kCreateSchemaMigrations);
    ok = db.exec(kCreateTables) && ok;
    // SQLite's ADD COLUMN fails when the column is already there, so its presence is checked
    // first. The step sits between the tables and the index because the index needs the column.
    if (!db.columnExists(QStringLiteral("history"), QStringLiteral("cloud_id")))
        ok = db.exec("ALTER TABLE history ADD COLUMN cloud_id TEXT;") && ok;
    ok = db.exec(kCreateHistoryCloudIdIndex) && ok;
    return ok;
}

// Adds the version record to the layout steps: openProblem of a later launch reads the highest
// recorded version and compares it with its own.
bool LocalDatabase::migrate()
{
    bool ok = migrateLayout(m_db);
    ok = m_db.run(kRecordMigration, {kSchemaVersion, nowText()}) && ok;
    return ok;
}

// True when the layout steps would alter the schema, or when kSchemaVersion is not recorded yet. A
// file whose tables already match but whose version row is missing therefore counts as changing
// too. The connection is a parameter, so the question can be asked without an open store.
bool LocalDatabase::layoutWouldChange(SQLiteConnection &db)
{
    return MurmelaSQLiteBackup::schemaChangedBy(db, [&db] { return migrateLayout(db); })
        || !db.queryText("SELECT 1 FROM schema_migrations WHERE version = ?", {kSchemaVersion});
}

// The kept rule lists are left alone, so textRules goes on answering from memory while the file is
// closed; reopenConnection then replaces them.
void LocalDatabase::closeConnection()
{
    m_db.close();
    m_available = false;
    m_problem = Problem::unopened;
}

void LocalDatabase::reopenConnection()
{
    openOnGate();
}

void LocalDatabase::setSyncAccountProvider(AccountProvider provider)
{
    std::lock_guard lock(m_accountMutex);
    m_accountProvider = std::move(provider);
}

// Copies the provider under the mutex and calls it after letting go, so a provider that takes
// locks of its own or calls back into this store cannot deadlock on m_accountMutex. Without a
// provider the account is the empty string, which the cursors treat like any other account.
QString LocalDatabase::currentAccount() const
{
    AccountProvider provider;
    {
        std::lock_guard lock(m_accountMutex);
        provider = m_accountProvider;
    }
    return provider ? normalizedAccount(provider()) : QString();
}

QString LocalDatabase::nowText()
{
    return Dates::toIso8601(QDateTime::currentDateTimeUtc());
}

// A date that cannot be read becomes the current time, so the row is still delivered.
// mergeCloudHistory does not use this function, since there such a row has to rank as the oldest.
QDateTime LocalDatabase::readDate(const QString &text)
{
    if (auto date = Dates::fromIso8601(text))
        return *date;
    return QDateTime::currentDateTimeUtc();
}

// ---- history ----

HistoryEntry LocalDatabase::readHistory(const SQLiteRow &row)
{
    // The columns are read by position, so each statement given to historyRows has to select these
    // seven in this order. A null cloud_id stays apart from an empty one.
    HistoryEntry entry;
    entry.id = row.int64(0);
    entry.createdAt = readDate(row.text(1));
    entry.engine = row.text(2);
    entry.appName = row.text(3);
    entry.rawText = row.text(4);
    entry.polishedText = row.text(5);
    entry.cloudId = row.optionalText(6);
    return entry;
}

// The statement takes the limit as its single parameter. The query's own result is not passed on,
// so to the caller a failed read looks like a list with few or no rows.
QList<HistoryEntry> LocalDatabase::historyRows(const char *sql, int limit)
{
    QList<HistoryEntry> rows;
    MurmelaSQLiteGate::sync(
        [&] { m_db.query(sql, {qint64(limit)}, [&](const SQLiteRow &row) { rows.append(readHistory(row)); }); });
    return rows;
}

// A limit of 0 or less is raised to 1, so a wrong argument does not ask the statement to empty the
// table.
bool LocalDatabase::trimToNewest(const char *sql, int max)
{
    return m_db.run(sql, {qint64(std::max(max, 1))});
}

void LocalDatabase::insertHistory(
    const QString &engine, const QString &appName, const QString &rawText, const QString &polishedText)
{
    // A dictation without polished text leaves no row and sends no notification.
    if (polishedText.isEmpty())
        return;
    const QString now = nowText();
    // The insert and its trim commit together: one write to disk, and no reader sees 501 rows.
    const bool inserted = MurmelaSQLiteGate::sync([&] {
        return m_db.transaction([&] {
            if (!m_db.run(kInsertHistory, {now, engine, appName, rawText, polishedText}))
                return false;
            // The result is left aside on purpose of keeping the new row: if the trim fails, the
            // insert still commits and the next trim can catch up.
            trimToNewest(kTrimHistory, kHistoryLimit);
            return true;
        });
    });
    // Posted after the gate call has returned, so an observer that reads the history straight away
    // finds the committed row.
    if (inserted)
        NotificationCenter::shared().post(QLatin1String(kHistoryDidChange));
}

QList<HistoryEntry> LocalDatabase::recentHistory(int limit)
{
    return historyRows(kRecentHistory, limit);
}

// The limit counts the rows read, not the samples returned: with a limit of 10 and three blank
// texts among the rows, seven samples come back.
QStringList LocalDatabase::polishedSamplesForVoice(int limit)
{
    QStringList samples;
    for (const HistoryEntry &entry : recentHistory(limit)) {
        const QString text = entry.polishedText.trimmed();
        if (!text.isEmpty())
            samples.append(text);
    }
    return samples;
}

bool LocalDatabase::deleteHistory(qint64 id)
{
    return MurmelaSQLiteGate::sync([&] { return m_db.run(kDeleteHistory, {id}); });
}

// Fewer than 1 day means no age limit, and just the row limit applies. With 30, the cutoff lies
// thirty days before now, and the row limit is applied after it in the same transaction.
void LocalDatabase::applyRetentionPolicy(int days)
{
    std::optional<QString> cutoff;
    if (days >= 1)
        cutoff = Dates::toIso8601(QDateTime::currentDateTime().addDays(-days));
    MurmelaSQLiteGate::sync([&] {
        m_db.transaction([&] {
            if (cutoff)
                m_db.run(kRetainHistory, {*cutoff});
            trimToNewest(kTrimHistory, kHistoryLimit);
            return true;
        });
    });
}

QList<HistoryEntry> LocalDatabase::unsyncedHistory(int limit)
{
    return historyRows(kUnsyncedHistory, limit);
}

bool LocalDatabase::markHistorySynced(qint64 id, const QString &cloudId)
{
    return MurmelaSQLiteGate::sync([&] { return m_db.run(kMarkHistory, {cloudId, id}); });
}

// Works in four steps: rank the stored rows, add the items not stored yet, insert those that fall
// within the newest kMergedHistoryLimit, then delete uploaded rows beyond it. Each failed
// statement returns false and so gives up the whole transaction; the caller can then merge the
// same answer again.
bool LocalDatabase::mergeCloudHistory(const QList<SyncService::RemoteHistoryItem> &items)
{
    // One time serves the whole merge, so items without a date rank by the same value they are
    // later stored with.
    const QString now = nowText();
    return MurmelaSQLiteGate::sync([&] {
        return m_db.transaction([&] {
            // The table is small (at most a few hundred rows): it is ranked here, with the items,
            // by one order, so that what is inserted is exactly what the trim keeps.
            struct Ranked
            {
                qint64 msecs; // the row's time; unreadable times rank oldest
                qint64 order; // row id, or the id an inserted item would get
                qsizetype item; // index in `items`, or -1 for a stored row
                // True when the cloud has a copy. The trim at the end deletes stored rows with
                // this mark and no others.
                bool uploaded;
            };
            QList<Ranked> ranked;
            QSet<QString> cloudIds;
            qint64 maxId = 0;
            const auto msecs = [](const QString &text) {
                const std::optional<QDateTime> date = Dates::fromIso8601(text);
                return date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
            };
            // The rows not marked uploaded, by the cloud id their upload carries.
            struct Unsent
            {
                // An index and not a pointer, because ranked keeps growing and may move its
                // elements.
                qsizetype rank;
                QString rawText;
                QString polishedText;
            };
            QHash<QString, Unsent> unsent;
            const bool read = m_db.query(kHistoryTimes, {}, [&](const SQLiteRow &row) {
                const std::optional<QString> cloudId = row.optionalText(2);
                // A null and an empty cloud_id both count as not uploaded.
                const bool uploaded = cloudId && !cloudId->isEmpty();
                if (uploaded)
                    cloudIds.insert(*cloudId);
                else
                    unsent.insert(SyncService::historyCloudId(row.int64(0)), {ranked.size(), row.text(3), row.text(4)});
                maxId = std::max(maxId, row.int64(0));
                ranked.append({msecs(row.text(1)), row.int64(0), -1, uploaded});
            });
            if (!read)
                return false;
            for (qsizetype i = 0; i < items.size(); ++i) {
                const SyncService::RemoteHistoryItem &item = items.at(i);
                if (cloudIds.contains(item.id))
                    continue;
                // This device's own row, uploaded by a push whose answer was lost: marked, not
                // inserted again. The text must match too: another device numbers its rows alike.
                const auto own = unsent.constFind(item.id);
                if (own != unsent.cend() && own->rawText == item.raw_text && own->polishedText == item.polished_text) {
                    // This reference is used up before the loop goes on; the next append to ranked
                    // may move the rows.
                    Ranked &row = ranked[own->rank];
                    if (!m_db.run(kMarkHistory, {item.id, row.order}))
                        return false;
                    row.uploaded = true;
                    cloudIds.insert(item.id);
                    continue;
                }
                // Noted at once, so a second item with the same id in this answer is skipped by
                // the check at the top of the loop.
                cloudIds.insert(item.id);
                // New items continue the numbering: if 40 is the highest stored id, the first new
                // item ranks as 41 and the next as 42. Where times are equal, the higher number
                // counts as newer, so the later item goes first.
                ranked.append({msecs(item.created_at.isEmpty() ? now : item.created_at), ++maxId, i, true});
            }
            const auto newer = [](const Ranked &a, const Ranked &b) {
                return a.msecs != b.msecs ? a.msecs > b.msecs : a.order > b.order;
            };
            // Limited to the rows there are, since partial_sort needs a middle within the range.
            // The front part alone has to be in order; for the rest it is enough to know that it
            // lies beyond the limit.
            const qsizetype kept = std::min<qsizetype>(kMergedHistoryLimit, ranked.size());
            std::partial_sort(ranked.begin(), ranked.begin() + kept, ranked.end(), newer);
            // Items go in by their order in the answer, so their ids grow as ranked.
            std::vector<qsizetype> inserted;
            for (qsizetype i = 0; i < kept; ++i) {
                if (ranked.at(i).item >= 0)
                    inserted.push_back(ranked.at(i).item);
            }
            // If items 4, 0 and 2 made the cut in order of age, they are inserted as 0, 2, 4,
            // which matches the rising ids they were ranked with.
            std::sort(inserted.begin(), inserted.end());
            for (const qsizetype index : inserted) {
                const SyncService::RemoteHistoryItem &item = items.at(index);
                const QString createdAt = item.created_at.isEmpty() ? now : item.created_at;
                if (!m_db.run(kInsertMergedHistory,
                        {createdAt, item.engine, item.app_name, item.raw_text, item.polished_text, item.id}))
                    return false;
            }
            // Rows not uploaded yet stay whatever their age.
            for (qsizetype i = kept; i < ranked.size(); ++i) {
                const Ranked &row = ranked.at(i);
                // An item beyond the limit was not inserted, so there is nothing to delete for it.
                // For a stored row, order is its row id. Rows that still wait for their upload can
                // therefore keep the table above the limit.
                if (row.item < 0 && row.uploaded && !m_db.run(kDeleteHistory, {row.order}))
                    return false;
            }
            return true;
        });
    });
}

// ---- dictionary and snippets ----

const LocalDatabase::TextRuleTable &LocalDatabase::dictionaryTable()
{
    // One static object whose address stands for the list, since keepRulesOnGate compares
    // addresses. The values are given by position and have to follow the order of the fields in
    // TextRuleTable.
    static const TextRuleTable table {
        "dictionary",
        "dictionary_changes",
        "SELECT id, word, replacement, updated_at FROM dictionary ORDER BY word COLLATE NOCASE",
        "INSERT INTO dictionary (word, replacement, updated_at) VALUES (?, ?, ?) ON CONFLICT(word) DO UPDATE SET "
        "replacement=excluded.replacement, updated_at=excluded.updated_at;",
        "DELETE FROM dictionary WHERE id = ?;",
        "DELETE FROM dictionary;",
    };
    return table;
}

const LocalDatabase::TextRuleTable &LocalDatabase::snippetsTable()
{
    // Selects and binds in the same order as the dictionary's statements, which is what lets the
    // shared templates serve both lists.
    static const TextRuleTable table {
        "snippets",
        "snippets_changes",
        "SELECT id, trigger_phrase, expansion, updated_at FROM snippets ORDER BY trigger_phrase COLLATE NOCASE",
        "INSERT INTO snippets (trigger_phrase, expansion, updated_at) VALUES (?, ?, ?) ON CONFLICT(trigger_phrase) "
        "DO UPDATE SET expansion=excluded.expansion, updated_at=excluded.updated_at;",
        "DELETE FROM snippets WHERE id = ?;",
        "DELETE FROM snippets;",
    };
    return table;
}

// Picks the member at compile time. The caller has to hold m_rulesMutex for as long as it uses the
// reference.
template <typename Entry> std::optional<QList<Entry>> &LocalDatabase::keptRules()
{
    if constexpr (std::is_same_v<Entry, DictionaryEntry>)
        return m_keptDictionary;
    else
        return m_keptSnippets;
}

// No value means the connection is closed or the query failed, while an empty list means the table
// has no rows. The difference matters: without a value nothing is kept, and the next reader tries
// the file again.
template <typename Entry> std::optional<QList<Entry>> LocalDatabase::readRulesOnGate(const TextRuleTable &table)
{
    QList<Entry> entries;
    const bool read = m_db.isOpen() && m_db.query(table.select, {}, [&](const SQLiteRow &row) {
        // Filled by position, so both entry types have to declare id, key, value and date in this
        // order.
        entries.append(Entry {row.int64(0), row.text(1), row.text(2), readDate(row.text(3))});
    });
    return read ? std::optional(std::move(entries)) : std::nullopt;
}

template <typename Entry> void LocalDatabase::keepRulesOnGate(const TextRuleTable &table)
{
    // A file held by another process, damaged or newer is read when asked, as before: this store
    // writes nothing to it, and a read of a held file waits.
    std::optional<QList<Entry>> rows = m_available ? readRulesOnGate<Entry>(table) : std::nullopt;
    // Taken after the query has finished, so readers of the old list wait for the exchange and not
    // for the file.
    std::lock_guard lock(m_rulesMutex);
    keptRules<Entry>() = std::move(rows);
}

// Finds the entry type that belongs to a table, for callers such as writeRules that are not
// templates. The argument has to be the object returned by dictionaryTable() or snippetsTable();
// the address of a copy would not match.
void LocalDatabase::keepRulesOnGate(const TextRuleTable &table)
{
    if (&table == &dictionaryTable())
        keepRulesOnGate<DictionaryEntry>(table);
    else
        keepRulesOnGate<SnippetEntry>(table);
}

template <typename Entry> QList<Entry> LocalDatabase::textRules(const TextRuleTable &table)
{
    {
        std::lock_guard lock(m_rulesMutex);
        // The list is returned by value. QList shares its data between copies, so this is cheap,
        // and the caller's list stays as it was when a write replaces the kept one.
        if (const std::optional<QList<Entry>> &kept = keptRules<Entry>())
            return *kept;
    }
    // The mutex is released before this waits for the gate. A write holds the gate when it takes
    // the mutex in keepRulesOnGate, so holding the mutex while waiting here could deadlock the
    // two.
    return MurmelaSQLiteGate::sync([&] { return readRulesOnGate<Entry>(table).value_or(QList<Entry>()); });
}

// Runs the body as one transaction and reloads the kept list before the gate is let go, so no
// other write comes between the two. The reload also follows a failed write, and the kept list
// then shows what the file really holds.
bool LocalDatabase::writeRules(const TextRuleTable &table, const std::function<bool()> &body)
{
    return MurmelaSQLiteGate::sync([&] {
        const bool written = m_db.transaction(body);
        keepRulesOnGate(table);
        return written;
    });
}

// Returns false for a key or value that is blank after trimming, without touching the file. The
// rule and its change mark share one transaction, so there is no stored edit without its mark and
// no mark without its edit.
bool LocalDatabase::addTextRule(const TextRuleTable &table, const QString &key, const QString &value)
{
    const auto rule = trimmedRule(key, value);
    if (!rule)
        return false;
    const QString now = nowText();
    return writeRules(table, [&] {
        return m_db.run(table.upsert, {rule->first, rule->second, now}) && markChanged(table);
    });
}

bool LocalDatabase::deleteTextRule(const TextRuleTable &table, qint64 id)
{
    return writeRules(table, [&] { return m_db.run(table.remove, {id}) && markChanged(table); });
}

// A counter and not a flag, so that settleLocalChanges can tell whether more edits came in
// meanwhile. Reading and adding one are two statements, which is why the callers run this within
// writeRules, on the gate.
bool LocalDatabase::markChanged(const TextRuleTable &table)
{
    const qint64 changes = SyncCursor::parse(syncMeta(QLatin1String(table.changesKey)));
    return setSyncMeta(QLatin1String(table.changesKey), QString::number(changes + 1));
}

qint64 LocalDatabase::localChanges(RuleList list)
{
    const TextRuleTable &table = list == RuleList::dictionary ? dictionaryTable() : snippetsTable();
    return SyncCursor::parse(syncMeta(QLatin1String(table.changesKey)));
}

// Sets the counter back if it still has the value the caller saw. Suppose a sync starts at 3 and
// an edit raises the counter to 4: settling with 3 returns false and the 4 stays for the next
// round. Without that edit the counter becomes 0. Comparison and write share one hold of the gate,
// so no edit slips in between.
bool LocalDatabase::settleLocalChanges(RuleList list, qint64 seen)
{
    const TextRuleTable &table = list == RuleList::dictionary ? dictionaryTable() : snippetsTable();
    return MurmelaSQLiteGate::sync([&] {
        if (SyncCursor::parse(syncMeta(QLatin1String(table.changesKey))) != seen)
            return false;
        // A counter seen at 0 has nothing to settle, so that counts as success without a write.
        return seen == 0 || setSyncMeta(QLatin1String(table.changesKey), QStringLiteral("0"));
    });
}

// Unlike adding or deleting a rule, this leaves the change counter alone, so a replaced list does
// not count as local edits.
template <typename Entry> bool LocalDatabase::replaceTextRules(const TextRuleTable &table, const QList<Entry> &entries)
{
    const QString now = nowText();
    // One transaction on the gate: a dictation reading the list meanwhile sees the old list or
    // the new one, never an empty or half-filled one, and a failed write keeps the old one.
    const bool replaced = writeRules(table, [&] {
        if (!m_db.exec(table.removeAll))
            return false;
        bool first = true;
        for (const Entry &entry : entries) {
            const auto [key, value] = ruleParts(entry);
            const auto rule = trimmedRule(key, value);
            // A rule that is blank after trimming is left out and does not fail the replacement.
            // If two entries share a key, the upsert leaves one row with the later value.
            if (!rule)
                continue;
            if (!m_db.run(table.upsert, {rule->first, rule->second, now}))
                return false;
            // An optional hook, called once while the transaction is still open and the table
            // holds just its first new rule.
            if (first && m_afterFirstReplacedRule)
                m_afterFirstReplacedRule();
            first = false;
        }
        return true;
    });
    if (!replaced)
        MurmelaLog::error(QStringLiteral("Dictation database: replacing the %1 failed; the old list stays")
                              .arg(QLatin1String(table.name)));
    return replaced;
}

QList<DictionaryEntry> LocalDatabase::dictionaryEntries()
{
    return textRules<DictionaryEntry>(dictionaryTable());
}

// Cleans on reading as well, because replaceDictionary trims its rules but does not clean them. An
// entry with nothing visible left in its word or replacement is left out; the stored rows do not
// change.
QList<DictionaryEntry> LocalDatabase::shownDictionaryEntries()
{
    QList<DictionaryEntry> shown;
    for (DictionaryEntry entry : dictionaryEntries()) {
        entry.word = DictionaryEntry::cleaned(entry.word);
        entry.replacement = DictionaryEntry::cleaned(entry.replacement);
        if (!entry.word.isEmpty() && !entry.replacement.isEmpty())
            shown.append(std::move(entry));
    }
    return shown;
}

// Returns the replacements, which are the spellings the user wants, and not the words they
// replace.
QStringList LocalDatabase::dictionaryWords()
{
    QStringList words;
    for (const DictionaryEntry &entry : shownDictionaryEntries())
        words.append(entry.replacement);
    return words;
}

bool LocalDatabase::addDictionary(const QString &word, const QString &replacement)
{
    // What the speech engine and the polish library match must be what the user sees.
    if (!DictionaryEntry::fits(word, replacement))
        return false;
    return addTextRule(dictionaryTable(), DictionaryEntry::cleaned(word), DictionaryEntry::cleaned(replacement));
}

bool LocalDatabase::deleteDictionaryEntry(qint64 id)
{
    return deleteTextRule(dictionaryTable(), id);
}

bool LocalDatabase::replaceDictionary(const QList<DictionaryEntry> &entries)
{
    return replaceTextRules(dictionaryTable(), entries);
}

QList<SnippetEntry> LocalDatabase::snippetEntries()
{
    return textRules<SnippetEntry>(snippetsTable());
}

QList<std::pair<QString, QString>> LocalDatabase::snippetPairs()
{
    QList<std::pair<QString, QString>> pairs;
    for (const SnippetEntry &entry : snippetEntries())
        pairs.append({entry.trigger, entry.expansion});
    return pairs;
}

// Only blank text is turned away and only outer spaces are trimmed. The cleaning and length limits
// of addDictionary do not apply, so an expansion keeps its inner line breaks.
bool LocalDatabase::addSnippet(const QString &trigger, const QString &expansion)
{
    return addTextRule(snippetsTable(), trigger, expansion);
}

bool LocalDatabase::deleteSnippet(qint64 id)
{
    return deleteTextRule(snippetsTable(), id);
}

bool LocalDatabase::replaceSnippets(const QList<SnippetEntry> &entries)
{
    return replaceTextRules(snippetsTable(), entries);
}

// ---- insight events ----

InsightsSessionEvent LocalDatabase::readInsight(const SQLiteRow &row)
{
    // Read by position, so the statements given to insightRows have to select these thirteen
    // columns in this order. The sum of the fixes is not among them; InsightsFixCounts::total()
    // works it out from the four counts.
    InsightsSessionEvent event;
    event.id = row.int64(0);
    event.createdAt = readDate(row.text(1));
    event.durationMS = row.int64(2);
    event.wordCount = int(row.int64(3));
    event.rawWordCount = int(row.int64(4));
    event.fixes.wordsCorrected = int(row.int64(5));
    event.fixes.dictionaryFixes = int(row.int64(6));
    event.fixes.fillerRemovals = int(row.int64(7));
    event.fixes.snippetExpansions = int(row.int64(8));
    event.appBundleId = row.text(9);
    event.appName = row.text(10);
    event.insightsCategory = row.text(11);
    event.engine = row.text(12);
    return event;
}

QList<InsightsSessionEvent> LocalDatabase::insightRows(const char *sql, int limit)
{
    QList<InsightsSessionEvent> events;
    MurmelaSQLiteGate::sync(
        [&] { m_db.query(sql, {qint64(limit)}, [&](const SQLiteRow &row) { events.append(readInsight(row)); }); });
    return events;
}

void LocalDatabase::insertInsightsEvent(qint64 durationMS, int wordCount, int rawWordCount,
    const InsightsFixCounts &fixes, const QString &appBundleId, const QString &appName, const QString &insightsCategory,
    const QString &engine)
{
    const QString now = nowText();
    MurmelaSQLiteGate::sync([&] {
        m_db.transaction([&] {
            // The sum of the fixes is stored beside its four parts, and the values have to stay in
            // the order of the statement's parameters.
            m_db.run(kInsertInsight,
                {now, durationMS, qint64(wordCount), qint64(rawWordCount), qint64(fixes.total()),
                    qint64(fixes.wordsCorrected), qint64(fixes.dictionaryFixes), qint64(fixes.fillerRemovals),
                    qint64(fixes.snippetExpansions), appBundleId, appName, insightsCategory, engine});
            trimToNewest(kTrimInsights, kInsightsLimit);
            return true;
        });
    });
    // Posted after the gate call has returned, so observers can query the events without running
    // inside this transaction.
    NotificationCenter::shared().post(QLatin1String(kInsightsDidChange));
}

QList<InsightsSessionEvent> LocalDatabase::insightsEvents(int limit)
{
    QList<InsightsSessionEvent> events = insightRows(kRecentInsights, limit);
    // The statement has already applied the limit in its own order, so turning the rows round
    // changes their sequence and not which ones are returned. unsyncedInsights keeps the
    // statement's order.
    std::reverse(events.begin(), events.end());
    return events;
}

QList<InsightsSessionEvent> LocalDatabase::unsyncedInsights(int limit)
{
    return insightRows(kUnsyncedInsights, limit);
}

bool LocalDatabase::markInsightSynced(qint64 id, const QString &cloudId)
{
    return MurmelaSQLiteGate::sync([&] { return m_db.run(kMarkInsight, {cloudId, id}); });
}

void LocalDatabase::clearInsights()
{
    MurmelaSQLiteGate::sync([&] { m_db.exec(kClearInsights); });
}

// Clears the events when they belong to another account and records the new owner in the same
// transaction. With no owner recorded, the existing events are kept and pass to this account;
// claiming again for the same account clears nothing.
void LocalDatabase::claimInsightsOwner(const QString &email)
{
    const QString owner = normalizedAccount(email);
    MurmelaSQLiteGate::sync([&] {
        m_db.transaction([&] {
            const std::optional<QString> stored = syncMeta(QLatin1String(kInsightsOwnerKey));
            // The new owner must not take over events that failed to clear.
            if (stored && stored->toLower() != owner && !m_db.exec(kClearInsights))
                return false;
            return setSyncMeta(QLatin1String(kInsightsOwnerKey), owner);
        });
    });
}

// ---- sync meta and cursors ----

std::optional<QString> LocalDatabase::syncMeta(const QString &key)
{
    // Enters the gate itself, although markChanged and the cursor methods already hold it when
    // they call. This relies on the gate letting the same thread in again.
    return MurmelaSQLiteGate::sync([&] { return m_db.queryText(kReadMeta, {key}); });
}

bool LocalDatabase::setSyncMeta(const QString &key, const QString &value)
{
    return MurmelaSQLiteGate::sync([&] { return m_db.run(kWriteMeta, {key, value}); });
}

// Gives 0 when the cursors were written for another account, so that this account's sync starts
// from the beginning. Reading deletes nothing; the other account's values go when setCursor next
// writes.
qint64 LocalDatabase::cursor(const char *key)
{
    // Asked before the gate is entered, so the provider's code does not run while other stores
    // wait.
    const QString account = currentAccount();
    return MurmelaSQLiteGate::sync([&]() -> qint64 {
        // Cursors from before accounts were recorded belong to whoever reads them first.
        const std::optional<QString> owner = syncMeta(QLatin1String(kCursorAccountKey));
        if (owner && *owner != account)
            return 0;
        return SyncCursor::parse(syncMeta(QLatin1String(key)));
    });
}

// Suppose one account left the dictionary at 7 and the snippets at 4. When a second account stores
// dictionary 2, all the listed cursors are deleted, the new owner is recorded and the 2 is
// written, in one transaction. The second account then finds no snippets cursor instead of the
// foreign 4.
void LocalDatabase::setCursor(const char *key, qint64 value)
{
    const QString account = currentAccount();
    MurmelaSQLiteGate::sync([&] {
        m_db.transaction([&] {
            const std::optional<QString> owner = syncMeta(QLatin1String(kCursorAccountKey));
            if (owner && *owner != account) {
                // Another account's versions must never steer this account's sync, not even
                // those that failed to delete.
                for (const char *cursorKey : kCursorKeys) {
                    if (!m_db.run(kDeleteMeta, {QLatin1String(cursorKey)}))
                        return false;
                }
            }
            // The comparison also holds when no owner is recorded: the cursors already there are
            // kept, and this account becomes their owner.
            if (owner != account && !setSyncMeta(QLatin1String(kCursorAccountKey), account))
                return false;
            return setSyncMeta(QLatin1String(key), QString::number(value));
        });
    });
}

// The plain sync version is the dictionary's cursor; snippets, history and voice have their own
// below.
qint64 LocalDatabase::syncVersion()
{
    return cursor(kCursorKeys[0]);
}

void LocalDatabase::setSyncVersion(qint64 version)
{
    setCursor(kCursorKeys[0], version);
}

qint64 LocalDatabase::snippetSyncVersion()
{
    return cursor(kCursorKeys[1]);
}

// Each of these setters goes through setCursor, so the first write after an account change also
// drops the other cursors.
void LocalDatabase::setSnippetSyncVersion(qint64 version)
{
    setCursor(kCursorKeys[1], version);
}

qint64 LocalDatabase::historyCloudVersion()
{
    return cursor(kCursorKeys[2]);
}

void LocalDatabase::setHistoryCloudVersion(qint64 version)
{
    setCursor(kCursorKeys[2], version);
}

qint64 LocalDatabase::voiceCloudVersion()
{
    return cursor(kCursorKeys[3]);
}

// Index 3 is the last key of kCursorKeys; reordering that list would make these accessors read
// each other's values.
void LocalDatabase::setVoiceCloudVersion(qint64 version)
{
    setCursor(kCursorKeys[3], version);
}

} // namespace murmela
