/*
 * Keeps the voice items, their transcript versions, cloud audio keys and confirmed deletions in
 * one SQLite file, with a trigram index over the texts. The reads and writes run inside onGate(),
 * and the helpers ending in OnGate expect to be called there already. An item is changed by
 * reading its row, altering the fields and writing the whole row back in the same visit to the
 * gate. Audio files lie outside the database, so they are deleted only after the rows that named
 * them were updated. Opening creates the layout; the search index is checked by the first search
 * that could use it.
 */
#include "voice/store/VoiceLibraryDatabase.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include "base/Dates.h"
#include "base/Graphemes.h"
#include "base/Paths.h"
#include "foundation/MurmelaSQLiteSalvage.h"
#include "foundation/UUIDv7.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/SharedStore.h"
#include "voice/audio/VoiceAudioStore.h"

namespace murmela {

namespace {

// Holds the instance behind shared(), hasShared() and replaceShared().
SharedStore<VoiceLibraryDatabase> g_shared;

// Run at each open. Every statement is IF NOT EXISTS, so an existing table stays as it is, and a
// column added here does not reach a file that already has the table. Confirmed deletions and
// cloud keys have tables of their own, so writing an item's whole row leaves them alone. The
// update trigger compares old and new texts, because the whole-row write names both text columns
// even when only a flag changed.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS voice_items (
    id TEXT PRIMARY KEY,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    duration_ms INTEGER NOT NULL DEFAULT 0,
    audio_relpath TEXT NOT NULL DEFAULT '',
    audio_sha256 TEXT NOT NULL DEFAULT '',
    mime TEXT NOT NULL DEFAULT 'audio/wav',
    raw_text TEXT NOT NULL DEFAULT '',
    polished_text TEXT NOT NULL DEFAULT '',
    language TEXT NOT NULL DEFAULT '',
    engine TEXT NOT NULL DEFAULT '',
    app_name TEXT NOT NULL DEFAULT '',
    source TEXT NOT NULL DEFAULT 'hotkey',
    status TEXT NOT NULL DEFAULT 'ready',
    pinned INTEGER NOT NULL DEFAULT 0,
    tag_ids_json TEXT NOT NULL DEFAULT '[]',
    note_id TEXT,
    history_id TEXT,
    parent_merge_id TEXT,
    waveform_json TEXT NOT NULL DEFAULT '[]',
    translated_text TEXT NOT NULL DEFAULT '',
    translated_lang TEXT NOT NULL DEFAULT '',
    cloud_id TEXT,
    audio_missing INTEGER NOT NULL DEFAULT 0,
    deleted_at TEXT
);
CREATE INDEX IF NOT EXISTS idx_voice_items_created ON voice_items(created_at DESC);
CREATE INDEX IF NOT EXISTS idx_voice_items_status ON voice_items(status);
CREATE TABLE IF NOT EXISTS voice_transcript_versions (
    id TEXT PRIMARY KEY,
    voice_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    raw_text TEXT NOT NULL DEFAULT '',
    polished_text TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    is_active INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_voice_versions_voice ON voice_transcript_versions(voice_id, created_at DESC);
CREATE TABLE IF NOT EXISTS voice_confirmed_deletions (voice_id TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS voice_audio_cloud_keys (voice_id TEXT PRIMARY KEY, cloud_key TEXT NOT NULL);
CREATE VIRTUAL TABLE IF NOT EXISTS voice_items_fts USING fts5(words, tokenize='trigram', detail=none);
CREATE TRIGGER IF NOT EXISTS voice_items_fts_insert AFTER INSERT ON voice_items BEGIN
    INSERT OR REPLACE INTO voice_items_fts(rowid, words) VALUES (new.rowid, new.raw_text || char(10) || new.polished_text);
END;
CREATE TRIGGER IF NOT EXISTS voice_items_fts_update AFTER UPDATE OF raw_text, polished_text ON voice_items
WHEN old.raw_text IS NOT new.raw_text OR old.polished_text IS NOT new.polished_text BEGIN
    DELETE FROM voice_items_fts WHERE rowid = old.rowid;
    INSERT OR REPLACE INTO voice_items_fts(rowid, words) VALUES (new.rowid, new.raw_text || char(10) || new.polished_text);
END;
CREATE TRIGGER IF NOT EXISTS voice_items_fts_delete AFTER DELETE ON voice_items BEGIN
    DELETE FROM voice_items_fts WHERE rowid = old.rowid;
END;
)sql";

// The searchable words of every item: its raw and its polished text, by the item's rowid. The
// triggers above keep it with the rows; the first search after an open that finds it short (or
// long: another writer replaced rows without the triggers) makes it again.
constexpr const char *kSearchIndex = "voice_items_fts";
constexpr const char *kFillSearchIndex = "INSERT INTO voice_items_fts(rowid, words) "
                                         "SELECT rowid, raw_text || char(10) || polished_text FROM voice_items;";
// The value is a mere holder: its initializer runs at program start and registers the fill
// statement, so a salvage can refill the index from the item rows.
const bool g_fillKnown = [] {
    MurmelaSQLiteSalvage::setIndexFill(QLatin1String(kSearchIndex), kFillSearchIndex);
    return true;
}();

// A search's matches are read from the index and sorted while they are few, and the newest items
// walked once they are many: reading a match costs about twice what walking past an item does, and
// the walk passes about limit x items / matches items, so both cost the same at the square root of
// limit x items / 2 matches.
qint64 searchWalkFrom(int limit, qint64 items)
{
    // With a limit of 200 and 10000 items this is the root of 200 x 10000 / 2 = 1000000, so 1000
    // matches. The outer bound gives 1 for an empty table, and a limit of zero or less counts as
    // 1.
    return std::max<qint64>(1, qint64(std::ceil(std::sqrt(double(std::max(1, limit)) * double(items) / 2.0))));
}

constexpr const char *kMigrations
    = "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);";

// itemFrom() reads these columns by number, 0 for id up to 24 for deleted_at, so a column added or
// moved here has to move there too. The trailing space lets callers append "FROM" directly.
constexpr const char *kColumns
    = "SELECT id, created_at, updated_at, duration_ms, audio_relpath, audio_sha256, mime, raw_text, polished_text, "
      "language, engine, app_name, source, status, pinned, tag_ids_json, note_id, history_id, parent_merge_id, "
      "waveform_json, translated_text, translated_lang, cloud_id, audio_missing, deleted_at ";

// The whole row, over any row of the same id: an update in place (the rowid and the search
// index's row stay), where a replace would delete the row without its delete trigger.
constexpr const char *kInsert
    = "INSERT INTO voice_items (id, created_at, updated_at, duration_ms, audio_relpath, audio_sha256, "
      "mime, raw_text, polished_text, language, engine, app_name, source, status, pinned, tag_ids_json, note_id, "
      "history_id, parent_merge_id, waveform_json, translated_text, translated_lang, cloud_id, audio_missing, "
      "deleted_at) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
      "ON CONFLICT(id) DO UPDATE SET created_at = excluded.created_at, updated_at = excluded.updated_at, "
      "duration_ms = excluded.duration_ms, audio_relpath = excluded.audio_relpath, "
      "audio_sha256 = excluded.audio_sha256, mime = excluded.mime, raw_text = excluded.raw_text, "
      "polished_text = excluded.polished_text, language = excluded.language, engine = excluded.engine, "
      "app_name = excluded.app_name, source = excluded.source, status = excluded.status, "
      "pinned = excluded.pinned, tag_ids_json = excluded.tag_ids_json, note_id = excluded.note_id, "
      "history_id = excluded.history_id, parent_merge_id = excluded.parent_merge_id, "
      "waveform_json = excluded.waveform_json, translated_text = excluded.translated_text, "
      "translated_lang = excluded.translated_lang, cloud_id = excluded.cloud_id, "
      "audio_missing = excluded.audio_missing, deleted_at = excluded.deleted_at;";

// Either mark makes an item deleted, a date or the status, and an empty date counts as none, just
// like NULL. Both this and the next filter begin with AND, so they need a WHERE before them.
constexpr const char *kNotDeleted = " AND (deleted_at IS NULL OR deleted_at = '') AND status != 'deleted'";
constexpr const char *kWithAudio = " AND audio_missing = 0 AND audio_relpath != ''";

// Only the stored form: whole seconds, a "T" and a zone. Anything else is no time.
std::optional<QDateTime> parseStored(const QString &text)
{
    // Static, so the pattern is compiled once. A time with a fraction such as .123 before its zone
    // does not fit and counts as no time.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return Dates::fromIso8601(text);
}

std::optional<QString> presentText(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

QString tagsJSON(const QStringList &tags)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(tags)).toJson(QJsonDocument::Compact));
}

