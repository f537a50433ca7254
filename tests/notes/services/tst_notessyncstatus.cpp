/*
 * Checks the sync state shown for notes: how it is worked out from local facts, how it is
 * published and how it reads in several languages. refreshFromLocal() combines the configuration,
 * the network state and the facts of the journal reader into one State. setState() writes a state
 * directly, and both emit stateChanged. statusText() turns the current state into text through the
 * shared AppLanguageStore, which therefore has to be set first.
 */
#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/config/ConfigStore.h"
#include "notes/services/NotesSyncStatus.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::AppLanguageStore;
using murmela::ConfigStore;
using murmela::NetworkMonitor;
using murmela::NotesStorage;
using murmela::NotesSyncStatus;
using State = NotesSyncStatus::State;
using Facts = NotesSyncStatus::JournalFacts;

namespace {

// Where the configuration says notes live; none: no configuration yet.
enum class Configured { none, localOnly, cloudSync };

} // namespace

// Has to stand at global scope, outside the unnamed namespace of the enum, and lets it serve as a
// test data column.
Q_DECLARE_METATYPE(Configured)

namespace QTest {
// Makes a failed QCOMPARE print the state's contents. It has to come before the first comparison
// of states, since a template can't be specialised after it has been used. QtTest frees the result
// with delete[], hence qstrdup(). The message is filled in last, so that a "%1" inside it isn't
// taken for a placeholder.
template <> char *toString(const State &state)
{
    return qstrdup(qPrintable(QStringLiteral("kind %1 version %2 message \"%3\"")
                                  .arg(int(state.kind()))
                                  .arg(state.version())
                                  .arg(state.message())));
}
} // namespace QTest

class TestNotesSyncStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_home = std::make_unique<murmela::test::TempHome>(); }
    void cleanup()
    {
        // statusText() shares a store that lives on its own stack, so the pointer has to be
        // cleared before another test could follow it.
        AppLanguageStore::setShared(nullptr);
        m_home.reset();
    }

    void refreshFromLocal_data()
    {
        QTest::addColumn<Configured>("configured");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<qint64>("cloud");
        QTest::addColumn<qint64>("confirmed");
        QTest::addColumn<State>("expected");
        // The one row that ends as synced: cloud storage, online, no local changes, and equal
        // versions above 0.
        QTest::newRow("synced") << Configured::cloudSync << true << false << qint64(7) << qint64(7) << State::synced(7);
        // The cloud is at 8 but only 7 is confirmed, so the notes can't be called synced.
        QTest::newRow("confirmed behind the cloud")
            << Configured::cloudSync << true << false << qint64(8) << qint64(7) << State::idle();
        QTest::newRow("changes wait for the next sync")
            << Configured::cloudSync << true << true << qint64(7) << qint64(7) << State::idle();
        // The versions are equal, but 0 doesn't count as a version that has been synced.
        QTest::newRow("version 0 is never synced")
            << Configured::cloudSync << true << false << qint64(0) << qint64(0) << State::idle();
        // The network is looked at before the journal: with the same facts, the online row above
        // gives idle.
        QTest::newRow("offline wins over changes and versions")
            << Configured::cloudSync << false << true << qint64(7) << qint64(7) << State::offline();
        QTest::newRow("offline wins over matching versions")
            << Configured::cloudSync << false << false << qint64(7) << qint64(7) << State::offline();
        QTest::newRow("local only with changes")
            << Configured::localOnly << true << true << qint64(7) << qint64(7) << State::idle();
        // Being offline matters only for cloud storage. Notes kept on this computer stay idle
        // without a network.
        QTest::newRow("local only and offline")
            << Configured::localOnly << false << false << qint64(7) << qint64(7) << State::idle();
        // Without a configuration the result is the same as for local storage, even when offline.
        QTest::newRow("no configuration yet")
            << Configured::none << false << false << qint64(7) << qint64(7) << State::idle();
    }

    void refreshFromLocal()
    {
        QFETCH(Configured, configured);
        QFETCH(bool, online);
        QFETCH(bool, dirty);
        QFETCH(qint64, cloud);
        QFETCH(qint64, confirmed);
        QFETCH(State, expected);
        NetworkMonitor network;
        // Hands the monitor its state directly, so the test doesn't depend on the network of the
        // computer it runs on.
        network.pathUpdated(
            online ? QNetworkInformation::Reachability::Online : QNetworkInformation::Reachability::Disconnected);
        // Declared before the status, like the monitor, so that both outlive the object that
        // refers to them.
        ConfigStore config;
        // Configured::none gets LocalOnly here as well, but that has no effect because the store
        // isn't attached in that case.
        config.config().notesStorage
            = configured == Configured::cloudSync ? NotesStorage::CloudSync : NotesStorage::LocalOnly;
        NotesSyncStatus status(network);
        status.attach(configured == Configured::none ? nullptr : &config);
        // The lambda copies the values of the row, and the reader supplies them when the state is
        // worked out.
        status.setJournalReader([=] { return Facts {dirty, cloud, confirmed}; });
        // A state left by an earlier pass is recomputed, not kept.
        status.setState(State::failed(QStringLiteral("earlier")));
        status.refreshFromLocal();
        QCOMPARE(status.state(), expected);
    }

    void withoutAJournalNothingIsSynced()
    {
        NetworkMonitor network;
        ConfigStore config;
        config.config().notesStorage = NotesStorage::CloudSync;
        NotesSyncStatus status(network);
        status.attach(&config);
        // No journal reader is set, so nothing backs up this earlier state and the refresh must
        // replace it with idle, even with cloud storage.
        status.setState(State::synced(3));
        status.refreshFromLocal();
        QCOMPARE(status.state(), State::idle());
    }

    void everyWritePublishes()
    {
        NetworkMonitor network;
        NotesSyncStatus status(network);
        // A new status is idle before anything has been attached or refreshed.
        QCOMPARE(status.state(), State::idle());
        // Counts the writes from here on. The repeated syncing isn't filtered out, and the
        // refresh, with no configuration attached, adds an idle: three signals for three writes.
        QSignalSpy changes(&status, &NotesSyncStatus::stateChanged);
        status.setState(State::syncing());
        status.setState(State::syncing());
        status.refreshFromLocal();
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes.at(0).at(0).value<State>(), State::syncing());
        QCOMPARE(changes.at(2).at(0).value<State>(), State::idle());
    }

    void statesCompareByCaseAndPayload()
    {
        QCOMPARE(State::synced(2), State::synced(2));
        QVERIFY(State::synced(2) != State::synced(3));
        QVERIFY(State::failed(QStringLiteral("a")) != State::failed(QStringLiteral("b")));
        QVERIFY(State::idle() != State::offline());
        // The two remain different values, although refreshFromLocal() gives idle for version 0.
        QVERIFY(State::synced(0) != State::idle());
    }

    void statusText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("expected");
        // The version is grouped as the language does it: 12345 becomes "12,345" in English and
        // "12.345" in German.
        QTest::newRow("en synced") << "en" << State::synced(12345) << "Synced (version 12,345)";
        QTest::newRow("de synced") << "de" << State::synced(12345) << "Synchronisiert (Version 12.345)";
        // French groups with a narrow no-break space, written as an escape because it can't be
        // told from a normal space in the source.
        QTest::newRow("fr synced") << "fr" << State::synced(12345)
                                   << QStringLiteral("Synchronisé (version 12\u202f345)");
        QTest::newRow("en idle") << "en" << State::idle() << "Saved on this computer";
        QTest::newRow("ru idle") << "ru" << State::idle() << QStringLiteral("Сохранено на этом компьютере");
        QTest::newRow("en syncing") << "en" << State::syncing() << QStringLiteral("Syncing notes…");
        QTest::newRow("ja syncing") << "ja" << State::syncing() << QStringLiteral("メモを同期しています…");
        QTest::newRow("en offline") << "en" << State::offline() << "Offline. Notes sync when you are back online.";
        QTest::newRow("es offline") << "es" << State::offline()
                                    << QStringLiteral(
                                           "Sin conexión. Las notas se sincronizan cuando vuelvas a estar en línea.");
        // The message stands as given, placeholders and all, in any language.
        QTest::newRow("en failed") << "en" << State::failed(QStringLiteral("Sync failed: %@ 50%"))
                                   << "Sync failed: %@ 50%";
        // The message isn't translated: the English text also stands in a Chinese interface.
        QTest::newRow("zh-Hans failed") << "zh-Hans" << State::failed(QStringLiteral("Sync failed")) << "Sync failed";
    }

    void statusText()
    {
        QFETCH(QString, language);
        QFETCH(State, state);
        QFETCH(QString, expected);
        // The language of the row is the only one offered to the store, so the system's own
        // languages don't influence the result.
        AppLanguageStore strings(AppLanguageStore::kBundledTables, QStringList {language});
        AppLanguageStore::setShared(&strings);
        // Stops here if the store settled on another language, instead of failing later with a
        // puzzling difference in the text.
        QCOMPARE(murmela::toRaw(strings.current()), language);
        NetworkMonitor network;
        NotesSyncStatus status(network);
        // The state is set directly, so neither a configuration nor a journal is needed to test
        // the wording.
        status.setState(state);
        QCOMPARE(status.statusText(), expected);
    }

private:
    // Held by pointer so that init() and cleanup() can give each test and each data row a home of
    // its own.
    std::unique_ptr<murmela::test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestNotesSyncStatus)
#include "tst_notessyncstatus.moc"
