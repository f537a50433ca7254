/*
 * Runs one dictation from the key press to the end of its processing, driven by the coordinator
 * through prepareRecording, finishRecording and abandon. The press starts the recorder, with
 * retries, before the microphone check answers. The release closes the WAV, rejects what is too
 * short or silent, and hands the rest to a live cloud stream's finish or to the transcription
 * object. The pending recording sits in m_processing until an answer, the watchdog or abandon
 * takes it out, and whoever takes it out decides whether the WAV is removed or kept. Timers and
 * late answers compare session numbers first, so one that belongs to an ended session changes
 * nothing.
 */
#include "dictation/session/RecordingSessionSteps.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "account/APIHealth.h"
#include "account/AuthStore.h"
#include "base/Coro.h"
#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "dictation/audio/AudioError.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/hotkeys/DesktopShortcutOffer.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/session/AudioFeedback.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationNotify.h"
#include "dictation/session/NotesCaptureRecovery.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

using uitext::flag;
using uitext::t;

namespace {

constexpr double kMicFailedErrorSeconds = 3.0;

QString formatted(QStringView key, const QString &argument)
{
    return AppLanguageStore::fillPlaceholders(t(key), {argument});
}

// A notice's message followed by where the kept recording is.
QString withKeptRecording(const QString &message, const QString &wavPath)
{
    return message + QLatin1Char(' ') + formatted(u"notify.recordingKept.body", wavPath);
}

void removeRecording(const QString &wavPath)
{
    if (!wavPath.isEmpty())
        QFile::remove(wavPath);
}

} // namespace

RecordingSessionSteps::RecordingSessionSteps(std::unique_ptr<RecordingTranscription> transcription)
    : RecordingSessionSteps(std::move(transcription), Options())
{
}

// A null transcription is replaced by UnavailableTranscription, so later code calls
// m_transcription without a check. Options filled in below may likewise be called freely; deliver,
// contextForTranscription, bringTargetForward and startPartDecoding may stay empty and are tested
// where they are used.
RecordingSessionSteps::RecordingSessionSteps(std::unique_ptr<RecordingTranscription> transcription, Options options)
    : m_transcription(transcription ? std::move(transcription) : std::make_unique<UnavailableTranscription>())
    , m_options(std::move(options))
{
    if (!m_options.watchdogLength) {
        m_options.watchdogLength = [](const QString &wavPath) {
            return std::chrono::milliseconds(qint64(processingWatchdogSeconds(wavPath) * 1000));
        };
    }
    if (!m_options.routeInputs)
        m_options.routeInputs = &EngineRouteInputs::current;
    if (!m_options.prepareLocalModel)
        m_options.prepareLocalModel
            = [] { detach(ModelManager::shared().downloadOfflineModel(), QStringLiteral("On-device model load")); };
    if (!m_options.microphoneAccess)
        m_options.microphoneAccess = &MicrophonePermission::ensureAccess;
    if (!m_options.probeHealth)
        m_options.probeHealth = [](const QString &baseURL) {
            // The lambda captures nothing and takes the address by value: a coroutine keeps its
            // parameters in its own frame, whereas captures would die with the temporary lambda
            // and baseURL with the caller.
            detach(
                [](QString base) -> QCoro::Task<void> {
                    auto pendingCheck = APIHealth::shared().check(base);
                    co_await std::move(pendingCheck);
                }(baseURL),
                QStringLiteral("Service health probe"));
        };
    if (m_options.keptRecordingsFolder.isEmpty())
        m_options.keptRecordingsFolder = Paths::failedRecordingsDir();
    // startRecorder makes its first try in any case, so a count of zero or less means the same as
    // one.
    m_options.recorderAttempts = std::max(1, m_options.recorderAttempts);
    m_limitTimer.setSingleShot(true);
    QObject::connect(&m_limitTimer, &QTimer::timeout, &m_guard, [this] { onRecordingLimit(); });
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, &m_guard, [this] { onWatchdog(); });
}

RecordingSessionSteps::~RecordingSessionSteps() = default;