// All or nothing: ["a","b"] gives two tags, while ["a",1] or text that is no JSON array gives an
// empty list.
QStringList tagsFrom(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    QStringList tags;
    if (!document.isArray())
        return tags;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return {};
        tags.append(value.toString());
    }
    return tags;
}

// Odd values do not drop a row. A created or updated time that cannot be read becomes `now`, an
// unknown source becomes Hotkey and an unknown status Ready; a deletion time that cannot be read
// becomes none, while the status still marks the item as deleted.
VoiceItem itemFrom(const SQLiteRow &row, const QDateTime &now)
{
    VoiceItem item;
    item.id = row.text(0);
    item.createdAt = parseStored(row.text(1)).value_or(now);
    item.updatedAt = parseStored(row.text(2)).value_or(now);
    item.durationMS = row.int64(3);
    item.audioRelpath = row.text(4);
    item.audioSHA256 = row.text(5);
    item.mime = row.text(6);
    item.rawText = row.text(7);
    item.polishedText = row.text(8);
    item.language = row.text(9);
    item.engine = row.text(10);
    item.appName = row.text(11);
    item.source = VoiceItemSourceRawValues.valueOr(row.text(12), VoiceItemSource::Hotkey);
    item.status = VoiceItemStatusRawValues.valueOr(row.text(13), VoiceItemStatus::Ready);
    item.pinned = row.int64(14) != 0;
    item.tagIDs = tagsFrom(row.text(15));
    item.noteID = presentText(row.text(16));
    item.historyID = presentText(row.text(17));
    item.parentMergeID = presentText(row.text(18));
    item.waveformJSON = row.text(19);
    item.translatedText = row.text(20);
    item.translatedLang = row.text(21);
    item.cloudID = presentText(row.text(22));
    item.audioMissing = row.int64(23) != 0;
    const QString deleted = row.text(24);
    item.deletedAt = deleted.isEmpty() ? std::nullopt : parseStored(deleted);
    return item;
}

