/*
 * Checks AppLanguageStore against small JSON tables written to a temporary directory, so the
 * expected texts do not depend on the bundled translations; only the display name test reads
 * those. The flow is construction from a list of preferred languages, then optionally attach() to
 * a ConfigStore, which can override that start, then setLanguage(). The tests that attach a
 * configuration create a TempHome first and judge persistence by reading config.json back from
 * disk, not by asking the object in memory.
 */
#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/ConfigStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::AppLanguage;
using murmela::AppLanguageStore;

namespace {

// English with two keys, Russian with one of them, German unreadable.
struct Tables
{
    // The directory is deleted with this object, and setLanguage() may read a table long after
    // construction, so the tests declare Tables before the store and it is destroyed after it.
    QTemporaryDir dir;
    Tables()
    {
        write(QStringLiteral("en"), R"({"greeting": "Hello", "only.english": "English only"})");
        write(QStringLiteral("ru"), R"({"greeting": "Привет"})");
        // Well-formed JSON, but the value is a number instead of a string.
        write(QStringLiteral("de"), R"({"greeting": 5})");
    }
    void write(const QString &code, const QByteArray &content)
    {
        QFile file(dir.filePath(code + QStringLiteral(".json")));
        // A failed open writes nothing and is not reported here; it shows up later as a failing
        // lookup.
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
};

// Uses a new ConfigStore only to find the directory, then parses the file itself. A missing file,
// broken JSON or an absent key all end as an empty string, which matches none of the expected
// codes.
QString storedLanguage()
{
    QFile file(murmela::ConfigStore().configDirectory() + QStringLiteral("/config.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("ui_language")).toString();
}

} // namespace

class TestAppLanguageStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsInTheSystemLanguage_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<AppLanguage>("expected");
        QTest::newRow("empty list") << QStringList() << AppLanguage::En;
        // A code with a region still selects its language, and the first entry wins over the "en"
        // after it.
        QTest::newRow("russian") << QStringList {QStringLiteral("ru-RU"), QStringLiteral("en")} << AppLanguage::Ru;
        QTest::newRow("unknown") << QStringList {QStringLiteral("uk")} << AppLanguage::En;
    }

    void startsInTheSystemLanguage()
    {
        QFETCH(QStringList, preferred);
        Tables tables;
        AppLanguageStore store(tables.dir.path(), preferred);
        QTEST(store.current(), "expected");
        // Choosing the initial language does not count as a change.
        QCOMPARE(store.revision(), 0);
    }

    // The first three lookups walk the chain: "greeting" is in the Russian table, "only.english"
    // only in the English one, and "nowhere.at.all" in neither, so the key comes back.
    void looksUpWithEnglishAndTheKeyAsFallbacks()
    {
        Tables tables;
        AppLanguageStore store(tables.dir.path(), QStringList {QStringLiteral("ru")});
        QCOMPARE(store.t(u"greeting"), QStringLiteral("Привет"));
        QCOMPARE(store.t(u"only.english"), QStringLiteral("English only"));
        QCOMPARE(store.t(u"nowhere.at.all"), QStringLiteral("nowhere.at.all"));
        // An unreadable table falls back to the English one.
        store.setLanguage(AppLanguage::De, false);
        QCOMPARE(store.strings().value(QStringLiteral("greeting")), QStringLiteral("Hello"));
        // No table at all: the keys themselves.
        AppLanguageStore empty(QStringLiteral("/nonexistent"), QStringList {QStringLiteral("en")});
        QVERIFY(empty.strings().isEmpty());
        QCOMPARE(empty.t(u"greeting"), QStringLiteral("greeting"));
    }

    void attachAdoptsAValidConfiguredLanguageWithoutWriting()
    {
        murmela::test::TempHome home;
        Tables tables;
        murmela::ConfigStore config;
        config.config().uiLanguage = QStringLiteral("ru");
        config.persist();
        AppLanguageStore store(tables.dir.path(), QStringList {QStringLiteral("en")});
        // Created before attach(), so the one signal counted below is the one attach() sends.
        QSignalSpy revisions(&store, &AppLanguageStore::revisionChanged);
        store.attach(&config);
        QCOMPARE(store.current(), AppLanguage::Ru);
        QCOMPARE(store.revision(), 1);
        QCOMPARE(revisions.size(), 1);

        // The same language again: nothing reloaded or written, the revision still grows.
        config.config().uiLanguage = QStringLiteral("changed in memory only");
        store.setLanguage(AppLanguage::Ru, true);
        QCOMPARE(store.revision(), 2);
        // The in-memory edit is the probe: had the call saved the configuration as it stood, the
        // file would now hold that text instead of "ru".
        QCOMPARE(storedLanguage(), QStringLiteral("ru"));

        store.setLanguage(AppLanguage::En, true);
        QCOMPARE(store.t(u"greeting"), QStringLiteral("Hello"));
        QCOMPARE(storedLanguage(), QStringLiteral("en"));
    }

    void attachReplacesAnUnknownCodeWithTheSystemLanguage()
    {
        murmela::test::TempHome home;
        Tables tables;
        murmela::ConfigStore config;
        config.config().uiLanguage = QStringLiteral("RU"); // codes are case-sensitive
        config.persist();
        AppLanguageStore store(tables.dir.path(), QStringList {QStringLiteral("ru-RU")});
        // Moves the store off Russian, so the Ru seen below can only come from attach().
        store.setLanguage(AppLanguage::En, false);
        const int revision = store.revision();
        store.attach(&config);
        QCOMPARE(store.current(), AppLanguage::Ru);
        // Unlike adopting a valid code, which raised the revision to 1 in the test above, this
        // path leaves it alone.
        QCOMPARE(store.revision(), revision);
        // The replacement is also written back, so the file changes from "RU" to "ru".
        QCOMPARE(storedLanguage(), QStringLiteral("ru"));
    }

    void displayNamesComeFromTheSharedStore()
    {
        Tables tables;
        AppLanguageStore store(QStringLiteral(":/l10n"), QStringList {QStringLiteral("ru")});
        AppLanguageStore::setShared(&store);
        QCOMPARE(murmela::displayName(murmela::HistoryRetention::Days7), QStringLiteral("7 дней"));
        // The shared pointer still refers to this store, so the next name follows its new language
        // without another setShared().
        store.setLanguage(AppLanguage::En, false);
        QCOMPARE(murmela::displayName(murmela::AutoCleanupLevel::Aggressive), QStringLiteral("Aggressive"));
        // The store is a local variable, so the shared pointer must be cleared before it goes out
        // of scope.
        AppLanguageStore::setShared(nullptr);
    }
};

// The test class is defined in a .cpp file, so the moc output has to be included after it; without
// that the Q_OBJECT members have no definition.
MURMELA_TEST_GUILESS_MAIN(TestAppLanguageStore)
#include "tst_applanguagestore.moc"