bool RecordingSessionSteps::startMayBeMissing(qint64 pcmBytes, double heldSeconds, double inputGapSeconds)
{
    // 16000 samples of two bytes make 32000 bytes a second. A 4.0 s hold with 96000 bytes holds
    // 3.0 s of audio and lacks 1.0 s, so its start may be missing; with a known input gap of 0.6 s
    // only 0.4 s is lacking and it is not. A negative gap counts as zero.
    constexpr qint64 kBytesPerSecond = 16000 * 2;
    // Only what the device did not deliver: a microphone that went away mid-recording left a
    // gap of its own, which is said as that.
    const double lacking = heldSeconds - double(pcmBytes) / double(kBytesPerSecond) - std::max(0.0, inputGapSeconds);
    return lacking > kLateStartSeconds;
}

double RecordingSessionSteps::processingWatchdogSeconds(const QString &wavPath)
{
    // Checked before the path, so a self-test run gets its fixed length even for an empty or
    // unreadable file.
    const QStringList arguments = QCoreApplication::arguments();
    if (std::any_of(arguments.begin(), arguments.end(),
            [](const QString &argument) { return argument.startsWith(QLatin1String("--self-test")); }))
        return 270;
    if (wavPath.isEmpty())
        return 300;
    const QFileInfo file(wavPath);
    const qint64 pcmBytes = file.isFile() && file.isReadable() ? file.size() - AudioRecorder::kHeaderSize : 0;
    if (pcmBytes <= 3)
        return 300;
    // The formula only matters between 40 s and 50 s of audio: 40 s gives 300, 45 s gives 330 and
    // 50 s gives 360. Shorter recordings stay at the floor and longer ones at the ceiling, up to
    // the recording limit.
    const double audioSeconds = double(pcmBytes / 2) / 16000.0;
    return std::clamp(6.0 * audioSeconds + 60.0, 300.0, 360.0);
}

// True only between the press and the recorder's start. A retry asks this after its pause, because
// the session may have ended or been replaced meanwhile.
bool RecordingSessionSteps::stillPreparing(quint64 session) const
{
    return m_coordinator && m_coordinator->isCurrentSession(session) && m_coordinator->isAwaitingRecordingStart;
}

void RecordingSessionSteps::prepareRecording(DictationCoordinator &coordinator, quint64 session)
{
    // Must be set before startRecorder, which dereferences m_coordinator without a check.
    m_coordinator = &coordinator;
    DictationCoordinator &c = coordinator;
    const EngineRouteInputs route = m_options.routeInputs(c);
    const bool needsLocal = EngineRoute::needsLocalEngine(route);
    // The model is loaded only when the route needs the local engine and it is not ready; a cloud
    // route never triggers the load here.
    const bool loadModel = needsLocal && !route.modelReady;
    if (c.configStore().config().showRecordingHUD) {
        c.hud().show(EngineRoute::label(route),
            t(loadModel ? u"settings.shortcuts.health.phase.preparingModel" : u"hud.listening"),
            !c.isNoteCapture && !c.isManualTest, c.dictationTargetBundleId, c.isHandsFreeSession);
    }
    MurmelaLog::info(QStringLiteral("Dictation prep started (local=%1, modelReady=%2)")
                         .arg(needsLocal ? QStringLiteral("true") : QStringLiteral("false"),
                             route.modelReady ? QStringLiteral("true") : QStringLiteral("false")));
    if (loadModel) {
        // The recording does not wait for the model; the transcription will.
        m_options.prepareLocalModel();
        c.hud().setStatus(t(u"hud.listening"));
    }
    // Speech starts with the press: the recorder does not wait for the microphone check, whose
    // first use may take seconds; a "no" ends the recording with its notice.
    startRecorder(session, 1);
    // After the first try the session is recording, waiting for a retry, or over. Only the first
    // two still need the microphone's answer; in the last case the check is not made at all.
    if (!c.isRecording && !stillPreparing(session))
        return;
    // The answer may come seconds later, after these steps are destroyed. The guard pointer turns
    // null with m_guard, so `this` is touched only while it still exists.
    m_options.microphoneAccess([this, guard = QPointer<QObject>(&m_guard), session](bool granted) {
        if (guard)
            onMicrophoneAnswer(session, granted);
    });
}