// The values stand in the order of kInsert's columns, one for each of its 25 placeholders. Absent
// optional values are written as empty strings, which presentText() and the deletion test in
// itemFrom() read back as none. An empty waveform becomes an empty JSON array.
QList<SQLiteBind> rowOf(const VoiceItem &item)
{
    return {item.id, Dates::toIso8601(item.createdAt), Dates::toIso8601(item.updatedAt), item.durationMS,
        item.audioRelpath, item.audioSHA256, item.mime, item.rawText, item.polishedText, item.language, item.engine,
        item.appName, toRaw(item.source), toRaw(item.status), qint64(item.pinned ? 1 : 0), tagsJSON(item.tagIDs),
        item.noteID.value_or(QString()), item.historyID.value_or(QString()), item.parentMergeID.value_or(QString()),
        item.waveformJSON.isEmpty() ? QStringLiteral("[]") : item.waveformJSON, item.translatedText,
        item.translatedLang, item.cloudID.value_or(QString()), qint64(item.audioMissing ? 1 : 0),
        item.deletedAt ? Dates::toIso8601(*item.deletedAt) : QString()};
}

// The index's query for a search's term: each run of three characters of it, all required. A row
// that holds the term holds each of them (the index folds letter case wider than LIKE does), so
// its rows include every row the LIKE matches, which is then applied to them. None when the term
// has LIKE's wildcards, fewer than three characters, or half a surrogate pair.
std::optional<QString> trigramQuery(const QString &term)
{
    if (term.contains(u'%') || term.contains(u'_') || !term.isValidUtf16())
        return std::nullopt;
    // Counted in code points, not UTF-16 units, so a character outside the basic plane counts once
    // and is not cut in half. The trigram index has no entry shorter than three characters, hence
    // the minimum.
    const QList<uint> points = term.toUcs4();
    if (points.size() < 3)
        return std::nullopt;
    QStringList pieces;
    // "hello" gives "hel", "ell" and "llo", joined as "hel" AND "ell" AND "llo". The quotes make
    // each piece a literal string for FTS5, so a quote inside a piece has to be doubled.
    for (qsizetype at = 0; at + 3 <= points.size(); ++at) {
        QString piece = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData() + at), 3);
        piece.replace(u'"', QStringLiteral("\"\""));
        pieces.append(u'"' + piece + u'"');
    }
    // Repeats add nothing to an AND: "aaaa" yields "aaa" twice and asks for it once.
    pieces.removeDuplicates();
    return pieces.join(QStringLiteral(" AND "));
}

struct AudioCandidate
{
    QString id;
    QString relpath;
};

} // namespace

VoiceLibraryDatabase::VoiceLibraryDatabase(const QString &dataFolder)
    : m_folder(dataFolder.isEmpty() ? Paths::dataDir() : dataFolder)
    , m_path(MurmelaSQLiteBackup::databasePath(m_folder))
    , m_db(QStringLiteral("voice library database"))
{
    // The folder has to exist and the wait for the start copy has to end before the file is
    // opened. The instance registers with the gate last, when its connection has been set up.
    MurmelaSQLiteGate::markQueue();
    Paths::ensureDir(m_folder);
    MurmelaSQLiteBackup::waitForStartCopy();
    onGate([this] { openOnGate(); });
    MurmelaSQLiteGate::registerClient(this);
}

VoiceLibraryDatabase::~VoiceLibraryDatabase()
{
    // Unregistered before the close, the reverse of the constructor, so the gate no longer lists
    // an instance whose connection is being closed.
    MurmelaSQLiteGate::unregisterClient(this);
    onGate([this] { m_db.close(); });
}

