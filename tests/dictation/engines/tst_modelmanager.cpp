/*
 * Checks how the model manager reports a model load, from a fresh manager through a successful
 * load to a failed one. Each test puts a backend in an engine and the manager over that engine,
 * then drives the manager's coroutines to their end with runTask before it looks at the result.
 * State, snapshots, last error and status label are read back together, so they have to agree, and
 * signal spies count the changes made along the way.
 */
#include <chrono>
#include <memory>

#include <QSignalSpy>
#include <QtTest>

#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/engines/PocketSphinxBackend.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeSpeechBackend.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;
using murmela::AppLanguageStore;
using murmela::LocalEngine;
using murmela::ModelManager;
using murmela::test::FakeSpeechBackend;
using murmela::test::runTask;
using ModelState = LocalEngine::ModelState;

// Qt Test runs each private slot as a test of its own; they share no members, so their order does
// not matter.
class TestModelManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsNotLoadedEvenWithTheModelOnDisk()
    {
        LocalEngine engine(std::make_shared<FakeSpeechBackend>());
        ModelManager manager(engine);
        // No task has run yet, so these values come from construction alone.
        QCOMPARE(manager.state(), ModelState::notLoaded());
        // Expected labels go through the same string store, so the checks do not depend on the
        // language in use.
        QCOMPARE(manager.localizedStatusLabel(), AppLanguageStore::shared().t(u"offline.notDownloaded"));
        QVERIFY(!manager.offlineLoadingSnapshot());
        QVERIFY(!manager.isReadySnapshot());
    }

    void anInstalledModelCountsAsDownloaded()
    {
        auto fake = std::make_shared<FakeSpeechBackend>();
        fake->addLoad(FakeSpeechBackend::after(50ms));
        LocalEngine engine(fake);
        ModelManager manager(engine);

        QSignalSpy downloading(&manager, &ModelManager::isDownloadingChanged);
        bool loadingWhileDownloading = false;
        // The slot runs inside the emission, on the same thread, so it sees the snapshots as they
        // are mid-download; after runTask that moment is gone.
        connect(&manager, &ModelManager::isDownloadingChanged, this, [&](bool now) {
            if (now)
                loadingWhileDownloading = manager.offlineLoadingSnapshot() && !manager.isReadySnapshot();
        });
        runTask(manager.downloadOfflineModel());
        QVERIFY(loadingWhileDownloading);
        // One change to true and one back to false.
        QCOMPARE(downloading.count(), 2);
        QCOMPARE(manager.state(), ModelState::ready());
        QVERIFY(manager.isReadySnapshot());
        QVERIFY(!manager.offlineLoadingSnapshot());
        QVERIFY(!manager.isDownloading());
        QCOMPARE(manager.lastError(), std::nullopt);
        QCOMPARE(manager.localizedStatusLabel(), AppLanguageStore::shared().t(u"offline.ready"));
    }

    void aMissingModelFailsNamingThePackage()
    {
        murmela::test::TempHome home;
        // Nothing creates this folder, so the load fails even where the package is installed.
        LocalEngine engine(std::make_shared<murmela::PocketSphinxBackend>(home.filePath(QStringLiteral("no-model"))));
        ModelManager manager(engine);
        QVERIFY(ModelManager::installedModelSummary(engine).contains(QStringLiteral("pocketsphinx-en-us")));

        runTask(manager.downloadOfflineModel());
        // QVERIFY leaves the test when it fails, so the dereferences below have a message to read.
        QVERIFY(manager.lastError());
        QVERIFY2(manager.lastError()->contains(QStringLiteral("pocketsphinx-en-us")), qPrintable(*manager.lastError()));
        QCOMPARE(manager.state(), ModelState::failed(*manager.lastError()));
        QVERIFY(!manager.isDownloading());
        QCOMPARE(manager.localizedStatusLabel(), AppLanguageStore::shared().t(u"offline.failed"));

        // The refresh after the download keeps the failure: the engine reports the same.
        runTask(manager.refreshState());
        QCOMPARE(manager.state(), ModelState::failed(*manager.lastError()));

        // A new download clears the old error before it starts.
        QSignalSpy errors(&manager, &ModelManager::lastErrorChanged);
        runTask(manager.downloadOfflineModel());
        // The spy starts after the first failure: one change empties the old message, the other
        // sets the new one.
        QCOMPARE(errors.count(), 2);
        QVERIFY(manager.lastError());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestModelManager)
#include "tst_modelmanager.moc"
