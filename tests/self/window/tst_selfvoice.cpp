/*
 * Runs dictation into the chat field and live mode through the window's model, with a scripted
 * microphone, recogniser and server. A test toggles a mode, feeds bytes through the recording
 * fixture and lets the shared LocalEngine take its result from the fake backend. The outcome is
 * read from the model, the recorded requests and the number of WAV files left in the recordings
 * folder, which must drop to zero once nothing records.
 */
#include <QtTest>

#include "dictation/audio/RecordingOwnership.h"
#include "dictation/cloud/RecordingFixture.h"
#include "dictation/engines/LocalEngine.h"
#include "foundation/L10n/UiText.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "self/voice/SelfLiveMode.h"
#include "support/FakeSpeechBackend.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "SelfWindowFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Voice input and live mode over a scripted microphone and on-device recogniser. The microphone
// is granted at once unless a test holds the answer.
struct VoiceRig
{
    // Members are destroyed in reverse order, so live goes before the permission and heldAnswer
    // its callback uses, and the engine goes before the fixtures declared above it.
    RecordingFixture recording;
    SelfWindowFixture window;
    std::shared_ptr<FakeSpeechBackend> backend = std::make_shared<FakeSpeechBackend>();
    LocalEngine engine {backend,
        LocalEngine::Limits {
            .load = 10s, .decode = 10s, .staleAfter = 60s, .cooldown = 10ms, .settleAfterCancel = 10ms}};
    MindChatVoiceCapture capture;
    // A value is answered at once, true or false; an empty optional makes the callback park the
    // answer in heldAnswer for the test to give later.
    std::optional<bool> permission = true;
    std::function<void(bool)> heldAnswer;
    SelfLiveMode live {[this](std::function<void(bool)> answer) {
        if (permission)
            answer(*permission);
        else
            heldAnswer = std::move(answer);
    }};

    VoiceRig()
    {
        LocalEngine::setShared(&engine);
        // Pieces are cut only when a test asks (interval 0), then the loop waits again.
        live.setChunkIntervalMs(3600 * 1000);
        // cutPiece() drops the interval to 0, and this puts the hour back after the piece, so one
        // request cuts one piece.
        QObject::connect(&live, &SelfLiveMode::chunkFinished, &live, [this] { live.setChunkIntervalMs(3600 * 1000); });
    }
    ~VoiceRig()
    {
        // Both modes end while the engine is still registered, and the shared pointer is cleared
        // before the engine it points to is destroyed.
        capture.cancel();
        live.stop();
        LocalEngine::setShared(nullptr);
    }

    // The model gets plain pointers to the rig's capture and live, so a test must declare it after
    // the rig to have it destroyed first.
    std::unique_ptr<SelfWindowModel> model() { return window.model(&capture, &live); }

    int recordingsLeft() const
    {
        return int(QDir(RecordingOwnership::folderFor()).entryList({u"*.wav"_s}, QDir::Files).size());
    }

    // Speaks `pcm` into the current piece and cuts it; returns once it was handled.
    bool cutPiece(const QByteArray &pcm)
    {
        QSignalSpy finished(&live, &SelfLiveMode::chunkFinished);
        if (!pcm.isEmpty())
            recording.speak(pcm);
        // The audio must be in before this, or the piece would be cut without it. The wait runs
        // the event loop and gives false if no chunkFinished arrives within ten seconds.
        live.setChunkIntervalMs(0);
        return finished.wait(10000);
    }
};

} // namespace

class TestSelfVoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dictates_data()
    {
        QTest::addColumn<int>("audioBytes"); // -1: no second press
        QTest::addColumn<bool>("engineFails");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("recording");

        QTest::newRow("first press records") << -1 << false << u"Draft"_s << u"Draft"_s << QString() << true;
        QTest::newRow("8,000 bytes are too little") << 8000 << false << u"Draft"_s << u"Draft"_s << QString() << false;
        QTest::newRow("past 8,000 bytes: transcribed")
            << 8002 << false << u"Draft"_s << u"Draft fake words"_s << QString() << false;
        // An empty recording gets a notice, whereas 8,000 bytes are dropped without a word;
        // neither reaches the recogniser.
        QTest::newRow("header only") << 0 << false << u"Draft"_s << u"Draft"_s << u"Audio recording too short"_s
                                     << false;
        // A space is put between draft and words unless the draft is empty or already ends in one.
        // A line break does not count as a space, so the next row expects one after it.
        QTest::newRow("after a space") << 16000 << false << u"Draft "_s << u"Draft fake words"_s << QString() << false;
        QTest::newRow("after a line break")
            << 16000 << false << u"Draft\n"_s << u"Draft\n fake words"_s << QString() << false;
        QTest::newRow("into an empty field") << 16000 << false << QString() << u"fake words"_s << QString() << false;
        QTest::newRow("no speech") << 16000 << true << u"Draft"_s << u"Draft"_s << u"No speech detected (offline)"_s
                                   << false;
    }
    void dictates()
    {
        QFETCH(int, audioBytes);
        QFETCH(bool, engineFails);
        QFETCH(QString, typed);
        QFETCH(QString, input);
        QFETCH(QString, notice);
        QFETCH(bool, recording);
        VoiceRig rig;
        if (engineFails)
            rig.backend->addDecode(FakeSpeechBackend::failure(u"No speech detected (offline)"_s));
        auto model = rig.model();
        model->setChatInput(typed);

        runTask(model->toggleVoiceInput());
        QVERIFY(model->isRecordingVoice());
        if (audioBytes >= 0) {
            if (audioBytes > 0)
                rig.recording.speak(QByteArray(audioBytes, '\1'));
            runTask(model->toggleVoiceInput());
        }
        QCOMPARE(model->chatInput(), input);
        QCOMPARE(model->sectionNotes().value_or(QString()), notice);
        QCOMPARE(model->isRecordingVoice(), recording);
        QVERIFY(!model->busy());
        QCOMPARE(rig.backend->decodeCount(), audioBytes > 8000 ? 1 : 0);
        // The recording's file is gone on every way out.
        QCOMPARE(rig.recordingsLeft(), recording ? 1 : 0);
    }

    void closingTheWindowStopsTheMicrophone()
    {
        VoiceRig rig;
        auto model = rig.model();
        runTask(model->toggleVoiceInput());
        runTask(model->toggleLive());
        QVERIFY(model->liveRunning());
        QCOMPARE(rig.recordingsLeft(), 2);
        // Nothing runs the event loop between here and the checks, so destroying the model must
        // itself stop both modes and remove both files.
        model.reset();
        QVERIFY(!rig.capture.isRecording());
        QVERIFY(!rig.live.isRunning());
        QCOMPARE(rig.recordingsLeft(), 0);
    }

    void liveModeSendsEachPiecesText()
    {
        VoiceRig rig;
        rig.window.service.addRoute("POST", u"/self/live/ingest"_s,
            FakeResponse::json(200, QJsonObject {{u"summary"_s, u"Talking about Friday"_s}}));
        // The results are used in order, one per piece, so the silent piece has to use up the
        // failure. If it skipped the recogniser, the third piece would get the failure and "second
        // piece" would be missing from the transcript.
        rig.backend->addDecode(FakeSpeechBackend::text(u"first piece"_s));
        rig.backend->addDecode(FakeSpeechBackend::failure(u"No speech detected (offline)"_s));
        rig.backend->addDecode(FakeSpeechBackend::text(u"second piece"_s));
        auto model = rig.model();
        runTask(model->toggleLive());
        QVERIFY(model->liveRunning());

        QVERIFY(rig.cutPiece(QByteArray(32000, '\1')));
        // A silent piece: nothing shown, nothing sent, its file gone, the session goes on.
        QVERIFY(rig.cutPiece(QByteArray(32000, '\0')));
        QVERIFY(rig.cutPiece(QByteArray(32000, '\1')));
        QCOMPARE(model->liveTranscript(), u"first piece\nsecond piece"_s);
        // Three pieces give two requests, since the silent one sends nothing. Sending may still be
        // under way when chunkFinished arrives, hence the retrying check.
        QTRY_COMPARE(rig.window.service.requests().size(), 2);
        for (const RecordedRequest &request : rig.window.service.requests()) {
            QCOMPARE(request.path, u"/self/live/ingest"_s);
            QCOMPARE(request.jsonBody().keys(), QStringList {u"transcript"_s});
        }
        QTRY_COMPARE(model->liveSummary(), u"Talking about Friday"_s);
        QCOMPARE(rig.recordingsLeft(), 1);

        runTask(model->toggleLive());
        QVERIFY(!model->liveRunning());
        QCOMPARE(rig.recordingsLeft(), 0);
        QCOMPARE(model->liveTranscript(), u"first piece\nsecond piece"_s);
    }

    void stoppingEndsTheSession_data()
    {
        QTest::addColumn<bool>("midTranscription");
        QTest::newRow("within the first five seconds") << false;
        QTest::newRow("while a piece is transcribed") << true;
    }
    void stoppingEndsTheSession()
    {
        QFETCH(bool, midTranscription);
        VoiceRig rig;
        rig.backend->addDecode(FakeSpeechBackend::hang(false, u"late words"_s));
        auto model = rig.model();
        // Replaces the rig's hour with the class's own interval, so the first row stops before a
        // piece falls due by itself.
        rig.live.setChunkIntervalMs(SelfLiveMode::kChunkMs);
        runTask(model->toggleLive());
        rig.recording.speak(QByteArray(32000, '\1'));
        QSignalSpy finished(&rig.live, &SelfLiveMode::chunkFinished);
        if (midTranscription) {
            rig.live.setChunkIntervalMs(0);
            QTRY_COMPARE(rig.backend->decodeCount(), 1);
        }
        runTask(model->toggleLive());
        QVERIFY(!rig.live.isRunning());
        if (midTranscription) {
            // Lets the hung decode deliver its text after the stop. The wait matters: checked
            // earlier, the transcript would be empty simply because the text had not arrived.
            rig.backend->release();
            QVERIFY(finished.wait(10000));
        }
        // The late text is neither shown nor sent, and the microphone stays closed.
        QCOMPARE(model->liveTranscript(), QString());
        QVERIFY(rig.window.service.requests().isEmpty());
        QVERIFY(!rig.live.recordingPath());
        QCOMPARE(rig.recordingsLeft(), 0);
        // Stopping within the first interval drops the unfinished piece without transcribing it,
        // although 32,000 bytes were recorded.
        QCOMPARE(rig.backend->decodeCount(), midTranscription ? 1 : 0);
    }

    // A microphone that does not open is said as the microphone refused, or as the sound server
    // that cannot be reached when none answers.
    void liveModeNeedsTheMicrophone_data()
    {
        QTest::addColumn<bool>("serverRunning");
        QTest::addColumn<QString>("said");
        QTest::newRow("refused") << true << uitext::t(u"self.companion.liveMicDenied");
        QTest::newRow("no sound server") << false << uitext::t(u"settings.microphone.soundServerUnreachable");
    }
    void liveModeNeedsTheMicrophone()
    {
        QFETCH(bool, serverRunning);
        QFETCH(QString, said);
        VoiceRig rig;
        rig.permission = false;
        rig.recording.capture->serverRunning = serverRunning;
        auto model = rig.model();
        runTask(model->toggleLive());
        QVERIFY(!model->liveRunning());
        QVERIFY2(model->sectionNotes().value_or(QString()).contains(said),
            qPrintable(model->sectionNotes().value_or(QString())));
        QCOMPARE(rig.recordingsLeft(), 0);
    }

    void aSecondStartWhileAskingIsRefused()
    {
        VoiceRig rig;
        rig.permission.reset();
        auto model = rig.model();
        // Both models share one live mode, so the second start meets the first while that is still
        // waiting for its answer.
        auto other = rig.window.model(&rig.capture, &rig.live);
        // Detached, because this start cannot finish before heldAnswer is called further down;
        // runTask() would wait for it in vain.
        detach(model->toggleLive(), u"first start"_s);
        QTRY_VERIFY(bool(rig.heldAnswer));
        // Has to return without the answer being given, and must not ask again, which would
        // overwrite heldAnswer.
        runTask(other->toggleLive());
        QVERIFY(!other->liveRunning());
        rig.heldAnswer(true);
        QTRY_VERIFY(model->liveRunning());
        QCOMPARE(rig.recordingsLeft(), 1);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfVoice)
#include "tst_selfvoice.moc"
