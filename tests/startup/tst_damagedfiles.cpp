#include <sys/stat.h>
#include <unistd.h>

#include <QtTest>

#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "base/UserDefaults.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/config/ConfigStore.h"
#include "startup/StartupMigration.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteBackup.h"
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

// Overwrites the first page of `table` (its only one, for a small table) in the closed file.
void damageTable(const QString &path, const QString &table)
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
    QVERIFY(file.seek((page - 1) * 4096));
    file.write(QByteArray(4096, '\x5a'));
}

// A database of the dictation store's schema with three dictations and two notes, backed up, then
// `later` run on it.
void makeBackedUpDatabase(const QString &path, const char *later)
{
    {
        murmela::LocalDatabase db(QFileInfo(path).path());
        for (int i = 0; i < 3; ++i)
            db.insertHistory(u"local"_s, u"App"_s, u"raw"_s, u"before the backup"_s);
    }
    RawDb raw(path);
    QVERIFY(raw.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT NOT NULL);"
                     "INSERT INTO notes (body) VALUES ('one'), ('two');"));
    QFile::remove(path + QStringLiteral(".bak"));
    QVERIFY(raw.exec(u"VACUUM INTO '%1.bak';"_s.arg(path)));
    QVERIFY(raw.exec(later));
}

QString pathOf(const QString &file)
{
    if (file.startsWith(QLatin1String("defaults.json")))
        return murmela::Paths::configDir() + QLatin1Char('/') + file;
    // "name-*": the one file of that name whatever its time stamp.
    if (file.endsWith(QLatin1Char('*'))) {
        const QStringList found = QDir(murmela::Paths::dataDir())
                                      .entryList({file}, QDir::Files, QDir::Name)
                                      .filter(QRegularExpression(u"\\d$"_s));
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
    } else if (bytes == kDamagedHistory) {
        makeBackedUpDatabase(path,
            "INSERT INTO history (created_at, engine, app_name, raw_text, polished_text) "
            "VALUES ('2026-01-01T00:00:00Z', 'local', 'App', 'raw', 'after the backup');"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<50) "
            "INSERT INTO notes (body) SELECT 'newer note ' || i FROM n;");
        damageTable(path, u"history"_s);
        // A statement of the last run met the damage: the start checks the whole file.
        murmela::MurmelaResilienceGuard::noteCorruption();
    } else if (bytes == kDamagedNoBackup) {
        makeBackedUpDatabase(path, "SELECT 1;");
        QVERIFY(QFile::remove(path + QStringLiteral(".bak")));
        damageTable(path, u"history"_s);
        murmela::MurmelaResilienceGuard::noteCorruption();
    } else if (bytes == kStaleBackup) {
        makeBackedUpDatabase(path,
            "INSERT INTO history (created_at, engine, app_name, raw_text, polished_text) "
            "VALUES ('2026-01-01T00:00:00Z', 'local', 'App', 'raw', 'after the backup');");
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

} // namespace

class TestDamagedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row: what is put on disk, what the start answers and tells (a log line), and what must
    // survive it, checked after a start and a save: "file:key=json" for a key of a JSON file,
    // "file:=<original>" for a file's whole bytes, "defaults:key=text" for a stored value.
    void aDamagedFileCostsOnlyWhatIsDamaged_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QByteArray>("backup"); // beside a config.json; empty: none
        QTest::addColumn<int>("failure"); // kStarts or a Failure
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("survives");
        QTest::addColumn<int>("withinMs"); // how long the start may take; 0: no bound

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
            << u": history; the damaged file is kept as murmela.sqlite.corrupt-"_s
            << QStringList {u"murmela.sqlite:SELECT count(*) FROM notes=52"_s,
                   u"murmela.sqlite:SELECT group_concat(polished_text) FROM history="
                   u"before the backup,before the backup,before the backup"_s,
                   u"murmela.sqlite.corrupt-*:SELECT count(*) FROM notes=52"_s}
            << 0;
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
        const QString path = pathOf(file);
        put(path, onDisk);
        if (!backup.isEmpty())
            put(pathOf(QStringLiteral("config.json.bak")), backup);
        const QByteArray original = file.endsWith(QLatin1String(".sqlite")) ? readFile(path) : onDisk;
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
        for (const QString &check : survives) {
            const QString where = check.section(QLatin1Char(':'), 0, 0);
            const QString key = check.section(QLatin1Char(':'), 1).section(QLatin1Char('='), 0, 0);
            const QString wanted = check.section(QLatin1Char('='), 1);
            const QString actual
                = where == QLatin1String("defaults") ? reread.value(key).toString() : valueIn(pathOf(where), key);
            QCOMPARE(actual, wanted == kOriginal ? QString::fromUtf8(original) : wanted);
        }
        // What could not be read is still where it was.
        if (onDisk == kFifo || onDisk == kDevZero)
            QVERIFY(QFileInfo(path).isSymLink() || !QFileInfo(path).isFile());
        murmela::MurmelaResilienceGuard::resetForTesting();
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
