#include <atomic>
#include <semaphore>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>

#include <QtTest>

#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "base/UserDefaults.h"
#include "foundation/DatabaseRestoreNotice.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/MurmelaSQLiteSalvage.h"
#include "foundation/SingleInstance.h"
#include "startup/StartupMigration.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteBackup.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SQLiteConnection.h"
#include "storage/StorageTestSupport.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::StartupMigration;
using murmela::test::RawDb;
using murmela::test::readFile;
using murmela::test::readLog;
using Failure = murmela::StartupMigration::Failure;
using namespace Qt::StringLiterals;

namespace {

// What a row puts in place of a file besides plain bytes.
const QByteArray kFifo = "<fifo>";
const QByteArray kDevZero = "<link to /dev/zero>";
const QByteArray kNewerDatabase = "<database of schema 9>";
const QByteArray kLockedDatabase = "<database locked by another process>";
const QByteArray kDamagedHistory = "<history damaged, 50 notes newer than the backup>";
const QByteArray kDamagedNoBackup = "<database failing its quick check, no backup>";
const QByteArray kStaleBackup = "<database with a backup two days old>";
const QByteArray kHeldByWriter = "<write-ahead-log database, a write held by another program>";
const QByteArray kHeldExclusive = "<write-ahead-log database held in exclusive locking mode>";
// A database 50 notes, one edit and one dictation past its backup, damaged as named; "no backup":
// without the backup beside it. Nothing of the last run met the damage.
const QByteArray kCutShort = "<last page cut short>";
const QByteArray kHistoryHeader = "<history page header overwritten>";
const QByteArray kHistoryCells = "<history cells overwritten>";
const QByteArray kDictionaryIndex = "<dictionary index overwritten>";
const QByteArray kNotesRoot = "<root page of the notes overwritten>";
const QByteArray kNotesLeafHeaders = "<headers of the leaf pages holding the newer notes overwritten>";
const QByteArray kNotesLeavesWiped = "<leaf pages holding the newer notes overwritten whole>";
const QByteArray kNoBackup = ", no backup";
// The history's header overwritten, and the start that repairs it stopped, as a kill stops it, at
// a step of the swap; the row's start is the next one.
const QByteArray kStoppedRebuilt = kHistoryHeader + ", stopped once the rebuilt file is finished";
const QByteArray kStoppedKept = kHistoryHeader + ", stopped between keeping the damaged file and the swap";
// What an older version's kill between its two renames left: the damaged file moved aside, the
// rebuilt file beside it, no live file and no repair recorded.
const QByteArray kMovedAside = kHistoryHeader + ", moved aside with its rebuilt file beside it";
// The live file gone (its log with it, or left behind), its backup beside it.
const QByteArray kLost = "<live file gone, its backup beside it>";
const QByteArray kLostLogLeft = "<live file gone, its log left behind, its backup beside it>";

// What a test's hook throws to end a start at a step, as a kill would.
struct Stopped
{
};
// In a check: the bytes the row put on disk.
const QString kOriginal = QStringLiteral("<original>");

constexpr int kStarts = -1;

// What another store of the shared file does when start-up opens it: its journal, a table of its
// own and a row. It keeps its connection, as a store does, until the row ends.
class OtherStore final : public murmela::NotesStartup
{
public:
    bool openNotesDatabase() override
    {
        const QString path = murmela::Paths::dataDir() + QStringLiteral("/murmela.sqlite");
        return m_db.open(path) && m_db.exec("PRAGMA journal_mode=WAL;")
            && m_db.exec("CREATE TABLE IF NOT EXISTS other_store (x); INSERT INTO other_store VALUES (1);")
            && !m_db.isReadOnly();
    }
    void runReliabilityBootstrap() override { }

private:
    murmela::SQLiteConnection m_db {QStringLiteral("other store")};
};

// Overwrites `length` bytes at `offset` of the first page of `table` (its root; its only one, for
// a small table) in the closed file; a negative offset counts from the page's end.
void damageTable(const QString &path, const QString &table, int offset = 0, int length = 4096)
{
    qint64 page = 0;
    {
        RawDb raw(path);
        page = raw.scalar(u"SELECT rootpage FROM sqlite_master WHERE name = '%1'"_s.arg(table));
        QVERIFY(raw.exec("PRAGMA journal_mode=DELETE;"));
    }
    QVERIFY(page > 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek((page - 1) * 4096 + (offset < 0 ? 4096 + offset : offset)));
    file.write(QByteArray(length, '\x5a'));
}

// Overwrites the first `length` bytes (the header, or the whole page) of every leaf page of the
// notes whose rows include the newer notes.
void damageNewerNotesLeaves(const QString &path, int length)
{
    qint64 root = 0;
    {
        RawDb raw(path);
        root = raw.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'notes'");
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek((root - 1) * 4096));
    const QByteArray interior = file.read(4096);
    QCOMPARE(int(uchar(interior.at(0))), 0x05);
    const auto be = [&interior](int at, int bytes) {
        qint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | uchar(interior.at(at + i));
        return value;
    };
    QList<qint64> children {be(8, 4)};
    for (int i = 0; i < be(3, 2); ++i)
        children.append(be(int(be(12 + 2 * i, 2)), 4));
    int damaged = 0;
    for (const qint64 child : std::as_const(children)) {
        QVERIFY(file.seek((child - 1) * 4096));
        if (!file.read(4096).contains("newer note "))
            continue;
        QVERIFY(file.seek((child - 1) * 4096));
        file.write(QByteArray(length, '\x5a'));
        ++damaged;
    }
    QVERIFY(damaged >= 3);
}

// The notes of the fixture's own notes store: each note's full-text row has the note's rowid.
constexpr const char *kNotesSchema
    = "CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT NOT NULL, body TEXT NOT NULL, updated_at TEXT NOT NULL);"
      "CREATE VIRTUAL TABLE notes_fts USING fts5(title, body);";
constexpr const char *kFillNotesIndex = "INSERT INTO notes_fts(rowid, title, body) SELECT id, title, body FROM notes;";
// Notes `from` to `to`, and their full-text rows.
QString notesSql(int from, int to, const QString &kind)
{
    return u"WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i+1 FROM n WHERE i<%2) "
           u"INSERT INTO notes (id, title, body, updated_at) SELECT i, '%3 note ' || i, "
           u"'the body of %3 note ' || i || ' ' || printf('%.200c', 'x'), '2026-06-01T00:00:00Z' FROM n;"
           u"INSERT INTO notes_fts(rowid, title, body) SELECT id, title, body FROM notes WHERE id BETWEEN %1 AND %2;"_s
               .arg(from)
               .arg(to)
               .arg(kind);
}

// A database of the dictation store's schema with three dictations, thirty dictionary words and
// 200 notes, backed up, then `later` run on it.
void makeBackedUpDatabase(const QString &path, const QString &later)
{
    {
        murmela::LocalDatabase db(QFileInfo(path).path());
        for (int i = 0; i < 3; ++i)
            db.insertHistory(u"local"_s, u"App"_s, u"raw"_s, u"before the backup"_s);
        for (int i = 0; i < 30; ++i)
            QVERIFY(db.addDictionary(u"word %1"_s.arg(i), u"Word %1"_s.arg(i)));
    }
    RawDb raw(path);
    QVERIFY(raw.exec(kNotesSchema));
    QVERIFY(raw.exec(notesSql(1, 200, u"older"_s)));
    QFile::remove(path + QStringLiteral(".bak"));
    QVERIFY(raw.exec(u"VACUUM INTO '%1.bak';"_s.arg(path)));
    QVERIFY(raw.exec(later));
}

// What the live file holds beyond its backup: a dictation, 50 notes and an edit of one.
QString pastTheBackup()
{
    return u"INSERT INTO history (created_at, engine, app_name, raw_text, polished_text) "
           u"VALUES ('2026-01-01T00:00:00Z', 'local', 'App', 'raw', 'after the backup');"_s
        + notesSql(201, 250, u"newer"_s)
        + u"UPDATE notes SET body = 'edited after the backup', updated_at = '2026-07-01T00:00:00Z' WHERE id = 7;"
          u"DELETE FROM notes_fts WHERE rowid = 7;"
          u"INSERT INTO notes_fts(rowid, title, body) SELECT id, title, body FROM notes WHERE id = 7;"_s;
}

// Plants one of the damaged files the start finds without a word from the last run.
void plantDamaged(const QString &path, const QByteArray &kind)
{
    makeBackedUpDatabase(path, pastTheBackup());
    {
        RawDb raw(path);
        QVERIFY(raw.exec("PRAGMA journal_mode=DELETE;"));
    }
    if (kind.startsWith(kCutShort)) {
        QFile file(path);
        QVERIFY(file.resize(file.size() - 1000));
    } else if (kind.startsWith(kHistoryHeader)) {
        damageTable(path, u"history"_s, 0, 12);
    } else if (kind.startsWith(kHistoryCells)) {
        damageTable(path, u"history"_s, -400, 400);
    } else if (kind.startsWith(kDictionaryIndex)) {
        damageTable(path, u"sqlite_autoindex_dictionary_1"_s);
    } else if (kind.startsWith(kNotesRoot)) {
        damageTable(path, u"notes"_s);
    } else if (kind.startsWith(kNotesLeafHeaders)) {
        damageNewerNotesLeaves(path, 8);
    } else if (kind.startsWith(kNotesLeavesWiped)) {
        damageNewerNotesLeaves(path, 4096);
    }
    if (kind.endsWith(kNoBackup))
        QVERIFY(QFile::remove(path + QStringLiteral(".bak")));
    if (kind == kLost || kind == kLostLogLeft) {
        QVERIFY(QFile::remove(path));
        if (kind == kLostLogLeft) {
            QFile log(path + u"-wal"_s);
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.write("not the restored file's log");
        }
    }
    if (kind == kMovedAside) {
        QVERIFY(murmela::MurmelaSQLiteSalvage::rebuild(path, path + u".bak"_s, path + u".restoring"_s));
        QVERIFY(QFile::rename(path, path + u".corrupt-1000"_s));
    }
}

QString pathOf(const QString &file)
{
    if (file.startsWith(QLatin1String("defaults.json")))
        return murmela::Paths::configDir() + QLatin1Char('/') + file;
    // "name-*": the one file of that name whatever its time stamp ("name-*-wal" its log).
    if (file.contains(QLatin1Char('*'))) {
        const QStringList found = QDir(murmela::Paths::dataDir())
                                      .entryList({file}, QDir::Files, QDir::Name)
                                      .filter(QRegularExpression(file.endsWith(QLatin1Char('*')) ? u"\\d$"_s : u""_s));
        return murmela::Paths::dataDir() + QLatin1Char('/') + found.value(0, file);
    }
    return murmela::Paths::dataDir() + QLatin1Char('/') + file;
}

void put(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (bytes == kFifo) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (bytes == kDevZero) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (bytes.startsWith(kCutShort) || bytes.startsWith(kHistoryHeader) || bytes.startsWith(kHistoryCells)
        || bytes.startsWith(kDictionaryIndex) || bytes.startsWith(kNotesRoot) || bytes.startsWith(kNotesLeafHeaders)
        || bytes.startsWith(kNotesLeavesWiped) || bytes == kLost || bytes == kLostLogLeft) {
        plantDamaged(path, bytes);
    } else if (bytes == kDamagedHistory) {
        makeBackedUpDatabase(path, pastTheBackup());
        damageTable(path, u"history"_s);
        // A statement of the last run met the damage: the start checks the whole file.
        murmela::MurmelaResilienceGuard::noteCorruption();
    } else if (bytes == kDamagedNoBackup) {
        makeBackedUpDatabase(path, u"SELECT 1;"_s);
        QVERIFY(QFile::remove(path + QStringLiteral(".bak")));
        damageTable(path, u"history"_s);
        murmela::MurmelaResilienceGuard::noteCorruption();
    } else if (bytes == kStaleBackup) {
        makeBackedUpDatabase(path,
            u"INSERT INTO history (created_at, engine, app_name, raw_text, polished_text) "
            u"VALUES ('2026-01-01T00:00:00Z', 'local', 'App', 'raw', 'after the backup');"_s);
        // This version made the backup, two days ago.
        murmela::UserDefaults::shared().setValue(QLatin1String(murmela::MurmelaSQLiteBackup::kVersionKey),
            murmela::MurmelaSQLiteBackup::applicationVersion());
        murmela::UserDefaults::shared().sync();
        QFile backup(path + QStringLiteral(".bak"));
        QVERIFY(backup.open(QIODevice::ReadWrite));
        QVERIFY(backup.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    } else if (bytes == kHeldByWriter || bytes == kHeldExclusive) {
        RawDb raw(path);
        QVERIFY(raw.exec("PRAGMA journal_mode=WAL; CREATE TABLE history (id INTEGER PRIMARY KEY, body TEXT);"
                         "INSERT INTO history (body) VALUES ('kept');"));
    } else if (bytes == kNewerDatabase || bytes == kLockedDatabase) {
        RawDb raw(path);
        QVERIFY(raw.exec("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);"
                         "CREATE TABLE history (id INTEGER PRIMARY KEY, body TEXT, extra BLOB NOT NULL);"
                         "INSERT INTO history (body, extra) VALUES ('kept', x'00');"));
        QVERIFY(raw.exec(bytes == kNewerDatabase ? "INSERT INTO schema_migrations VALUES (9, 'later');"
                                                 : "INSERT INTO schema_migrations VALUES (1, 'now');"));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
}

// The compact JSON of `key` in the JSON file at `path`; the file's bytes for an empty key.
QString valueIn(const QString &path, const QString &key)
{
    if (path.contains(QLatin1String(".sqlite")) && !key.isEmpty())
        return RawDb(path, SQLITE_OPEN_READONLY).column(key).value(0);
    const QByteArray bytes = readFile(path);
    if (key.isEmpty())
        return QString::fromUtf8(bytes);
    const QJsonValue value = QJsonDocument::fromJson(bytes).object().value(key);
    return QString::fromUtf8(QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// A start on a database 50 notes, one edit and one dictation past its backup; its stores run.
void startOnABackedUpDatabase(const QString &path)
{
    murmela::LocalDatabase::replaceShared(nullptr);
    murmela::MurmelaResilienceGuard::resetForTesting();
    murmela::MurmelaSQLiteSalvage::setIndexFill(u"notes_fts"_s, kFillNotesIndex);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    makeBackedUpDatabase(path, pastTheBackup());
    if (QTest::currentTestFailed())
        return;
    murmela::ConfigStore config;
    QCOMPARE(StartupMigration::run(config), std::nullopt);
}

} // namespace

class TestDamagedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: what is put on disk, what the start answers and tells (a log line), and what must
    // survive it, checked after a start and a save: "file:key=json" for a key of a JSON file,
    // "file:=<original>" for a file's whole bytes, "defaults:key=text" for a stored value,
    // "notice:=text" for a text the user's notice of a repair holds, "notice:!=text" for one it
    // must not.
    void aDamagedFileCostsOnlyWhatIsDamaged_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QByteArray>("backup"); // beside a config.json; empty: none
        QTest::addColumn<int>("failure"); // kStarts or a Failure
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("survives");
        QTest::addColumn<int>("withinMs"); // how long the start may take; 0: no bound
        // After a repair the full-text index holds what its table does.
        const QString kIndexMatches = u"murmela.sqlite:SELECT (SELECT count(*) FROM notes_fts) IS (SELECT count(*) "
                                      u"FROM notes) AND NOT EXISTS (SELECT 1 FROM notes JOIN notes_fts ON "
                                      u"notes_fts.rowid IS notes.id WHERE notes_fts.body <> notes.body)=1"_s;

        const QByteArray good = R"({"config_schema_version":1,"engine_mode":"cloud"})";
        QTest::newRow("one mistyped value")
            << u"config.json"_s << R"({"engine_mode":5,"clipboard_max_items":42,"ui_theme":[]})"_ba << good << kStarts
            << u"Config: unreadable values set to their defaults: engine_mode, ui_theme (file kept as config.json.unreadable)"_s
            << QStringList {u"config.json:clipboard_max_items=42"_s, uR"(config.json:engine_mode="auto")"_s,
                   u"config.json.unreadable:=<original>"_s}
            << 0;
        QTest::newRow("key code out of range")
            << u"config.json"_s
            << R"({"paste_method":"clipboard","cancel_hotkey":{"kind":"chord","keyCode":1099511627776,"modifiers":0,"trigger":"tap"}})"_ba
            << QByteArray() << kStarts << u"defaults: cancel_hotkey"_s
            << QStringList {uR"(config.json:paste_method="clipboard")"_s, u"config.json.unreadable:=<original>"_s} << 0;
        QTest::newRow("duplicated key, unknown value")
            << u"config.json"_s << R"({"paste_method":"clipboard","engine_mode":"cloud","engine_mode":"warp"})"_ba
            << QByteArray() << kStarts << u"defaults: engine_mode"_s
            << QStringList {uR"(config.json:paste_method="clipboard")"_s, uR"(config.json:engine_mode="auto")"_s} << 0;
        QTest::newRow("newer version's file")
            << u"config.json"_s << R"({"config_schema_version":9,"engine_mode":"cloud","future_key":{"on":true}})"_ba
            << QByteArray() << kStarts
            << u"Config: schema 9 is newer than this version's; file kept as config.json.newer"_s
            << QStringList {u"config.json:config_schema_version=9"_s, uR"(config.json:future_key={"on":true})"_s,
                   uR"(config.json:engine_mode="cloud")"_s, u"config.json.newer:=<original>"_s,
                   uR"(config.json.bak:future_key={"on":true})"_s}
            << 0;
        QTest::newRow("empty, no backup") << u"config.json"_s << ""_ba << QByteArray() << kStarts
                                          << u"Config: config.json empty and no backup — started on the defaults"_s
                                          << QStringList {u"config.json:config_schema_version=1"_s} << 0;
        QTest::newRow("not JSON, no backup")
            << u"config.json"_s << "{\"engine_mode\":"_ba << QByteArray() << int(Failure::configUnreadable)
            << u"Startup migration: config.json and backup unreadable"_s << QStringList {u"config.json:=<original>"_s}
            << 0;
        QTest::newRow("FIFO, no backup") << u"config.json"_s << kFifo << QByteArray() << int(Failure::configUnreadable)
                                         << u"Config: config.json unreadable (not a regular file)"_s << QStringList {}
                                         << 0;
        QTest::newRow("link to /dev/zero, good backup")
            << u"config.json"_s << kDevZero << good << kStarts
            << u"Config: config.json unreadable (not a regular file)"_s
            << QStringList {uR"(config.json.bak:engine_mode="cloud")"_s} << 0;
        QTest::newRow("defaults cut short by one byte")
            << u"defaults.json"_s
            << "{\n    \"murmela.onboarding.completed\": {\n        \"bool\": true\n    },\n"
               "    \"micEverGranted\": {\n        \"bool\": true\n    },\n    \"later\": {\n        \"int\": 4\n    }\n"_ba
            << QByteArray() << kStarts
            << u"UserDefaults: defaults.json is damaged; 3 values recovered, the file kept as defaults.json.unreadable"_s
            << QStringList {u"defaults:murmela.onboarding.completed=true"_s, u"defaults:micEverGranted=true"_s,
                   u"defaults:later=4"_s, u"defaults.json.unreadable:=<original>"_s}
            << 0;
        QTest::newRow("defaults overwritten in the middle")
            << u"defaults.json"_s
            << R"({"a": {"string": "one"}, "b": {"int": 12, "garbage" "c": {"string": "three"}})"_ba << QByteArray()
            << kStarts << u"values recovered, the file kept as defaults.json.unreadable"_s
            << QStringList {u"defaults:a=one"_s, u"defaults.json.unreadable:=<original>"_s} << 0;
        QTest::newRow("defaults a FIFO") << u"defaults.json"_s << kFifo << QByteArray() << kStarts
                                         << u"UserDefaults: defaults.json not read (not a regular file)"_s
                                         << QStringList {} << 0;
        QTest::newRow("newer database") << u"murmela.sqlite"_s << kNewerDatabase << QByteArray()
                                        << int(Failure::sqliteNewerSchema)
                                        << u"its schema 9 is newer than this version's 1"_s
                                        << QStringList {u"murmela.sqlite:=<original>"_s} << 0;
        QTest::newRow("database in use") << u"murmela.sqlite"_s << kLockedDatabase << QByteArray()
                                         << int(Failure::sqliteInUse)
                                         << u"unavailable: the file is in use by another process"_s << QStringList {}
                                         << 0;
        const QByteArray oversized
            = "{\"engine_mode\":\"cloud\",\"pad\":\""_ba + QByteArray(murmela::SettingsFiles::kMaxBytes, 'x') + "\"}";
        QTest::newRow("over the size cap, good backup")
            << u"config.json"_s << oversized << good << kStarts
            << u"Config: config.json over the size cap kept as config.json.unreadable"_s
            << QStringList {u"config.json.unreadable:=<original>"_s, uR"(config.json:engine_mode="cloud")"_s} << 0;
        QTest::newRow("a number of 400 digits, no backup")
            << u"config.json"_s
            << "{\"engine_mode\":\"cloud\",\"clipboard_max_items\":1"_ba + QByteArray(399, '0') + "}" << QByteArray()
            << int(Failure::configUnreadable) << u"Config: config.json unreadable ("_s
            << QStringList {u"config.json:=<original>"_s} << 0;
        QTest::newRow("nested 2,000 deep, good backup")
            << u"config.json"_s
            << "{\"engine_mode\":\"cloud\",\"deep\":"_ba + QByteArray(2000, '[') + QByteArray(2000, ']') + "}" << good
            << kStarts << u"Config: config.json unreadable ("_s
            << QStringList {u"config.json.unreadable:=<original>"_s, uR"(config.json:engine_mode="cloud")"_s} << 0;
        // A file in use costs the start one busy timeout, not one for each store that would open
        // it: less than two. (Beside it the start's quick probes wait a quarter of a second each,
        // about 1.3 s in all, so a bound of one timeout and a margin was met by 0.2 s and missed
        // under load.)
        const int inUseWithin = 2 * murmela::SQLiteConnection::kBusyTimeoutMs - 1;
        QTest::newRow("damage in one table, newer notes")
            << u"murmela.sqlite"_s << kDamagedHistory << QByteArray() << kStarts
            << u": history; rows read back from damaged pages: 0, unreadable: 0; rows from the backup: 3, "
               u"unreadable pages: 1, lost in: history; the damaged file is kept as "_s
            << QStringList {u"notice:=(later changes in them are lost): history. Rows lost in history (they could "
                            u"not be read, and the backup does not hold them): 1. 0 rows were read back"_s,
                   u"notice:=0 rows were read back from its damaged pages, 3 were taken from the backup and 0 could "
                   u"not be read. 1 of its pages could not be read at all. Everything else was kept."_s,
                   u"murmela.sqlite:SELECT count(*) FROM notes=250"_s,
                   u"murmela.sqlite:SELECT group_concat(polished_text) FROM history="
                   u"before the backup,before the backup,before the backup"_s,
                   u"murmela.sqlite.corrupt-*:SELECT count(*) FROM notes=250"_s, kIndexMatches}
            << 0;
        // Damage nothing of the last run met: the start finds it before any store writes, and
        // repairs it then. The damaged file is kept as it was planted.
        const QString kept = u"murmela.sqlite.corrupt-*:=<original>"_s;
        const QString allNotes = u"murmela.sqlite:SELECT count(*) FROM notes=250"_s;
        const QString theEdit = u"murmela.sqlite:SELECT body FROM notes WHERE id IN (7)=edited after the backup"_s;
        const QString backupHistory
            = u"murmela.sqlite:SELECT count(*) FROM history WHERE polished_text IS 'before the backup'=3"_s;
        const QString allHistory = u"murmela.sqlite:SELECT count(*) FROM history=4"_s;
        const QString told = u"the damaged file is kept as murmela.sqlite.corrupt-"_s;
        QTest::newRow("last page cut short")
            << u"murmela.sqlite"_s << kCutShort << QByteArray() << kStarts << told
            << QStringList {kept, backupHistory, kIndexMatches, u"murmela.sqlite:SELECT count(*) > 199 FROM notes=1"_s}
            << 0;
        // The page's cells are read from their pointers; the two the damage reached are counted.
        const QString headerRead = u"rows read back from damaged pages: 2, unreadable: 2"_s;
        const QStringList wholeAgain {kept, backupHistory, allHistory, allNotes, theEdit, kIndexMatches};
        // Every note came back from its pages, the 50 newer than the backup and the edit too.
        const QStringList everyNote {kept, allHistory, allNotes, theEdit, kIndexMatches,
            u"murmela.sqlite:SELECT count(*) FROM notes_fts WHERE notes_fts MATCH 'newer'=50"_s,
            u"notice:=murmela.sqlite was damaged and has been rebuilt; nothing in it was lost."_s};
        QTest::newRow("history page header overwritten")
            << u"murmela.sqlite"_s << kHistoryHeader << QByteArray() << kStarts << headerRead << wholeAgain << 0;
        QTest::newRow("headers of the newer notes' pages overwritten")
            << u"murmela.sqlite"_s << kNotesLeafHeaders << QByteArray() << kStarts
            << u"rows read back from damaged pages: 59, unreadable: 0; rows from the backup: 0, unreadable pages: 0, "
               u"lost in: none;"_s
            << (everyNote
                   + QStringList {u"notice:=59 rows were read back from its damaged pages, 0 were taken from the "
                                  u"backup and 0 could not be read."_s})
            << 0;
        // Nothing of those pages reads, and no index of the notes lists their ids: the notice says
        // that notes may be lost, and not that the notes were taken from the backup.
        QTest::newRow("leaves of the newer notes overwritten whole")
            << u"murmela.sqlite"_s << kNotesLeavesWiped << QByteArray() << kStarts
            << u"lost in: notes; the damaged file is kept as murmela.sqlite.corrupt-"_s
            << QStringList {kept, backupHistory, allHistory, kIndexMatches,
                   u"murmela.sqlite:SELECT count(*) BETWEEN 200 AND 249 FROM notes=1"_s,
                   u"notice:=Parts of notes could not be read; rows in them may be lost."_s,
                   u"notice:!=Taken from the backup"_s, u"notice:!=Rows lost in"_s}
            << 0;
        // A start stopped at any step of the swap left a complete live file; the next one
        // finishes the repair before any store opens.
        const QString finished = u"Resilience: finishing the repair the last run left part way"_s;
        QTest::newRow("stopped once the rebuilt file is finished")
            << u"murmela.sqlite"_s << kStoppedRebuilt << QByteArray() << kStarts << finished << wholeAgain << 0;
        QTest::newRow("stopped between keeping the damaged file and the swap")
            << u"murmela.sqlite"_s << kStoppedKept << QByteArray() << kStarts << finished << wholeAgain << 0;
        QTest::newRow("no live file, the rebuilt one beside the damaged one")
            << u"murmela.sqlite"_s << kMovedAside << QByteArray() << kStarts << finished << wholeAgain << 0;
        // Nothing of it is left but its backup: the start restores that, and says from when.
        const QString restored = u"Resilience: no murmela.sqlite — restoring it from the backup"_s;
        const QStringList fromTheBackup {u"murmela.sqlite:SELECT count(*) FROM notes=200"_s, backupHistory,
            u"murmela.sqlite:SELECT count(*) FROM dictionary=30"_s, kIndexMatches};
        QTest::newRow("live file gone, backup beside it")
            << u"murmela.sqlite"_s << kLost << QByteArray() << kStarts << restored << fromTheBackup << 0;
        QTest::newRow("live file gone, its log left, backup beside it")
            << u"murmela.sqlite"_s << kLostLogLeft << QByteArray() << kStarts << restored
            << (fromTheBackup + QStringList {u"murmela.sqlite.orphaned-*-wal:=not the restored file's log"_s}) << 0;
        QTest::newRow("history cells overwritten")
            << u"murmela.sqlite"_s << kHistoryCells << QByteArray() << kStarts << told
            << QStringList {kept, backupHistory, allNotes, theEdit, kIndexMatches} << 0;
        QTest::newRow("dictionary index overwritten")
            << u"murmela.sqlite"_s << kDictionaryIndex << QByteArray() << kStarts << told
            << QStringList {kept, allHistory, allNotes, theEdit, kIndexMatches,
                   u"murmela.sqlite:SELECT count(*) FROM dictionary=30"_s}
            << 0;
        // Its leaf pages still hold every note; the root led to them, and held no note itself.
        QTest::newRow("root page of the notes overwritten")
            << u"murmela.sqlite"_s << kNotesRoot << QByteArray() << kStarts
            << u"rows read back from damaged pages: 250, unreadable: 0; rows from the backup: 0, unreadable pages: 0, "
               u"lost in: none;"_s
            << everyNote << 0;
        for (const QByteArray &kind :
            {kCutShort, kHistoryHeader, kHistoryCells, kDictionaryIndex, kNotesRoot, kNotesLeafHeaders}) {
            QTest::addRow("%s%s", kind.constData(), kNoBackup.constData())
                << u"murmela.sqlite"_s << kind + kNoBackup << QByteArray() << int(Failure::sqliteUnavailable)
                << u"unavailable: the file failed its quick check"_s << QStringList {u"murmela.sqlite:=<original>"_s}
                << 0;
        }
        QTest::newRow("damaged database, no backup")
            << u"murmela.sqlite"_s << kDamagedNoBackup << QByteArray() << int(Failure::sqliteUnavailable)
            << u"unavailable: the file failed its quick check"_s << QStringList {u"murmela.sqlite:=<original>"_s} << 0;
        // The start copies the whole file only for a new version; a day-old copy is renewed off
        // the main thread once the windows are up.
        QTest::newRow("backup older than a day")
            << u"murmela.sqlite"_s << kStaleBackup << QByteArray() << kStarts << u"Resilience: guard bootstrap"_s
            << QStringList {u"murmela.sqlite.bak:SELECT count(*) FROM history=3"_s} << 0;
        QTest::newRow("write-ahead-log database, a write held")
            << u"murmela.sqlite"_s << kHeldByWriter << QByteArray() << int(Failure::sqliteInUse)
            << u"unavailable: the file is in use by another process"_s
            << QStringList {u"murmela.sqlite:SELECT count(*) FROM sqlite_master WHERE name <> 'history'=0"_s}
            << inUseWithin;
        QTest::newRow("write-ahead-log database held exclusively")
            << u"murmela.sqlite"_s << kHeldExclusive << QByteArray() << int(Failure::sqliteInUse)
            << u"unavailable: the file is in use by another process"_s
            << QStringList {u"murmela.sqlite:SELECT count(*) FROM sqlite_master WHERE name <> 'history'=0"_s}
            << inUseWithin;
    }

    void aDamagedFileCostsOnlyWhatIsDamaged()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, onDisk);
        QFETCH(QByteArray, backup);
        QFETCH(int, failure);
        QFETCH(QString, told);
        QFETCH(QStringList, survives);
        QFETCH(int, withinMs);

        murmela::test::TempHome home;
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::MurmelaResilienceGuard::resetForTesting();
        // The notes store's index, as the notes store makes it again after a repair.
        murmela::MurmelaSQLiteSalvage::setIndexFill(u"notes_fts"_s, kFillNotesIndex);
        const QString path = pathOf(file);
        put(path, onDisk);
        if (!backup.isEmpty())
            put(pathOf(QStringLiteral("config.json.bak")), backup);
        const QByteArray original = !file.endsWith(QLatin1String(".sqlite")) ? onDisk
            : onDisk == kMovedAside                                          ? readFile(path + u".corrupt-1000"_s)
                                                                             : readFile(path);
        std::optional<RawDb> other;
        if (onDisk == kLockedDatabase) {
            other.emplace(path);
            QVERIFY(other->exec("BEGIN EXCLUSIVE; INSERT INTO history (body, extra) VALUES ('held', x'00');"));
        } else if (onDisk == kHeldByWriter || onDisk == kHeldExclusive) {
            other.emplace(path);
            if (onDisk == kHeldExclusive)
                QVERIFY(other->exec("PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM history;"));
            QVERIFY(other->exec("BEGIN IMMEDIATE; INSERT INTO history (body) VALUES ('held');"));
        }
        StartupMigration::setNotesStartup(std::make_shared<OtherStore>());
        if (onDisk == kStoppedRebuilt || onDisk == kStoppedKept) {
            const auto at = onDisk == kStoppedRebuilt ? murmela::MurmelaResilienceGuard::RepairStep::rebuilt
                                                      : murmela::MurmelaResilienceGuard::RepairStep::damagedKept;
            murmela::MurmelaResilienceGuard::setRepairStepHookForTesting([at](auto step) {
                if (step == at)
                    throw Stopped {};
            });
            bool stopped = false;
            try {
                murmela::ConfigStore config;
                StartupMigration::run(config);
            } catch (const Stopped &) {
                stopped = true;
            }
            QVERIFY(stopped);
            // The live file is whole at that instant: the damaged one, as it was.
            QCOMPARE(readFile(path), original);
            murmela::LocalDatabase::replaceShared(nullptr);
            // The next process.
            murmela::MurmelaResilienceGuard::resetForTesting();
            murmela::MurmelaSQLiteSalvage::setIndexFill(u"notes_fts"_s, kFillNotesIndex);
        }

        std::optional<Failure> answered;
        {
            murmela::UserDefaults defaults;
            defaults.value(QStringLiteral("any"));
            murmela::ConfigStore config;
            QElapsedTimer clock;
            clock.start();
            answered = StartupMigration::run(config);
            if (withinMs > 0)
                QVERIFY2(clock.elapsed() <= withinMs, qPrintable(QString::number(clock.elapsed())));
            // A save: nothing kept so far may be lost by writing.
            if (!answered) {
                config.persist();
                defaults.setValue(QStringLiteral("written after the start"), true);
                defaults.sync();
            }
        }
        other.reset();
        murmela::LocalDatabase::replaceShared(nullptr);
        StartupMigration::setNotesStartup(nullptr);

        QCOMPARE(answered ? int(*answered) : kStarts, failure);
        QVERIFY2(readLog().contains(told), qPrintable(readLog()));
        murmela::UserDefaults reread;
        const auto report = murmela::MurmelaResilienceGuard::takeRestoreReport();
        const QString notice = report ? murmela::DatabaseRestoreNotice::body(*report) : QString();
        for (const QString &check : survives) {
            const QString where = check.section(QLatin1Char(':'), 0, 0);
            const QString key = check.section(QLatin1Char(':'), 1).section(QLatin1Char('='), 0, 0);
            const QString wanted = check.section(QLatin1Char('='), 1);
            if (where == QLatin1String("notice")) {
                QVERIFY2(notice.contains(wanted) != (key == QLatin1String("!")), qPrintable(notice));
                continue;
            }
            const QString actual
                = where == QLatin1String("defaults") ? reread.value(key).toString() : valueIn(pathOf(where), key);
            QCOMPARE(actual, wanted == kOriginal ? QString::fromUtf8(original) : wanted);
        }
        // What could not be read is still where it was.
        if (onDisk == kFifo || onDisk == kDevZero)
            QVERIFY(QFileInfo(path).isSymLink() || !QFileInfo(path).isFile());
        murmela::MurmelaResilienceGuard::resetForTesting();
    }

