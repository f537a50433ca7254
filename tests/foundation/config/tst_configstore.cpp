#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/SettingsWriteWatch.h"
#include "base/MurmelaLog.h"
#include "foundation/config/ConfigFileWriter.h"
#include "foundation/config/ConfigFixtures.h"
#include "foundation/config/ConfigMigration.h"
#include "foundation/config/ConfigStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

QString dataFile(const QString &name)
{
    return Paths::dataDir() + u'/' + name;
}

std::optional<QByteArray> read(const QString &name)
{
    // The writes asked for so far have landed.
    ConfigFileWriter::wait(ConfigFileWriter::kQuitWaitMs);
    QFile file(dataFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void write(const QString &name, const QByteArray &bytes)
{
    QVERIFY(Paths::ensureDir(Paths::dataDir()));
    QFile file(dataFile(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString logText()
{
    MurmelaLog::flush();
    QFile file(MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QString kPrimary = u"config.json"_s;
const QString kBackup = u"config.json.bak"_s;
const QByteArray kGood = R"({"config_schema_version":1,"engine_mode":"cloud"})";
const QString kDecodeFailed = u"[INFO] Config decode failed — trying config.json.bak\n"_s;

} // namespace

class TestConfigStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freshHomeWritesTheDefaults()
    {
        test::TempHome home;
        ConfigStore store;
        QCOMPARE(store.configDirectory(), home.filePath(u".murmela"_s));
        QCOMPARE(store.config(), AppConfig::defaults());
        QVERIFY(!read(kBackup));
        const auto bytes = read(kPrimary);
        QVERIFY(bytes);
        QCOMPARE(ConfigMigration::decode(*bytes), std::optional(AppConfig::defaults()));
    }

    void writtenFileIsPrettyAndSorted()
    {
        test::TempHome home;
        ConfigStore store;
        store.persist();
        const QByteArray bytes = *read(kPrimary);
        QVERIFY(bytes.startsWith("{\n  \"api_base_url\" : \""));
        QVERIFY(bytes.contains("\n  \"cancel_hotkey\" : {\n    \"keyCode\" : 53,\n    \"kind\" : \"chord\",\n"));
        QVERIFY(bytes.contains("\"custom_transforms\" : {\n    \"items\" : []\n  },"));
        QVERIFY(bytes.endsWith("\n}"));
        QStringList keys;
        for (const QByteArray &line : bytes.split('\n'))
            if (line.startsWith("  \""))
                keys.append(QString::fromUtf8(line.mid(3, line.indexOf('"', 3) - 3)));
        QStringList sorted = keys;
        sorted.sort();
        QCOMPARE(keys, sorted);
        QCOMPARE(keys.size(), 37);
    }

    // A settings click hands the record to the writer and returns while the disk holds its write;
    // clicks made meanwhile go in one later write of the newest record, which a reload reads back
    // at once. A refused write keeps the file as it was and is told, once.
    void aPersistReturnsWhileItsWriteIsHeld_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("written") << false;
        QTest::newRow("refused") << true;
    }
    void aPersistReturnsWhileItsWriteIsHeld()
    {
        QFETCH(bool, refused);
        test::TempHome home;
        ConfigStore store;
        QVERIFY(store.flush());
        QObject observer;
        int told = 0;
        NotificationCenter::shared().observe(
            SettingsWriteWatch::kSettingsWriteFailedNotification, &observer, [&told](const QVariantMap &) { ++told; });
        std::mutex mutex;
        std::condition_variable released;
        bool open = false;
        int entered = 0;
        ConfigFileWriter::setWriteHookForTesting([&] {
            std::unique_lock lock(mutex);
            ++entered;
            released.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
        });
        const auto enteredNow = [&] {
            std::lock_guard lock(mutex);
            return entered;
        };
        if (refused)
            qputenv("MURMELA_WRITE_FAILS", "config.json");
        store.config().microphoneDeviceID = u"mic-1"_s;
        store.persist();
        QTRY_COMPARE(enteredNow(), 1);
        QCOMPARE(store.config().microphoneDeviceID, std::optional(u"mic-1"_s));
        QFile primary(dataFile(kPrimary));
        QVERIFY(primary.open(QIODevice::ReadOnly));
        QVERIFY(!primary.readAll().contains("mic-1"));
        store.config().microphoneDeviceID = u"mic-2"_s;
        store.persist();
        store.config().microphoneDeviceID = u"mic-3"_s;
        store.persist();
        // A reload meanwhile reads the record on its way, not the file the disk still holds.
        store.config() = AppConfig::defaults();
        store.reload();
        QCOMPARE(store.config().microphoneDeviceID, std::optional(u"mic-3"_s));
        QCOMPARE(enteredNow(), 1);
        {
            std::lock_guard lock(mutex);
            open = true;
            released.notify_all();
        }
        QCOMPARE(store.flush(), !refused);
        qunsetenv("MURMELA_WRITE_FAILS");
        ConfigFileWriter::setWriteHookForTesting({});
        QCOMPARE(enteredNow(), 2);
        QCOMPARE(ConfigMigration::load(Paths::dataDir()).microphoneDeviceID,
            refused ? std::nullopt : std::optional(u"mic-3"_s));
        QTRY_COMPARE(told, refused ? 1 : 0);
        if (refused) {
            store.persist();
            QVERIFY(store.flush());
            QCOMPARE(ConfigMigration::load(Paths::dataDir()).microphoneDeviceID, std::optional(u"mic-3"_s));
        }
    }

    void populatedRecordSurvivesTheFile()
    {
        test::TempHome home;
        const AppConfig expected = test::populatedConfig();
        {
            ConfigStore store;
            store.config() = expected;
            store.persist();
        }
        ConfigStore reloaded;
        QCOMPARE(reloaded.config(), expected);
        // The good primary was copied to the backup on load.
        QCOMPARE(read(kBackup), read(kPrimary));
    }

    void oldSchemaIsRaisedAndRewritten()
    {
        test::TempHome home;
        const QByteArray old = R"({"engine_mode":"local","zzz_unknown":true})";
        write(kPrimary, old);
        ConfigStore store;
        QCOMPARE(store.config().configSchemaVersion, qint64(1));
        QCOMPARE(store.config().engineMode, EngineMode::Local);
        QCOMPARE(read(kBackup), std::optional(old));
        const auto rewritten = ConfigMigration::decode(*read(kPrimary));
        QVERIFY(rewritten);
        QCOMPARE(rewritten->configSchemaVersion, qint64(1));
        // A key of a newer version is carried through.
        QVERIFY(read(kPrimary)->contains("\"zzz_unknown\" : true"));
    }

    void productionPortIsRepaired_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("repaired"); // empty: left alone
        QTest::newRow("production 8443") << " https://api.murmela.app:8443/v1 "
                                         << "https://api.murmela.app/v1";
        QTest::newRow("production with a longer path") << "https://api.murmela.app:8443/v1/eu"
                                                       << "https://api.murmela.app/v1/eu";
        QTest::newRow("production other port") << "https://api.murmela.app:9443/v1"
                                               << "";
        QTest::newRow("local 8443") << "https://localhost:8443/v1"
                                    << "";
        QTest::newRow("not a url") << "::::"
                                   << "";
    }

    void productionPortIsRepaired()
    {
        QFETCH(QString, base);
        QFETCH(QString, repaired);
        test::TempHome home;
        AppConfig config = AppConfig::defaults();
        config.apiBaseURL = base;
        write(kPrimary, ConfigMigration::encode(config));
        const QByteArray before = *read(kPrimary);
        ConfigStore store;
        if (repaired.isEmpty()) {
            QCOMPARE(store.config().apiBaseURL, base);
            QCOMPARE(read(kPrimary), std::optional(before));
            QVERIFY(!logText().contains(u"(drop :8443)"_s));
        } else {
            QCOMPARE(store.config().apiBaseURL, repaired);
            QCOMPARE(ConfigMigration::decode(*read(kPrimary))->apiBaseURL, repaired);
            QCOMPARE(logText().count(
                         u"[INFO] Config: API base "_s + base.trimmed() + u" → "_s + repaired + u" (drop :8443)\n"_s),
                1);
        }
        QCOMPARE(read(kBackup), std::optional(before));
    }

    // A user name and password, a query or a fragment in the address are dropped as the file is
    // read: neither the file nor its backup keeps them, then or after a save.
    void addressExtrasLeaveBothFiles_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("kept");
        QTest::newRow("user info") << u"https://user:secret@api.example.org/v1"_s << u"https://api.example.org/v1"_s;
        QTest::newRow("query and fragment")
            << u"https://api.example.org/v1/sub/path?secret=1#secret"_s << u"https://api.example.org/v1/sub/path"_s;
        QTest::newRow("all three") << u"http://me:secret@127.0.0.1:8080/v1?secret#secret"_s
                                   << u"http://127.0.0.1:8080/v1"_s;
    }

    void addressExtrasLeaveBothFiles()
    {
        QFETCH(QString, base);
        QFETCH(QString, kept);
        test::TempHome home;
        AppConfig config = AppConfig::defaults();
        config.apiBaseURL = base;
        write(kPrimary, ConfigMigration::encode(config));
        write(kBackup, ConfigMigration::encode(config));
        ConfigStore store;
        QCOMPARE(store.config().apiBaseURL, kept);
        for (const QString &name : {kPrimary, kBackup}) {
            QVERIFY2(!read(name)->contains("secret"), qPrintable(name));
            QCOMPARE(ConfigMigration::decode(*read(name))->apiBaseURL, kept);
        }
        store.config().apiBaseURL = base;
        store.persist();
        for (const QString &name : {kPrimary, kBackup})
            QVERIFY2(!read(name)->contains("secret"), qPrintable(name));
        QVERIFY(!logText().contains(u"secret"_s));
    }

    // What a broken primary file loads as, with a good, broken or missing backup.
    void brokenPrimaryFallsBack_data()
    {
        QTest::addColumn<QByteArray>("primary");
        QTest::addColumn<QByteArray>("backup"); // empty: no backup file
        QTest::addColumn<bool>("fromBackup");
        QTest::addColumn<QString>("told");
        const QByteArray broken = "{\"engine_mode\":";
        QTest::newRow("empty, good backup")
            << ""_ba << kGood << true << u"[INFO] Config: config.json empty — using config.json.bak\n"_s;
        QTest::newRow("truncated, good backup") << broken << kGood << true << kDecodeFailed;
        QTest::newRow("not json, good backup") << "\xff\xfe garbage"_ba << kGood << true << kDecodeFailed;
        QTest::newRow("array, good backup") << "[1,2]"_ba << kGood << true << kDecodeFailed;
        QTest::newRow("truncated, no backup") << broken << QByteArray() << false << kDecodeFailed;
        QTest::newRow("null document, null backup") << "null"_ba
                                                    << "null"_ba << false << kDecodeFailed;
    }

    void brokenPrimaryFallsBack()
    {
        QFETCH(QByteArray, primary);
        QFETCH(QByteArray, backup);
        QFETCH(bool, fromBackup);
        QFETCH(QString, told);
        test::TempHome home;
        write(kPrimary, primary);
        if (!backup.isEmpty())
            write(kBackup, backup);

        ConfigStore store;
        QCOMPARE(store.config().engineMode, fromBackup ? EngineMode::Cloud : EngineMode::Auto);
        if (!fromBackup)
            QCOMPARE(store.config(), AppConfig::defaults());
        QVERIFY(logText().contains(told));
        // The user hears of it, not only the log.
        QCOMPARE(store.loadReport().restoredFromBackup, fromBackup);
        QCOMPARE(store.loadReport().unreadableOnDefaults, !fromBackup);
        QVERIFY(!store.loadReport().isEmpty());
        QCOMPARE(ConfigMigration::isCriticallyCorrupt(store.configDirectory()), !fromBackup);
        // Loading touched neither file.
        QCOMPARE(read(kPrimary), std::optional(primary));
        QCOMPARE(read(kBackup), backup.isEmpty() ? std::nullopt : std::optional(backup));

        // Saving replaces the broken primary but never puts it over the backup.
        store.config().clipboardMaxItems = 7;
        store.persist();
        QCOMPARE(read(kBackup), backup.isEmpty() ? std::nullopt : std::optional(backup));
        QCOMPARE(read(u"config.json.unreadable"_s), primary.isEmpty() ? std::nullopt : std::optional(primary));
        QCOMPARE(ConfigMigration::decode(*read(kPrimary))->clipboardMaxItems, qint64(7));
        QVERIFY(!ConfigMigration::isCriticallyCorrupt(store.configDirectory()));
    }

    void unreadablePrimaryUsesTheBackup()
    {
        test::TempHome home;
        QVERIFY(QDir().mkpath(dataFile(kPrimary))); // a folder where the file should be
        write(kBackup, kGood);
        ConfigStore store;
        QCOMPARE(store.config().engineMode, EngineMode::Cloud);
        QVERIFY(!logText().contains(kDecodeFailed));
    }

    // A lost or broken config.json with a good backup: the user's settings outlive every start.
    void damagedPrimaryKeepsTheSettingsOverThreeStarts_data()
    {
        QTest::addColumn<QByteArray>("primary"); // null: no file
        QTest::addColumn<bool>("restored"); // config.json holds the backup's record after a start
        QTest::newRow("missing") << QByteArray() << true;
        QTest::newRow("does not decode") << "{\"ui_language\":"_ba << false;
    }
    void damagedPrimaryKeepsTheSettingsOverThreeStarts()
    {
        QFETCH(QByteArray, primary);
        QFETCH(bool, restored);
        test::TempHome home;
        AppConfig saved = AppConfig::defaults();
        saved.uiLanguage = u"de"_s;
        write(kBackup, ConfigMigration::encode(saved));
        if (!primary.isNull())
            write(kPrimary, primary);
        QVERIFY(!ConfigMigration::isCriticallyCorrupt(Paths::dataDir()));

        const auto languageIn = [](const QString &name) -> std::optional<QString> {
            const auto bytes = read(name);
            const auto config = bytes ? ConfigMigration::decode(*bytes) : std::nullopt;
            return config ? std::optional(config->uiLanguage) : std::nullopt;
        };
        for (int start = 1; start <= 3; ++start) {
            ConfigStore store;
            QCOMPARE(store.config().uiLanguage, u"de"_s);
            QCOMPARE(languageIn(kBackup), std::optional(u"de"_s));
            QCOMPARE(languageIn(kPrimary), restored ? std::optional(u"de"_s) : std::nullopt);
        }
        ConfigStore store;
        store.config().clipboardMaxItems = 9;
        store.persist();
        QCOMPARE(languageIn(kPrimary), std::optional(u"de"_s));
        QCOMPARE(languageIn(kBackup), std::optional(u"de"_s));
    }

    void persistKeepsTheGoodPreviousFile()
    {
        test::TempHome home;
        ConfigStore store;
        const QByteArray first = *read(kPrimary);
        store.config().engineMode = EngineMode::Local;
        store.persist();
        QCOMPARE(read(kBackup), std::optional(first));
        QCOMPARE(ConfigMigration::load(store.configDirectory()).engineMode, EngineMode::Local);
    }

    // A load of a file the backup already holds writes nothing; a changed file is backed up.
    void reloadingAnUnchangedFileWritesNoBackup()
    {
        test::TempHome home;
        write(kPrimary, kGood);
        ConfigMigration::load(Paths::dataDir());
        QCOMPARE(read(kBackup), std::optional(kGood));
        const QDateTime old(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        {
            QFile backup(dataFile(kBackup));
            QVERIFY(backup.open(QIODevice::ReadWrite));
            QVERIFY(backup.setFileTime(old, QFileDevice::FileModificationTime));
        }
        ConfigMigration::load(Paths::dataDir());
        QCOMPARE(QFileInfo(dataFile(kBackup)).lastModified().toUTC(), old);

        const QByteArray changed = R"({"config_schema_version":1,"engine_mode":"local"})";
        write(kPrimary, changed);
        QCOMPARE(ConfigMigration::load(Paths::dataDir()).engineMode, EngineMode::Local);
        QCOMPARE(read(kBackup), std::optional(changed));
    }

    void badHudValueKeepsTheRest()
    {
        test::TempHome home;
        write(kPrimary,
            R"({"config_schema_version":1,"engine_mode":"cloud","hud_config":{"surfaceTheme":"sepia","micStyle":"dot"}})");
        ConfigStore store;
        QCOMPARE(store.config().engineMode, EngineMode::Cloud);
        QCOMPARE(store.config().hudConfig.micStyle, HudMicStyle::Dot);
        QCOMPARE(store.config().hudConfig.surfaceTheme, HudSurfaceTheme::Dark);
        QVERIFY(logText().contains(
            u"[ERROR] Config: unreadable values set to their defaults: hud_config.surfaceTheme (file kept as config.json.unreadable)"_s));
        QVERIFY(!logText().contains(kDecodeFailed));
    }

    void savingSettings()
    {
        test::TempHome home;
        ConfigStore store;
        store.saveMicrophoneDeviceID(u"mic-1"_s);
        QVERIFY(read(kPrimary)->contains("\"microphone_device_id\" : \"mic-1\""));
        store.saveMicrophoneDeviceID(QString());
        QVERIFY(!store.config().microphoneDeviceID);
        QVERIFY(!read(kPrimary)->contains("microphone_device_id"));

        HudConfig hud;
        hud.anchorPreset = HudAnchorPreset::TopCenter;
        QObject context;
        std::optional<HudConfig> posted;
        std::optional<HudAnchorPreset> onDisk;
        NotificationCenter::shared().observe(kHudConfigChangedNotification, &context, [&](const QVariantMap &info) {
            posted = info.value(kHudConfigUserInfoKey).value<HudConfig>();
            onDisk = ConfigMigration::load(Paths::dataDir()).hudConfig.anchorPreset;
        });
        store.saveHudConfig(hud);
        QCOMPARE(posted, std::optional(hud));
        QCOMPARE(onDisk, std::optional(HudAnchorPreset::TopCenter));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestConfigStore)
#include "tst_configstore.moc"
