/*
 * Drives CloudStreamingSession, which sends audio to the service while the user is still speaking,
 * against the same kind of fake service. The normal order is start(), then append() with rising
 * positions, then commit() with the number of chunks, or cancel() to give up. Chunks may be
 * appended, and the commit made, before the socket is open; they wait and go out after the start
 * frame. The central rule is that lost audio must not pass as success: a chunk that cannot be sent
 * marks the session incomplete, and commit() then fails.
 */
#include <QtTest>

#include "account/UrlError.h"
#include "dictation/cloud/CloudError.h"
#include "dictation/cloud/CloudStreamingSession.h"
#include "dictation/cloud/CloudTestSupport.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::CloudError;
using murmela::CloudStreamingSession;
using murmela::test::CloudService;
using murmela::test::FakeResponse;
using murmela::test::runTask;
using murmela::test::SocketStep;
using namespace std::chrono_literals;

namespace {

const QString kLiveToken = QStringLiteral("tok-live");

// Reduces an ending to one number: 0 for success, the CloudError code for cloud errors, and -1 for
// failures from elsewhere, such as a dropped connection or a JSON parse error. It is a template
// because start() and commit() return different task types.
template <typename T> int cloudFailureOf(QCoro::Task<T> task)
{
    return murmela::test::cloudCode(murmela::test::failureOf(std::move(task)));
}

// A frame without a position shows up as -1, so it cannot be mistaken for the first chunk, whose
// position is 0.
QList<qint64> positionsOf(const QList<QJsonObject> &appends)
{
    QList<qint64> positions;
    for (const QJsonObject &frame : appends)
        positions.append(frame.value(QLatin1String("position")).toInteger(-1));
    return positions;
}

} // namespace

class TestCloudStreamingSession : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<murmela::test::TempHome> m_home;

    // Cuts the wait for a result to 400 ms, for rows in which the service does not send a usable
    // one.
    static CloudStreamingSession::Limits shortLimits()
    {
        CloudStreamingSession::Limits limits;
        limits.outcome = 400ms;
        return limits;
    }

