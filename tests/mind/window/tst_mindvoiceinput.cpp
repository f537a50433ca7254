/*
 * Drives the chat's voice toggle from recording through decoding to text in the chat input, over a
 * scripted microphone and a fake speech backend. The rig owns the fakes, the shared engine and the
 * capture; window models borrow the capture and come and go above it. A first toggle starts a
 * recording and a second one stops it, so the checks compare the model, the capture and the wav
 * file on disk.
 */
#include <QtTest>

#include "dictation/audio/RecordingOwnership.h"
#include "dictation/cloud/RecordingFixture.h"
#include "dictation/engines/LocalEngine.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "mind/window/MindWindowModel.h"
#include "support/FakeSpeechBackend.h"
#include "support/TestMain.h"
#include "mind/MindWindowFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The chat's voice input over a scripted microphone and on-device recogniser.
struct VoiceRig
{
    RecordingFixture recording;
    MindWindowFixture window;
    // Declared before the engine built from it; the capture comes last and so is destroyed first,
    // while the engine still exists.
    std::shared_ptr<FakeSpeechBackend> backend = std::make_shared<FakeSpeechBackend>();
    LocalEngine engine {backend,
        LocalEngine::Limits {
            .load = 10s, .decode = 10s, .staleAfter = 60s, .cooldown = 10ms, .settleAfterCancel = 10ms}};
    MindChatVoiceCapture capture;

    VoiceRig() { LocalEngine::setShared(&engine); }
    ~VoiceRig()
    {
        // Cancelled while the engine is still the shared one, because the "start" row ends with
        // its recording running.
        capture.cancel();
        LocalEngine::setShared(nullptr);
    }

    std::unique_ptr<MindWindowModel> model()
    {
        // Each call builds a new model over the same stores and capture, so a second window can
        // meet a recording it did not start.
        auto model = std::make_unique<MindWindowModel>(window.stores());
        model->setVoiceCapture(&capture);
        return model;
    }
};

class TestMindVoiceInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toggles_data()
    {
        QTest::addColumn<int>("audioBytes"); // -1: no second toggle
        QTest::addColumn<bool>("engineFails");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("startFails");

        QTest::newRow("start") << -1 << false << u"Draft"_s << u"Draft"_s << QString() << true << false;
        // A quarter second is 8000 bytes, so a full second is 32000. This row sits on the limit
        // and must not decode; the 8002 bytes further down are just past it and do.
        QTest::newRow("a quarter second or less")
            << 8000 << false << u"Draft"_s << u"Draft"_s << QString() << false << false;
        QTest::newRow("header only") << 0 << false << u"Draft"_s << u"Draft"_s << u"Audio recording too short"_s
                                     << false << false;
        QTest::newRow("the engine fails")
            << 16000 << true << u"Draft"_s << u"Draft"_s << u"decoder broke"_s << false << false;
        QTest::newRow("after a word") << 8002 << false << u"Draft"_s << u"Draft fake words"_s << QString() << false
                                      << false;
        QTest::newRow("after a space") << 16000 << false << u"Draft "_s << u"Draft fake words"_s << QString() << false
                                       << false;
        QTest::newRow("into an empty input")
            << 16000 << false << QString() << u"fake words"_s << QString() << false << false;
        QTest::newRow("the microphone cannot start")
            << -1 << false << u"Draft"_s << u"Draft"_s << u"device busy"_s << false << true;
    }

    void toggles()
    {
        QFETCH(int, audioBytes);
        QFETCH(bool, engineFails);
        QFETCH(QString, typed);
        QFETCH(QString, input);
        QFETCH(QString, error);
        QFETCH(bool, recording);
        QFETCH(bool, startFails);

        VoiceRig rig;
        rig.recording.capture->failingStarts = startFails ? 100 : 0;
        rig.window.host.microphone = u"mic"_s;
        if (engineFails)
            rig.backend->addDecode(FakeSpeechBackend::failure(u"decoder broke"_s));
        auto model = rig.model();
        model->setChatInput(typed);

        runTask(model->toggleVoiceInput());
        // Read before the second toggle, because the last checks need the path to see that the
        // file is gone.
        const QString path = rig.capture.recordingPath().value_or(QString());
        if (!startFails) {
            QVERIFY(model->chatState().recordingVoice);
            QCOMPARE(rig.recording.capture->lastStream->selectedDevice(), u"mic"_s);
            QVERIFY(QFile::exists(path));
            const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        }
        if (audioBytes >= 0) {
            // Zero bytes still leads to the second toggle, only with nothing spoken; -1 skips
            // both.
            if (audioBytes > 0)
                rig.recording.speak(QByteArray(audioBytes, '\1'));
            runTask(model->toggleVoiceInput());
        }

        QCOMPARE(model->chatInput(), input);
        QCOMPARE(model->errorMessage().value_or(QString()), error);
        QCOMPARE(model->chatState().recordingVoice, recording);
        QCOMPARE(rig.capture.isRecording(), recording);
        QVERIFY(!model->busy());
        // A decode that fails counts too: 16000 bytes with the broken decoder give 1, while -1, 0
        // and 8000 give 0.
        QCOMPARE(rig.backend->decodeCount(), audioBytes > 8000 ? 1 : 0);
        QCOMPARE(!path.isEmpty() && QFile::exists(path), recording);
        // Looks through the folder as well as at the known path, so a wav file left under another
        // name is noticed.
        const QStringList left = QDir(RecordingOwnership::folderFor()).entryList({u"*.wav"_s}, QDir::Files);
        QCOMPARE(left.size(), recording ? 1 : 0);
    }

    void closingTheWindowStopsTheMicrophone()
    {
        VoiceRig rig;
        auto model = rig.model();
        runTask(model->toggleVoiceInput());
        QVERIFY(rig.recording.capture->lastStream->isRunning());
        const QString path = rig.capture.recordingPath().value_or(QString());
        QVERIFY(QFile::exists(path));

        // Destroying the model has to end the recording and delete its file, although the capture
        // lives on in the rig.
        model.reset();
        QVERIFY(!rig.capture.isRecording());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!rig.model()->chatState().recordingVoice);

        // A window opened while a recording runs shows it, and its toggle stops it.
        runTask(rig.capture.toggleTranscribedText(std::nullopt));
        // The toggle above went straight to the capture, so this model can learn of the recording
        // only from the capture it is given.
        auto next = rig.model();
        QVERIFY(next->chatState().recordingVoice);
        runTask(next->toggleVoiceInput());
        QVERIFY(!next->chatState().recordingVoice);
        QVERIFY(!rig.capture.isRecording());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindVoiceInput)
#include "tst_mindvoiceinput.moc"