// A grant needs no action, since the recorder was started without waiting for it. A refusal is
// reported by how far the session got: as a failed recording, as a failed start, or only in the
// log once the recording has closed.
void RecordingSessionSteps::onMicrophoneAnswer(quint64 session, bool granted)
{
    if (granted || !m_coordinator || !m_coordinator->isCurrentSession(session))
        return;
    DictationCoordinator &c = *m_coordinator;
    const bool retoggle = PermissionsStore::needsMicRetoggle();
    MurmelaLog::error(QStringLiteral("Dictation blocked: mic not authorized (retoggle=") + flag(retoggle)
        + QStringLiteral(", flag=") + flag(MicrophonePermission::isAuthorized()) + QStringLiteral(")"));
    const QString message = t(retoggle ? u"alert.adhocTcc.body" : u"notify.micRequired.body");
    const QString title = t(retoggle ? u"alert.adhocTcc.title" : u"notify.micRequired.title");
    if (c.isRecording)
        c.recordingFailed(session, message, title, MurmelaNotificationCategory::Critical);
    else if (c.isAwaitingRecordingStart)
        c.recordingStartFailed(session, message, title, MurmelaNotificationCategory::Critical);
    else
        // The recording closed before the answer came: its transcription tells what it heard.
        MurmelaLog::info(QStringLiteral("Microphone check failed after the recording ended"));
}

void RecordingSessionSteps::recheckHealth(DictationCoordinator &c, const AppConfig &config)
{
    const EngineRouteInputs route = m_options.routeInputs(c);
    // A route without a time since its last probe counts as older than any limit. With 30 s since
    // the probe, the limit of 50 is not passed but the limit of 25 is.
    const auto olderThan
        = [&route](qint64 seconds) { return !route.secondsSinceProbe || *route.secondsSinceProbe > seconds; };
    if (route.reachable) {
        if (route.mode == EngineMode::Auto && olderThan(50))
            m_options.probeHealth(c.configStore().config().apiBaseURL);
    } else {
        c.skipCloudForSession = true;
    }
    if (!c.skipCloudForSession && route.canUseCloud && route.mode != EngineMode::Local
        && (olderThan(25) || !route.reachable))
        m_options.probeHealth(config.apiBaseURL);
}

void RecordingSessionSteps::startRecorder(quint64 session, int attempt)
{
    DictationCoordinator &c = *m_coordinator;
    // Done on the first try only. Retries keep the label and the live cloud choice made here, so
    // the route shown does not change between tries of one press.
    if (attempt == 1) {
        if (c.isNoteCapture && c.targets()) {
            c.targets()->selectionReplaceSnapshot.clear();
            c.targets()->commandSelection.clear();
        }
        // Both probes only refresh the health the transcription reads; the start goes on.
        const EngineRouteInputs before = m_options.routeInputs(c);
        recheckHealth(c, c.configStore().config());
        m_startLabel = EngineRoute::label(before);
        c.usingLiveCloud = EngineRoute::shouldUseLiveCloud(before);
    }
    // When the recorder already runs ahead of this step it is not started a second time; the code
    // after the catch then treats it like a fresh start.
    try {
        if (c.isRecordingAhead())
            c.usingLiveCloud = false; // the stream would start behind the recording: the whole file goes
        else
            c.recorder().start(c.configStore().config().microphoneDeviceID);
    } catch (const Error &error) {
        MurmelaLog::error(QStringLiteral("Recorder start attempt %1 failed: ").arg(attempt) + error.message());
        // With the default three attempts and 200 ms pause, a failure of try one or two schedules
        // the next and returns, leaving the session waiting. The third failure falls through to
        // the final notice, after about 400 ms of pauses.
        if (attempt < m_options.recorderAttempts) {
            // The device is often busy for a moment after another program let it go.
            QTimer::singleShot(m_options.retryPause, &m_guard, [this, session, attempt] {
                if (stillPreparing(session))
                    startRecorder(session, attempt + 1);
            });
            return;
        }
        c.stopRecorder(true); // the header-only file of the failed start
        MurmelaLog::error(QStringLiteral("Recording start failed after retry: ") + error.message());
        // A file the disk refused is not the microphone's failure.
        const auto *audio = dynamic_cast<const AudioError *>(&error);
        // The cast gives null for an error that is not an AudioError; such an error gets the
        // microphone message, like the other audio errors.
        if (audio && audio->kind() == AudioError::Kind::fileCreateFailed) {
            c.hud().showError(error.message(), kMicFailedErrorSeconds);
        } else {
            c.hud().showError(t(u"hud.error.micStartFailed"), kMicFailedErrorSeconds);
            AudioFeedback::shared().speak(t(u"feedback.micFailed"));
        }
        c.recordingStartFailed(session, error.message());
        return;
    }
    c.recordingStarted(session, m_startLabel);
    if (!c.isRecording || c.dictationSessionID != session) {
        // The coordinator no longer wanted this start.
        c.stopRecorder(true);
        return;
    }
    // The timer carries no session of its own. Remembering it here lets onRecordingLimit ignore a
    // timeout that no longer matches the current recording, and lets abandon stop the timer only
    // for its own session.
    m_limitSession = session;
    m_limitTimer.start(m_options.recordingLimit);
    // Note captures and manual tests are never streamed. The flag is cleared for them because
    // finishRecording and the part decoding below read it to learn whether a stream carries this
    // recording.
    if (c.usingLiveCloud && !c.isNoteCapture && !c.isManualTest)
        startLiveStream(c, session);
    else
        c.usingLiveCloud = false;
    m_parts.reset();
    // Decoding in parts is for recordings that are not streamed. It reads the WAV while the
    // recorder writes it, so it needs the output path and is left out when there is none.
    if (!c.usingLiveCloud && m_options.startPartDecoding) {
        if (const std::optional<QString> wav = c.recorder().outputURL()) {
            m_parts = m_options.startPartDecoding(c, *wav);
            m_partsSession = session;
        }
    }
}

