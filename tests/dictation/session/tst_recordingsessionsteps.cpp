#include <cmath>

#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QCoro/QCoroSignal>

#include "account/AuthStore.h"
#include "dictation/audio/AudioError.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/hotkeys/HotkeyHealthStore.h"
#include "dictation/session/AudioFeedback.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/NotesCaptureRecovery.h"
#include "dictation/session/RecordingSessionSteps.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/config/ConfigStore.h"
#include "base/UserDefaults.h"
#include "dictation/audio/PermissionsStore.h"
#include "SessionFakes.h"
#include "dictation/cloud/CloudTestSupport.h"
#include "support/EngineModeMetaType.h"
#include "support/FakeAudio.h"
#include "support/FakeKeyEventSource.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "base/Paths.h"

using namespace murmela;
using namespace std::chrono_literals;

namespace {

using murmela::test::t;

// A transcription the test finishes by hand.
class FakeTranscription final : public RecordingTranscription
{
public:
    struct Pending
    {
        RecordingToTranscribe recording;
        Completion done;
    };
    QList<Pending> pending;
    QList<quint64> abandoned;
    QList<quint64> cancelled;

    void transcribe(DictationCoordinator &, const RecordingToTranscribe &recording, Completion done) override
    {
        pending.append({recording, std::move(done)});
    }
    void abandon(quint64 session) override { abandoned << session; }
    void cancel(quint64 session) override { cancelled << session; }

    void succeed(int index, const QString &text)
    {
        TranscriptionOutcome outcome;
        outcome.raw = text;
        outcome.polished = text;
        outcome.engine = QStringLiteral("fake");
        pending[index].done(outcome);
    }
    void fail(int index, const QString &why) { pending[index].done(TranscriptionOutcome::failure(why)); }
};

// The recovery register of voice notes, noting what it was asked.
class FakeNotesRecovery final : public NotesCaptureRecovery
{
public:
    QStringList registered;
    QStringList cleared;
    std::optional<QString> registerCapture(const QString &sourceWav, const QString &) override
    {
        registered << sourceWav;
        return QStringLiteral("rec-%1").arg(registered.size());
    }
    void clear(const QString &id) override { cleared << id; }
};

// A coordinator with the real recording steps over a fake sound server, microphone answer,
// transcription, HUD, sounds and notifications; every limit short.
struct StepsRig : test::SessionTestEnvironment
{
    // Without `withEngines` the steps get no transcription: that of a build without engines.
    explicit StepsRig(const std::function<void(RecordingSessionSteps::Options &)> &tune = {}, bool withEngines = true)
    {
        capture->format = {16000, 1, AudioBufferFormat::SampleType::int16};
        capture->feedOnStart = QByteArray(8000, '\x10'); // 0.25 s of audio
        AudioPlatform::install(std::make_shared<test::FakeAudioInputDevices>(), capture, nullptr);
        configStore.emplace();
        authStore = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));

        RecordingSessionSteps::Options options;
        options.retryPause = 0ms;
        options.routeInputs = [this](DictationCoordinator &) { return route; };
        options.prepareLocalModel = [this] { ++modelLoads; };
        options.watchdogLength = [this](const QString &) { return watchdog; };
        options.probeHealth = [this](const QString &) { ++probes; };
        options.microphoneAccess = [this](std::function<void(bool)> done) {
            if (deferMicrophone)
                microphoneAnswers << std::move(done);
            else
                done(microphoneGranted);
        };
        options.deliver = [this](DictationCoordinator &, RecordingToTranscribe recording,
                              TranscriptionOutcome outcome) -> QCoro::Task<void> {
            delivered << outcome.polished;
            // The recording is still there while its text is delivered.
            deliveredWithWav << QFile::exists(recording.wavPath);
            co_return;
        };
        if (tune)
            tune(options);

        auto hudOwned = std::make_unique<test::FakeRecordingHUD>();
        auto transcriptionOwned = withEngines ? std::make_unique<FakeTranscription>() : nullptr;
        hud = hudOwned.get();
        transcription = transcriptionOwned.get();
        coordinator = std::make_unique<DictationCoordinator>(*configStore, *authStore, &source,
            DictationCoordinator::Collaborators {std::move(hudOwned),
                std::make_unique<RecordingSessionSteps>(std::move(transcriptionOwned), std::move(options))});
    }
    ~StepsRig()
    {
        coordinator.reset();
        AudioPlatform::uninstall();
    }

    DictationCoordinator &c() { return *coordinator; }
    void press()
    {
        c().hotkeyWantsRecording = true;
        c().beginRecording();
    }
    void release() { c().handleHotkeyRelease(); }
    // A recording that has taken in all its audio and was held long enough to count.
    bool recordFully()
    {
        if (!QTest::qWaitFor([this] { return c().recorder().pcmByteCount() >= capture->feedOnStart.size(); }))
            return false;
        c().recordingStartedAt = QDateTime::currentDateTimeUtc().addSecs(-1);
        return true;
    }
    // Press, record fully, release: the session is processing.
    bool dictate()
    {
        press();
        if (!c().isRecording || !recordFully())
            return false;
        release();
        return c().isProcessing;
    }
    QString wavOf(int index) const { return transcription->pending.at(index).recording.wavPath; }
    // Where a recording whose transcription failed is kept.
    static QString keptPath(const QString &wav)
    {
        return Paths::dataDir() + QStringLiteral("/failed-recordings/") + QFileInfo(wav).fileName();
    }

    test::FakeKeyEventSource source;
    std::shared_ptr<test::FakeAudioCapture> capture = std::make_shared<test::FakeAudioCapture>();
    std::optional<ConfigStore> configStore;
    std::unique_ptr<AuthStore> authStore;
    test::FakeRecordingHUD *hud = nullptr;
    FakeTranscription *transcription = nullptr;
    EngineRouteInputs route; // signed out, no model: the on-device engine, its model to load
    int modelLoads = 0;
    int probes = 0;
    bool microphoneGranted = true;
    bool deferMicrophone = false;
    QList<std::function<void(bool)>> microphoneAnswers;
    std::chrono::milliseconds watchdog = 3600s;
    QStringList delivered;
    QList<bool> deliveredWithWav;
    std::unique_ptr<DictationCoordinator> coordinator;
};

} // namespace