    // A start that finds no live file beside a backup restores the backup and says from when; the
    // renewals go on from the restored file.
    void aLostFileComesBackFromItsBackup()
    {
        murmela::test::TempHome home;
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::MurmelaResilienceGuard::resetForTesting();
        const QString path = murmela::Paths::dataDir() + u"/murmela.sqlite"_s;
        const QString backup = path + u".bak"_s;
        QVERIFY(QDir().mkpath(murmela::Paths::dataDir()));
        makeBackedUpDatabase(path, u"SELECT 1;"_s);
        if (QTest::currentTestFailed())
            return;
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        const auto ageBackup = [&backup] {
            QFile file(backup);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        };
        const auto notesInBackup
            = [&backup] { return RawDb(backup, SQLITE_OPEN_READONLY).scalar("SELECT count(*) FROM notes"); };
        const auto start = [] {
            murmela::LocalDatabase::replaceShared(nullptr);
            murmela::MurmelaResilienceGuard::resetForTesting();
            murmela::ConfigStore config;
            QCOMPARE(StartupMigration::run(config), std::nullopt);
        };
        ageBackup();
        const QDateTime backedUpAt = QFileInfo(backup).lastModified();
        start();
        QCOMPARE(RawDb(path, SQLITE_OPEN_READONLY).scalar("SELECT count(*) FROM notes"), 200);
        const auto report = murmela::MurmelaResilienceGuard::takeRestoreReport();
        QVERIFY(report);
        QVERIFY(report->damagedCopy.isEmpty());
        QCOMPARE(report->backupTime.toSecsSinceEpoch(), backedUpAt.toSecsSinceEpoch());
        const QString notice = murmela::DatabaseRestoreNotice::body(*report);
        QVERIFY2(notice.startsWith(u"murmela.sqlite was missing and has been restored from the backup of "_s)
                && notice.contains(QLocale(u"en"_s).toString(backedUpAt, QLocale::ShortFormat)),
            qPrintable(notice));
        // The renewal as the running application makes it, in each start.
        murmela::MurmelaSQLiteBackup::backupIfNeeded();
        QCOMPARE(notesInBackup(), 200);
        start();
        QVERIFY(!murmela::MurmelaResilienceGuard::takeRestoreReport());

        QVERIFY(RawDb(path).exec(u"CREATE TABLE kept_rows (x);"
                                 u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                                 u"INSERT INTO kept_rows SELECT i FROM n;"_s));
        ageBackup();
        murmela::MurmelaSQLiteBackup::backupIfNeeded();
        QCOMPARE(RawDb(backup, SQLITE_OPEN_READONLY).scalar("SELECT count(*) FROM kept_rows"), 300);
        QVERIFY(!murmela::MurmelaResilienceGuard::backupGuarded());
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::MurmelaResilienceGuard::resetForTesting();
    }