VoiceLibraryDatabase &VoiceLibraryDatabase::shared()
{
    return g_shared.get();
}

bool VoiceLibraryDatabase::hasShared()
{
    return g_shared.has();
}

std::unique_ptr<VoiceLibraryDatabase> VoiceLibraryDatabase::replaceShared(
    std::unique_ptr<VoiceLibraryDatabase> instance)
{
    return g_shared.replace(std::move(instance));
}

bool VoiceLibraryDatabase::migrateLayout(SQLiteConnection &db)
{
    // Run and remembered first, so the tables of kSchema are still created when this statement
    // fails; the result is true only if both went through.
    const bool migrations = db.exec(kMigrations);
    return db.exec(kSchema) && migrations;
}

bool VoiceLibraryDatabase::layoutWouldChange(SQLiteConnection &db)
{
    // Hands over the same migrateLayout() that an open runs, so the forecast cannot drift from
    // what opening does.
    return MurmelaSQLiteBackup::schemaChangedBy(db, [&db] { return migrateLayout(db); });
}

// Serves the first open and each reopen, and starts from "not available" so that a failed open
// leaves it so. The reset of rows left as processing happens once per instance, at the first open
// that is writable: a later reopen must not touch re-transcriptions that are running in this
// process.
void VoiceLibraryDatabase::openOnGate()
{
    m_available = false;
    m_db.resetReports();
    if (!m_db.open(m_path))
        return;
    m_db.exec("PRAGMA journal_mode=WAL;");
    // A read-only database counts as not available, yet its items can still be read, since
    // itemsOnGate() asks only whether the connection is open. Its searches do without the index,
    // which might have to be rebuilt.
    m_available = migrateLayout(m_db) && !m_db.isReadOnly();
    // Checked (and made again when it is not whole) by the first search that would read it: the
    // open waits on the main thread, a search runs off it.
    m_searchIndexChecked = false;
    m_searchIndexed = false;
    // A re-transcription lives no longer than the process that ran it: a row still marked as
    // running was left by a quit mid-request, and merges would skip it for good.
    if (m_available && !std::exchange(m_recoveredProcessing, true))
        m_db.run("UPDATE voice_items SET status = 'ready' WHERE status = 'processing';", {});
}

bool VoiceLibraryDatabase::searchIndexReady()
{
    if (!m_searchIndexChecked && m_available) {
        // Set before the check, so a rebuild that fails is not tried again by each search; until
        // the next open, searches then walk the items.
        m_searchIndexChecked = true;
        m_searchIndexed = searchIndexWhole();
    }
    return m_searchIndexed;
}

bool VoiceLibraryDatabase::searchIndexWhole()
{
    // Every item has one row of the index: the counts agree unless something wrote past the
    // triggers (an older build's replace, a salvage) or the index is new.
    const auto items = m_db.queryText("SELECT count(*) FROM voice_items;");
    // FTS5 keeps one row per indexed row in this side table, which gives the count without reading
    // the indexed words.
    const auto indexed = m_db.queryText("SELECT count(*) FROM voice_items_fts_docsize;");
    if (items && indexed && *items == *indexed)
        return true;
    // Also reached when either count cannot be read. Clearing, filling and optimizing share one
    // transaction and stop at the first failure; "optimize" merges the index into one compact
    // structure after the bulk fill.
    return m_db.transaction([this] {
        return m_db.exec("DELETE FROM voice_items_fts;") && m_db.exec(kFillSearchIndex)
            && m_db.exec("INSERT INTO voice_items_fts(voice_items_fts) VALUES('optimize');");
    });
}

void VoiceLibraryDatabase::closeConnection()
{
    // With both flags off, searchIndexReady() answers false and starts no check while the
    // connection is closed. openOnGate() sets them anew.
    m_available = false;
    m_searchIndexed = false;
    m_db.close();
}

void VoiceLibraryDatabase::reopenConnection()
{
    openOnGate();
}

// A closed database gives an empty list, the same as no match. One `now` is taken for the whole
// query, so all rows whose times cannot be read get the same substitute.
QList<VoiceItem> VoiceLibraryDatabase::itemsOnGate(const QByteArray &sql, const QList<SQLiteBind> &binds)
{
    QList<VoiceItem> items;
    if (!m_db.isOpen())
        return items;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_db.query(sql.constData(), binds, [&items, &now](const SQLiteRow &row) { items.append(itemFrom(row, now)); });
    return items;
}

std::optional<VoiceItem> VoiceLibraryDatabase::itemOnGate(const QString &id)
{
    const QList<VoiceItem> items = itemsOnGate(QByteArray(kColumns) + "FROM voice_items WHERE id = ? LIMIT 1;", {id});
    if (items.isEmpty())
        return std::nullopt;
    return items.first();
}