void RecordingSessionSteps::onRecordingLimit()
{
    if (!m_coordinator || !m_coordinator->isRecording || !m_coordinator->isCurrentSession(m_limitSession))
        return;
    MurmelaLog::info(QStringLiteral("Recording limit reached — finishing"));
    notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.timeLimit.title"), t(u"notify.timeLimit.body"));
    // Goes through the coordinator, not straight to this class's finishRecording, so reaching the
    // limit takes the coordinator's own path for ending a recording.
    m_coordinator->finishRecording();
}

// Returns true only when a transcription or a live finish was started, with m_processing and the
// watchdog set for it. On false nothing is pending here: the stream is cancelled, the parts are
// dropped and no later answer comes for the session.
bool RecordingSessionSteps::finishRecording(DictationCoordinator &coordinator, quint64 session)
{
    m_coordinator = &coordinator;
    DictationCoordinator &c = coordinator;
    m_limitTimer.stop();
    // The parts decoded while it recorded go with the recording; on every way out that
    // transcribes nothing they are dropped with it.
    std::shared_ptr<LocalPartDecoder> parts = std::exchange(m_parts, nullptr);
    if (m_partsSession != session)
        parts.reset();
    // The live stream of this recording; any other is dropped, and so is this one on every way
    // out that transcribes nothing.
    std::unique_ptr<LiveDictationStream> live;
    // Moved out before dropLiveStream below, which then finds only a stream that does not belong
    // to this recording. The emitter is stopped first.
    if (m_live && m_liveSession == session && c.usingLiveCloud) {
        m_emitter.stop();
        live = std::move(m_live);
    }
    dropLiveStream();
    // Moving the stream away leaves `live` null, so a call without a stream does nothing.
    const auto dropLive = [&live] {
        if (live)
            detach(cancelLive(std::move(live)), QStringLiteral("Live cloud stream cancel"));
    };
    // No start time counts as too short.
    const double held
        = c.recordingStartedAt ? c.recordingStartedAt->msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0 : 0.0;
    // The disk refused the recording: it ended where its last write went in, whatever the hold.
    const std::optional<QString> writeFailure = c.recorderWriteFailure();
    // A hold of 0.15 s is dropped with a hint, while exactly 0.22 s passes. Hands-free, test and
    // note recordings are not made by holding the key, so the rule does not apply to them.
    const bool exempt = c.isManualTest || c.isHandsFreeSession || c.isNoteCapture || writeFailure;
    if (!exempt && held < kMinimumHoldSeconds) {
        c.stopRecorder(true);
        c.recordingStartedAt.reset();
        notify(MurmelaNotificationCategory::Tips, t(u"notify.holdLonger.title"),
            formatted(u"notify.holdLonger.body",
                DesktopShortcutOffer::shared().dictationKey(c.effectiveDictationBinding().displayName()).key));
        MurmelaLog::info(QStringLiteral("Recording too short (%1s) — hold hotkey while speaking").arg(held, 0, 'f', 2));
        c.completeNoteCapture(std::nullopt, QStringLiteral("recording too short"));
        dropLive();
        return false;
    }
    // Stopped before the live stream's tail is read, so its last words are in the file.
    const std::optional<QString> wavPath = c.stopRecorder(false);
    // The value is negative when the file is missing or shorter than its header; the checks below
    // treat that like zero, as no audio.
    const qint64 pcmBytes = wavPath ? QFileInfo(*wavPath).size() - AudioRecorder::kHeaderSize : 0;
    // Tested before the plain missing-file case, so that a disk failure that left no file still
    // gets its own notice.
    if (writeFailure && (!wavPath || pcmBytes <= kSpeechFloorBytes)) {
        // Nothing of it reached the disk: said as that, not as silence or a failed microphone.
        if (wavPath)
            removeRecording(*wavPath);
        MurmelaLog::error(QStringLiteral("Dictation lost: the recording could not be written"));
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.recordingNotWritten.title"),
            formatted(u"notify.recordingNotWritten.body", *writeFailure));
        c.completeNoteCapture(std::nullopt, QStringLiteral("recording not written"));
        // The handler is taken out before it runs, so it is called once at most and may set a new
        // one without having it cleared afterwards.
        if (c.testResultHandler)
            std::exchange(c.testResultHandler, nullptr)(std::nullopt);
        dropLive();
        return false;
    }
    if (!wavPath) {
        MurmelaLog::info(QStringLiteral("Recording stop failed — no audio file"));
        dropLive();
        return false;
    }
    if (writeFailure) {
        // What reached the disk is transcribed; the words after it were never recorded.
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.recordingCut.title"),
            formatted(u"notify.recordingCut.body", *writeFailure));
    }
    MurmelaLog::info(
        QStringLiteral("Recording stopped, transcribing (") + QFileInfo(*wavPath).fileName() + QStringLiteral(")"));
    if (pcmBytes > 0)
        MurmelaLog::info(
            QStringLiteral("Audio peak sample=%1 (0=silent, >500 expected for speech)").arg(c.recorder().peakSample()));
    if (pcmBytes <= kSpeechFloorBytes) {
        // Nothing worth keeping: a header alone is a failed recording, a few samples are silence.
        removeRecording(*wavPath);
        // Zero bytes or fewer is reported as a failed dictation, 1 to 3200 bytes as no speech. For
        // instance, 1600 bytes are 0.05 s of audio.
        if (pcmBytes <= 0) {
            const QString description = AudioError(AudioError::Kind::tooShort).message();
            MurmelaLog::error(QStringLiteral("Dictation failed: ") + description);
            notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.dictationFailed.title"), description);
            c.completeNoteCapture(std::nullopt, QStringLiteral("transcription error"));
        } else {
            notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.noSpeech.title"),
                t(u"notify.noSpeechMic.body"));
            c.completeNoteCapture(std::nullopt, QStringLiteral("no speech"));
        }
        if (c.testResultHandler)
            std::exchange(c.testResultHandler, nullptr)(std::nullopt);
        dropLive();
        return false;
    }
    // Registered only once the file has passed the silence floor and before transcription begins,
    // so the capture is on record while its text is still pending.
    if (c.isNoteCapture) {
        if (NotesCaptureRecovery *recovery = NotesCaptureRecovery::shared())
            c.noteCaptureRecoveryID = recovery->registerCapture(*wavPath, c.noteCaptureFolderID);
    }
    // The health is read again at release, since it may have changed while the user spoke. The
    // flag is only ever set here, never cleared.
    if (!APIHealth::shared().isReachable())
        c.skipCloudForSession = true;
    c.recordingStartedAt.reset();

    RecordingToTranscribe recording;
    recording.session = session;
    recording.wavPath = *wavPath;
    recording.pcmBytes = pcmBytes;
    recording.config = c.configStore().config();
    if (m_options.contextForTranscription)
        recording.context = m_options.contextForTranscription(c, recording.config);
    recording.dictionary = recording.context.dictionary;
    recording.appName = recording.context.app.name;
    recording.isNoteCapture = c.isNoteCapture;
    recording.isHandsFree = c.isHandsFreeSession;
    // This is the length of the hold, not of the audio in the file; a hold of 2.5 s gives 2500
    // even if the device delivered less.
    recording.recordedMs = qint64(held * 1000);
    // A recording cut short by the disk ends early, which says nothing of its start.
    recording.startMayBeMissing
        = !writeFailure && startMayBeMissing(pcmBytes, held, double(c.recorder().inputGapMs()) / 1000.0);
    if (recording.startMayBeMissing)
        MurmelaLog::info(QStringLiteral("Recording starts late (%1 s of audio for a %2 s hold)")
                             .arg(double(pcmBytes) / 32000.0, 0, 'f', 2)
                             .arg(held, 0, 'f', 2));
    if (!live)
        recording.parts = std::move(parts);
    // Set before the transcription starts: onTranscribed discards an answer that finds no matching
    // entry here, even one that arrives during the transcribe call itself.
    m_processing = recording;
    m_watchdog.start(live ? m_options.liveWatchdog : m_options.watchdogLength(*wavPath));
    MurmelaLog::info(QStringLiteral("[transcribe_started] ") + QFileInfo(*wavPath).fileName());
    if (m_options.bringTargetForward)
        m_options.bringTargetForward(c);
    m_transcriptionStartedAt = QDateTime::currentDateTimeUtc();
    if (live) {
        detach(finishLiveStream(session, recording, std::move(live)), QStringLiteral("Live cloud finish"));
        return true;
    }
    m_transcription->transcribe(
        c, recording, [this, guard = QPointer<QObject>(&m_guard), session](const TranscriptionOutcome &outcome) {
            if (guard)
                onTranscribed(session, outcome);
        });
    return true;
}