class TestRecordingSessionSteps : public QObject
{
    Q_OBJECT

private:
    // With `latch`, the token is handed out only once the latch has fired.
    static std::function<void(RecordingSessionSteps::Options &)> liveOptions(
        bool tokenFails = false, QTimer *latch = nullptr)
    {
        return [tokenFails, latch](RecordingSessionSteps::Options &options) {
            options.liveContext = [](DictationCoordinator &) { return test::mailContext(); };
            options.accessToken = [tokenFails, latch](DictationCoordinator &, QString) -> QCoro::Task<QString> {
                if (latch)
                    co_await qCoro(latch, &QTimer::timeout);
                if (tokenFails)
                    throw Error(QStringLiteral("auth"), 1, QStringLiteral("signed out"));
                co_return QStringLiteral("tok-live");
            };
        };
    }
    // The service reachable and probed a moment ago, no on-device model: the dictation streams.
    static void streamLive(StepsRig &rig, const test::CloudService &service)
    {
        rig.route.canUseCloud = true;
        rig.route.signedInWithSession = true;
        rig.route.secondsSinceProbe = 1;
        rig.c().configStore().config().apiBaseURL = service.base();
    }

private Q_SLOTS:
    void startsOnlyWithAMicrophone_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("grantedBefore");
        QTest::newRow("microphone") << true << false;
        QTest::newRow("no microphone") << false << false;
        // A device that fails to open after a restart gets the device's notice, not a re-grant.
        QTest::newRow("no microphone, granted in an earlier run") << false << true;
    }
    void startsOnlyWithAMicrophone()
    {
        QFETCH(bool, granted);
        QFETCH(bool, grantedBefore);
        StepsRig rig;
        if (grantedBefore)
            UserDefaults::shared().setValue(PermissionsStore::micEverGrantedKey, true);
        rig.microphoneGranted = granted;
        rig.press();
        QCOMPARE(rig.c().isRecording, granted);
        QCOMPARE(rig.c().isAwaitingRecordingStart, false);
        // The recorder starts with the press, before the answer; a "no" discards what it took.
        QCOMPARE(rig.capture->streamsCreated.load(), 1);
        QCOMPARE(rig.c().recorder().outputURL().has_value(), granted);
        QCOMPARE(rig.notifications->titles, granted ? QStringList() : QStringList {t(u"notify.micRequired.title")});
    }

    // The microphone check is held by a latch: the recorder runs from the press meanwhile. A "no"
    // during the recording ends it with its notice; one after the recording closed changes nothing.
    void recorderDoesNotWaitForTheMicrophoneCheck_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("answerAfterRelease");
        QTest::newRow("yes while recording") << true << false;
        QTest::newRow("no while recording") << false << false;
        QTest::newRow("no after the release") << false << true;
    }
    void recorderDoesNotWaitForTheMicrophoneCheck()
    {
        QFETCH(bool, granted);
        QFETCH(bool, answerAfterRelease);
        StepsRig rig;
        rig.deferMicrophone = true;
        rig.press();
        QCOMPARE(rig.microphoneAnswers.size(), 1);
        QVERIFY(rig.c().isRecording);
        QCOMPARE(rig.capture->streamsCreated.load(), 1);
        QVERIFY(rig.recordFully());
        const QString wav = *rig.c().recorder().outputURL();
        if (answerAfterRelease)
            rig.release();
        rig.microphoneAnswers.first()(granted);
        if (!granted && !answerAfterRelease) {
            QCOMPARE(rig.c().phase(), DictationPhase::Idle);
            QVERIFY(!QFile::exists(wav));
            QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.micRequired.title")});
            rig.release();
            QVERIFY(rig.transcription->pending.isEmpty());
            return;
        }
        QVERIFY(rig.notifications->titles.isEmpty());
        if (!answerAfterRelease)
            rig.release();
        QCOMPARE(rig.transcription->pending.size(), 1);
        // Everything from the press on is in the recording.
        QCOMPARE(rig.transcription->pending[0].recording.pcmBytes, qint64(rig.capture->feedOnStart.size()));
        rig.transcription->succeed(0, QStringLiteral("hello"));
        QCOMPARE(rig.delivered, QStringList {QStringLiteral("hello")});
    }

    // A press while the dictation before is still being transcribed records at once; its text is
    // delivered after the one before, whether the key is let go before or after that delivery.
    void pressDuringTranscriptionRecordsAtOnce_data()
    {
        QTest::addColumn<bool>("letGoBeforeDelivery");
        QTest::newRow("let go before the first is delivered") << true;
        QTest::newRow("held until the first is delivered") << false;
    }
    void pressDuringTranscriptionRecordsAtOnce()
    {
        QFETCH(bool, letGoBeforeDelivery);
        StepsRig rig;
        QVERIFY(rig.dictate());
        rig.press();
        QCOMPARE(rig.capture->streamsCreated.load(), 2);
        QVERIFY(rig.c().isProcessing);
        // The user hears that it records, once.
        const QStringList sounds {QStringLiteral("Pop"), QStringLiteral("Tink"), QStringLiteral("Pop")};
        QCOMPARE(rig.sounds->played, sounds);
        QTRY_COMPARE(rig.c().recorder().pcmByteCount(), qint64(rig.capture->feedOnStart.size()));
        if (letGoBeforeDelivery)
            rig.release();
        QCOMPARE(rig.transcription->pending.size(), 1);
        QVERIFY(rig.delivered.isEmpty());

        rig.transcription->succeed(0, QStringLiteral("thirty three"));
        QCOMPARE(rig.delivered, QStringList {QStringLiteral("thirty three")});
        if (!letGoBeforeDelivery) {
            QVERIFY(rig.c().isRecording);
            QVERIFY(rig.recordFully());
            rig.release();
        }
        QCOMPARE(rig.c().phase(), DictationPhase::Transcribing);
        QCOMPARE(rig.sounds->played, sounds + QStringList {QStringLiteral("Tink")});
        QCOMPARE(rig.transcription->pending.size(), 2);
        QCOMPARE(rig.transcription->pending[1].recording.pcmBytes, qint64(rig.capture->feedOnStart.size()));
        QVERIFY(rig.notifications->titles.isEmpty());
        rig.transcription->succeed(1, QStringLiteral("six ninety two"));
        QCOMPARE(rig.delivered, (QStringList {QStringLiteral("thirty three"), QStringLiteral("six ninety two")}));
        QCOMPARE(rig.c().phase(), DictationPhase::Idle);
        QVERIFY(!QFile::exists(rig.wavOf(1)));
    }

    // Every press during a transcription records at once, a third after a second too; the texts
    // are delivered in the order they were spoken, with the last key let go before the first
    // delivery or only while the second is transcribed.
    void everyPressDuringTranscriptionRecords_data()
    {
        QTest::addColumn<bool>("lastLetGoEarly");
        QTest::newRow("all let go before the first delivery") << true;
        QTest::newRow("the last held past it") << false;
    }
    void everyPressDuringTranscriptionRecords()
    {
        QFETCH(bool, lastLetGoEarly);
        StepsRig rig;
        QVERIFY(rig.dictate());
        for (int press = 0; press < 2; ++press) {
            rig.press();
            QTRY_COMPARE(rig.c().recorder().pcmByteCount(), qint64(rig.capture->feedOnStart.size()));
            if (press == 0 || lastLetGoEarly)
                rig.release();
        }
        QCOMPARE(rig.capture->streamsCreated.load(), 3);
        QCOMPARE(rig.transcription->pending.size(), 1);

        const QStringList texts {
            QStringLiteral("thirty three"), QStringLiteral("four"), QStringLiteral("six ninety two")};
        rig.transcription->succeed(0, texts[0]);
        QCOMPARE(rig.delivered, texts.mid(0, 1));
        QCOMPARE(rig.transcription->pending.size(), 2);
        if (!lastLetGoEarly) {
            QVERIFY(rig.c().recorder().outputURL().has_value());
            rig.release();
        }
        rig.transcription->succeed(1, texts[1]);
        QCOMPARE(rig.delivered, texts.mid(0, 2));
        QCOMPARE(rig.transcription->pending.size(), 3);
        for (int i = 1; i < 3; ++i)
            QCOMPARE(rig.transcription->pending[i].recording.pcmBytes, qint64(rig.capture->feedOnStart.size()));
        rig.transcription->succeed(2, texts[2]);
        QCOMPARE(rig.delivered, texts);
        QCOMPARE(rig.c().phase(), DictationPhase::Idle);
        QVERIFY(!rig.c().isRecordingAhead());
        QVERIFY(rig.notifications->titles.isEmpty());
    }

    // The HUD shows the expected engine; a missing on-device model starts loading without
    // holding up the recording.
    void startShowsTheEngineAndLoadsAMissingModel_data()
    {
        QTest::addColumn<bool>("modelReady");
        QTest::newRow("model loaded") << true;
        QTest::newRow("model missing") << false;
    }
    void startShowsTheEngineAndLoadsAMissingModel()
    {
        QFETCH(bool, modelReady);
        StepsRig rig;
        rig.route.modelReady = modelReady;
        rig.route.localModelAvailable = modelReady;
        rig.press();
        QVERIFY(rig.c().isRecording);
        QCOMPARE(rig.modelLoads, modelReady ? 0 : 1);
        QCOMPARE(rig.hud->calls.first(), QStringLiteral("show"));
        QCOMPARE(rig.hud->calls.contains(QStringLiteral("setStatus")), !modelReady);
    }

    void recorderStartIsRetried_data()
    {
        QTest::addColumn<int>("failingAttempts");
        QTest::addColumn<bool>("records");
        QTest::newRow("first works") << 0 << true;
        QTest::newRow("second works") << 1 << true;
        QTest::newRow("third works") << 2 << true;
        QTest::newRow("all three fail") << 3 << false;
    }
    void recorderStartIsRetried()
    {
        QFETCH(int, failingAttempts);
        QFETCH(bool, records);
        StepsRig rig;
        // Each recorder attempt tries the stream twice (guarded, then direct).
        rig.capture->failingStarts = 2 * failingAttempts;
        rig.press();
        QTRY_VERIFY(!rig.c().isAwaitingRecordingStart);
        QCOMPARE(rig.c().isRecording, records);
        QCOMPARE(rig.capture->streamsCreated.load(), records ? failingAttempts + 1 : 3);
        QCOMPARE(rig.hud->calls.contains(QStringLiteral("showError")), !records);
        QCOMPARE(rig.notifications->titles, records ? QStringList() : QStringList {t(u"notify.recordingFailed.title")});
    }

    // The limit ends a forgotten recording as if the user had: it is transcribed.
    void recordingLimitFinishesTheRecording()
    {
        StepsRig rig([](RecordingSessionSteps::Options &options) { options.recordingLimit = 20ms; });
        rig.c().startDictationFromHUD(); // hands-free: a recording this short still counts
        QVERIFY(rig.c().isRecording);
        // Without turning the event loop, so the limit cannot fire before the audio is in.
        QDeadlineTimer deadline(10s);
        while (rig.c().recorder().pcmByteCount() < rig.capture->feedOnStart.size() && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        QCOMPARE(rig.c().recorder().pcmByteCount(), qint64(rig.capture->feedOnStart.size()));
        QTRY_COMPARE(rig.c().phase(), DictationPhase::Transcribing);
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.timeLimit.title")});
        QCOMPARE(rig.transcription->pending.size(), 1);
    }

    void cancelWhileRecordingDiscardsTheWav()
    {
        StepsRig rig;
        rig.press();
        QVERIFY(rig.recordFully());
        const QString wav = *rig.c().recorder().outputURL();
        rig.c().cancelRecording();
        QCOMPARE(rig.c().phase(), DictationPhase::Idle);
        QVERIFY(!QFile::exists(wav));
        QVERIFY(rig.transcription->pending.isEmpty());
        QVERIFY(rig.notifications->titles.isEmpty());
    }

    // A cancel while processing discards the recording; the transcription's late answer is dropped.
    void cancelWhileProcessingDropsTheLateResult()
    {
        StepsRig rig;
        QVERIFY(rig.dictate());
        const QString wav = rig.wavOf(0);
        rig.c().cancelRecording();
        QCOMPARE(rig.c().phase(), DictationPhase::Idle);
        // The user's cancel, not the hung decode's give-up: the engines stay as they are.
        QCOMPARE(rig.transcription->cancelled, QList<quint64> {rig.transcription->pending[0].recording.session});
        QVERIFY(rig.transcription->abandoned.isEmpty());
        QVERIFY(!QFile::exists(wav));
        rig.transcription->succeed(0, QStringLiteral("late"));
        QVERIFY(rig.delivered.isEmpty());
        QVERIFY(rig.notifications->titles.isEmpty());
    }

    // The cancel key (Escape unless another is configured) discards a recording; with modifiers
    // configured it takes exactly those.
    void cancelKeyWhileRecording_data()
    {
        QTest::addColumn<bool>("configured"); // cancelHotkey: Control+Escape
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<bool>("cancels");
        QTest::newRow("Escape") << false << quint64(0) << true;
        QTest::newRow("configured, without its modifier") << true << quint64(0) << false;
        QTest::newRow("configured, with its modifier") << true << quint64(HotkeyModifier::Control) << true;
    }
    void cancelKeyWhileRecording()
    {
        QFETCH(bool, configured);
        QFETCH(quint64, flags);
        QFETCH(bool, cancels);
        StepsRig rig;
        if (configured) {
            rig.configStore->config().cancelHotkey
                = HotkeyBinding {HotkeyHoldKind::Chord, 53, HotkeyModifier::Control, HotkeyTrigger::Tap};
            rig.configStore->persist();
        }
        rig.c().start();
        rig.press();
        QVERIFY(rig.recordFully());
        QVERIFY(rig.c().escapeMonitorInstalled());
        rig.source.send(KeyEvent::Type::KeyDown, 53, flags);
        QCoreApplication::processEvents();
        QCOMPARE(rig.c().isRecording, !cancels);
        QVERIFY(rig.transcription->pending.isEmpty());
        QVERIFY(rig.notifications->titles.isEmpty());
        if (cancels)
            QVERIFY(!rig.c().escapeMonitorInstalled());
    }

    // The cancel key during processing force-ends it without a notice; once idle it is not
    // listened to any more.
    void cancelKeyWhileProcessing()
    {
        StepsRig rig;
        rig.c().start();
        QVERIFY(rig.dictate());
        QVERIFY(rig.c().escapeMonitorInstalled());
        rig.source.send(KeyEvent::Type::KeyDown, 53, 0);
        QTRY_COMPARE(rig.c().phase(), DictationPhase::Idle);
        QCOMPARE(rig.transcription->cancelled.size(), 1);
        QVERIFY(rig.transcription->abandoned.isEmpty());
        QVERIFY(rig.notifications->titles.isEmpty());
        QVERIFY(!rig.c().escapeMonitorInstalled());
    }

    // Untrusted accessibility at every press: the session goes on, and the user is told once.
    void accessibilityWarningIsThrottled()
    {
        StepsRig rig;
        rig.c().setAccessibilityTrustCheck([] { return false; });
        for (int i = 0; i < 3; ++i) {
            rig.press();
            QVERIFY(rig.c().isRecording);
            rig.c().cancelRecording();
        }
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.axRequired.title")});
    }

    // Accessibility granted once and lost since: the re-grant alert instead of the notice.
    void lostAccessibilityShowsTheRegrantAlert()
    {
        StepsRig rig;
        UserDefaults::shared().setValue(PermissionsStore::axEverGrantedKey, true);
        PermissionsStore::setAccessibilityTrustedCheck([] { return false; });
        rig.c().setAccessibilityTrustCheck([] { return false; });
        int alerts = 0;
        rig.c().showAccessibilityRetoggleAlert = [&alerts] { ++alerts; };
        rig.press();
        rig.c().cancelRecording();
        rig.press();
        // Not over the recording: the alert would take its target's focus.
        QCoreApplication::processEvents();
        QCOMPARE(alerts, 0);
        rig.c().cancelRecording();
        QTRY_COMPARE(alerts, 1);
        QVERIFY(rig.notifications->titles.isEmpty());
        PermissionsStore::setAccessibilityTrustedCheck({});
    }

    // The re-grant alert takes the focus: it waits until the dictation has been delivered.
    void regrantAlertWaitsForTheDelivery()
    {
        StepsRig rig;
        UserDefaults::shared().setValue(PermissionsStore::axEverGrantedKey, true);
        PermissionsStore::setAccessibilityTrustedCheck([] { return false; });
        rig.c().setAccessibilityTrustCheck([] { return false; });
        rig.c().showAccessibilityRetoggleAlert = [&rig] { rig.delivered << QStringLiteral("<alert>"); };
        rig.c().warnAccessibilityIfNeeded(); // as the monitor does just before the press
        rig.press();
        QVERIFY(rig.c().isRecording);
        QVERIFY(rig.recordFully());
        QCoreApplication::processEvents();
        rig.release();
        QCoreApplication::processEvents();
        QVERIFY(rig.delivered.isEmpty());
        rig.transcription->succeed(0, QStringLiteral("hello"));
        QTRY_COMPARE(rig.delivered, (QStringList {QStringLiteral("hello"), QStringLiteral("<alert>")}));
        PermissionsStore::setAccessibilityTrustedCheck({});
    }

    // The probes at the recorder's start refresh the health the transcription reads; they
    // never hold up the recording.
    void healthRechecksAtStart_data()
    {
        QTest::addColumn<EngineMode>("mode");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<int>("secondsSinceProbe");
        QTest::addColumn<int>("probes");
        QTest::addColumn<bool>("skipCloud");
        QTest::newRow("auto, probed 10 s ago") << EngineMode::Auto << true << 10 << 0 << false;
        QTest::newRow("auto, probed 40 s ago") << EngineMode::Auto << true << 40 << 1 << false;
        QTest::newRow("auto, probed 60 s ago") << EngineMode::Auto << true << 60 << 2 << false;
        QTest::newRow("cloud, probed 30 s ago") << EngineMode::Cloud << true << 30 << 1 << false;
        QTest::newRow("local, probed 60 s ago") << EngineMode::Local << true << 60 << 0 << false;
        QTest::newRow("cloud, unreachable") << EngineMode::Cloud << false << 5 << 0 << true;
    }
    void healthRechecksAtStart()
    {
        QFETCH(EngineMode, mode);
        QFETCH(bool, reachable);
        QFETCH(int, secondsSinceProbe);
        QFETCH(int, probes);
        QFETCH(bool, skipCloud);
        StepsRig rig;
        rig.route.mode = mode;
        rig.route.reachable = reachable;
        rig.route.secondsSinceProbe = secondsSinceProbe;
        rig.route.canUseCloud = true;
        rig.route.signedInWithSession = true;
        rig.press();
        QVERIFY(rig.c().isRecording);
        QCOMPARE(rig.probes, probes);
        QCOMPARE(rig.c().skipCloudForSession, skipCloud);
    }

    // Every end of a voice note reaches its handler once and without text; a failed
    // transcription keeps the note's recovery copy for another try, a cancel drops it.
    void voiceNoteEnds_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("transcription fails") << false;
        QTest::newRow("cancelled while processing") << true;
    }
    void voiceNoteEnds()
    {
        QFETCH(bool, cancel);
        FakeNotesRecovery recovery;
        NotesCaptureRecovery::setShared(&recovery);
        StepsRig rig;
        QList<std::optional<QString>> results;
        rig.c().noteCaptureHandler = [&results](const std::optional<QString> &text, auto stored) {
            results << text;
            stored(false);
        };
        rig.c().isNoteCapture = true;
        rig.c().isHandsFreeSession = true;
        rig.c().beginRecording();
        QVERIFY(rig.c().isRecording);
        QVERIFY(rig.recordFully());
        rig.c().finishRecording();
        QVERIFY(rig.c().isProcessing);
        QCOMPARE(recovery.registered.size(), 1);
        if (cancel)
            rig.c().cancelRecording();
        else
            rig.transcription->fail(0, QStringLiteral("engine broke"));
        QCOMPARE(rig.c().phase(), DictationPhase::Idle);
        QCOMPARE(results, QList<std::optional<QString>> {std::nullopt});
        QCOMPARE(recovery.cleared, cancel ? QStringList {QStringLiteral("rec-1")} : QStringList());
        QVERIFY(!rig.c().isNoteCapture);
        // A later end finds no note to finish.
        rig.c().completeNoteCapture(std::nullopt, QStringLiteral("transcription error"));
        QCOMPARE(results.size(), 1);
        NotesCaptureRecovery::setShared(nullptr);
    }

    // A transcribed voice note's recovery copy goes only once its handler has the words stored
    // (as a note or an outbox entry, read back), at once or once the database answers later; a
    // refused save leaves it for the next launch.
    void aTranscribedVoiceNoteKeepsItsCopyUntilStored_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("later");
        QTest::newRow("stored") << true << false;
        QTest::newRow("note and outbox refused") << false << false;
        QTest::newRow("stored, answered later") << true << true;
        QTest::newRow("refused, answered later") << false << true;
    }
    void aTranscribedVoiceNoteKeepsItsCopyUntilStored()
    {
        QFETCH(bool, stored);
        QFETCH(bool, later);
        FakeNotesRecovery recovery;
        NotesCaptureRecovery::setShared(&recovery);
        // The delivery of a voice note's text, as the real one ends it.
        StepsRig rig([](RecordingSessionSteps::Options &options) {
            options.deliver = [](DictationCoordinator &c, RecordingToTranscribe,
                                  TranscriptionOutcome outcome) -> QCoro::Task<void> {
                c.completeNoteCapture(outcome.polished, QStringLiteral("transcribed"));
                co_return;
            };
        });
        QList<std::optional<QString>> results;
        QStringList clearedWhenHandled;
        DictationCoordinator::NoteCaptureStored answer;
        rig.c().noteCaptureHandler
            = [&](const std::optional<QString> &text, DictationCoordinator::NoteCaptureStored done) {
                  results << text;
                  clearedWhenHandled = recovery.cleared;
                  if (later)
                      answer = std::move(done);
                  else
                      done(stored);
              };
        rig.c().isNoteCapture = true;
        rig.c().isHandsFreeSession = true;
        rig.c().beginRecording();
        QVERIFY(rig.recordFully());
        rig.c().finishRecording();
        QCOMPARE(recovery.registered.size(), 1);
        rig.transcription->succeed(0, QStringLiteral("Call the dentist"));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first(), std::optional(QStringLiteral("Call the dentist")));
        // Never before the handler has answered.
        QVERIFY(clearedWhenHandled.isEmpty());
        if (later) {
            QVERIFY(recovery.cleared.isEmpty());
            QVERIFY(answer);
            answer(stored);
            // Answered twice, it is taken once.
            answer(true);
        }
        QCOMPARE(recovery.cleared, stored ? QStringList {QStringLiteral("rec-1")} : QStringList());
        NotesCaptureRecovery::setShared(nullptr);
    }

    void shortAndSilentClips_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("heldLongEnough");
        QTest::addColumn<int>("audioBytes");
        QTest::addColumn<QString>("noticeKey"); // empty: transcribed
        QTest::newRow("hold too short") << QStringLiteral("hold") << false << 8000
                                        << QStringLiteral("notify.holdLonger.title");
        QTest::newRow("hands-free, short") << QStringLiteral("hands-free") << false << 8000 << QString();
        QTest::newRow("test recording, short") << QStringLiteral("test") << false << 8000 << QString();
        QTest::newRow("silence floor") << QStringLiteral("hold") << true << 3200
                                       << QStringLiteral("notify.noSpeech.title");
        QTest::newRow("just above the floor") << QStringLiteral("hold") << true << 3202 << QString();
        QTest::newRow("header only") << QStringLiteral("hold") << true << 0
                                     << QStringLiteral("notify.dictationFailed.title");
    }
    void shortAndSilentClips()
    {
        QFETCH(QString, kind);
        QFETCH(bool, heldLongEnough);
        QFETCH(int, audioBytes);
        QFETCH(QString, noticeKey);
        StepsRig rig;
        rig.capture->feedOnStart = QByteArray(audioBytes, '\x10');
        if (kind == u"hands-free")
            rig.c().startDictationFromHUD();
        else if (kind == u"test")
            rig.c().startManualRecording([](const QString &) {});
        else
            rig.press();
        QVERIFY(rig.c().isRecording);
        QTRY_COMPARE(rig.c().recorder().pcmByteCount(), qint64(audioBytes));
        if (heldLongEnough)
            rig.c().recordingStartedAt = QDateTime::currentDateTimeUtc().addSecs(-1);
        const QString wav = *rig.c().recorder().outputURL();
        rig.c().finishRecording();
        if (noticeKey.isEmpty()) {
            QCOMPARE(rig.c().phase(), DictationPhase::Transcribing);
            QCOMPARE(rig.transcription->pending.size(), 1);
            QCOMPARE(rig.transcription->pending[0].recording.pcmBytes, qint64(audioBytes));
            QVERIFY(rig.notifications->titles.isEmpty());
        } else {
            QCOMPARE(rig.c().phase(), DictationPhase::Idle);
            QVERIFY(rig.transcription->pending.isEmpty());
            QVERIFY(!QFile::exists(wav));
            QCOMPARE(rig.notifications->titles, QStringList {t(noticeKey)});
        }
    }

    // The disk refuses the recording while the key is held: the recording ends at its last write,
    // what reached the disk is transcribed, and the notice says where it ends or that nothing of
    // it was kept, never that the hold was short or the room silent.
    void aRecordingTheDiskRefuses_data()
    {
        QTest::addColumn<int>("roomBytes");
        QTest::addColumn<QString>("noticeKey");
        QTest::addColumn<bool>("transcribed");
        QTest::newRow("after 1 s of audio") << 32000 << QStringLiteral("notify.recordingCut.title") << true;
        QTest::newRow("at its first block") << 0 << QStringLiteral("notify.recordingNotWritten.title") << false;
    }
    void aRecordingTheDiskRefuses()
    {
        QFETCH(int, roomBytes);
        QFETCH(QString, noticeKey);
        QFETCH(bool, transcribed);
        StepsRig rig;
        rig.capture->feedOnStart = QByteArray(64000, '\x10');
        rig.capture->feedChunkBytes = 8000;
        qputenv("MURMELA_DISK_FULL_AFTER", QByteArray::number(roomBytes));
        const auto unset = qScopeGuard([] { qunsetenv("MURMELA_DISK_FULL_AFTER"); });
        rig.press();
        QVERIFY(rig.c().isRecording);
        const QString wav = *rig.c().recorder().outputURL();
        // Ended by the failure itself, not by a release.
        QTRY_VERIFY(!rig.c().isRecording);
        QCOMPARE(rig.notifications->titles, QStringList {t(noticeKey)});
        if (transcribed) {
            QCOMPARE(rig.c().phase(), DictationPhase::Transcribing);
            QCOMPARE(rig.transcription->pending.size(), 1);
            QCOMPARE(rig.transcription->pending[0].recording.pcmBytes, qint64(roomBytes));
            QVERIFY(!rig.transcription->pending[0].recording.startMayBeMissing);
        } else {
            QCOMPARE(rig.c().phase(), DictationPhase::Idle);
            QVERIFY(rig.transcription->pending.isEmpty());
            QVERIFY(!QFile::exists(wav));
        }
    }

    // The recording's file cannot be made (its folder is a file): the HUD and the notice say so,
    // not that the microphone failed.
    void aRecordingFileThatCannotBeMadeIsSaidAsThat()
    {
        StepsRig rig;
        const QString notAFolder = rig.home.filePath(QStringLiteral("not-a-folder"));
        QFile blocker(notAFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray temporary = qgetenv("TMPDIR");
        const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
        const auto restore = qScopeGuard([&] {
            if (hadTemporary)
                qputenv("TMPDIR", temporary);
            else
                qunsetenv("TMPDIR");
        });
        qputenv("TMPDIR", QFile::encodeName(notAFolder));
        rig.press();
        const QString said = AudioError(AudioError::Kind::fileCreateFailed).message();
        QTRY_COMPARE(rig.hud->errors, QStringList {said});
        QVERIFY(!rig.c().isRecording);
        QCOMPARE(rig.notifications->bodies, QStringList {said});
    }

    // The microphone's first samples came late (a source that wakes up seconds into the hold):
    // the text goes on with a warning. A user who starts speaking a moment after the press is
    // not a late device: the quiet is in the samples, and no warning comes.
    void aLateStartIsFlagged_data()
    {
        QTest::addColumn<double>("quietBefore"); // seconds of quiet before the sound in the file
        QTest::addColumn<double>("soundSeconds");
        QTest::addColumn<double>("heldSeconds");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("whole") << 0.2 << 1.0 << 1.3 << false;
        QTest::newRow("the user speaks 0.6 s after the press") << 0.6 << 3.15 << 3.86 << false;
        QTest::newRow("the user speaks 0.8 s after the press") << 0.8 << 1.0 << 1.9 << false;
        QTest::newRow("the user speaks 1.5 s after the press") << 1.5 << 2.0 << 3.62 << false;
        QTest::newRow("1.56 s of a 3.55 s hold") << 0.1 << 1.46 << 3.55 << true;
        QTest::newRow("3.48 s of a 4.58 s hold") << 0.1 << 3.28 << 4.58 << true;
        QTest::newRow("a little short, sound at once") << 0.1 << 1.0 << 1.4 << false;
        QTest::newRow("a little short, sound late") << 0.4 << 1.0 << 1.8 << false;
    }
    void aLateStartIsFlagged()
    {
        QFETCH(double, quietBefore);
        QFETCH(double, soundSeconds);
        QFETCH(double, heldSeconds);
        QFETCH(bool, flagged);
        StepsRig rig;
        QByteArray pcm(qsizetype(16000 * quietBefore) * 2, '\0');
        QByteArray tone(qsizetype(16000 * soundSeconds) * 2, Qt::Uninitialized);
        auto *samples = reinterpret_cast<qint16 *>(tone.data());
        for (qsizetype i = 0; i < tone.size() / 2; ++i)
            samples[i] = qint16(8000 * std::sin(double(i) * 0.13));
        pcm += tone + QByteArray(3200, '\0');
        rig.capture->feedOnStart = pcm;
        rig.press();
        QVERIFY(rig.c().isRecording);
        QTRY_COMPARE(rig.c().recorder().pcmByteCount(), qint64(pcm.size()));
        rig.c().recordingStartedAt = QDateTime::currentDateTimeUtc().addMSecs(-qint64(heldSeconds * 1000));
        rig.release();
        QCOMPARE(rig.transcription->pending.size(), 1);
        QCOMPARE(rig.transcription->pending[0].recording.startMayBeMissing, flagged);
    }

    // The time a microphone that went away left without samples is not a late start: only what
    // the device did not deliver while it was there counts.
    void theGapOfALostMicrophoneIsNoLateStart_data()
    {
        QTest::addColumn<double>("audioSeconds");
        QTest::addColumn<double>("heldSeconds");
        QTest::addColumn<double>("gapSeconds");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("whole") << 3.0 << 3.1 << 0.0 << false;
        QTest::newRow("2 s without a microphone") << 3.0 << 5.1 << 2.0 << false;
        QTest::newRow("a late device and a gap") << 3.0 << 6.2 << 2.0 << true;
        QTest::newRow("a late device") << 3.0 << 4.2 << 0.0 << true;
    }
    void theGapOfALostMicrophoneIsNoLateStart()
    {
        QFETCH(double, audioSeconds);
        QFETCH(double, heldSeconds);
        QFETCH(double, gapSeconds);
        QFETCH(bool, flagged);
        QCOMPARE(
            RecordingSessionSteps::startMayBeMissing(qint64(audioSeconds * 32000), heldSeconds, gapSeconds), flagged);
    }

    // The microphone goes away mid-dictation: the recording ends there with what came before,
    // which is transcribed and delivered; the notice says where, and no other says the start
    // is missing. Nothing is recorded in its place. While the desktop's default is the monitor
    // of its speakers the next dictation does not start; once the microphone is back, the next
    // one records it again.
    void aLostMicrophoneEndsTheDictation()
    {
        StepsRig rig;
        QByteArray speech(32000, Qt::Uninitialized); // 1 s
        auto *samples = reinterpret_cast<qint16 *>(speech.data());
        for (qsizetype i = 0; i < speech.size() / 2; ++i)
            samples[i] = qint16(8000 * std::sin(double(i) * 0.13));
        rig.capture->feedOnStart = speech;
        auto devices = std::make_shared<test::FakeAudioInputDevices>();
        devices->setInputs({{QStringLiteral("fake-mic"), QStringLiteral("Microphone")},
            {QStringLiteral("speakers.monitor"), QStringLiteral("Monitor of Speakers")}});
        AudioPlatform::install(devices, rig.capture, nullptr);
        rig.press();
        QVERIFY(rig.c().isRecording);
        QTRY_COMPARE(rig.c().recorder().pcmByteCount(), qint64(speech.size()));
        rig.c().recordingStartedAt = QDateTime::currentDateTimeUtc().addMSecs(-1000);
        rig.capture->defaultSource = QStringLiteral("speakers.monitor");
        rig.capture->lastStream->loseInput();
        QTRY_COMPARE(rig.c().phase(), DictationPhase::Transcribing);
        QCOMPARE(rig.capture->streamsCreated.load(), 1);
        QCOMPARE(rig.transcription->pending.size(), 1);
        const RecordingToTranscribe &recording = rig.transcription->pending[0].recording;
        QCOMPARE(recording.pcmBytes, qint64(speech.size()));
        QVERIFY(!recording.startMayBeMissing);
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.inputLost.title")});
        QCOMPARE(rig.notifications->bodies,
            QStringList {AppLanguageStore::fillPlaceholders(t(u"notify.inputLost.body"), {QStringLiteral("0:01")})});
        rig.transcription->succeed(0, QStringLiteral("what came before"));
        QCOMPARE(rig.delivered, QStringList {QStringLiteral("what came before")});
        QCOMPARE(rig.notifications->titles.size(), 1);

        // Only the monitor left: no dictation of the computer's own sound.
        devices->setInputs({{QStringLiteral("speakers.monitor"), QStringLiteral("Monitor of Speakers")}});
        rig.press();
        QTRY_VERIFY(!rig.c().isAwaitingRecordingStart);
        QVERIFY(!rig.c().isRecording);
        QCOMPARE(rig.notifications->titles.size(), 2);
        QCOMPARE(rig.notifications->bodies.last(), t(u"settings.microphone.deviceMissing"));
        rig.release();

        // The microphone is back, while the default is still the monitor: it is recorded.
        devices->setInputs({{QStringLiteral("fake-mic"), QStringLiteral("Microphone")},
            {QStringLiteral("speakers.monitor"), QStringLiteral("Monitor of Speakers")}});
        rig.press();
        QVERIFY(rig.c().isRecording);
        QCOMPARE(rig.capture->lastStream->sourceId(), QStringLiteral("fake-mic"));
        rig.c().cancelRecording();
    }

    void successIsDeliveredAndTheWavRemoved()
    {
        StepsRig rig;
        QVERIFY(rig.dictate());
        const QString wav = rig.wavOf(0);
        rig.transcription->succeed(0, QStringLiteral("hello"));
        QCOMPARE(rig.delivered, QStringList {QStringLiteral("hello")});
        QCOMPARE(rig.deliveredWithWav, QList<bool> {true});
        QCOMPARE(rig.c().phase(), DictationPhase::Idle);
        QVERIFY(!QFile::exists(wav));
    }

    // A failed transcription keeps its recording and says where it is.
    void failedTranscriptionKeepsTheWav()
    {
        StepsRig rig;
        QVERIFY(rig.dictate());
        const QString wav = rig.wavOf(0);
        rig.transcription->fail(0, QStringLiteral("engine broke"));
        QCOMPARE(rig.c().phase(), DictationPhase::Idle);
        QVERIFY(rig.delivered.isEmpty());
        const QString kept = StepsRig::keptPath(wav);
        QVERIFY(QFile::exists(kept));
        QCOMPARE(QFile::permissions(kept) & 0x0077, QFileDevice::Permissions());
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.dictationFailed.title")});
        QVERIFY(rig.notifications->bodies.first().contains(QStringLiteral("engine broke")));
        QVERIFY(rig.notifications->bodies.first().contains(kept));
    }

    // A build without engines still records, and says where the recording stays.
    void withoutEnginesTheRecordingIsKept()
    {
        StepsRig rig({}, false);
        rig.press();
        QVERIFY(rig.recordFully());
        const QString wav = *rig.c().recorder().outputURL();
        rig.release();
        QCOMPARE(rig.c().phase(), DictationPhase::Idle);
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.dictationFailed.title")});
        QVERIFY(rig.notifications->bodies.first().contains(t(u"notify.transcriptionUnavailable.body")));
        QVERIFY(rig.notifications->bodies.first().contains(StepsRig::keptPath(wav)));
        QVERIFY(QFile::exists(StepsRig::keptPath(wav)));
    }

    // The watchdog ends a stuck transcription, keeps its recording, and the stuck task's late
    // failure touches neither the next dictation nor the user's notices.
    void watchdogForcesAnEndAndTheLateResultIsDropped()
    {
        StepsRig rig;
        rig.watchdog = 10ms;
        QVERIFY(rig.dictate());
        const quint64 stuck = rig.transcription->pending[0].recording.session;
        const QString stuckWav = rig.wavOf(0);
        QTRY_COMPARE(rig.c().phase(), DictationPhase::Idle);
        QCOMPARE(rig.transcription->abandoned, QList<quint64> {stuck});
        QCOMPARE(rig.notifications->titles, QStringList {t(u"notify.transcriptionTimeout.title")});
        const QString stuckKept = StepsRig::keptPath(stuckWav);
        QVERIFY(rig.notifications->bodies.first().contains(stuckKept));
        QVERIFY(QFile::exists(stuckKept));

        rig.watchdog = 3600s;
        QVERIFY(rig.dictate());
        rig.transcription->fail(0, QStringLiteral("late failure"));
        rig.transcription->succeed(0, QStringLiteral("late text"));
        QCOMPARE(rig.c().phase(), DictationPhase::Transcribing);
        QCOMPARE(rig.notifications->titles.size(), 1);
        QVERIFY(rig.delivered.isEmpty());

        rig.transcription->succeed(1, QStringLiteral("new text"));
        QCOMPARE(rig.delivered, QStringList {QStringLiteral("new text")});
        QVERIFY(QFile::exists(stuckKept));
    }

    // A dictation streamed live: the service's partial text reaches the HUD, every byte of the
    // recording (its last words too) goes out before the commit, and the final text is the result.
    void streamedDictationShowsPartialTextAndCommitsTheWholeRecording()
    {
        test::CloudService service;
        service.socket.onFrame(QStringLiteral("start"), {test::SocketStep::partial(QStringLiteral("Hello"))});
        service.socket.onFrame(QStringLiteral("commit"),
            {test::SocketStep::final(QStringLiteral("Hello world."), QStringLiteral("hello world"))});
        StepsRig rig(liveOptions());
        streamLive(rig, service);
        rig.press();
        QVERIFY(rig.c().usingLiveCloud);
        QTRY_COMPARE(rig.hud->partials, QStringList {QStringLiteral("Hello")});
        QVERIFY(rig.recordFully());
        const QByteArray lastWords = test::speech(0.5);
        rig.capture->lastStream->push(lastWords);
        rig.release();
        QTRY_COMPARE(rig.delivered, QStringList {QStringLiteral("Hello world.")});
        QVERIFY(rig.transcription->pending.isEmpty());
        QByteArray streamed;
        for (const QJsonObject &append : service.socket.frames(QStringLiteral("append")))
            streamed += test::pcmOf(append);
        // Ended on a word: 0.3 s of silence after it closes the utterance for the service's model.
        QCOMPARE(streamed, rig.capture->feedOnStart + lastWords + QByteArray(9600, '\0'));
        const QJsonObject commit = service.socket.frames(QStringLiteral("commit")).first();
        QCOMPARE(commit.value(QLatin1String("total_packets")).toInt(), 1);
        QTRY_VERIFY(!rig.c().isProcessing);
        QVERIFY(!rig.c().usingLiveCloud);
    }

    // A streamed dictation cancelled while its final text is awaited, then another one at once:
    // the cancel ends the first stream, and its end takes nothing from the second one, which
    // carries every byte of its recording.
    void secondStreamedDictationAfterACancelKeepsItsAudio()
    {
        test::CloudService service;
        service.socket.onFrame(QStringLiteral("commit"), {}); // the first final text never comes
        service.socket.onFrame(
            QStringLiteral("commit"), {test::SocketStep::final(QStringLiteral("Second."), QStringLiteral("second"))});
        StepsRig rig([](RecordingSessionSteps::Options &options) {
            liveOptions()(options);
            options.liveCommitLimit = 300ms; // without a cancel the first stream ends only here
        });
        streamLive(rig, service);
        rig.press();
        QTRY_COMPARE(service.socket.frames(QStringLiteral("start")).size(), 1);
        QVERIFY(rig.recordFully());
        rig.release();
        QTRY_COMPARE(service.socket.frames(QStringLiteral("commit")).size(), 1);
        rig.c().cancelRecording();
        QVERIFY(!rig.c().isProcessing);

        rig.press();
        QTRY_COMPARE(service.socket.frames(QStringLiteral("start")).size(), 2);
        QTRY_VERIFY(test::loggedText().contains(QStringLiteral("Discarding stale transcribe result (session 1 ")));
        const int before = service.socket.frames().size();
        const QByteArray speech = test::speech(1.5);
        rig.capture->lastStream->push(speech);
        // A whole second of it goes out while the recording runs.
        QTRY_VERIFY(service.socket.frames(QStringLiteral("append")).size() > 1);
        QVERIFY(rig.recordFully());
        rig.release();
        QTRY_COMPARE(rig.delivered, QStringList {QStringLiteral("Second.")});
        QByteArray streamed;
        const QList<QJsonObject> frames = service.socket.frames();
        for (qsizetype i = before; i < frames.size(); ++i) {
            if (frames[i].value(QLatin1String("type")).toString() == QLatin1String("append"))
                streamed += test::pcmOf(frames[i]);
        }
        QCOMPARE(streamed.size(), rig.capture->feedOnStart.size() + speech.size() + 9600);
        QVERIFY(rig.transcription->pending.isEmpty());
    }

    // Released while the token is still on its way: the stream never started, so the whole file
    // goes to the device, and the token that arrives late opens nothing.
    void releaseBeforeTheStreamStartedFallsBack()
    {
        test::CloudService service;
        QTimer latch;
        latch.setSingleShot(true);
        StepsRig rig(liveOptions(false, &latch));
        streamLive(rig, service);
        QVERIFY(rig.dictate());
        QTRY_COMPARE(rig.transcription->pending.size(), 1);
        QVERIFY(rig.c().skipCloudForSession);
        latch.start(0);
        QTRY_VERIFY(!latch.isActive());
        QCoreApplication::processEvents();
        QVERIFY(service.socket.handshakes().isEmpty());
        rig.transcription->succeed(0, QStringLiteral("On the device."));
        QTRY_COMPARE(rig.delivered, QStringList {QStringLiteral("On the device.")});
        QTRY_VERIFY(!rig.c().isProcessing);
    }

    void failedStreamFallsBackToTheWholeFile_data()
    {
        QTest::addColumn<bool>("tokenFails");
        QTest::newRow("the socket drops") << false;
        QTest::newRow("no token: the recording ends the ordinary way") << true;
    }
    void failedStreamFallsBackToTheWholeFile()
    {
        QFETCH(bool, tokenFails);
        test::CloudService service;
        service.socket.onFrame(QStringLiteral("append"), {test::SocketStep::drop()});
        StepsRig rig(liveOptions(tokenFails));
        streamLive(rig, service);
        QVERIFY(rig.dictate());
        QTRY_COMPARE(rig.transcription->pending.size(), 1);
        QVERIFY(QFile::exists(rig.wavOf(0)));
        QCOMPARE(QFileInfo(rig.wavOf(0)).size(), AudioRecorder::kHeaderSize + rig.capture->feedOnStart.size());
        QVERIFY(rig.hud->calls.contains(QStringLiteral("setEngineLabel")));
        if (!tokenFails)
            QVERIFY(rig.c().skipCloudForSession);
        rig.transcription->succeed(0, QStringLiteral("On the device."));
        QTRY_COMPARE(rig.delivered, QStringList {QStringLiteral("On the device.")});
        QTRY_VERIFY(!rig.c().isProcessing);
        QVERIFY(!rig.c().usingLiveCloud);
        QVERIFY(service.socket.frames(QStringLiteral("commit")).isEmpty());
    }

    void watchdogLength_data()
    {
        QTest::addColumn<qint64>("pcmBytes"); // -1: no file
        QTest::addColumn<double>("seconds");
        QTest::newRow("no file") << qint64(-1) << 300.0;
        QTest::newRow("3 PCM bytes") << qint64(3) << 300.0;
        QTest::newRow("30 s") << qint64(30 * 32000) << 300.0;
        QTest::newRow("45 s") << qint64(1440000) << 330.0;
        QTest::newRow("60 s") << qint64(60 * 32000) << 360.0;
    }
    void watchdogLength()
    {
        QFETCH(qint64, pcmBytes);
        QFETCH(double, seconds);
        QTemporaryDir dir;
        QString path;
        if (pcmBytes >= 0) {
            path = dir.filePath(QStringLiteral("r.wav"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(AudioRecorder::kHeaderSize + pcmBytes));
        } else {
            path = dir.filePath(QStringLiteral("missing.wav"));
        }
        QCOMPARE(RecordingSessionSteps::processingWatchdogSeconds(path), seconds);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestRecordingSessionSteps)
#include "tst_recordingsessionsteps.moc"