// Writes every column, so the item has to be complete: callers load it with itemOnGate() and
// change it within the same visit to the gate, or they would overwrite newer fields with old ones.
bool VoiceLibraryDatabase::insertOnGate(const VoiceItem &item)
{
    return m_db.isOpen() && m_db.run(kInsert, rowOf(item));
}

std::optional<VoiceItem> VoiceLibraryDatabase::item(const QString &id)
{
    return onGate([&] { return itemOnGate(id); });
}

namespace {
// One value per thread, so an insert on another thread cannot change it between a caller's
// insert() and its lastInsertErrno(). insertAll() does not set it.
thread_local int t_insertErrno = 0;
} // namespace

bool VoiceLibraryDatabase::insert(const VoiceItem &item)
{
    // Read on the gate with the statement, handed to the caller's thread.
    int failure = 0;
    const bool written = onGate([&] {
        // Cleared first, so a number left by an earlier statement is not taken for this insert's
        // failure.
        m_db.clearLastFailure();
        const bool inserted = insertOnGate(item);
        failure = inserted ? 0 : m_db.lastFailureErrno();
        return inserted;
    });
    t_insertErrno = failure;
    return written;
}

int VoiceLibraryDatabase::lastInsertErrno()
{
    // Zero after a successful insert() and on a thread that has made none.
    return t_insertErrno;
}

bool VoiceLibraryDatabase::insertAll(const QList<VoiceItem> &items)
{
    return onGate([&] {
        return m_db.isOpen() && m_db.transaction([&] {
            for (const VoiceItem &item : items) {
                // The first item that fails ends the loop and fails the whole transaction, so a
                // batch is meant to be stored entirely or not at all.
                if (!insertOnGate(item))
                    return false;
            }
            return true;
        });
    });
}

QList<VoiceItem> VoiceLibraryDatabase::list(bool includeDeleted, bool includeMergedSources,
    const std::optional<QString> &search, bool pinnedOnly, bool withAudioOnly, int limit)
{
    // The constant condition lets each filter below start with AND, whichever of them are used.
    QByteArray where = " WHERE 1=1";
    QList<SQLiteBind> binds;
    if (!includeDeleted)
        where += kNotDeleted;
    if (!includeMergedSources)
        where += " AND status != 'merged'";
    if (pinnedOnly)
        where += " AND pinned = 1";
    if (withAudioOnly)
        where += kWithAudio;
    std::optional<QString> trigrams;
    if (search) {
        const QString term = search->trimmed();
        // A term of one visible character adds no filter, so the list comes back as if nothing had
        // been searched. Graphemes are counted, so a letter with a combining accent is one.
        if (graphemeCount(term) >= 2) {
            where += " AND (raw_text LIKE '%' || ? || '%' OR polished_text LIKE '%' || ? || '%')";
            // Bound twice, for the raw and the polished text. These come first in the bind list
            // because their placeholders stand in the WHERE clause, ahead of the index query and
            // the limit.
            binds << term << term;
            trigrams = trigramQuery(term);
        }
    }
    return onGate([&] {
        // A term the index holds in few items reads those items alone: their rowids from the
        // index, the newest of them that the LIKE keeps, then those rows whole. A common one
        // walks the newest items, as a search without the index does. Both in one order, ties
        // included.
        if (trigrams && searchIndexReady()) {
            // The highest rowid stands for the number of items (gaps only make it more).
            const qint64 walkFrom = searchWalkFrom(
                limit, m_db.queryText("SELECT max(rowid) FROM voice_items;").value_or(QString()).toLongLong());
            // The inner LIMIT stops the count at walkFrom, so a very common term is not counted to
            // its end. With walkFrom at 1000, a result of 1000 means "that many or more" and leads
            // to the walk, while 999 takes the index.
            const auto holding = m_db.queryText("SELECT count(*) FROM (SELECT rowid FROM voice_items_fts "
                                                "WHERE voice_items_fts MATCH ? LIMIT ?);",
                {*trigrams, walkFrom});
            if (holding && holding->toLongLong() < walkFrom) {
                QList<SQLiteBind> probe = binds;
                probe << *trigrams << qint64(limit);
                // The inner query applies all filters and the limit to rowids alone; only the
                // chosen rows are then read with all their columns. The order is stated twice
                // because a rowid IN (...) passes none on to the outer query.
                return itemsOnGate(QByteArray(kColumns)
                        + "FROM voice_items WHERE rowid IN (SELECT rowid FROM voice_items" + where
                        + " AND rowid IN (SELECT rowid FROM voice_items_fts WHERE voice_items_fts MATCH ?)"
                          " ORDER BY created_at DESC, rowid LIMIT ?) ORDER BY created_at DESC, rowid;",
                    probe);
            }
        }
        // Also the path for terms without an index query, such as two-character ones, and for an
        // index or a count that failed.
        QList<SQLiteBind> walk = binds;
        walk << qint64(limit);
        return itemsOnGate(
            QByteArray(kColumns) + "FROM voice_items" + where + " ORDER BY created_at DESC, rowid LIMIT ?;", walk);
    });
}

