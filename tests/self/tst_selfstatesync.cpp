/*
 * Drives the offline queue, the state sync and the push client against a fake local service and
 * checks what was sent, kept on disk, logged and announced. A recorded change goes out as a diff
 * on flush; a 503 leaves a copy in the queue file, which a later successful flush removes and a
 * drain would otherwise resend. In the other direction, frames from the push socket end as
 * notifications carrying a persona ID. A fresh home, service, writer, queue and sync are built
 * before each test or data row, and they point at one another, so their order of creation and
 * teardown matters.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "mind/stores/MindStoreFile.h"
#include "self/delivery/SelfOfflineQueue.h"
#include "self/state/SelfPushClient.h"
#include "self/state/SelfStateSync.h"
#include "support/FakeDictationSocket.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;

namespace {

const QByteArray kDiffAnswer = R"({"state":{"version":9},"applied":1})";
// A refusal's body may echo what was sent: the log keeps only its status.
const QByteArray kEchoedRefusal = "refused: Ask Anna about the pricing tiers";

// Flushes the log first so that lines still buffered are in the file before it is read. Gives an
// empty string when the file cannot be opened.
QString loggedSoFar()
{
    MurmelaLog::flush();
    QFile file(MurmelaLog::logFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Keeps the order of the changes in the body, which is what callers compare. A body without
// "changes" gives an empty list, and a change without an ID adds an empty string.
QStringList activatedIn(const RecordedRequest &request)
{
    QStringList ids;
    for (const QJsonValue &change : request.jsonBody().value(QStringLiteral("changes")).toArray())
        ids.append(change.toObject().value(QStringLiteral("entity_id")).toString());
    return ids;
}

QByteArray frame(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The ID is taken as a JSON value rather than a string so that a row can also send one of the
// wrong type, such as true.
QJsonObject personaChange(const QString &type, const QJsonValue &active)
{
    return {{QStringLiteral("type"), type}, {QStringLiteral("timestamp"), QStringLiteral("2026-03-02T10:00:00Z")},
        {QStringLiteral("payload"), QJsonObject {{QStringLiteral("active_persona_id"), active}}}};
}

} // namespace

class TestSelfStateSync : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_fake;
    // The queue holds a raw pointer to the writer and the sync one to the queue. Members are
    // destroyed in reverse order, so keep each one declared after what it points to.
    std::unique_ptr<MindStoreWriter> m_writer;
    std::unique_ptr<SelfOfflineQueue> m_queue;
    std::unique_ptr<SelfStateSync> m_sync;

    QString base() const { return m_fake->baseUrl(QStringLiteral("/v1/")).toString(); }
    QString queuePath() const { return m_home->filePath(QStringLiteral(".murmela/self_offline_queue.json")); }

    // Reads through a second queue object on the same path, after the writer has flushed, so the
    // result comes from the file and not from what m_queue holds in memory.
    QList<SelfQueuedRequest> onDisk()
    {
        m_writer->flush();
        return SelfOfflineQueue(queuePath(), m_writer.get()).load();
    }

private Q_SLOTS:
    void init()
    {
        // Assigning alone would build the new home before destroying the old one; the reset makes
        // sure two never overlap.
        m_home.reset();
        m_home = std::make_unique<TempHome>();
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        m_writer = std::make_unique<MindStoreWriter>();
        m_queue = std::make_unique<SelfOfflineQueue>(queuePath(), m_writer.get());
        m_sync = std::make_unique<SelfStateSync>(m_queue.get());
    }

    void cleanup()
    {
        // The sync goes first because it points to the queue. The writer is flushed while the home
        // still exists, so no pending write is left for a folder that is gone. The writer and the
        // service stay until the next init replaces them.
        m_sync.reset();
        m_writer->flush();
        m_queue.reset();
        m_home.reset();
    }

    void theQueueReplaysInOrder_data()
    {
        QTest::addColumn<int>("status");
        // What /b adds to the drain's count; /a and /c succeed in each row. A 204 gives 2 + 1 = 3,
        // the other two give 2.
        QTest::addColumn<int>("delivered");
        QTest::addColumn<int>("keptAttempts"); // -1: nothing kept
        QTest::newRow("204 delivers") << 204 << 1 << -1;
        // Sent again it would be refused again: dropped and logged.
        QTest::newRow("409 fails, refused") << 409 << 0 << -1;
        QTest::newRow("500 fails, kept") << 500 << 0 << 1;
    }

    void theQueueReplaysInOrder()
    {
        QFETCH(int, status);
        QFETCH(int, delivered);
        QFETCH(int, keptAttempts);
        m_fake->addRoute("POST", QStringLiteral("/v1/a"), FakeResponse::raw(200, "{}"));
        // The varying answer sits in the middle of the queue: /c still arriving shows that a
        // failure does not stop the drain.
        m_fake->addRoute("POST", QStringLiteral("/v1/b"), FakeResponse::raw(status, kEchoedRefusal));
        m_fake->addRoute("DELETE", QStringLiteral("/v1/c"), FakeResponse::raw(200, ""));
        m_queue->enqueue(u"POST"_qs, u"/a"_qs, u"{\"x\":1}"_qs);
        m_queue->enqueue(u"POST"_qs, u"/b"_qs, std::nullopt);
        m_queue->enqueue(u"DELETE"_qs, u"/c"_qs, std::nullopt);
        // base() already ends in a slash, so this base ends in two. The paths checked below still
        // have single slashes, so the drain has to trim them.
        QCOMPARE(runTask(m_queue->drain(base() + u'/', u"tok"_qs)), 2 + delivered);
        const QList<RecordedRequest> sent = m_fake->requests();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent[0].path, u"/v1/a"_qs);
        QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(sent[0].body, QByteArray("{\"x\":1}"));
        QCOMPARE(sent[1].path, u"/v1/b"_qs);
        // A request queued without a body goes out with neither a body nor a content type, but
        // still with the token.
        QVERIFY(!sent[1].headers.contains("content-type"));
        QVERIFY(sent[1].body.isEmpty());
        QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(sent[2].method, QByteArray("DELETE"));
        const QList<SelfQueuedRequest> kept = onDisk();
        QCOMPARE(kept.size(), keptAttempts < 0 ? 0 : 1);
        if (keptAttempts >= 0) {
            QCOMPARE(kept.first().path, u"/b"_qs);
            QCOMPARE(kept.first().attempts, keptAttempts);
        }
        QVERIFY(!loggedSoFar().contains(u"pricing"_qs));
    }

    void aBadBaseKeepsEverything()
    {
        m_queue->enqueue(u"POST"_qs, u"/a"_qs, std::nullopt);
        m_queue->enqueue(u"POST"_qs, u"/b"_qs, std::nullopt);
        // The bracket of the IPv6 host is never closed, so no valid URL can be made. Nothing is
        // sent, and since nothing was tried, the attempts stay at 0.
        QCOMPARE(runTask(m_queue->drain(u"http://[::1"_qs, u"tok"_qs)), 0);
        QVERIFY(m_fake->requests().isEmpty());
        const QList<SelfQueuedRequest> kept = onDisk();
        QCOMPARE(kept.size(), 2);
        QCOMPARE(kept[0].attempts, 0);
    }

    void offlineChangesEndOnTheNewestPersona()
    {
        // Captured by reference, so the same route answers 503 now and 200 once this is set to
        // true.
        bool reachable = false;
        m_fake->setHandler("POST", QStringLiteral("/v1/self/state/diff"), [&reachable](const RecordedRequest &) {
            return reachable ? FakeResponse::raw(200, kDiffAnswer, "application/json") : FakeResponse::raw(503, "down");
        });
        m_sync->recordChange(SelfStateChange::personaActivate(u"old"_qs, m_sync->deviceID()));
        runTask(m_sync->flush(base(), u"tok"_qs));
        m_sync->recordChange(SelfStateChange::personaActivate(u"new"_qs, m_sync->deviceID()));
        runTask(m_sync->flush(base(), u"tok"_qs));
        QCOMPARE(m_sync->pendingCount(), 2);
        // One copy waits, holding both changes in the order they were made.
        QList<SelfQueuedRequest> kept = onDisk();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().path, SelfStateSync::kDiffPath);
        const QJsonArray queuedChanges = QJsonDocument::fromJson(kept.first().bodyJSON->toUtf8())
                                             .object()
                                             .value(QStringLiteral("changes"))
                                             .toArray();
        QCOMPARE(queuedChanges.size(), 2);
        QCOMPARE(queuedChanges.last().toObject().value(QStringLiteral("entity_id")).toString(), u"new"_qs);

        // Forgets the failed posts, so that the count of 1 below covers the successful flush
        // alone.
        m_fake->clearRequests();
        reachable = true;
        runTask(m_sync->flush(base(), u"tok"_qs));
        QCOMPARE(m_sync->pendingCount(), 0);
        // The version is taken from the service's answer, the 9 in kDiffAnswer, not counted up
        // locally.
        QCOMPARE(m_sync->localVersion(), 9);
        QVERIFY(m_sync->lastSyncedAt().has_value());
        // The copy is older than what the service took: a replay would bring "old" back.
        QVERIFY(onDisk().isEmpty());
        QCOMPARE(runTask(m_queue->drain(base(), u"tok"_qs)), 0);
        const auto diffs = m_fake->requests("POST", QStringLiteral("/v1/self/state/diff"));
        QCOMPARE(diffs.size(), 1);
        QCOMPARE(activatedIn(diffs.first()), (QStringList {u"old"_qs, u"new"_qs}));
        QCOMPARE(diffs.first().jsonBody().value(QStringLiteral("device_id")).toString(), m_sync->deviceID());
    }

    // Unlike a 503, a 422 is final: the change leaves the pending list and no copy goes into the
    // queue, as sending it again would not help.
    void aRefusedDiffIsDropped()
    {
        m_fake->addRoute("POST", QStringLiteral("/v1/self/state/diff"), FakeResponse::raw(422, kEchoedRefusal));
        m_sync->recordChange(SelfStateChange::personaActivate(u"p"_qs, m_sync->deviceID()));
        runTask(m_sync->flush(base(), u"tok"_qs));
        QCOMPARE(m_sync->pendingCount(), 0);
        QVERIFY(onDisk().isEmpty());
        const QString log = loggedSoFar();
        QVERIFY2(log.contains(u"status 422"_qs), qPrintable(log));
        QVERIFY(!log.contains(u"pricing"_qs));
    }

    // The version the next diff is based on comes from the service's state at each start; a state
    // without one starts from 0 again.
    void startReadsTheServicesVersion()
    {
        m_fake->addRoute(
            "GET", QStringLiteral("/v1/self/state"), FakeResponse::raw(200, R"({"version":5})", "application/json"));
        // The second answer for the same path: the first start reads version 5, the second gets a
        // state without a version.
        m_fake->addRoute("GET", QStringLiteral("/v1/self/state"), FakeResponse::raw(200, R"({})", "application/json"));
        m_sync->start(base(), u"tok"_qs);
        // start() does not wait for the answer, so the version has to be polled for.
        QTRY_COMPARE(m_sync->localVersion(), 5);
        m_sync->start(base(), u"tok"_qs);
        // Waits for the second request first, so the 0 below is known to follow it.
        QTRY_COMPARE(m_fake->count("GET", QStringLiteral("/v1/self/state")), 2);
        QTRY_COMPARE(m_sync->localVersion(), 0);
        // Reading the state does not count as a sync; the time is set when a diff is accepted.
        QVERIFY(!m_sync->lastSyncedAt().has_value());
    }

    void theDeviceIDStartsWithTheHostName()
    {
        const QString first = SelfStateSync::makeDeviceID();
        const QString second = SelfStateSync::makeDeviceID();
        QVERIFY(first != second);
        const QString host = QSysInfo::machineHostName().isEmpty() ? u"linux"_qs : QSysInfo::machineHostName();
        QVERIFY(first.startsWith(host + u'-'));
        // A dash and eight more characters follow the host name: a host of 5 characters gives an
        // ID of 14.
        QCOMPARE(first.size(), host.size() + 9);
    }

    // An empty "posted" means that the frame must announce nothing.
    void applyRemoteTakesOnlyPersonaIDs_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("posted");
        QTest::newRow("activate") << frame(
            {{u"type"_qs, u"state_change"_qs}, {u"change"_qs, personaChange(u"personaActivate"_qs, u"p2"_qs)}})
                                  << u"p2"_qs;
        QTest::newRow("update") << frame(
            {{u"type"_qs, u"state_change"_qs}, {u"change"_qs, personaChange(u"personaUpdate"_qs, u"p3"_qs)}})
                                << u"p3"_qs;
        QTest::newRow("a boolean id") << frame(
            {{u"type"_qs, u"state_change"_qs}, {u"change"_qs, personaChange(u"personaUpdate"_qs, true)}})
                                      << QString();
        QTest::newRow("another change") << frame(
            {{u"type"_qs, u"state_change"_qs}, {u"change"_qs, personaChange(u"chatOpen"_qs, u"p4"_qs)}})
                                        << QString();
        QTest::newRow("no change") << frame({{u"type"_qs, u"state_change"_qs}}) << QString();
        QTest::newRow("another type") << frame(
            {{u"type"_qs, u"hello"_qs}, {u"change"_qs, personaChange(u"personaActivate"_qs, u"p5"_qs)}})
                                      << QString();
        QTest::newRow("not JSON") << QByteArray("{nope") << QString();
    }

    // Each frame arrives through the push socket; a last good frame shows the client still listens.
    void applyRemoteTakesOnlyPersonaIDs()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, posted);
        FakeDictationSocket socket;
        m_fake->addWebSocket(QStringLiteral("/v1/self/sync"), &socket);
        const QByteArray last = frame(
            {{u"type"_qs, u"state_change"_qs}, {u"change"_qs, personaChange(u"personaActivate"_qs, u"last"_qs)}});
        // The last frame also marks the end: frames are handled in order, so once its ID is in,
        // anything the tested frame would post has already been posted.
        socket.onConnect({SocketStep::binary("binary"), SocketStep::text(message), SocketStep::text(last)});
        QStringList ids;
        QObject context;
        NotificationCenter::shared().observe(QLatin1String(SelfStateSync::kRemotePersona), &context,
            [&ids](const QVariantMap &info) { ids.append(info.value(QStringLiteral("personaID")).toString()); });
        SelfPushClient client(m_sync.get());
        client.connectTo(base(), u"tok en/+"_qs);
        // One notification from the last frame, plus one if the tested frame is valid.
        QTRY_COMPARE(ids.size(), posted.isEmpty() ? 1 : 2);
        QCOMPARE(ids.last(), u"last"_qs);
        if (!posted.isEmpty())
            QCOMPARE(ids.first(), posted);
        // The space, slash and plus must survive the query string; an unescaped plus could be read
        // as a space.
        QCOMPARE(socket.handshakes().first().query.queryItemValue(u"token"_qs, QUrl::FullyDecoded), u"tok en/+"_qs);
        QVERIFY(socket.frames().isEmpty());
        // A change that came from the service is not recorded as a local one, otherwise it would
        // be sent straight back.
        QCOMPARE(m_sync->pendingCount(), 0);
    }

    // The scheme follows the base, https to wss and http to ws, and a trailing slash makes no
    // difference. In the token "t k+" the space becomes %20 and the plus %2B. An unusable base
    // gives an empty URL.
    void theSocketAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::newRow("https, trailing slash")
            << u"https://api.example.org/v1/"_qs << u"wss://api.example.org/v1/self/sync?token=t%20k%2B"_qs;
        QTest::newRow("http") << u"http://127.0.0.1:8080/v1"_qs
                              << u"ws://127.0.0.1:8080/v1/self/sync?token=t%20k%2B"_qs;
        QTest::newRow("no address") << u"not a base"_qs << QString();
    }

    void theSocketAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, address);
        QCOMPARE(SelfPushClient::socketAddress(base, u"t k+"_qs).toString(QUrl::FullyEncoded), address);
    }

    void aRefusedHandshakeWaitsForTheNextConnect()
    {
        FakeDictationSocket socket;
        socket.refuseWith(FakeResponse::raw(401, "expired"));
        m_fake->addWebSocket(QStringLiteral("/v1/self/sync"), &socket);
        QList<int> sleeps;
        SelfPushClient client(m_sync.get());
        // Notes the delay and drops the callback, so a scheduled reconnect would show up in the
        // list without ever running.
        client.setSleep([&sleeps](int seconds, std::function<void()>) { sleeps.append(seconds); });
        QSignalSpy failed(&client, &SelfPushClient::failed);
        client.connectTo(base(), u"tok"_qs);
        QVERIFY(failed.wait());
        // True means that the service refused the handshake; a service that cannot be reached
        // gives false, as in the next test.
        QCOMPARE(failed.first().first().toBool(), true);
        QVERIFY(sleeps.isEmpty());
        QVERIFY(!client.reconnectPending());
        // A fresh token is tried at once, and a refusal again schedules nothing.
        client.connectTo(base(), u"tok2"_qs);
        QVERIFY(failed.wait());
        QVERIFY(sleeps.isEmpty());
        QCOMPARE(m_fake->count("GET", QStringLiteral("/v1/self/sync")), 2);
    }

    void aLostServiceBacksOffUntilASocketOpens()
    {
        FakeDictationSocket socket;
        m_fake->addWebSocket(QStringLiteral("/v1/self/sync"), &socket);
        QList<int> sleeps;
        // Holds the reconnect that the client scheduled, so the test decides when the wait is over
        // instead of sleeping.
        std::function<void()> wake;
        SelfPushClient client(m_sync.get());
        client.setSleep([&](int seconds, std::function<void()> then) {
            sleeps.append(seconds);
            wake = std::move(then);
        });
        QSignalSpy failed(&client, &SelfPushClient::failed);
        QSignalSpy opened(&client, &SelfPushClient::opened);
        m_fake->stop();
        client.connectTo(base(), u"tok"_qs);
        QVERIFY(failed.wait());
        QCOMPARE(failed.last().first().toBool(), false);
        // Empties wake before the callback runs, because a failed reconnect may store the next
        // callback in it. Without this the running function could be overwritten, or a stale one
        // called twice.
        std::exchange(wake, {})();
        QVERIFY(failed.wait());
        // The second wait is double the first: 5 seconds, then 10.
        QCOMPARE(sleeps, (QList<int> {5, 10}));
        // Comes back on the same port, since the client reconnects to the address it was given
        // before.
        QVERIFY(m_fake->start(m_fake->port()));
        std::exchange(wake, {})();
        QVERIFY(opened.wait());
        QVERIFY(client.isOpen());
        // An opened socket resets the wait, so the next loss starts from the first delay again and
        // not from where the last one stopped.
        QCOMPARE(client.backoffSeconds(), SelfPushClient::kFirstBackoffSeconds);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfStateSync)
#include "tst_selfstatesync.moc"