QString RecordingSessionSteps::keepRecording(const QString &wavPath) const
{
    // The temporary folder does not outlive a restart; the data folder does.
    if (!Paths::ensureDir(m_options.keptRecordingsFolder))
        return wavPath;
    const QString kept = m_options.keptRecordingsFolder + QLatin1Char('/') + QFileInfo(wavPath).fileName();
    // QFile::rename does not overwrite, so a file of the same name already there makes this fail
    // too. The original path is then returned, and the notice still names the place where the file
    // really is.
    if (!QFile::rename(wavPath, kept)) {
        MurmelaLog::error(QStringLiteral("Could not move the kept recording to ") + m_options.keptRecordingsFolder);
        return wavPath;
    }
    QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return kept;
}

void RecordingSessionSteps::onTranscribed(quint64 session, const TranscriptionOutcome &outcome)
{
    if (!m_processing || m_processing->session != session || !m_coordinator
        || !m_coordinator->isCurrentSession(session)) {
        // A force-ended session: its recording was kept or discarded when it ended.
        MurmelaLog::info(QStringLiteral("Discarding stale transcribe result (session %1 != %2)")
                             .arg(session)
                             .arg(m_coordinator ? m_coordinator->dictationSessionID : 0));
        return;
    }
    DictationCoordinator &c = *m_coordinator;
    // A copy, because m_processing is reset below while the WAV path is still needed.
    const RecordingToTranscribe recording = *m_processing;
    if (outcome.error) {
        m_processing.reset();
        m_watchdog.stop();
        MurmelaLog::error(QStringLiteral("Dictation failed: ") + *outcome.error);
        QString message = *outcome.error;
        // When the on-device engine failed for a signed-out user and the service can be reached,
        // the engine's error gives way to a hint to sign in.
        if (outcome.localEngineFailed && !c.authStore().isLoggedIn() && APIHealth::shared().isReachable())
            message = t(u"notify.noSpeech.body") + QLatin1Char(' ') + t(u"menu.signIn");
        // The recording stays for another try; the notice says where it is.
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.dictationFailed.title"),
            withKeptRecording(message, keepRecording(recording.wavPath)));
        c.completeNoteCapture(std::nullopt, QStringLiteral("transcription error"));
        if (c.testResultHandler) {
            // Both handlers and the test flag are cleared before either handler runs, so a handler
            // that starts another test does not have its new state wiped. Only a manual test with
            // a blocked handler receives the error text; otherwise the result is empty.
            const auto resultHandler = std::exchange(c.testResultHandler, nullptr);
            const auto blockedHandler = std::exchange(c.testBlockedHandler, nullptr);
            const bool manual = std::exchange(c.isManualTest, false);
            if (manual && blockedHandler)
                blockedHandler(*outcome.error);
            else
                resultHandler(std::nullopt);
        }
        c.processingEnded(session);
        return;
    }
    const qint64 ms = m_transcriptionStartedAt.msecsTo(QDateTime::currentDateTimeUtc());
    MurmelaLog::info(QStringLiteral("STT finished in %1ms (engine=%2)").arg(ms).arg(outcome.engine));
    MurmelaLog::info(QStringLiteral("[stt_done] %1ms engine=%2").arg(ms).arg(outcome.engine));
    c.lastSTTMS = ms;
    c.lastSTTEngine = outcome.engine;
    // An empty text is an answer, not a failure: the WAV is removed here, whereas the error case
    // above keeps it for another try.
    if (outcome.polished.isEmpty()) {
        m_processing.reset();
        m_watchdog.stop();
        notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.noSpeech.title"), t(u"notify.noSpeech.body"));
        removeRecording(recording.wavPath);
        c.completeNoteCapture(std::nullopt, QStringLiteral("empty transcript"));
        if (c.testResultHandler)
            std::exchange(c.testResultHandler, nullptr)(std::nullopt);
        c.processingEnded(session);
        return;
    }
    // Without a deliver function the text goes nowhere from here; the session is closed and its
    // WAV removed at once.
    if (!m_options.deliver) {
        endProcessingOf(session);
        return;
    }
    // The watchdog still guards the delivery; the WAV goes once it has finished.
    detach(deliverThenEnd(session, recording, outcome), QStringLiteral("Delivery"));
}