bool VoiceLibraryDatabase::softDelete(const QString &id, bool removeAudio)
{
    // Carries the file name out of the gate; it stays empty when the audio is to be kept.
    QString removed;
    const bool done = onGate([&] {
        std::optional<VoiceItem> item = itemOnGate(id);
        if (!item)
            return false;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (removeAudio) {
            // Taken before the name is cleared, or nothing would be left to tell which file to
            // delete.
            removed = item->audioRelpath;
            item->audioRelpath.clear();
            item->audioMissing = true;
        }
        // The row itself stays, marked in both ways, so unconfirmedDeletions() can report it until
        // the deletion is confirmed.
        item->status = VoiceItemStatus::Deleted;
        item->deletedAt = now;
        item->updatedAt = now;
        return insertOnGate(*item);
    });
    // The file goes once the row no longer names it.
    if (done)
        VoiceAudioStore::deleteFile(removed);
    return done;
}

std::optional<QSet<QString>> VoiceLibraryDatabase::audioRelpaths()
{
    // No value means the names could not be read, an empty set that no row names a file. Callers
    // need the difference, or a failed read would look as if every file were unowned. Rows of
    // deleted items count too.
    return onGate([&]() -> std::optional<QSet<QString>> {
        QSet<QString> names;
        if (!m_db.isOpen()
            || !m_db.query("SELECT DISTINCT audio_relpath FROM voice_items WHERE audio_relpath != '';", {},
                [&](const SQLiteRow &row) { names.insert(row.text(0)); }))
            return std::nullopt;
        return names;
    });
}

int VoiceLibraryDatabase::purgeAudio(int retentionDays, qint64 maxBytes)
{
    QList<AudioCandidate> stripped;
    const bool committed = onGate([&] {
        if (!m_db.isOpen())
            return false;
        // Ids the age limit has already chosen, so the size limit below does not choose them a
        // second time.
        QSet<QString> taken;
        qint64 total = -1;
        // A value below 1 turns this limit off, and the same holds for maxBytes. Deleted items
        // that still have audio are included here, while the size limit takes only items that are
        // not deleted.
        if (retentionDays >= 1) {
            const QDateTime cutoff = QDateTime::currentDateTime().addDays(-retentionDays);
            m_db.query("SELECT id, audio_relpath FROM voice_items WHERE audio_missing = 0 AND audio_relpath != '' "
                       "AND created_at < ? ORDER BY created_at ASC, rowid ASC;",
                {Dates::toIso8601(cutoff)}, [&](const SQLiteRow &row) {
                    stripped.append({row.text(0), row.text(1)});
                    taken.insert(row.text(0));
                });
        }
        if (maxBytes >= 1) {
            // Only what rows own counts: a file no row names (a join cut short) is no item's audio.
            total = 0;
            QSet<QString> counted;
            m_db.query("SELECT audio_relpath FROM voice_items WHERE audio_missing = 0 AND audio_relpath != '';", {},
                [&](const SQLiteRow &row) {
                    const QString relpath = row.text(0);
                    // Rows can share a file; its bytes enter the total once.
                    if (!counted.contains(relpath)) {
                        counted.insert(relpath);
                        total += VoiceAudioStore::fileBytes(relpath);
                    }
                });
            // What the age limit frees comes off first. With a limit of 100 and files of 60, 50
            // and 40, the total is 150; if the 60 is too old, 90 remain and the size limit takes
            // nothing more.
            for (const AudioCandidate &candidate : std::as_const(stripped))
                total -= VoiceAudioStore::fileBytes(candidate.relpath);
        }
        if (maxBytes >= 1 && total > maxBytes) {
            QList<AudioCandidate> oldest;
            m_db.query((QByteArray("SELECT id, audio_relpath FROM voice_items WHERE 1=1") + kNotDeleted + kWithAudio
                           + " ORDER BY created_at ASC, rowid ASC;")
                           .constData(),
                {}, [&](const SQLiteRow &row) {
                    oldest.append({row.text(0), row.text(1)});
                });
            // Oldest first, and only until the rest fits: with a limit of 100, a total of 130 and
            // oldest files of 20, 25 and 40, the total falls to 110 and then 85, and the file of
            // 40 stays.
            for (const AudioCandidate &candidate : std::as_const(oldest)) {
                if (total <= maxBytes)
                    break;
                if (taken.contains(candidate.id))
                    continue;
                total -= VoiceAudioStore::fileBytes(candidate.relpath);
                stripped.append(candidate);
            }
        }
        // Nothing to strip leaves through the same path as a failure, so the caller gets 0.
        if (stripped.isEmpty())
            return false;
        const QString now = Dates::toIso8601(QDateTime::currentDateTimeUtc());
        return m_db.transaction([&] {
            for (const AudioCandidate &candidate : std::as_const(stripped)) {
                if (!m_db.run("UPDATE voice_items SET audio_relpath = '', audio_missing = 1, updated_at = ? "
                              "WHERE id = ?;",
                        {now, candidate.id}))
                    return false;
            }
            return true;
        });
    });
    if (!committed)
        return 0;
    // Deleted only after the transaction succeeded: had it failed, rows would still name these
    // files. The count returned is of items stripped.
    for (const AudioCandidate &candidate : std::as_const(stripped))
        VoiceAudioStore::deleteFile(candidate.relpath);
    return int(stripped.size());
}

