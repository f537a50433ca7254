/*
 * Tests how a finished recording is turned into text: which engine is tried first, which languages
 * are attempted, and what happens when the device or the cloud fails. The table tests call the
 * pure functions of EngineChoice and EngineTranscription. The others build a TranscriptionRig,
 * probe the fake service, script the backend's decodes and the service's answers, then call
 * transcribe() and inspect the outcome, the upload and decode counts, the session flags and the
 * log. Routes and decodes must be scripted before transcribe(), which waits until the run has
 * reported.
 */
#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QTest>

#include "account/APIHealth.h"
#include "account/AuthStore.h"
#include "account/AuthTokenStorage.h"
#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/EngineRoute.h"
#include "dictation/session/EngineTranscription.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "SessionFakes.h"
#include "support/EngineModeMetaType.h"
#include "support/FakeService.h"
#include "support/FakeSpeechBackend.h"
#include "support/FakeTokens.h"
#include "support/LoggedText.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace std::chrono_literals;
using murmela::test::FakeResponse;
using murmela::test::FakeSpeechBackend;
using Step = EngineChoice::FirstStep;

// Lets the enum travel through the data table's addColumn and QFETCH.
Q_DECLARE_METATYPE(EngineChoice::FirstStep)

namespace {

// A negative value gives a token that has already expired, as the refused sign-in test needs.
QString token(qint64 secondsAhead)
{
    return test::fakeAccessToken(secondsAhead);
}

// "ru en" as a list of codes.
QStringList codes(const char *spaced)
{
    return QString::fromLatin1(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

FakeResponse cloudAnswer(const QString &raw, const QString &polished)
{
    return FakeResponse::json(
        200, QJsonObject {{QStringLiteral("raw_text"), raw}, {QStringLiteral("polished_text"), polished}});
}

// A recording of `seconds` of quiet noise in the recorder's format.
QString writeWav(const QString &path, double seconds)
{
    QFile file(path);
    // An empty path tells the caller that the file could not be created.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // 32000 bytes make one second, so the default 2.0 seconds give 64000 bytes of audio, the size
    // that tests and log lines below mention.
    const QByteArray pcm(qsizetype(seconds * 32000), '\x03');
    file.write(CloudEngineClient::sttBuildWAV(pcm));
    return path;
}

// The engines' world for one test: a private home and database, a scripted on-device engine,
// the fake service for health, tokens and transcription, and a coordinator to report to.
struct TranscriptionRig : test::SessionTestEnvironment
{
    // With `modelOnDisk` false the backend gets an empty model path, so the device is not offered
    // as first choice. A scripted decode can still answer when a failed cloud attempt falls back
    // to the device.
    explicit TranscriptionRig(bool modelOnDisk = true, bool signedIn = true)
        : backend(std::make_shared<FakeSpeechBackend>(modelOnDisk ? QStringLiteral("/fake/models") : QString()))
    {
        // The database is handed over to its shared slot, while the three lines below lend plain
        // pointers to members of this rig, which the destructor has to take back.
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(home.filePath(QStringLiteral(".murmela"))));
        LocalEngine::setShared(&engine);
        ModelManager::setShared(&models);
        APIHealth::setShared(&health);
        QVERIFY(service.start());
        base = service.baseUrl(QStringLiteral("/v1")).toString();
        service.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::json(200, QJsonObject {}));
        service.addRoute("GET", QStringLiteral("/v1/auth/me"), FakeResponse::json(200, QJsonObject {}));
        if (signedIn)
            AuthTokenStorage::saveToFile({token(3600), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        // Built here rather than with the members, so that the database and the token file are in
        // place first.
        configStore.emplace();
        configStore->config().apiBaseURL = base;
        // One language without detection means a single attempt, so one scripted decode is enough
        // for a run.
        configStore->config().dictationLanguages = {false, {QStringLiteral("en")}};
        authStore = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        // The restore has to finish before the coordinator is built, or a run could start while
        // the user still looks signed out.
        test::runTask(authStore->restored());
        auto hudOwned = std::make_unique<test::FakeRecordingHUD>();
        // Only borrowed: the coordinator owns the HUD from the next statement on, and this pointer
        // is valid no longer than that coordinator.
        hud = hudOwned.get();
        coordinator = std::make_unique<DictationCoordinator>(*configStore, *authStore, nullptr,
            DictationCoordinator::Collaborators {std::move(hudOwned), std::make_unique<test::FakeSessionSteps>()});
    }
    ~TranscriptionRig()
    {
        // The coordinator goes first because it refers to the config store and the account store.
        // The shared pointers are then cleared while the members they point to are still alive.
        coordinator.reset();
        APIHealth::setShared(nullptr);
        ModelManager::setShared(nullptr);
        LocalEngine::setShared(nullptr);
        LocalDatabase::replaceShared(nullptr);
    }

    // Records the service as healthy. Without it the cloud would count as not probed lately, and
    // Cloud or Auto runs would take the device path instead.
    void probe() { test::runTask(health.check(base)); }

    // Transcribes a fresh recording of `seconds` in `mode` and waits for the outcome.
    // `inFlight` runs as soon as the transcription has started.
    std::optional<TranscriptionOutcome> transcribe(EngineMode mode, double seconds = 2.0,
        const std::function<void(RecordingToTranscribe &)> &tune = {}, const std::function<void()> &inFlight = {})
    {
        // Set before the config is copied into the recording below, otherwise the run would see
        // the previous mode.
        configStore->config().engineMode = mode;
        RecordingToTranscribe recording;
        // Ties the run to the current session; a run whose session is no longer current must not
        // touch the coordinator's state.
        recording.session = coordinator->dictationSessionID;
        recording.wavPath = writeWav(home.filePath(QStringLiteral("r.wav")), seconds);
        recording.config = configStore->config();
        recording.context.textbox.before = before;
        recording.dictionary = dictionary;
        // Runs last, so it can override any field set above or even delete the file just written.
        if (tune)
            tune(recording);
        std::optional<TranscriptionOutcome> outcome;
        // Reads `cloudLimit` at this point, so a test has to change it before calling
        // transcribe(). The object is a local and stays alive through the wait below.
        EngineTranscription transcription(
            std::make_shared<CloudEngineClient>(), EngineTranscription::Limits {cloudLimit, 50s});
        transcription.transcribe(*coordinator, recording, [&outcome](const TranscriptionOutcome &o) { outcome = o; });
        // Called before the event loop is pumped again by the wait, so no network reply that needs
        // the loop can get in ahead of it.
        if (inFlight)
            inFlight();
        // An empty result means that the run never reported within 20 seconds. The default cloud
        // limit of 35 seconds is longer than this wait, so tests about slowness need a shorter
        // limit.
        if (!QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 20000))
            return std::nullopt;
        return outcome;
    }

    // Counts since the rig was built and covers the upload route only, not the health or account
    // requests.
    int uploads() const { return service.count("POST", QStringLiteral("/v1/dictation/transcribe")); }

    // Shared with the engine below, so tests can add decodes and read counts while the engine uses
    // it. The order of these members matters: the engine takes the backend, and the model manager
    // takes the engine.
    std::shared_ptr<FakeSpeechBackend> backend;
    LocalEngine engine {backend, LocalEngine::Limits {5s, 5s, 2s, 0ms, 0ms}};
    ModelManager models {engine};
    APIHealth health;
    test::FakeService service;
    QString base;
    std::optional<ConfigStore> configStore;
    std::unique_ptr<AuthStore> authStore;
    test::FakeRecordingHUD *hud = nullptr;
    std::unique_ptr<DictationCoordinator> coordinator;
    std::chrono::milliseconds cloudLimit = 35s;
    QString before;
    QStringList dictionary;
};

} // namespace

class TestEngineTranscription : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows follow the order in which conditions win: Local mode, then an installed model in
    // Auto, then cloud health, then clip length, network and sign-in.
    void firstStep_data()
    {
        QTest::addColumn<EngineMode>("mode");
        QTest::addColumn<bool>("localAvailable");
        QTest::addColumn<bool>("cloudOK");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<qint64>("pcmBytes");
        QTest::addColumn<Step>("step");
        const qint64 longClip = 64000;
        QTest::newRow("local, healthy service")
            << EngineMode::Local << true << true << true << true << longClip << Step::Local;
        QTest::newRow("auto with a model")
            << EngineMode::Auto << true << true << true << true << longClip << Step::LocalFirstAuto;
        // A cloud that is not OK sends both Auto and Cloud to the device, although the user is
        // online and signed in.
        QTest::newRow("auto, cloud not OK")
            << EngineMode::Auto << false << false << true << true << longClip << Step::LocalCloudNotOK;
        QTest::newRow("cloud, not probed lately")
            << EngineMode::Cloud << false << false << true << true << longClip << Step::LocalCloudNotOK;
        // 48,000 bytes is the boundary, 1.5 seconds at 32000 bytes each. One byte less is a short
        // clip and gets its own step before the sign-in is looked at.
        QTest::newRow("cloud, 47,999 bytes, signed out")
            << EngineMode::Cloud << false << true << true << false << qint64(47999) << Step::ShortClipCloud;
        // Both conditions fail here, and the missing network is reported ahead of the missing
        // sign-in.
        QTest::newRow("cloud, 48,000 bytes, offline and signed out")
            << EngineMode::Cloud << false << true << false << false << qint64(48000) << Step::NetworkRequired;
        QTest::newRow("cloud, online, signed out")
            << EngineMode::Cloud << false << true << true << false << longClip << Step::AuthRequired;
        // The same 100 bytes give two results in Auto: signed out starts on the device, signed in
        // goes straight to the cloud.
        QTest::newRow("auto, short clip, signed out")
            << EngineMode::Auto << false << true << true << false << qint64(100) << Step::LocalWithCloudFallback;
        QTest::newRow("auto, short clip, signed in")
            << EngineMode::Auto << false << true << true << true << qint64(100) << Step::FullCloud;
        QTest::newRow("cloud, signed in")
            << EngineMode::Cloud << false << true << true << true << longClip << Step::FullCloud;
    }
    void firstStep()
    {
        QFETCH(EngineMode, mode);
        QFETCH(bool, localAvailable);
        QFETCH(bool, cloudOK);
        QFETCH(bool, online);
        QFETCH(bool, signedIn);
        QFETCH(qint64, pcmBytes);
        QFETCH(Step, step);
        EngineChoice::Inputs in;
        in.mode = mode;
        in.localAvailable = localAvailable;
        in.cloudOK = cloudOK;
        in.online = online;
        // Fixed for all rows; the table varies `online` and `cloudOK` instead.
        in.reachable = true;
        in.signedIn = signedIn;
        in.pcmBytes = pcmBytes;
        QCOMPARE(EngineChoice::firstStep(in), step);
    }

