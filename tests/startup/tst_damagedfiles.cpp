#include <sys/stat.h>
#include <unistd.h>

#include <QtTest>

#include "base/Paths.h"
#include "base/UserDefaults.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "foundation/config/ConfigStore.h"
#include "startup/StartupMigration.h"
#include "storage/LocalDatabase.h"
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
// In a check: the bytes the row put on disk.
const QString kOriginal = QStringLiteral("<original>");

constexpr int kStarts = -1;

QString pathOf(const QString &file)
{
    if (file.startsWith(QLatin1String("defaults.json")))
        return murmela::Paths::configDir() + QLatin1Char('/') + file;
    return murmela::Paths::dataDir() + QLatin1Char('/') + file;
}

void put(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    if (bytes == kFifo) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (bytes == kDevZero) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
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

        const QByteArray good = R"({"config_schema_version":1,"engine_mode":"cloud"})";
        QTest::newRow("one mistyped value")
            << u"config.json"_s << R"({"engine_mode":5,"clipboard_max_items":42,"ui_theme":[]})"_ba << good << kStarts
            << u"Config: unreadable values set to their defaults: engine_mode, ui_theme (file kept as config.json.unreadable)"_s
            << QStringList {u"config.json:clipboard_max_items=42"_s, uR"(config.json:engine_mode="auto")"_s,
                   u"config.json.unreadable:=<original>"_s};
        QTest::newRow("key code out of range")
            << u"config.json"_s
            << R"({"paste_method":"clipboard","cancel_hotkey":{"kind":"chord","keyCode":1099511627776,"modifiers":0,"trigger":"tap"}})"_ba
            << QByteArray() << kStarts << u"defaults: cancel_hotkey"_s
            << QStringList {uR"(config.json:paste_method="clipboard")"_s, u"config.json.unreadable:=<original>"_s};
        QTest::newRow("duplicated key, unknown value")
            << u"config.json"_s << R"({"paste_method":"clipboard","engine_mode":"cloud","engine_mode":"warp"})"_ba
            << QByteArray() << kStarts << u"defaults: engine_mode"_s
            << QStringList {uR"(config.json:paste_method="clipboard")"_s, uR"(config.json:engine_mode="auto")"_s};
        QTest::newRow("newer version's file")
            << u"config.json"_s << R"({"config_schema_version":9,"engine_mode":"cloud","future_key":{"on":true}})"_ba
            << QByteArray() << kStarts
            << u"Config: schema 9 is newer than this version's; file kept as config.json.newer"_s
            << QStringList {u"config.json:config_schema_version=9"_s, uR"(config.json:future_key={"on":true})"_s,
                   uR"(config.json:engine_mode="cloud")"_s, u"config.json.newer:=<original>"_s,
                   uR"(config.json.bak:future_key={"on":true})"_s};
        QTest::newRow("empty, no backup") << u"config.json"_s << ""_ba << QByteArray() << kStarts
                                          << u"Config: config.json empty and no backup — started on the defaults"_s
                                          << QStringList {u"config.json:config_schema_version=1"_s};
        QTest::newRow("not JSON, no backup")
            << u"config.json"_s << "{\"engine_mode\":"_ba << QByteArray() << int(Failure::configUnreadable)
            << u"Startup migration: config.json and backup unreadable"_s << QStringList {u"config.json:=<original>"_s};
        QTest::newRow("FIFO, no backup") << u"config.json"_s << kFifo << QByteArray() << int(Failure::configUnreadable)
                                         << u"Config: config.json unreadable (not a regular file)"_s << QStringList {};
        QTest::newRow("link to /dev/zero, good backup") << u"config.json"_s << kDevZero << good << kStarts
                                                        << u"Config: config.json unreadable (not a regular file)"_s
                                                        << QStringList {uR"(config.json.bak:engine_mode="cloud")"_s};
        QTest::newRow("defaults cut short by one byte")
            << u"defaults.json"_s
            << "{\n    \"murmela.onboarding.completed\": {\n        \"bool\": true\n    },\n"
               "    \"micEverGranted\": {\n        \"bool\": true\n    },\n    \"later\": {\n        \"int\": 4\n    }\n"_ba
            << QByteArray() << kStarts
            << u"UserDefaults: defaults.json is damaged; 3 values recovered, the file kept as defaults.json.unreadable"_s
            << QStringList {u"defaults:murmela.onboarding.completed=true"_s, u"defaults:micEverGranted=true"_s,
                   u"defaults:later=4"_s, u"defaults.json.unreadable:=<original>"_s};
        QTest::newRow("defaults overwritten in the middle")
            << u"defaults.json"_s
            << R"({"a": {"string": "one"}, "b": {"int": 12, "garbage" "c": {"string": "three"}})"_ba << QByteArray()
            << kStarts << u"values recovered, the file kept as defaults.json.unreadable"_s
            << QStringList {u"defaults:a=one"_s, u"defaults.json.unreadable:=<original>"_s};
        QTest::newRow("defaults a FIFO") << u"defaults.json"_s << kFifo << QByteArray() << kStarts
                                         << u"UserDefaults: defaults.json not read (not a regular file)"_s
                                         << QStringList {};
        QTest::newRow("newer database") << u"murmela.sqlite"_s << kNewerDatabase << QByteArray()
                                        << int(Failure::sqliteNewerSchema)
                                        << u"its schema 9 is newer than this version's 1"_s
                                        << QStringList {u"murmela.sqlite:=<original>"_s};
        QTest::newRow("database in use") << u"murmela.sqlite"_s << kLockedDatabase << QByteArray()
                                         << int(Failure::sqliteInUse)
                                         << u"unavailable: the file is in use by another process"_s << QStringList {};
    }

    void aDamagedFileCostsOnlyWhatIsDamaged()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, onDisk);
        QFETCH(QByteArray, backup);
        QFETCH(int, failure);
        QFETCH(QString, told);
        QFETCH(QStringList, survives);

        murmela::test::TempHome home;
        murmela::LocalDatabase::replaceShared(nullptr);
        murmela::MurmelaResilienceGuard::resetForTesting();
        const QString path = pathOf(file);
        put(path, onDisk);
        if (!backup.isEmpty())
            put(pathOf(QStringLiteral("config.json.bak")), backup);
        const QByteArray original = onDisk == kNewerDatabase ? readFile(path) : onDisk;
        std::optional<RawDb> other;
        if (onDisk == kLockedDatabase) {
            other.emplace(path);
            QVERIFY(other->exec("BEGIN EXCLUSIVE; INSERT INTO history (body, extra) VALUES ('held', x'00');"));
        }

        std::optional<Failure> answered;
        {
            murmela::UserDefaults defaults;
            defaults.value(QStringLiteral("any"));
            murmela::ConfigStore config;
            answered = StartupMigration::run(config);
            // A save: nothing kept so far may be lost by writing.
            if (!answered) {
                config.persist();
                defaults.setValue(QStringLiteral("written after the start"), true);
                defaults.sync();
            }
        }
        other.reset();
        murmela::LocalDatabase::replaceShared(nullptr);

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