    // A repair while the stores run goes on beside the main thread: held between its rebuilt file
    // and its swap, the running copy still answers a second start's hand-over, and the stores come
    // back once it is done.
    void aRepairWhileRunningLeavesTheApplicationAnswering()
    {
        murmela::test::TempHome home;
        const QString path = murmela::Paths::dataDir() + u"/murmela.sqlite"_s;
        startOnABackedUpDatabase(path);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(murmela::SingleInstance::activateExistingOrClaim(QStringList {}));
        murmela::LocalDatabase &db = murmela::LocalDatabase::shared();
        int told = 0;
        murmela::MurmelaResilienceGuard::setRepairStartListener([&told] { ++told; });
        std::binary_semaphore rebuilt {0};
        std::binary_semaphore release {0};
        murmela::MurmelaResilienceGuard::setRepairStepHookForTesting([&](auto step) {
            if (step == murmela::MurmelaResilienceGuard::RepairStep::rebuilt) {
                rebuilt.release();
                release.acquire();
            }
        });
        QVERIFY(murmela::MurmelaSQLiteGate::withConnectionsClosed([&path] {
            damageTable(path, u"history"_s);
            return !QTest::currentTestFailed();
        }));
        QVERIFY(db.recentHistory(10).isEmpty());
        QVERIFY(murmela::MurmelaResilienceGuard::repairRequested());
        // The main thread's next turn starts the repair on a thread of its own.
        QTRY_VERIFY(murmela::MurmelaResilienceGuard::repairRunning());
        QCOMPARE(told, 1);
        rebuilt.acquire();

        // A second start asks the running copy for its window, as a process would.
        std::atomic_bool answered = false;
        std::thread second([&answered] {
            QLocalSocket socket;
            socket.connectToServer(murmela::SingleInstance::socketPath());
            if (!socket.waitForConnected(10000))
                return;
            socket.write(R"({"name":"murmela.showPrimaryWindow","urls":[]})"
                         "\n");
            socket.waitForBytesWritten(10000);
            while (!socket.canReadLine() && socket.waitForReadyRead(10000)) { }
            answered = socket.readLine().contains(R"("ok":true)");
        });
        QTRY_VERIFY(answered.load());
        second.join();
        QVERIFY(murmela::MurmelaResilienceGuard::repairRunning());
        QVERIFY(!db.addDictionary(u"while repairing"_s, u"x"_s));

        release.release();
        QTRY_VERIFY(!murmela::MurmelaResilienceGuard::repairRequested());
        QVERIFY(!murmela::MurmelaResilienceGuard::repairRunning());
        QCOMPARE(db.recentHistory(10).size(), 3);
        QVERIFY(db.addDictionary(u"after the repair"_s, u"x"_s));
        QCOMPARE(RawDb(path, SQLITE_OPEN_READONLY).scalar("SELECT count(*) FROM notes"), 250);
        murmela::SingleInstance::release();
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::MurmelaResilienceGuard::resetForTesting();
    }