    void languageAttempts_data()
    {
        QTest::addColumn<bool>("autoDetect");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<bool>("selfTest");
        QTest::addColumn<QStringList>("attempts"); // "auto" for automatic detection
        // Detection comes second, right after the first language, and the remaining languages
        // follow it.
        QTest::newRow("defaults") << true << codes("ru en") << false << codes("ru auto en");
        QTest::newRow("no detection") << false << codes("de fr") << false << codes("de");
        QTest::newRow("one language") << true << codes("en") << false << codes("en auto");
        // "EN-us" is reduced to "en", which makes the second entry a repeat, so only "en" and
        // detection remain.
        QTest::newRow("repeats folded") << true << codes("EN-us en") << false << codes("en auto");
        // The self-test keeps the first language alone, even with detection switched on.
        QTest::newRow("self-test") << true << codes("ru en") << true << codes("ru");
    }
    void languageAttempts()
    {
        QFETCH(bool, autoDetect);
        QFETCH(QStringList, languages);
        QFETCH(bool, selfTest);
        QFETCH(QStringList, attempts);
        QStringList got;
        for (const auto &attempt : EngineTranscription::languageAttempts({autoDetect, languages}, selfTest))
            got << attempt.value_or(QStringLiteral("auto"));
        QCOMPARE(got, attempts);
    }

