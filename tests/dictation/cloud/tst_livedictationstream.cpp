/*
 * Drives a live dictation from a simulated recording through the chunk emitter and a fake socket,
 * and checks when the result comes from the stream and when from a REST upload of the whole file.
 * A test starts the recorder, awaits begin, speaks PCM, stops the recorder and passes the finished
 * WAV path to finish together with the fallback. The fake socket is scripted before begin to
 * answer, drop, refuse or stay silent. Canned texts differ between the two routes, so the result
 * shows which one produced it.
 */
#include <QtTest>

#include <QCoro/QCoroTimer>

#include "dictation/audio/AudioRecorder.h"
#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/cloud/CloudTestSupport.h"
#include "dictation/cloud/LiveDictationStream.h"
#include "dictation/cloud/RecordingFixture.h"
#include "dictation/cloud/StreamingChunkEmitter.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::AudioRecorder;
using murmela::CloudEngineClient;
using murmela::CloudEngineResult;
using murmela::LiveDictationStream;
using murmela::StreamingChunkEmitter;
using murmela::test::CloudService;
using murmela::test::FakeResponse;
using murmela::test::runTask;
using murmela::test::SocketStep;
using namespace std::chrono_literals;

class TestLiveDictationStream : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<murmela::test::RecordingFixture> m_fixture;
    std::unique_ptr<CloudService> m_service;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<StreamingChunkEmitter> m_emitter;
    std::unique_ptr<CloudEngineClient> m_client;
    // Paths handed to the REST fallback in the current test; an empty list proves that the
    // fallback did not run.
    QList<QString> m_wholeFiles;

    // Polling by hand right after the audio is written makes the chunk boundaries depend on the
    // byte count, not on when the emitter's timer fires.
    void speak(const QByteArray &pcm)
    {
        m_fixture->speak(pcm);
        m_emitter->poll();
    }

    // A token that takes a while, as a refresh does.
    static LiveDictationStream::TokenSource slowToken()
    {
        return []() -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(250ms);
            // This value differs from any default, so finding it in the handshake header proves
            // that the token source was awaited before connecting.
            co_return QStringLiteral("tok-fresh");
        };
    }

    // The whole finished recording over REST, as the dictation does when the stream fails.
    LiveDictationStream::WholeFileTranscriber overRest()
    {
        return [this](QString wavPath) -> QCoro::Task<CloudEngineResult> {
            m_wholeFiles.append(wavPath);
            QFile file(wavPath);
            file.open(QIODevice::ReadOnly);
            // Skips the 44-byte WAV header, since transcribe is given bare samples.
            const QByteArray pcm = file.readAll().mid(44);
            co_return co_await m_client->transcribe(
                m_service->base(), QStringLiteral("tok-fresh"), pcm, {}, {}, {}, true);
        };
    }

    // Cuts the samples out of the multipart upload: from 44 bytes past "RIFF" to the last boundary
    // marker. With RIFF at 200 and 96000 bytes of PCM, end is 96244 and the length 96244 - 200 -
    // 44 = 96000. Searching for the marker from the back avoids a chance match inside the audio.
    // Unless there was exactly one upload the result is empty, so a comparison with real audio
    // fails.
    QByteArray uploadedPcm() const
    {
        const auto uploads = m_service->http.requests("POST", QStringLiteral("/v1/dictation/transcribe"));
        if (uploads.size() != 1)
            return {};
        const QByteArray body = uploads.first().body;
        const qsizetype wav = body.indexOf("RIFF");
        const qsizetype end = body.lastIndexOf("\r\n--");
        return body.mid(wav + 44, end - wav - 44);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<murmela::test::RecordingFixture>();
        m_service = std::make_unique<CloudService>();
        // "whole" and "Whole." are answered only by the REST route, which is how the tests
        // recognise a fallback result.
        m_service->http.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("raw_text"), QStringLiteral("whole")},
                    {QStringLiteral("polished_text"), QStringLiteral("Whole.")}}));
        m_recorder = std::make_unique<AudioRecorder>();
        m_emitter = std::make_unique<StreamingChunkEmitter>();
        m_client = std::make_unique<CloudEngineClient>();
        m_wholeFiles.clear();
    }

    void cleanup()
    {
        // Torn down in the reverse order of init, so the client and emitter go before the recorder
        // and service they worked with.
        m_client.reset();
        m_emitter.reset();
        m_recorder.reset();
        m_service.reset();
        m_fixture.reset();
    }

    void everyChunkArrivesAfterASlowStart()
    {
        // Both the token and the socket are slow: two seconds are spoken before the stream is open.
        m_service->socket.setHandshakeDelay(300);
        m_service->socket.onFrame(QStringLiteral("append"), {SocketStep::partial(QStringLiteral("so far"))});
        m_service->socket.onFrame(
            QStringLiteral("commit"), {SocketStep::final(QStringLiteral("All of it."), QStringLiteral("all of it"))});
        LiveDictationStream stream(*m_emitter);
        QStringList partials;
        m_recorder->start();
        // The task is held, not awaited, so that speech can arrive while the token and handshake
        // are still pending.
        auto begun = stream.begin(m_recorder.get(), m_service->base(), slowToken(), murmela::test::mailContext(),
            {QStringLiteral("en")}, [&](const QString &text) { partials.append(text); });
        const QByteArray pcm = murmela::test::speech(3.5);
        speak(pcm.left(64000));
        // 64000 bytes are two seconds at 32000 bytes each. Both chunks are already cut although no
        // frame has reached the socket, so they have to be held until the stream opens.
        QCOMPARE(m_emitter->chunkIndex(), qint64(2));
        QCOMPARE(m_service->socket.frames().size(), 0);
        runTask(std::move(begun));
        // The remaining 48000 bytes give a third full chunk and 16000 bytes of tail, which finish
        // sends as the fourth append.
        speak(pcm.mid(64000));
        const std::optional<QString> wav = m_recorder->stop();
        QVERIFY(wav);
        const auto outcome = runTask(stream.finish(*wav, overRest()));

        QVERIFY(outcome.streamed);
        QCOMPARE(outcome.result.polishedText, QStringLiteral("All of it."));
        QVERIFY(m_wholeFiles.isEmpty());
        QVERIFY(!partials.isEmpty());
        const QStringList types = m_service->socket.frameTypes();
        // Fixes the order on the wire: start comes before any audio, and commit comes after the
        // tail.
        QCOMPARE(types,
            (QStringList {QStringLiteral("start"), QStringLiteral("append"), QStringLiteral("append"),
                QStringLiteral("append"), QStringLiteral("append"), QStringLiteral("commit")}));
        QByteArray received;
        qint64 position = 0;
        for (const QJsonObject &append : m_service->socket.frames(QStringLiteral("append"))) {
            // Positions must run 0, 1, 2, 3 without gaps, so chunks held back during the slow
            // start may not be reordered, lost or sent twice.
            QCOMPARE(append.value(QLatin1String("position")).toInteger(), position++);
            received += murmela::test::pcmOf(append);
        }
        // The recording, then the quiet it lacked at the end (0.3 s) for the service's model.
        QCOMPARE(received.left(pcm.size()), pcm);
        // 3.5 s are 112000 bytes, so 121600 are expected with the added quiet.
        QCOMPARE(received.size(), pcm.size() + 9600);
        QCOMPARE(
            m_service->socket.frames(QStringLiteral("commit")).first().value(QLatin1String("total_packets")).toInt(),
            4);
        QCOMPARE(m_service->socket.handshakes().first().header("authorization"), QByteArray("Bearer tok-fresh"));
        // A recorder stopped this way leaves its WAV on disk, and the test has to remove it.
        QFile::remove(*wav);
    }

    void failedAppendTranscribesTheWholeFile()
    {
        // The connection drops with the second chunk; the stream's short text must not be the result.
        m_service->socket.onFrame(QStringLiteral("append"), QList<SocketStep>());
        m_service->socket.onFrame(QStringLiteral("append"), {SocketStep::drop()});
        m_service->socket.onFrame(
            QStringLiteral("commit"), {SocketStep::final(QStringLiteral("Half."), QStringLiteral("half"))});
        LiveDictationStream stream(*m_emitter);
        m_recorder->start();
        runTask(stream.begin(m_recorder.get(), m_service->base(), slowToken(), {}, {}, [](const QString &) {}));
        const QByteArray pcm = murmela::test::speech(3.0);
        speak(pcm.left(32000));
        // Waits until the first append has arrived, so that the drop scripted next falls on the
        // second chunk.
        QTRY_COMPARE(m_service->socket.frames(QStringLiteral("append")).size(), 1);
        speak(pcm.mid(32000, 32000));
        // The last second is spoken only after the connection is gone, which makes the failure
        // happen in the middle of the recording.
        QTRY_COMPARE(m_service->socket.closeCodes().size(), 1);
        speak(pcm.mid(64000));
        const std::optional<QString> wav = m_recorder->stop();
        const auto outcome = runTask(stream.finish(*wav, overRest()));

        QVERIFY(!outcome.streamed);
        QCOMPARE(outcome.result.polishedText, QStringLiteral("Whole."));
        QCOMPARE(m_wholeFiles, QList<QString> {*wav});
        // The upload is the complete recording, including the second the socket had already
        // received, and without any added silence.
        QCOMPARE(uploadedPcm(), pcm);
        QCOMPARE(m_service->socket.frames(QStringLiteral("commit")).size(), 0);
        QVERIFY(murmela::test::loggedText().contains(QStringLiteral("Live cloud commit failed, using offline: ")));
        QFile::remove(*wav);
    }

    void failedStartTranscribesTheWholeFile()
    {
        m_service->socket.refuseWith(FakeResponse::json(401, QJsonObject {}));
        LiveDictationStream stream(*m_emitter);
        m_recorder->start();
        // The refused handshake does not escape from begin as an error. It shows in the stopped
        // emitter and the log line, and recording goes on.
        runTask(stream.begin(m_recorder.get(), m_service->base(), slowToken(), {}, {}, [](const QString &) {}));
        QVERIFY(!m_emitter->isPolling());
        QVERIFY(murmela::test::loggedText().contains(QStringLiteral("Live cloud stream failed: ")));
        const QByteArray pcm = murmela::test::speech(1.5);
        // Writes through the fixture directly because the emitter is no longer polling; only the
        // file matters from here on.
        m_fixture->speak(pcm);
        const std::optional<QString> wav = m_recorder->stop();
        const auto outcome = runTask(stream.finish(*wav, overRest()));
        QVERIFY(!outcome.streamed);
        QCOMPARE(outcome.result.rawText, QStringLiteral("whole"));
        QCOMPARE(uploadedPcm(), pcm);
        QFile::remove(*wav);
    }

    void silentServiceFallsBackAtTheCommitLimit()
    {
        // The service authenticates and then never answers, so nothing but the time limit can end
        // the wait for a final text.
        m_service->socket.onConnect({SocketStep::auth()});
        // The 300 ms limit keeps the test short; the stream has to give up on its own once it has
        // passed.
        LiveDictationStream stream(*m_emitter, {}, 300ms);
        m_recorder->start();
        runTask(stream.begin(m_recorder.get(), m_service->base(), slowToken(), {}, {}, [](const QString &) {}));
        const QByteArray pcm = murmela::test::speech(1.2);
        speak(pcm);
        const std::optional<QString> wav = m_recorder->stop();
        const auto outcome = runTask(stream.finish(*wav, overRest()));
        QVERIFY(!outcome.streamed);
        QCOMPARE(uploadedPcm(), pcm);
        // The stream was told to stop before the other path ran.
        QCOMPARE(m_service->socket.frames(QStringLiteral("cancel")).size(), 1);
        QFile::remove(*wav);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestLiveDictationStream)
#include "tst_livedictationstream.moc"