// Saves the item's present texts as an inactive version before a caller overwrites them, so it has
// to run before the item is written. True also when there is nothing to save: no such item, both
// texts empty, or texts equal to the next ones. False means the insert failed, and callers then
// give up their transaction.
bool VoiceLibraryDatabase::keepShownTextsOnGate(
    const QString &voiceID, const QString &nextRaw, const QString &nextPolished, const QDateTime &before)
{
    const std::optional<VoiceItem> item = itemOnGate(voiceID);
    if (!item || (item->rawText.isEmpty() && item->polishedText.isEmpty())
        || (item->rawText == nextRaw && item->polishedText == nextPolished))
        return true;
    // Any version of the item with exactly these two texts will do, active or not, so switching
    // back and forth does not pile up copies.
    const std::optional<QString> held
        = m_db.queryText("SELECT id FROM voice_transcript_versions WHERE voice_id = ? AND raw_text = ? "
                         "AND polished_text = ? LIMIT 1;",
            {voiceID, item->rawText, item->polishedText});
    if (held)
        return true;
    // Dated just before the new version, so the order of versions is the order of texts.
    const QDateTime at = std::min(item->updatedAt, before.addMSecs(-1));
    return m_db.run("INSERT INTO voice_transcript_versions (id, voice_id, kind, raw_text, polished_text, "
                    "created_at, is_active) VALUES (?,?,?,?,?,?,0);",
        {UUIDv7::generate(at), voiceID, toRaw(VoiceTranscriptKind::Stt), item->rawText, item->polishedText,
            Dates::toIso8601(at)});
}

// For an item showing "a" that has no version yet, adding "b" stores "a" as an inactive version,
// stores "b" as the active one and puts "b" into the item. All of it is one transaction, and a
// failure at any step returns no version.
std::optional<VoiceTranscriptVersion> VoiceLibraryDatabase::addTranscriptVersion(
    const QString &voiceID, VoiceTranscriptKind kind, const QString &rawText, const QString &polishedText)
{
    VoiceTranscriptVersion version;
    version.id = UUIDv7::generate(QDateTime::currentDateTimeUtc());
    version.voiceID = voiceID;
    version.kind = kind;
    version.rawText = rawText;
    version.polishedText = polishedText;
    version.createdAt = QDateTime::currentDateTimeUtc();
    version.isActive = true;
    const bool written = onGate([&] {
        return m_db.isOpen() && m_db.transaction([&] {
            if (!keepShownTextsOnGate(voiceID, rawText, polishedText, version.createdAt))
                return false;
            // Comes before the insert, which leaves the new version as the item's only active one;
            // the schema itself does not enforce that.
            if (!m_db.run("UPDATE voice_transcript_versions SET is_active = 0 WHERE voice_id = ?;", {voiceID}))
                return false;
            if (!m_db.run("INSERT INTO voice_transcript_versions (id, voice_id, kind, raw_text, polished_text, "
                          "created_at, is_active) VALUES (?,?,?,?,?,?,?);",
                    {version.id, voiceID, toRaw(kind), rawText, polishedText, Dates::toIso8601(version.createdAt),
                        qint64(1)}))
                return false;
            std::optional<VoiceItem> item = itemOnGate(voiceID);
            // A version for an id without an item is still stored; there is just no item text to
            // update.
            if (!item)
                return true;
            item->rawText = rawText;
            item->polishedText = polishedText;
            item->updatedAt = version.createdAt;
            return insertOnGate(*item);
        });
    });
    if (!written)
        return std::nullopt;
    return version;
}