    // Local mode never asks the service, and every transcript goes through the polish library
    // with the dictionary, the snippets and the text before the caret.
    void localModePolishesWithoutTheNetwork()
    {
        TranscriptionRig rig;
        rig.probe();
        // Has to follow the rig, whose constructor swaps in the private database.
        QVERIFY(LocalDatabase::shared().addSnippet(QStringLiteral("my sig"), QStringLiteral("Best, Ann")));
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("  thanks for the note my sig \n")));
        const auto outcome = rig.transcribe(EngineMode::Local);
        QVERIFY(outcome);
        QVERIFY(!outcome->error);
        QCOMPARE(outcome->engine, QStringLiteral("local"));
        // The raw text is only trimmed; the capital, the expanded snippet and the full stop appear
        // in the polished text alone.
        QCOMPARE(outcome->raw, QStringLiteral("thanks for the note my sig"));
        QCOMPARE(outcome->polished, QStringLiteral("Thanks for the note Best, Ann."));
        // The service is healthy and the user signed in, so zero uploads follows from the mode and
        // not from a cloud that was out of reach.
        QCOMPARE(rig.uploads(), 0);
    }

    // On the device the engine reads the recording itself: with its size known, the
    // transcription reads none of it (the file is gone before the engine is asked).
    void deviceTranscriptionLeavesTheRecordingToTheEngine()
    {
        TranscriptionRig rig;
        rig.probe();
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("hello there")));
        const auto outcome = rig.transcribe(EngineMode::Local, 2.0, [](RecordingToTranscribe &recording) {
            // Matches the two seconds written by the rig: 2.0 times 32000. With the size given,
            // the run has no need to open the file to measure it.
            recording.pcmBytes = 64000;
            QFile::remove(recording.wavPath);
        });
        QVERIFY(outcome);
        QCOMPARE(outcome->error, std::optional<QString>());
        QCOMPARE(outcome->raw, QStringLiteral("hello there"));
    }

    // An empty on-device transcript in local mode fails and is not retried in the cloud.
    void localModeEmptyTranscriptFails()
    {
        TranscriptionRig rig;
        rig.probe();
        // Blanks only: after trimming nothing is left, which counts as an empty transcript.
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("   ")));
        const auto outcome = rig.transcribe(EngineMode::Local);
        QVERIFY(outcome && outcome->error);
        QVERIFY(outcome->localEngineFailed);
        QCOMPARE(*outcome->error, LocalEngineError::emptyResultText());
        QCOMPARE(rig.uploads(), 0);
    }

    // Auto with the model installed runs on the device first; an empty transcript gets one
    // cloud retry while the service answers and the user is signed in.
    void autoEmptyLocalTranscriptRetriesInTheCloud()
    {
        TranscriptionRig rig;
        rig.probe();
        // Set on purpose: the retry must go ahead in spite of the flag, and its success must clear
        // it, as checked at the end.
        rig.coordinator->skipCloudForSession = true;
        rig.service.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
            cloudAnswer(QStringLiteral("hello there"), QStringLiteral("Hello there.")));
        rig.backend->addDecode(FakeSpeechBackend::text(QString()));
        const auto outcome = rig.transcribe(EngineMode::Auto);
        QVERIFY(outcome && !outcome->error);
        QCOMPARE(outcome->engine, QStringLiteral("cloud"));
        QCOMPARE(outcome->polished, QStringLiteral("Hello there."));
        QCOMPARE(rig.uploads(), 1);
        QVERIFY(!rig.coordinator->skipCloudForSession);
        // The size is that of the default two-second recording.
        QVERIFY(test::loggedText().contains(QStringLiteral("Local STT empty/unready — cloud retry (64000 pcm bytes)")));
    }

    // Languages the device has no model for are skipped without an error line; with none left the
    // device is not ready, and the cloud takes the recording when it can.
    void languagesWithoutADeviceModelAreSkipped_data()
    {
        QTest::addColumn<bool>("autoDetect");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<int>("decodes");
        QTest::addColumn<QString>("engine");
        // "ru" is skipped and detection answers with the one scripted decode, so the "en" attempt
        // is never reached.
        QTest::newRow("ru,en with detection: detection answers")
            << true << QStringList {QStringLiteral("ru"), QStringLiteral("en")} << 1 << QStringLiteral("local");
        QTest::newRow("en-US, no detection")
            << false << QStringList {QStringLiteral("en-US")} << 1 << QStringLiteral("local");
        // No attempt is left for the device, so nothing is decoded and the upload supplies the
        // text.
        QTest::newRow("only ru: the cloud")
            << false << QStringList {QStringLiteral("ru")} << 0 << QStringLiteral("cloud");
    }

    void languagesWithoutADeviceModelAreSkipped()
    {
        QFETCH(bool, autoDetect);
        QFETCH(QStringList, languages);
        QFETCH(int, decodes);
        QFETCH(QString, engine);
        TranscriptionRig rig;
        rig.probe();
        // Shows in the "only ru" row that the flag does not block the cloud when the device is not
        // ready.
        rig.coordinator->skipCloudForSession = true;
        rig.configStore->config().dictationLanguages = {autoDetect, languages};
        rig.service.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
            cloudAnswer(QStringLiteral("privet"), QStringLiteral("Privet.")));
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("go forward")));
        // The log may already hold lines from earlier runs, so only what is added from here on is
        // searched.
        const qsizetype logStart = test::loggedText().size();
        const auto outcome = rig.transcribe(EngineMode::Auto);
        QVERIFY(outcome && !outcome->error);
        QCOMPARE(outcome->engine, engine);
        QCOMPARE(rig.backend->decodeCount(), decodes);
        // Each decode asked for either detection or English; "ru" must not reach the backend.
        for (const WhisperDecodingOptions &options : rig.backend->decodeOptions())
            QVERIFY(!options.language || *options.language == QLatin1String("en"));
        const QString log = test::loggedText().mid(logStart);
        QVERIFY2(!log.contains(QStringLiteral("Local STT attempt failed")), qPrintable(log));
        QVERIFY2(!log.contains(QStringLiteral("No on-device speech model")), qPrintable(log));
    }

    // Cloud mode delivers the service's polished text, after the socket gave way to the upload.
    void cloudModeDeliversTheServicesText()
    {
        TranscriptionRig rig(false);
        rig.probe();
        // This POST route is the only transcription answer scripted, so the text can arrive only
        // through the upload.
        rig.service.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
            cloudAnswer(QStringLiteral("go forward ten meters"), QStringLiteral("Go forward 10 meters.")));
        const auto outcome = rig.transcribe(EngineMode::Cloud);
        QVERIFY(outcome && !outcome->error);
        QCOMPARE(outcome->engine, QStringLiteral("cloud"));
        QCOMPARE(outcome->raw, QStringLiteral("go forward ten meters"));
        // The service's wording is delivered as it came, with "ten" turned into "10" by the
        // service's answer and not by the device.
        QCOMPARE(outcome->polished, QStringLiteral("Go forward 10 meters."));
        QCOMPARE(rig.backend->decodeCount(), 0);
    }

    // A failed or too slow cloud attempt falls back to the device, marks the session and tells
    // the HUD; the service's failure is not what the user gets.
    void cloudFailureFallsBackToTheDevice_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("server error") << 500 << 0;
        // The answer itself is good but takes 3000 ms against a limit of 500 ms, so the run has
        // given up on it by then.
        QTest::newRow("slower than the limit") << 200 << 3000;
    }
    void cloudFailureFallsBackToTheDevice()
    {
        QFETCH(int, status);
        QFETCH(int, delayMs);
        TranscriptionRig rig(false);
        // Must be set before transcribe(), which hands the limit to the transcription.
        rig.cloudLimit = 500ms;
        rig.probe();
        rig.service.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
            status == 200
                ? cloudAnswer(QStringLiteral("late"), QStringLiteral("Late.")).withDelay(delayMs)
                : FakeResponse::json(status, QJsonObject {{QStringLiteral("error"), QStringLiteral("down")}}));
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("go forward")));
        const auto outcome = rig.transcribe(EngineMode::Cloud);
        QVERIFY(outcome && !outcome->error);
        QCOMPARE(outcome->engine, QStringLiteral("local"));
        // "Late." here would mean that the delayed answer had won; the device's "go forward" went
        // through the local polish instead.
        QCOMPARE(outcome->polished, QStringLiteral("Go forward."));
        // Later recordings of the session can then skip the cloud instead of failing there again.
        QVERIFY(rig.coordinator->skipCloudForSession);
        QVERIFY(rig.hud->calls.contains(QStringLiteral("setEngineLabel")));
        QVERIFY(test::loggedText().contains(QLatin1String("Cloud failed, trying local fallback: ")));
        // A server error or a timeout is no verdict on the sign-in, so the account stays as it
        // was.
        QVERIFY(rig.authStore->isLoggedIn());
    }

    // A run force-ended in flight (as the cancel key does it) leaves the newer session alone:
    // no cloud switched off, no HUD relabelled, no decode, no notice; its end is still reported.
    void forceEndedRunLeavesTheNewerSessionAlone()
    {
        TranscriptionRig rig(false);
        rig.probe();
        rig.service.addRoute("POST", QStringLiteral("/v1/dictation/transcribe"),
            FakeResponse::json(500, QJsonObject {{QStringLiteral("error"), QStringLiteral("down")}}));
        // Scripted so that a wrongly started fallback would find text to decode and show up in the
        // count below.
        rig.backend->addDecode(FakeSpeechBackend::text(QStringLiteral("go forward")));
        DictationCoordinator &c = *rig.coordinator;
        const auto outcome = rig.transcribe(EngineMode::Cloud, 2.0, {}, [&c] {
            // Marks the old session before the number moves on; after the increment this would
            // mark the new session as delivered.
            c.pasteDeliveredSessionID = c.dictationSessionID;
            ++c.dictationSessionID;
            // Starts the new session with a clean flag, so a late write by the old run would be
            // visible in the check below.
            c.skipCloudForSession = false;
        });
        QVERIFY(outcome && outcome->error);
        QVERIFY(!c.skipCloudForSession);
        QVERIFY(!rig.hud->calls.contains(QStringLiteral("setEngineLabel")));
        QVERIFY(!rig.hud->calls.contains(QStringLiteral("setStatus")));
        QCOMPARE(rig.backend->decodeCount(), 0);
        QVERIFY(rig.notifications->titles.isEmpty());
    }

    // A sign-in the service refuses signs the user out and the device takes over; with the
    // user signed out now, an empty device transcript is not retried in the cloud.
    void deadSignInSignsOutAndUsesTheDevice()
    {
        TranscriptionRig rig(false);
        rig.probe();
        // Replaces the token file with a token that expired 60 seconds ago, which makes the run
        // depend on the refresh route. The account store already in the rig has read the old file,
        // so it is rebuilt below.
        AuthTokenStorage::saveToFile({token(-60), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        // The coordinator refers to the account store and so has to go before the store is
        // replaced.
        rig.coordinator.reset();
        rig.authStore = std::make_unique<AuthStore>(AuthTokenStorage(AuthTokenStorage::Backend::File));
        test::runTask(rig.authStore->restored());
        // The new coordinator owns a new HUD that `rig.hud` does not point to, so this test must
        // not use that pointer.
        rig.coordinator = std::make_unique<DictationCoordinator>(*rig.configStore, *rig.authStore, nullptr,
            DictationCoordinator::Collaborators {
                std::make_unique<test::FakeRecordingHUD>(), std::make_unique<test::FakeSessionSteps>()});
        rig.service.addRoute("POST", QStringLiteral("/v1/auth/refresh"),
            FakeResponse::json(401, QJsonObject {{QStringLiteral("error"), QStringLiteral("Invalid refresh token")}}));
        // An empty decode ends the run in an error. Had the user still been signed in, this would
        // have been a case for a cloud retry.
        rig.backend->addDecode(FakeSpeechBackend::text(QString()));
        const auto outcome = rig.transcribe(EngineMode::Cloud);
        QVERIFY(outcome && outcome->error);
        QVERIFY(outcome->localEngineFailed);
        QVERIFY(!rig.authStore->isLoggedIn());
        QCOMPARE(rig.uploads(), 0);
        QVERIFY(test::loggedText().contains(QLatin1String("Cloud auth dead, using local: ")));
    }

    // Cloud mode while signed out refuses with the fixed text.
    void cloudModeSignedOutIsRefused()
    {
        TranscriptionRig rig(false, false);
        // With a healthy service and 64000 bytes, above the short-clip boundary, the missing
        // sign-in is the only thing left to refuse.
        rig.probe();
        const auto outcome = rig.transcribe(EngineMode::Cloud);
        QVERIFY(outcome && outcome->error);
        QCOMPARE(*outcome->error, QStringLiteral("Sign in to use cloud engine"));
        // The refusal is final: the device is not tried in its place.
        QCOMPARE(rig.backend->decodeCount(), 0);
    }
};

// As the class with Q_OBJECT is defined in this .cpp file, the generated .moc is included after
// it.
MURMELA_TEST_GUILESS_MAIN(TestEngineTranscription)
#include "tst_enginetranscription.moc"