    // Damage that a statement meets while the stores run stops every writer at that statement;
    // the repair follows in this run, the stores closed around it and open again after it.
    void damageMetWhileRunningStopsTheWritersUntilItIsRepaired()
    {
        murmela::test::TempHome home;
        const QString path = murmela::Paths::dataDir() + u"/murmela.sqlite"_s;
        startOnABackedUpDatabase(path);
        if (QTest::currentTestFailed())
            return;
        murmela::LocalDatabase &db = murmela::LocalDatabase::shared();
        QVERIFY(db.addDictionary(u"before the damage"_s, u"x"_s));
        // Another program overwrites the history between two statements.
        QVERIFY(murmela::MurmelaSQLiteGate::withConnectionsClosed([&path] {
            damageTable(path, u"history"_s);
            return !QTest::currentTestFailed();
        }));
        QVERIFY(db.recentHistory(10).isEmpty());
        QVERIFY(murmela::MurmelaResilienceGuard::repairRequested());
        QVERIFY(!db.addDictionary(u"while damaged"_s, u"x"_s));

        QVERIFY(murmela::MurmelaResilienceGuard::repairNow());
        QCOMPARE(db.recentHistory(10).size(), 3);
        QVERIFY(db.addDictionary(u"after the repair"_s, u"x"_s));
        QCOMPARE(RawDb(path, SQLITE_OPEN_READONLY)
                     .column(u"SELECT word FROM dictionary WHERE replacement IS 'x' ORDER BY id"_s),
            (QStringList {u"before the damage"_s, u"after the repair"_s}));
        QVERIFY(readLog().contains(u"a statement found the SQLite file damaged — writes stopped, repairing now"_s));
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::MurmelaResilienceGuard::resetForTesting();
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