// The recording and outcome are taken by value so they live in the coroutine's frame across the
// wait, when the caller's references are gone. After the wait no member may be touched until the
// guard shows the steps still exist.
QCoro::Task<void> RecordingSessionSteps::deliverThenEnd(
    quint64 session, RecordingToTranscribe recording, TranscriptionOutcome outcome)
{
    QPointer<QObject> guard(&m_guard);
    auto pendingDeliver = m_options.deliver(*m_coordinator, recording, outcome);
    co_await std::move(pendingDeliver);
    if (guard)
        endProcessingOf(session);
}

void RecordingSessionSteps::endProcessingOf(quint64 session)
{
    // After a forced end the recording was kept or discarded there.
    if (!m_processing || m_processing->session != session)
        return;
    // Taken out before the coordinator is told, so a call back into these steps from
    // processingEnded finds nothing left to process.
    const RecordingToTranscribe recording = *std::exchange(m_processing, std::nullopt);
    m_watchdog.stop();
    removeRecording(recording.wavPath);
    if (m_coordinator)
        m_coordinator->processingEnded(session);
}

// Ends a transcription or delivery that took too long. Clearing m_processing first makes a late
// result stale in onTranscribed, and a late end of delivery returns early in endProcessingOf, so
// neither removes the WAV that is kept here.
void RecordingSessionSteps::onWatchdog()
{
    if (!m_processing || !m_coordinator)
        return;
    DictationCoordinator &c = *m_coordinator;
    const RecordingToTranscribe recording = *std::exchange(m_processing, std::nullopt);
    // The transcription is abandoned here as hung, unlike the cancel used when the user ends it.
    m_transcription->abandon(recording.session);
    cancelFinishingStream(recording.session);
    const EngineRouteInputs route = m_options.routeInputs(c);
    const bool local = EngineRoute::needsLocalEngine(route) || c.configStore().config().engineMode == EngineMode::Local;
    c.processingTimedOut(recording.session);
    notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.transcriptionTimeout.title"),
        withKeptRecording(t(local ? u"notify.localTranscriptionTimeout.body" : u"notify.transcriptionTimeout.body"),
            keepRecording(recording.wavPath)));
    c.completeNoteCapture(std::nullopt, QStringLiteral("processing timeout"));
    if (c.testResultHandler)
        std::exchange(c.testResultHandler, nullptr)(std::nullopt);
}

// Compares the session separately for the parts, the stream, the limit timer and the pending
// recording, since they can belong to different sessions. What belongs to another one keeps
// running. The WAV of a pending recording is deleted without a notice.
void RecordingSessionSteps::abandon(quint64 session)
{
    if (m_parts && m_partsSession == session)
        m_parts.reset();
    if (m_live && m_liveSession == session)
        dropLiveStream();
    cancelFinishingStream(session);
    if (m_limitSession == session)
        m_limitTimer.stop();
    if (m_processing && m_processing->session == session) {
        // The user threw the recording away: nothing hung, so nothing is reset.
        m_transcription->cancel(session);
        removeRecording(m_processing->wavPath);
        m_processing.reset();
        m_watchdog.stop();
    }
}

} // namespace murmela
