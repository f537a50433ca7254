/*
 * Runs the window model against a fake HTTP service and real store files in a temporary home, and
 * checks what it shows, requests and saves. Before each test the service, the stores and the
 * installed host are built anew, and afterwards they are taken down in dependency order. A typical
 * test adds routes, reloads the list, selects a notebook and then compares the model's state with
 * the service's request counts and the offline cache. Since the model works asynchronously, many
 * checks retry until the state arrives, and held responses fix the order in which answers come in.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"

#include "mind/stores/MindLocalStores.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "mind/window/MindWindowModel.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

QJsonObject notebookJson(const QString &id)
{
    return {{u"id"_s, id}, {u"title"_s, u"Notebook "_s + id}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
}

// The status matters only to the polling test, which passes "processing"; the other tests take the
// default "ready".
QJsonObject sourceJson(const QString &notebook, const QString &id, const QString &status = u"ready"_s)
{
    return {{u"id"_s, id}, {u"notebook_id"_s, notebook}, {u"type"_s, u"text"_s}, {u"title"_s, id},
        {u"status"_s, status}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
}

// The detail answer is the notebook object itself with its sources nested inside, so one request
// brings both.
QJsonObject detailJson(const QString &id, const QJsonArray &sources)
{
    QJsonObject detail = notebookJson(id);
    detail.insert(u"sources"_s, sources);
    return detail;
}

// The message id starts with the notebook's id, as in "A-m1" for A. The switching test relies on
// that prefix to tell whose chat is on show.
QJsonObject chatJson(const QString &notebook)
{
    const QJsonObject message {{u"id"_s, notebook + u"-m1"_s}, {u"role"_s, u"assistant"_s},
        {u"content"_s, u"about "_s + notebook}, {u"created_at"_s, u"t"_s}};
    return {{u"items"_s, QJsonArray {message}}};
}

} // namespace

class TestMindWindowModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_fake;
    std::unique_ptr<MindStoreWriter> m_writer;
    std::unique_ptr<MindOfflineCache> m_cache;
    std::unique_ptr<MindOutbox> m_outbox;
    std::unique_ptr<MindCache> m_listCache;
    std::unique_ptr<MindOfflinePackStore> m_packs;
    TestMindHost m_host;

    // Hands out plain pointers that the fixture keeps owning. A model built from them has to be
    // gone before cleanup() runs, which holds as long as it is a local of the test.
    MindWindowStores stores() const { return {m_cache.get(), m_outbox.get(), m_listCache.get(), m_packs.get()}; }

    // Sets up the detail and chat answers for one notebook, plus a lock answer of "not locked".
    // Pass false for unlocked when the test registers its own answer for the lock path.
    void route(const QString &id, const QJsonArray &sources, bool unlocked = true)
    {
        m_fake->addRoute("GET", u"/v1/mind/notebooks/"_s + id, FakeResponse::json(200, detailJson(id, sources)));
        m_fake->addRoute("GET", u"/v1/mind/notebooks/"_s + id + u"/chat"_s, FakeResponse::json(200, chatJson(id)));
        if (unlocked)
            m_fake->addRoute("GET", u"/v1/mind/notebooks/"_s + id + u"/lock"_s,
                FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, id}, {u"locked"_s, false}}));
    }

private Q_SLOTS:
    // Runs before each test and before each data row, so no row sees files, routes or request
    // counts of the row before.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_fake = std::make_unique<FakeService>();
        // The service has to be listening before its base URL is read for the host below.
        QVERIFY(m_fake->start());
        m_writer = std::make_unique<MindStoreWriter>();
        const QString data = m_home->filePath(u".murmela/"_s);
        m_cache = std::make_unique<MindOfflineCache>(data + u"mind_offline_cache.json"_s, m_writer.get());
        m_outbox = std::make_unique<MindOutbox>(data + u"mind_outbox.json"_s, m_writer.get());
        m_listCache = std::make_unique<MindCache>(data + u"mind_cache.json"_s, m_writer.get());
        m_packs = std::make_unique<MindOfflinePackStore>(data + u"mind_offline_packs"_s, m_writer.get());
        // Starts from a fresh host because some tests clear its token; without this the next test
        // would begin signed out.
        m_host = TestMindHost();
        m_host.base = m_fake->baseUrl(u"/v1/"_s).toString();
        MindHost::install(&m_host);
        // The list holds A and B only. N, which the notification test creates, is therefore not in
        // it until the model adds it.
        m_fake->addRoute("GET", u"/v1/mind/notebooks"_s,
            FakeResponse::json(
                200, QJsonObject {{u"items"_s, QJsonArray {notebookJson(u"A"_s), notebookJson(u"B"_s)}}}));
    }

    void cleanup()
    {
        // The host is withdrawn first, as it points at the fake service. Pending writes are then
        // flushed while the stores and the temporary home still exist. The stores go before the
        // writer they point to, and the home goes last because their files lie in it.
        MindHost::install(nullptr);
        m_writer->flush();
        m_packs.reset();
        m_listCache.reset();
        m_outbox.reset();
        m_cache.reset();
        m_writer.reset();
        m_fake.reset();
        m_home.reset();
    }

    // Opens A, switches to B while A's content is still on its way, and then lets the answers
    // arrive. A's late data must reach A's cache entry without showing up in B's window.
    void switchDuringASlowLoadKeepsEachNotebooksOwnData()
    {
        route(u"A"_s, {sourceJson(u"A"_s, u"a1"_s), sourceJson(u"A"_s, u"a2"_s)});
        route(u"B"_s, {sourceJson(u"B"_s, u"b1"_s)});
        MindWindowModel model(stores());
        runTask(model.reload());
        // Counts mismatches instead of checking inside the lambda, since a failing QCOMPARE there
        // would return only from the lambda and the test would go on.
        int foreign = 0;
        // Looks at every change signal, not just the end state, so another notebook's data shown
        // for a moment is counted as well. With nothing selected the chat check falls back to "-",
        // a prefix no message id has, so a message still on show then counts too.
        connect(&model, &MindWindowModel::changed, this, [&] {
            for (const MindClient::Source &s : model.sources())
                foreign += s.notebook_id != model.selectedID().value_or(QString());
            for (const MindClient::ChatMessage &m : model.chatMessages())
                foreign += !m.id.startsWith(model.selectedID().value_or(u"-"_s));
        });

        // The lock answers come at once; the content is asked for after them.
        for (const QString &path : {u"/v1/mind/notebooks/A"_s, u"/v1/mind/notebooks/A/chat"_s,
                 u"/v1/mind/notebooks/B"_s, u"/v1/mind/notebooks/B/chat"_s})
            m_fake->holdResponsesTo("GET", path);
        model.selectNotebook(u"A"_s);
        // Waits until A's request has reached the service. Switching earlier could mean that it
        // was never sent, and there would be no late answer to test.
        QTRY_COMPARE(m_fake->count("GET", u"/v1/mind/notebooks/A"_s), 1);
        model.selectNotebook(u"B"_s);
        QTRY_COMPARE(m_fake->count("GET", u"/v1/mind/notebooks/B"_s), 1);
        // A's answers arrive first, while B is open.
        m_fake->releaseHeld();
        // A's entry can be filled only by the answer that came after the switch, so waiting for it
        // shows that the late answer was processed before the mismatches are compared.
        QTRY_VERIFY(m_cache->load(u"A"_s).has_value());
        QTRY_VERIFY(m_cache->load(u"B"_s).has_value());
        QTRY_COMPARE(model.sources().size(), 1);

        QCOMPARE(foreign, 0);
        QCOMPARE(model.sources().first().id, u"b1"_s);
        QCOMPARE(model.chatMessages().first().id, u"B-m1"_s);
        QCOMPARE(m_cache->load(u"A"_s)->sources.size(), 2);
        QCOMPARE(m_cache->load(u"A"_s)->chat.first().id, u"A-m1"_s);
        QCOMPARE(m_cache->load(u"B"_s)->chat.first().id, u"B-m1"_s);
        // The scope must not have picked up A's source from the late answer either.
        QVERIFY(!model.chatSourceScope().contains(u"a1"_s));
    }

    void aLockedNotebookStaysGated_data()
    {
        QTest::addColumn<bool>("knownLocked");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("lockStatus"); // 0: the connection drops
        QTest::addColumn<bool>("storedToken");
        QTest::addColumn<bool>("unlocked");
        // The first three rows have a notebook last known as locked and no usable answer: it stays
        // shut. The fourth differs from the first only in its stored token, which is enough to
        // open it while the lock call still fails.
        QTest::newRow("online, lock call fails") << true << true << 500 << false << false;
        QTest::newRow("online, connection drops") << true << true << 0 << false << false;
        QTest::newRow("offline, signed out") << true << false << 500 << false << false;
        QTest::newRow("locked, token stored") << true << true << 500 << true << true;
        // Nothing is remembered about this notebook and the call fails, so the missing knowledge
        // itself has to count as locked.
        QTest::newRow("never seen, no answer") << false << true << 500 << false << false;
    }

    void aLockedNotebookStaysGated()
    {
        QFETCH(bool, knownLocked);
        QFETCH(bool, signedIn);
        QFETCH(int, lockStatus);
        QFETCH(bool, storedToken);
        QFETCH(bool, unlocked);
        // Only detail and chat are routed here, which leaves the lock path to the failing answer
        // that follows.
        route(u"A"_s, {}, false);
        m_fake->addRoute("GET", u"/v1/mind/notebooks/A/lock"_s,
            lockStatus ? FakeResponse::json(lockStatus, QJsonObject {{u"error"_s, u"down"_s}})
                       : FakeResponse::hungUp());
        if (knownLocked)
            m_cache->setLastKnownLocked(u"A"_s, true);
        if (!signedIn)
            m_host.token.reset();
        MindWindowModel model(stores());
        model.setUnlockTokenLookup(
            [&](const QString &) { return storedToken ? std::optional(u"unlock"_s) : std::optional<QString>(); });
        runTask(model.reload());
        model.selectNotebook(u"A"_s);
        // Before the answer the last one holds; a notebook never seen stays shut.
        QCOMPARE(model.notebookUnlocked(), unlocked);
        // A failed call also settles the question: the lock then counts as known, and the result
        // is the same as before the call.
        runTask(model.checkNotebookLock(u"A"_s));
        QVERIFY(model.notebookLockKnown());
        QCOMPARE(model.notebookUnlocked(), unlocked);
    }

    // A locked notebook with no sources: no add-sources sheet and no request for its content
    // until its password was given; then it opens as an empty one does.
    void aLockedEmptyNotebookOpensNothingBeforeItsPassword()
    {
        route(u"A"_s, {}, false);
        m_fake->addRoute("GET", u"/v1/mind/notebooks/A/lock"_s,
            FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, u"A"_s}, {u"locked"_s, true}}));
        // The lookup captures this variable by reference, so assigning it later acts like a
        // password given while the window is open.
        std::optional<QString> token;
        MindWindowModel model(stores());
        model.setUnlockTokenLookup([&](const QString &) { return token; });
        runTask(model.reload());
        model.selectNotebook(u"A"_s);
        runTask(model.checkNotebookLock(u"A"_s));
        QVERIFY(model.notebookLockKnown());
        QVERIFY(!model.notebookUnlocked());
        // The request to show the sheet is refused while the notebook is shut; the getter still
        // answers false right after the call.
        model.setShowAddSourcesSheet(true);
        QVERIFY(!model.showAddSourcesSheet());
        QCOMPARE(m_fake->count("GET", u"/v1/mind/notebooks/A"_s), 0);
        QCOMPARE(m_fake->count("GET", u"/v1/mind/notebooks/A/chat"_s), 0);

        token = u"unlock"_s;
        // The new token takes effect through another lock check. That check has to fetch the
        // content, exactly once, and the sheet then appears because the notebook has no sources.
        runTask(model.checkNotebookLock(u"A"_s));
        QVERIFY(model.notebookUnlocked());
        QTRY_VERIFY(model.showAddSourcesSheet());
        QCOMPARE(m_fake->count("GET", u"/v1/mind/notebooks/A"_s), 1);
    }

    // No token lookup is set, so the answer "locked" shuts the notebook. The answer must also land
    // in the offline cache, where a later start without a connection can find it.
    void theLockAnswerIsKeptForLater()
    {
        route(u"A"_s, {}, false);
        m_fake->addRoute("GET", u"/v1/mind/notebooks/A/lock"_s,
            FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, u"A"_s}, {u"locked"_s, true}}));
        MindWindowModel model(stores());
        runTask(model.reload());
        model.selectNotebook(u"A"_s);
        runTask(model.checkNotebookLock(u"A"_s));
        QVERIFY(!model.notebookUnlocked());
        QCOMPARE(m_cache->lastKnownLocked(u"A"_s), std::optional(true));
    }

    // A source still processing gives the poll a reason to load. Three states must hold it back: a
    // busy model, a streaming reply and a refresh already running.
    void pollIsIdleWhileBusyStreamingOrInFlight()
    {
        route(u"A"_s, {sourceJson(u"A"_s, u"a1"_s, u"processing"_s)});
        MindWindowModel model(stores());
        runTask(model.reload());
        model.selectNotebook(u"A"_s);
        QTRY_COMPARE(model.sources().size(), 1);
        // Opening the notebook also asks for its offline pack. Waiting for that request keeps it
        // from being counted among the held ones below.
        QTRY_COMPARE(m_fake->count("GET", u"/v1/mind/notebooks/A/offline-pack"_s), 1);
        const int loads = m_fake->count("GET", u"/v1/mind/notebooks/A"_s);

        // Each blocking state is set alone and cleared again, so each has to stop the poll without
        // help from the other.
        model.setBusy(true);
        model.pollProcessingSourcesIfNeeded();
        QVERIFY(!model.refreshInFlight());
        model.setBusy(false);
        model.setStreamingContent(u"partial"_s);
        model.pollProcessingSourcesIfNeeded();
        QVERIFY(!model.refreshInFlight());
        model.setStreamingContent(std::nullopt);

        // Holding the answers keeps the first refresh open while the second poll is tried. One
        // held request, and in the end one load more than before, show that the second poll sent
        // nothing.
        m_fake->holdResponses();
        model.pollProcessingSourcesIfNeeded();
        QVERIFY(model.refreshInFlight());
        model.pollProcessingSourcesIfNeeded();
        QTRY_COMPARE(m_fake->heldCount(), 1);
        m_fake->releaseHeld();
        QTRY_VERIFY(!model.refreshInFlight());
        QCOMPARE(m_fake->count("GET", u"/v1/mind/notebooks/A"_s), loads + 1);
    }

    void selectionResetsTheSourceScope()
    {
        route(u"A"_s, {sourceJson(u"A"_s, u"a1"_s)});
        route(u"B"_s, {});
        MindWindowModel model(stores());
        runTask(model.reload());
        model.selectNotebook(u"A"_s);
        QTRY_COMPARE(model.sources().size(), 1);
        // Switches A's only source off, so that the scope has an entry that could be carried over
        // to B.
        model.setChatSourceScope({{u"a1"_s, false}});
        model.selectNotebook(u"B"_s);
        // Compared without waiting: the scope has to be empty as soon as the selection call
        // returns, before any answer for B.
        QVERIFY(model.chatSourceScope().isEmpty());
    }

    // The list still loads, but the connection drops on A's detail request. The saved copy has to
    // step in, with its message "kept" and the time it was cached.
    void anUnreachableServiceShowsTheOfflineCopy()
    {
        m_cache->save(u"A"_s, {}, {MindClient::ChatMessage {u"A-m1"_s, u"user"_s, u"kept"_s, std::nullopt, u"t"_s}});
        // Saved when it last opened, after the lock's answer.
        m_cache->setLastKnownLocked(u"A"_s, false);
        m_fake->addRoute("GET", u"/v1/mind/notebooks/A"_s, FakeResponse::hungUp());
        MindWindowModel model(stores());
        runTask(model.reload());
        model.selectNotebook(u"A"_s);
        runTask(model.checkNotebookLock(u"A"_s));
        runTask(model.loadDetail(u"A"_s));
        QVERIFY(model.showingOffline());
        QCOMPARE(model.chatMessages().first().content, u"kept"_s);
        QVERIFY(model.offlineCachedAt().has_value());
    }

    // Columns from "creates" on are expectations: how many notebooks are posted and under which
    // title, what the title field holds afterwards, which notebook is selected, whether the sheet
    // shows, how many more list loads follow, whose detail is fetched again, and the outbox count.
    void notificationsChangeTheWindow_data()
    {
        QTest::addColumn<QString>("notification");
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::addColumn<QString>("open");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("createFails");
        QTest::addColumn<QString>("typedTitle");
        QTest::addColumn<int>("creates");
        QTest::addColumn<QString>("sentTitle");
        QTest::addColumn<QString>("titleAfter");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<int>("listLoads");
        QTest::addColumn<QString>("detailOf");
        QTest::addColumn<int>("outbox");

        // Taken from the same language store as the window's texts, so the expected title does not
        // depend on the language in use.
        const QString untitled = AppLanguageStore::shared().t(u"mind.library.untitled");
        const QString newNotebook = QLatin1String(MindWindowModel::kNewNotebookCommand);
        const QString addSources = QLatin1String(MindWindowModel::kAddSourcesCommand);
        const QString refresh = QLatin1String(MindWindowModel::kMainWindowRefresh);
        const QString added = QLatin1String(MindWindowModel::kSourceAdded);
        const QVariantMap none;
        // Two spaces count as no title, so the untitled name is sent; " Trip " in the next row is
        // sent trimmed. Both leave the title field empty after success and expect no list load,
        // since the new notebook is put into the list directly.
        QTest::newRow("new notebook, blank title") << newNotebook << none << QString() << true << false << u"  "_s << 1
                                                   << untitled << QString() << u"N"_s << false << 0 << u"N"_s << 0;
        QTest::newRow("new notebook, typed title") << newNotebook << none << u"A"_s << true << false << u" Trip "_s << 1
                                                   << u"Trip"_s << QString() << u"N"_s << false << 0 << u"N"_s << 0;
        // After a failed create the title that was sent stays in the field and nothing gets
        // selected.
        QTest::newRow("new notebook fails") << newNotebook << none << QString() << true << true << QString() << 1
                                            << untitled << untitled << QString() << false << 0 << QString() << 0;
        // Sources need a notebook to go into. With none open one is created and selected before
        // the sheet shows; with A open the sheet shows at once and nothing is posted.
        QTest::newRow("add sources, none open") << addSources << none << QString() << true << false << QString() << 1
                                                << untitled << QString() << u"N"_s << true << 0 << u"N"_s << 0;
        QTest::newRow("add sources, one open") << addSources << none << u"A"_s << true << false << QString() << 0
                                               << QString() << QString() << u"A"_s << true << 0 << QString() << 0;
        QTest::newRow("add sources, create fails") << addSources << none << QString() << true << true << QString() << 1
                                                   << untitled << untitled << QString() << false << 0 << QString() << 0;
        QTest::newRow("refresh, signed in") << refresh << none << QString() << true << false << QString() << 0
                                            << QString() << QString() << QString() << false << 1 << QString() << 0;
        QTest::newRow("refresh, signed out") << refresh << none << QString() << false << false << QString() << 0
                                             << QString() << QString() << QString() << false << 0 << QString() << 0;
        QTest::newRow("source added, open notebook")
            << added << QVariantMap {{u"notebookID"_s, u"A"_s}} << u"A"_s << true << false << QString() << 0
            << QString() << QString() << u"A"_s << false << 1 << u"A"_s << 0;
        // A source added to B while A is open moves the selection to B and loads its detail.
        QTest::newRow("source added, other notebook")
            << added << QVariantMap {{u"notebookID"_s, u"B"_s}} << u"A"_s << true << false << QString() << 0
            << QString() << QString() << u"B"_s << false << 1 << u"B"_s << 0;
        QTest::newRow("source added, no notebook") << added << none << u"A"_s << true << false << QString() << 0
                                                   << QString() << QString() << u"A"_s << false << 1 << QString() << 0;
        // The number 7 is not taken as an id: the list is loaded again as if no notebook had been
        // named, and A stays selected.
        QTest::newRow("source added, id not text")
            << added << QVariantMap {{u"notebookID"_s, 7}} << u"A"_s << true << false << QString() << 0 << QString()
            << QString() << u"A"_s << false << 1 << QString() << 0;
        QTest::newRow("outbox changed") << QString::fromLatin1(MindWindowModel::kOutboxChanged) << none << QString()
                                        << true << false << QString() << 0 << QString() << QString() << QString()
                                        << false << 0 << QString() << 1;
    }

    void notificationsChangeTheWindow()
    {
        QFETCH(QString, notification);
        QFETCH(QVariantMap, userInfo);
        QFETCH(QString, open);
        QFETCH(bool, signedIn);
        QFETCH(bool, createFails);
        QFETCH(QString, typedTitle);
        QFETCH(int, creates);
        QFETCH(QString, sentTitle);
        QFETCH(QString, titleAfter);
        QFETCH(QString, selected);
        QFETCH(bool, sheet);
        QFETCH(int, listLoads);
        QFETCH(QString, detailOf);
        QFETCH(int, outbox);

        // N is routed as well because a created notebook is opened at once. Each notebook has one
        // source, so a source count of 1 means its detail has arrived, and a new notebook does not
        // bring up the sheet for being empty.
        for (const QString &id : {u"A"_s, u"B"_s, u"N"_s})
            route(id, {sourceJson(id, id + u"1"_s)});
        m_fake->addRoute("POST", u"/v1/mind/notebooks"_s,
            createFails ? FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}})
                        : FakeResponse::json(201, notebookJson(u"N"_s)));
        MindWindowModel model(stores());
        model.setSignedInCheck([signedIn] { return signedIn; });
        runTask(model.reload());
        if (!open.isEmpty()) {
            model.selectNotebook(open);
            QTRY_COMPARE(model.sources().size(), 1);
        }
        model.setNewTitle(typedTitle);
        if (outbox) {
            // Written behind the store's back: only the notification makes the window count again.
            QVERIFY(QDir().mkpath(m_home->filePath(u".murmela"_s)));
            QFile file(m_home->filePath(u".murmela/mind_outbox.json"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(R"([{"id":"e1","text":"words","createdAt":"2026-12-19T10:00:00Z"}])");
            file.close();
            // Still 0 although the file already holds an entry, which shows that the model works
            // from an earlier count until it is told.
            QCOMPARE(model.outboxPendingCount(), 0);
        }
        // Baselines taken after the setup loads, so that only requests caused by the notification
        // are compared.
        const int listsBefore = m_fake->count("GET", u"/v1/mind/notebooks"_s);
        const int detailsBefore = detailOf.isEmpty() ? 0 : m_fake->count("GET", u"/v1/mind/notebooks/"_s + detailOf);

        NotificationCenter::shared().post(notification, userInfo);

        // Posting returns before the reaction has finished, so the checks retry. Where 0 is
        // expected this passes at once and proves little; the list count after the last reload is
        // the firmer check.
        QTRY_COMPARE(m_fake->count("POST", u"/v1/mind/notebooks"_s), creates);
        if (creates)
            QCOMPARE(m_fake->requests("POST", u"/v1/mind/notebooks"_s).first().jsonBody().value(u"title"_s).toString(),
                sentTitle);
        QTRY_COMPARE(model.selectedID().value_or(QString()), selected);
        QTRY_COMPARE(model.showAddSourcesSheet(), sheet);
        QTRY_VERIFY(!model.busy());
        if (creates)
            QCOMPARE(model.newTitle(), titleAfter);
        // The service's list holds only A and B, so N in first place comes from the answer to the
        // create request.
        if (creates && !createFails)
            QCOMPARE(model.notebooks().first().id, u"N"_s);
        // Asks for more than before instead of an exact number, because a reaction may load the
        // detail more than once.
        if (!detailOf.isEmpty())
            QTRY_VERIFY(m_fake->count("GET", u"/v1/mind/notebooks/"_s + detailOf) > detailsBefore);
        QTRY_COMPARE(m_fake->count("GET", u"/v1/mind/notebooks"_s), listsBefore + listLoads);
        QTRY_VERIFY(!model.loading());
        // A load of our own after the reaction's: a reaction that should not load had loaded by now.
        runTask(model.reload());
        // The extra 1 is the reload just above. For "refresh, signed in" with one load before,
        // that makes 1 + 1 + 1 = 3.
        QCOMPARE(m_fake->count("GET", u"/v1/mind/notebooks"_s), listsBefore + listLoads + 1);
        QCOMPARE(model.outboxPendingCount(), outbox);
    }

    // The first model's load fills the list cache, which the second one shares.
    void theListShowsFromTheCacheOfItsScope()
    {
        MindWindowModel model(stores());
        runTask(model.reload());
        QCOMPARE(model.notebooks().size(), 2);
        // The host is installed by pointer, so clearing its token here signs out the next model at
        // once. Its reload then has to show the cached two notebooks together with an error.
        m_host.token.reset();
        MindWindowModel later(stores());
        runTask(later.reload());
        QCOMPARE(later.notebooks().size(), 2);
        QVERIFY(later.errorMessage().has_value());
        // Changing the scope starts a load by itself, so the test only waits for loading to end.
        later.setNotebookScope(MindWindowModel::Scope::Team);
        QTRY_VERIFY(!later.loading());
        QCOMPARE(later.notebooks().size(), 2); // the team list was never cached: the last list stays
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindWindowModel)
#include "tst_mindwindowmodel.moc"