private Q_SLOTS:
    void init() { m_home = std::make_unique<murmela::test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void streamsChunksAndCommits()
    {
        CloudService service;
        service.socket.onConnect({SocketStep::auth()});
        // This step answers every append, so two chunks give the partial "one" twice. The session
        // passes both on and does not drop the repeat.
        service.socket.onFrame(QStringLiteral("append"), {SocketStep::partial(QStringLiteral("one"))});
        service.socket.onFrame(
            QStringLiteral("commit"), {SocketStep::final(QStringLiteral("One two."), QStringLiteral("one two"))});
        CloudStreamingSession session;
        QStringList partials;
        runTask(session.start(service.base(), kLiveToken, murmela::test::mailContext(), {QStringLiteral("en")},
            [&](const QString &text) { partials.append(text); }));
        // Two seconds are 64000 bytes; cut at 32000 they make two chunks of one second each, which
        // is the packet duration checked below.
        const QByteArray pcm = murmela::test::speech(2.0);
        session.append(pcm.left(32000), 0);
        session.append(pcm.mid(32000), 1);
        const auto result = runTask(session.commit(2));
        QCOMPARE(result.polishedText, QStringLiteral("One two."));
        QCOMPARE(result.rawText, QStringLiteral("one two"));
        QCOMPARE(partials, (QStringList {QStringLiteral("one"), QStringLiteral("one")}));
        QCOMPARE(service.socket.frameTypes(),
            (QStringList {QStringLiteral("start"), QStringLiteral("append"), QStringLiteral("append"),
                QStringLiteral("commit")}));
        const auto appends = service.socket.frames(QStringLiteral("append"));
        QCOMPARE(positionsOf(appends), (QList<qint64> {0, 1}));
        QCOMPARE(murmela::test::pcmOf(appends.at(0)) + murmela::test::pcmOf(appends.at(1)), pcm);
        QCOMPARE(appends.at(0)
                     .value(QLatin1String("packets"))
                     .toObject()
                     .value(QLatin1String("packet_duration_sec"))
                     .toDouble(),
            1.0);
        // The count comes from the argument of commit(2) and matches the appends sent, so the
        // service can tell whether any are missing.
        QCOMPARE(
            service.socket.frames(QStringLiteral("commit")).first().value(QLatin1String("total_packets")).toInt(), 2);
        QCOMPARE(service.socket.handshakes().first().header("authorization"), QByteArray("Bearer tok-live"));
        QTRY_COMPARE(service.socket.closeCodes(), QList<int> {1001});
        QCOMPARE(session.sentChunks(), 2);
        QVERIFY(!session.isIncomplete());
    }

    void chunksWaitForTheStart_data()
    {
        QTest::addColumn<bool>("commitBeforeOpen");
        QTest::newRow("start awaited, then commit") << false;
        QTest::newRow("released before the socket opened") << true;
    }

    // In one row commit() is even called while the connection is still being made. It must then
    // wait for the start frame and the queued chunks, and must neither fail nor overtake them.
    void chunksWaitForTheStart()
    {
        // The socket opens late (a slow connect); chunks cut meanwhile must follow the start frame in order.
        QFETCH(bool, commitBeforeOpen);
        CloudService service;
        service.socket.setHandshakeDelay(300);
        service.socket.onFrame(
            QStringLiteral("commit"), {SocketStep::final(QStringLiteral("Ok."), QStringLiteral("ok"))});
        CloudStreamingSession session;
        // A QCoro task begins to run when it is called, so the connection attempt is already under
        // way here although the task has not been awaited yet.
        auto started = session.start(service.base(), kLiveToken, {}, {}, [](const QString &) {});
        const QByteArray pcm = murmela::test::speech(3.0);
        for (int i = 0; i < 3; ++i)
            session.append(pcm.mid(i * 32000, 32000), i);
        // The handshake is held back for 300 ms, so nothing can have been sent yet; the three
        // chunks are waiting in the session.
        QCOMPARE(service.socket.frames().size(), 0);
        murmela::CloudEngineResult result;
        if (commitBeforeOpen) {
            result = runTask(session.commit(3));
            // The start task is still run to its end after the commit, so that an error in it
            // would not go unnoticed.
            runTask(std::move(started));
        } else {
            runTask(std::move(started));
            result = runTask(session.commit(3));
        }
        QCOMPARE(result.polishedText, QStringLiteral("Ok."));
        const QStringList types = service.socket.frameTypes();
        QCOMPARE(types.first(), QStringLiteral("start"));
        QCOMPARE(types.last(), QStringLiteral("commit"));
        const auto appends = service.socket.frames(QStringLiteral("append"));
        QCOMPARE(positionsOf(appends).mid(0, 3), (QList<qint64> {0, 1, 2}));
        // Joining the audio of all appends shows that no chunk was lost, sent twice or reordered:
        // the result must equal the 96000 bytes that went in.
        QByteArray received;
        for (const QJsonObject &append : appends)
            received += murmela::test::pcmOf(append);
        QCOMPARE(received, pcm);
        QVERIFY(!session.isIncomplete());
    }

    void failedAppendNeverCountsAsSuccess()
    {
        // The connection drops when the first chunk arrives; later chunks cannot go either.
        CloudService service;
        service.socket.onFrame(QStringLiteral("append"), {SocketStep::drop()});
        // This final message is a trap: if the session sent a commit in spite of the lost audio,
        // it would get a text that looks complete.
        service.socket.onFrame(
            QStringLiteral("commit"), {SocketStep::final(QStringLiteral("Short."), QStringLiteral("short"))});
        CloudStreamingSession session;
        runTask(session.start(service.base(), kLiveToken, {}, {}, [](const QString &) {}));
        const QByteArray pcm = murmela::test::speech(3.0);
        session.append(pcm.left(32000), 0);
        // Waits until the connection is really gone, so that the next two chunks are appended to a
        // dead socket and not to one about to close.
        QTRY_COMPARE(service.socket.closeCodes().size(), 1);
        session.append(pcm.mid(32000, 32000), 1);
        session.append(pcm.mid(64000), 2);
        // The failure is the transport's own and not a CloudError, hence -1. No commit frame may
        // go out, as the last check confirms.
        QCOMPARE(cloudFailureOf(session.commit(3)), -1);
        QVERIFY(session.isIncomplete());
        QCOMPARE(service.socket.frames(QStringLiteral("commit")).size(), 0);
    }

    // A chunk that comes after cancel() cannot be sent. append() itself reports nothing, so the
    // loss shows in isIncomplete() and in the badResponse from the later commit.
    void appendAfterCloseMarksIncomplete()
    {
        CloudService service;
        service.socket.onFrame(
            QStringLiteral("commit"), {SocketStep::final(QStringLiteral("A."), QStringLiteral("a"))});
        CloudStreamingSession session;
        runTask(session.start(service.base(), kLiveToken, {}, {}, [](const QString &) {}));
        runTask(session.cancel());
        session.append(murmela::test::speech(1.0), 0);
        QVERIFY(session.isIncomplete());
        QCOMPARE(cloudFailureOf(session.commit(1)), int(CloudError::Code::badResponse));
    }

    // onAppend is played when the chunk arrives and onCommit when the commit arrives. The failure
    // column uses the numbers of cloudFailureOf(), so 0 is success and -1 an error outside
    // CloudError.
    void outcomes_data()
    {
        QTest::addColumn<QList<SocketStep>>("onAppend");
        QTest::addColumn<QList<SocketStep>>("onCommit");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("polished");
        // The result may come before the commit. The session has to keep it and hand it to
        // commit(), because nothing more is sent afterwards.
        QTest::newRow("final before the commit")
            << QList<SocketStep> {SocketStep::final(QStringLiteral("Early."), QStringLiteral("early"))}
            << QList<SocketStep>() << 0 << "Early.";
        // The first outcome stands: the later final message "No." must not turn the error into a
        // success.
        QTest::newRow("error while speaking")
            << QList<SocketStep> {SocketStep::error(QStringLiteral("bad audio"))}
            << QList<SocketStep> {SocketStep::final(QStringLiteral("No."), QStringLiteral("no"))}
            << int(CloudError::Code::server) << QString();
        // Here a final message without a body is ignored and the session waits on until its 400 ms
        // run out. CloudEngineClient instead ends at once with badResponse on a final message
        // whose body is not an object.
        QTest::newRow("final without body, then nothing")
            << QList<SocketStep>() << QList<SocketStep> {SocketStep::text(R"({"status":"final"})")}
            << int(CloudError::Code::timeout) << QString();
        QTest::newRow("partials with empty text are not passed on")
            << QList<SocketStep> {SocketStep::partial(QString())}
            << QList<SocketStep> {SocketStep::final(QStringLiteral("Yes."), QStringLiteral("yes"))} << 0 << "Yes.";
        QTest::newRow("connection dropped after the commit")
            << QList<SocketStep>() << QList<SocketStep> {SocketStep::drop()} << -1 << QString();
        QTest::newRow("message not JSON")
            << QList<SocketStep>() << QList<SocketStep> {SocketStep::text("{{")} << -1 << QString();
    }

    void outcomes()
    {
        QFETCH(QList<SocketStep>, onAppend);
        QFETCH(QList<SocketStep>, onCommit);
        QFETCH(int, failure);
        QFETCH(QString, polished);
        CloudService service;
        service.socket.onFrame(QStringLiteral("append"), onAppend);
        service.socket.onFrame(QStringLiteral("commit"), onCommit);
        CloudStreamingSession session(shortLimits());
        QStringList partials;
        runTask(session.start(service.base(), kLiveToken, {}, {}, [&](const QString &text) { partials.append(text); }));
        session.append(murmela::test::speech(1.0), 0);
        // Makes sure that the service has received the chunk, and so has begun its scripted reply,
        // before the commit is made. Rows without such a reply have nothing to wait for.
        if (!onAppend.isEmpty())
            QTRY_COMPARE(service.socket.frames(QStringLiteral("append")).size(), 1);
        QString got;
        // cloudFailureOf() returns just a number, so the coroutine stores the text in got on its
        // way. Its lambda is a temporary that lives until the end of this statement, which is long
        // enough because the task is run to its end within it.
        const int code
            = cloudFailureOf([&]() -> QCoro::Task<void> { got = (co_await session.commit(1)).polishedText; }());
        QCOMPARE(code, failure);
        QCOMPARE(got, polished);
        QVERIFY(partials.isEmpty());
        // The commit frame goes out once in every row, even when a result or an error has already
        // arrived.
        QCOMPARE(service.socket.frames(QStringLiteral("commit")).size(), 1);
    }

    // The cancel frame carries the session_id of the start frame, so the service knows which
    // session to drop. The socket is closed after it.
    void cancelTellsTheService()
    {
        CloudService service;
        CloudStreamingSession session;
        runTask(session.start(service.base(), kLiveToken, {}, {}, [](const QString &) {}));
        runTask(session.cancel());
        const auto cancels = service.socket.frames(QStringLiteral("cancel"));
        QCOMPARE(cancels.size(), 1);
        QCOMPARE(cancels.first().value(QLatin1String("session_id")),
            service.socket.frames(QStringLiteral("start")).first().value(QLatin1String("session_id")));
        QTRY_COMPARE(service.socket.closeCodes(), QList<int> {1001});
        // A second cancel, like one after a commit, has nothing to send.
        runTask(session.cancel());
        QCOMPARE(service.socket.frames(QStringLiteral("cancel")).size(), 1);
    }

    // When the caller's own deadline ends commit(), the session stays open. The caller must still
    // call cancel(), which can then tell the service; had commit() closed the socket, no cancel
    // frame could go out.
    void callerLimitLeavesTheCancelToTheCaller()
    {
        CloudService service;
        CloudStreamingSession session;
        runTask(session.start(service.base(), kLiveToken, {}, {}, [](const QString &) {}));
        QCOMPARE(cloudFailureOf(session.commit(1, murmela::CloudDeadline::in(200ms))), int(CloudError::Code::timeout));
        QCOMPARE(service.socket.closeCodes().size(), 0);
        runTask(session.cancel());
        QCOMPARE(service.socket.frames(QStringLiteral("cancel")).size(), 1);
    }

    // An empty base stands for the address of the fake service, which is not known until the test
    // has created it.
    void failedStartCloses_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("failure");
        QTest::newRow("invalid address") << "no address" << false << int(CloudError::Code::invalidURL);
        QTest::newRow("upgrade refused") << QString() << true << -1;
    }

    void failedStartCloses()
    {
        QFETCH(QString, base);
        QFETCH(bool, refuse);
        QFETCH(int, failure);
        CloudService service;
        if (refuse)
            service.socket.refuseWith(
                FakeResponse::json(401, QJsonObject {{QStringLiteral("error"), QStringLiteral("expired")}}));
        CloudStreamingSession session;
        // Appended before start(), so the chunk waits in the session. When the start fails it can
        // no longer be sent, which must leave the session incomplete and make commit() fail too.
        session.append(murmela::test::speech(1.0), 0);
        QCOMPARE(cloudFailureOf(
                     session.start(base.isEmpty() ? service.base() : base, kLiveToken, {}, {}, [](const QString &) {})),
            failure);
        QVERIFY(session.isIncomplete());
        QVERIFY(cloudFailureOf(session.commit(1)) != 0);
        QCOMPARE(service.socket.frames().size(), 0);
    }
};

// As in the client's test, the moc include has to come after the class it belongs to.
MURMELA_TEST_GUILESS_MAIN(TestCloudStreamingSession)
#include "tst_cloudstreamingsession.moc"