QList<VoiceTranscriptVersion> VoiceLibraryDatabase::versions(const QString &voiceID)
{
    return onGate([&] {
        QList<VoiceTranscriptVersion> found;
        if (!m_db.isOpen())
            return found;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Sorted by rowid rather than by time, so versions created within the same second still
        // come newest insert first.
        m_db.query("SELECT id, kind, raw_text, polished_text, created_at, is_active FROM voice_transcript_versions "
                   "WHERE voice_id = ? ORDER BY rowid DESC;",
            {voiceID}, [&](const SQLiteRow &row) {
                VoiceTranscriptVersion version;
                version.id = row.text(0);
                version.voiceID = voiceID;
                version.kind = VoiceTranscriptKindRawValues.valueOr(row.text(1), VoiceTranscriptKind::Stt);
                version.rawText = row.text(2);
                version.polishedText = row.text(3);
                version.createdAt = parseStored(row.text(4)).value_or(now);
                version.isActive = row.int64(5) != 0;
                found.append(version);
            });
        return found;
    });
}

bool VoiceLibraryDatabase::restoreVersion(const QString &voiceID, const QString &versionID)
{
    return onGate([&] {
        return m_db.isOpen() && m_db.transaction([&] {
            // Both stay unset when the version does not exist or belongs to another item, since
            // the query asks for both ids. One row fills the two together, so testing `raw` covers
            // `polished`.
            std::optional<QString> raw, polished;
            m_db.query("SELECT raw_text, polished_text FROM voice_transcript_versions WHERE id = ? AND voice_id = ?;",
                {versionID, voiceID}, [&](const SQLiteRow &row) {
                    raw = row.text(0);
                    polished = row.text(1);
                });
            std::optional<VoiceItem> item = itemOnGate(voiceID);
            // The tests run left to right: the texts are dereferenced only once they are known to
            // be there, and the item's present texts are kept before anything replaces them.
            if (!raw || !item || !keepShownTextsOnGate(voiceID, *raw, *polished, QDateTime::currentDateTimeUtc()))
                return false;
            // The comparison yields 1 for the restored version and 0 for all others of the item,
            // so a single statement moves the active mark.
            if (!m_db.run("UPDATE voice_transcript_versions SET is_active = (id = ?) WHERE voice_id = ?;",
                    {versionID, voiceID}))
                return false;
            item->rawText = *raw;
            item->polishedText = *polished;
            item->updatedAt = QDateTime::currentDateTimeUtc();
            return insertOnGate(*item);
        });
    });
}

std::optional<QString> VoiceLibraryDatabase::cloudAudioKey(const QString &id)
{
    std::optional<QString> key = onGate([&]() -> std::optional<QString> {
        if (!m_db.isOpen())
            return std::nullopt;
        return m_db.queryText("SELECT cloud_key FROM voice_audio_cloud_keys WHERE voice_id = ?;", {id});
    });
    // A key stored as an empty string counts as no key.
    return key && key->isEmpty() ? std::nullopt : key;
}

bool VoiceLibraryDatabase::setCloudAudioKey(const QString &id, const QString &cloudKey)
{
    return onGate([&] {
        return m_db.isOpen()
            && m_db.run(
                "INSERT OR REPLACE INTO voice_audio_cloud_keys (voice_id, cloud_key) VALUES (?, ?);", {id, cloudKey});
    });
}

bool VoiceLibraryDatabase::adoptCloudAudioKeys(const QHash<QString, QString> &keys)
{
    return onGate([&] {
        return m_db.isOpen() && m_db.transaction([&] {
            for (auto it = keys.begin(); it != keys.end(); ++it) {
                // A key already stored wins over the one handed in; only items without a key take
                // theirs from `keys`. A failing statement ends the transaction for the whole set.
                if (!m_db.run("INSERT OR IGNORE INTO voice_audio_cloud_keys (voice_id, cloud_key) VALUES (?, ?);",
                        {it.key(), it.value()}))
                    return false;
            }
            return true;
        });
    });
}

QList<VoiceItem> VoiceLibraryDatabase::unconfirmedDeletions(int limit)
{
    // The opposite of kNotDeleted: one mark is enough, a deletion date or the status. Newest items
    // come first, so a limit leaves out the oldest.
    const QByteArray sql = QByteArray(kColumns)
        + "FROM voice_items WHERE ((deleted_at IS NOT NULL AND deleted_at != '') OR status = 'deleted') "
          "AND id NOT IN (SELECT voice_id FROM voice_confirmed_deletions) ORDER BY created_at DESC LIMIT ?;";
    return onGate([&] { return itemsOnGate(sql, {qint64(limit)}); });
}

void VoiceLibraryDatabase::confirmDeletions(const QStringList &ids)
{
    // The result is dropped. If the database is closed or a statement fails, the ids stay
    // unconfirmed and unconfirmedDeletions() returns them again, so the confirmation can be
    // repeated.
    onGate([&] {
        if (!m_db.isOpen())
            return false;
        return m_db.transaction([&] {
            for (const QString &id : ids) {
                // Confirming an id twice changes nothing, and the id need not have an item row.
                if (!m_db.run("INSERT OR IGNORE INTO voice_confirmed_deletions (voice_id) VALUES (?);", {id}))
                    return false;
            }
            return true;
        });
    });
}

} // namespace murmela
