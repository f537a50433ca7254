/*
 * Turns a finished recording into raw and polished text, on the device or through the cloud, and
 * falls back from one to the other. EngineTranscription::transcribe copies what it needs into a
 * shared Run and starts a detached coroutine; this finds the size of the audio, lets
 * EngineChoice::firstStep pick the route and reports the outcome or the failure through the
 * completion. Since the session can end at each wait, the coroutines reach the coordinator through
 * coordinatorOf, which stops a stale run by throwing. startPartDecoding can begin the on-device
 * work during the recording, and the language retries later pick up its result.
 */
#include "dictation/session/EngineTranscription.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "account/APIHealth.h"
#include "account/AuthError.h"
#include "account/AuthStore.h"
#include "base/Coro.h"
#include "base/FutureAwait.h"
#include "base/MurmelaLog.h"
#include "dictation/audio/AudioError.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/cloud/CloudEngineClient.h"
#include "dictation/engines/LocalEngine.h"
#include "dictation/engines/LocalPartDecoder.h"
#include "dictation/engines/ModelManager.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/DictationNotify.h"
#include "dictation/session/EngineRoute.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/NetworkMonitor.h"
#include "foundation/config/ConfigStore.h"
#include "polish/bridge/PolishBridge.h"
#include "storage/LocalDatabase.h"

namespace murmela {

using uitext::flag;
using uitext::t;

namespace EngineChoice {

FirstStep firstStep(const Inputs &in)
{
    // The tests run from the strongest reason to the weakest, and later ones rely on earlier ones
    // having failed. Mode Local ends here, so past this line the mode is Auto or Cloud.
    if (in.mode == EngineMode::Local)
        return FirstStep::Local;
    if (in.mode == EngineMode::Auto && in.localAvailable)
        return FirstStep::LocalFirstAuto;
    if (!in.cloudOK)
        return FirstStep::LocalCloudNotOK;
    // Stands before the network and sign-in tests: a short clip in mode Cloud gets its cloud
    // attempt even when offline, and the failure then leads to the on-device engine instead of an
    // error.
    if (in.mode == EngineMode::Cloud && in.pcmBytes < kShortClipBytes)
        return FirstStep::ShortClipCloud;
    const bool offline = !in.online || !in.reachable;
    const bool usable = !offline && in.signedIn;
    if (!usable) {
        // Auto can still try the device. Mode Cloud reports why it can't go on, and a missing
        // network wins over a missing sign-in when both apply.
        if (in.mode == EngineMode::Auto)
            return FirstStep::LocalWithCloudFallback;
        return offline ? FirstStep::NetworkRequired : FirstStep::AuthRequired;
    }
    return FirstStep::FullCloud;
}

} // namespace EngineChoice

namespace {

// The coordinator went away, or moved on to a newer session, while the transcription waited:
// the run stops before it touches what now belongs to someone else.
struct CoordinatorGone
{
};

// One transcription's copies; the coroutines share it, so that none of them touches the
// transcription object, which may be gone when they resume.
struct Run
{
    QPointer<DictationCoordinator> coordinator;
    RecordingToTranscribe recording;
    QByteArray pcm; // read only for the cloud: the on-device engine reads the file itself
    std::shared_ptr<CloudEngineClient> cloud;
    EngineTranscription::Limits limits;
};
using RunPtr = std::shared_ptr<Run>;

DictationCoordinator &coordinatorOf(const Run &run)
{
    // Call this again after a co_await instead of keeping an older reference, because the
    // coordinator may be destroyed or start a new session during the wait. CoordinatorGone is not
    // a std::exception, so the fallback handlers let it pass and it ends the run in
    // runTranscription.
    if (!run.coordinator || !run.coordinator->isCurrentSession(run.recording.session))
        throw CoordinatorGone();
    return *run.coordinator;
}

// The recording's samples for an upload, read once and off the main thread: a long recording is
// tens of megabytes.
QCoro::Task<void> loadPcm(RunPtr run)
{
    // A second cloud attempt of the same run finds the samples here and does not read the file
    // again.
    if (!run->pcm.isEmpty())
        co_return;
    // The worker gets its own copy of the path, so it never touches the Run, which belongs to the
    // coroutines.
    const QString path = run->recording.wavPath;
    QFuture<QByteArray> read = QtConcurrent::run([path] {
        QFile file(path);
        // The header is skipped because the upload takes bare samples. A file that can't be opened
        // yields an empty array, just like one without samples, and both end below as tooShort.
        if (!file.open(QIODevice::ReadOnly) || !file.seek(AudioRecorder::kHeaderSize))
            return QByteArray();
        return file.readAll();
    });
    run->pcm = co_await awaitFromLoop(read);
    if (run->pcm.isEmpty())
        throw AudioError(AudioError::Kind::tooShort);
}

bool selfTestRun()
{
    const QStringList arguments = QCoreApplication::arguments();
    return std::any_of(arguments.begin(), arguments.end(),
        [](const QString &argument) { return argument.startsWith(QLatin1String("--self-test")); });
}

LocalEngineError localError(LocalEngineError::Kind kind)
{
    return LocalEngineError(kind,
        kind == LocalEngineError::Kind::EmptyResult ? LocalEngineError::emptyResultText()
                                                    : t(LocalEngineError::textKey(kind)));
}

bool signedInWithSession(const AuthStore &auth)
{
    return auth.isLoggedIn() && auth.refreshToken().has_value();
}

bool localModelFolderPresent()
{
    return !LocalEngine::shared().resolveLocalModelFolder(LocalEngine::kModelIdentifier).isEmpty();
}

bool localSTTAvailable()
{
    // Any one sign is enough: the folder on disk, the manager's snapshot or the engine's own
    // state. A model that is present but not yet loaded therefore counts as available.
    return localModelFolderPresent() || ModelManager::shared().isReadySnapshot()
        || LocalEngine::shared().state().isReady();
}

QCoro::Task<bool> ensureOfflineModelReady(RunPtr run)
{
    if (LocalEngine::shared().state().isReady())
        co_return true;
    {
        // The inner block ends the life of this reference before the download is awaited; the
        // coordinator is looked up anew afterwards.
        DictationCoordinator &c = coordinatorOf(*run);
        if (c.configStore().config().showRecordingHUD)
            c.hud().show(t(u"engine.local"), t(u"offline.downloading"), false, c.dictationTargetBundleId, false);
    }
    auto pendingDownloadOfflineModel = ModelManager::shared().downloadOfflineModel();
    co_await std::move(pendingDownloadOfflineModel);
    // The engine's state decides whether the download worked, not the end of the call. A download
    // that returns without a ready engine goes on to the failure report.
    if (LocalEngine::shared().state().isReady())
        co_return true;
    // Throws when the session ended during the download, so a stale run shows no notification and
    // does not end the note capture of a newer session.
    DictationCoordinator &c = coordinatorOf(*run);
    const QString message = ModelManager::shared().lastError().value_or(t(u"offline.failed"));
    MurmelaLog::error(QStringLiteral("Offline model not ready: ") + message);
    c.hud().hideCompletely();
    notify(MurmelaNotificationCategory::DictationIssues, t(u"notify.dictationFailed.title"), message);
    c.completeNoteCapture(std::nullopt, QStringLiteral("offline model unavailable"));
    c.callTestBlockedHandler(message);
    co_return false;
}

QCoro::Task<void> ensureOfflineModelReadyForTranscribe(RunPtr run)
{
    if (LocalEngine::shared().state().isReady())
        co_return;
    coordinatorOf(*run).hud().setStatus(t(u"settings.shortcuts.health.phase.preparingModel"));
    MurmelaLog::info(QStringLiteral("Waiting for LocalSTT before STT…"));
    auto pendingEnsureOfflineModelReady = ensureOfflineModelReady(run);
    const bool ready = co_await std::move(pendingEnsureOfflineModelReady);
    // NotReady is one of the two kinds that transcribeLocalWithCloudFallback may hand on to the
    // cloud.
    if (!ready)
        throw localError(LocalEngineError::Kind::NotReady);
}

// The on-device attempts of `wanted` in order: those the device has no model for are left to the cloud.
QList<std::optional<QString>> onDeviceAttempts(const QList<std::optional<QString>> &wanted)
{
    QList<std::optional<QString>> attempts;
    for (const std::optional<QString> &language : wanted) {
        // An attempt without a language means automatic detection and stays in the list whatever
        // the model can do; a named language stays only if the engine transcribes it. The order is
        // kept, since the first entry is also compared with the language of the parts.
        if (!language || LocalEngine::shared().transcribes(*language))
            attempts.append(language);
    }
    return attempts;
}

QCoro::Task<LocalTranscription> transcribeLocalWithLanguageRetries(RunPtr run)
{
    // The languages as they are now, not as the dictation started.
    const QList<std::optional<QString>> wanted = EngineTranscription::languageAttempts(
        coordinatorOf(*run).configStore().config().dictationLanguages, selfTestRun());
    const QList<std::optional<QString>> attempts = onDeviceAttempts(wanted);
    // Languages were wanted, but none is left for the device. NotReady rather than EmptyResult
    // says that no decode was tried; both kinds allow the cloud retry.
    if (attempts.isEmpty() && !wanted.isEmpty()) {
        MurmelaLog::info(QStringLiteral("Local STT has no model for the dictation languages"));
        throw localError(LocalEngineError::Kind::NotReady);
    }
    MurmelaLog::info(QStringLiteral("Local STT starting (%1 lang attempt(s))").arg(attempts.size()));
    // The parts decoded while the user spoke, when they were decoded in the first language tried.
    if (const std::shared_ptr<LocalPartDecoder> parts = std::exchange(run->recording.parts, nullptr);
        parts && !attempts.isEmpty() && attempts.first() == parts->language()) {
        // The exchange above has already taken the parts out of the run, even when their language
        // did not match. A later on-device pass of the same run thus can't finish them a second
        // time.
        auto pendingFinish = LocalPartDecoder::finish(parts);
        std::optional<LocalTranscription> joined = co_await std::move(pendingFinish);
        // Called for its check alone: it throws if the session ended while the parts were being
        // finished.
        coordinatorOf(*run);
        // A joined result is final even when its text is empty: transcribeLocal turns that into
        // EmptyResult, and the other languages are not tried. Without a joined result the loop
        // below decodes the whole file.
        if (joined) {
            joined->text = joined->text.trimmed();
            MurmelaLog::info(QStringLiteral("Offline STT ok (lang=%1, %2 chars, in parts)")
                                 .arg(attempts.first().value_or(QStringLiteral("auto")))
                                 .arg(joined->text.size()));
            co_return std::move(*joined);
        }
        MurmelaLog::info(QStringLiteral("Local STT decodes the whole recording"));
    }
    // Holds the failure to report if no attempt gives text. It starts as EmptyResult, so an empty
    // list of attempts has something to throw, and each failed attempt replaces it: the last
    // failure is the one the caller sees.
    std::exception_ptr outcome = std::make_exception_ptr(localError(LocalEngineError::Kind::EmptyResult));
    // The engine recovers a stale decode itself when it transcribes: no trip to its thread first.
    for (const std::optional<QString> &language : attempts) {
        const QString code = language.value_or(QStringLiteral("auto"));
        MurmelaLog::info(QStringLiteral("Local STT attempt lang=") + code);
        try {
            auto pendingTranscribeWithSegments
                = LocalEngine::shared().transcribeWithSegments(run->recording.wavPath, language);
            LocalTranscription result = co_await std::move(pendingTranscribeWithSegments);
            result.text = result.text.trimmed();
            // The first language with any text wins. Text of white space alone is empty after the
            // trim, so the next language gets its turn.
            if (!result.text.isEmpty()) {
                // The count only: the user's words stay out of the log.
                MurmelaLog::info(
                    QStringLiteral("Offline STT ok (lang=%1, %2 chars)").arg(code).arg(result.text.size()));
                co_return result;
            }
            outcome = std::make_exception_ptr(localError(LocalEngineError::Kind::EmptyResult));
        } catch (const LocalEngineError &error) {
            // Being superseded is expected and logged as information. An empty result gets no line
            // here, and other kinds are logged as errors.
            if (error.kind() == LocalEngineError::Kind::Cancelled)
                MurmelaLog::info(QStringLiteral("Local STT attempt cancelled (superseded decode)"));
            else if (error.kind() != LocalEngineError::Kind::EmptyResult)
                MurmelaLog::error(QStringLiteral("Local STT attempt failed: ") + error.message());
            outcome = std::current_exception();
        } catch (const std::exception &error) {
            MurmelaLog::error(QStringLiteral("Local STT attempt failed: ") + describe(error));
            outcome = std::current_exception();
        }
        // Stops the loop before the next language when the session is over, for example after a
        // decode was cancelled along with its dictation.
        coordinatorOf(*run);
    }
    std::rethrow_exception(outcome);
}

QCoro::Task<TranscriptionOutcome> transcribeLocal(RunPtr run)
{
    auto pendingEnsureOfflineModelReadyForTranscribe = ensureOfflineModelReadyForTranscribe(run);
    co_await std::move(pendingEnsureOfflineModelReadyForTranscribe);
    // The state is read again because the step before may have returned after a wait.
    if (!LocalEngine::shared().state().isReady()) {
        auto pendingPrepareForNewDictation = LocalEngine::shared().prepareForNewDictation();
        co_await std::move(pendingPrepareForNewDictation);
    }
    auto pendingTranscribeLocalWithLanguageRetries = transcribeLocalWithLanguageRetries(run);
    const LocalTranscription transcript = co_await std::move(pendingTranscribeLocalWithLanguageRetries);
    coordinatorOf(*run);
    // Reached with empty text through the joined parts; the language loop itself returns only text
    // that is not empty.
    if (transcript.text.isEmpty())
        throw localError(LocalEngineError::Kind::EmptyResult);
    // Copies the pauses into the bridge's own type, in the order the engine gave them.
    QList<PolishBridge::PauseSegment> segments;
    segments.reserve(transcript.pauseSegments.size());
    for (const LocalPauseSegment &segment : transcript.pauseSegments)
        segments.append({segment.startMS, segment.endMS, segment.text});
    QList<PolishBridge::SnippetPair> snippets;
    // While the start's copy is made the store is not open yet: the text goes in as spoken.
    if (LocalDatabase *db = LocalDatabase::sharedIfOpen()) {
        for (const auto &[trigger, expansion] : db->snippetPairs())
            snippets.append({trigger, expansion});
    }
    TranscriptionOutcome result;
    result.raw = transcript.text;
    // Dictionary and text box context come from the recording's copies, while the snippets above
    // are read from the database at this moment.
    result.polished = PolishBridge::polish(
        transcript.text, run->recording.dictionary, snippets, run->recording.context.textbox.before, segments);
    result.engine = QStringLiteral("local");
    co_return result;
}

QCoro::Task<TranscriptionOutcome> transcribeCloud(RunPtr run)
{
    // A reference into the Run, valid across the waits because this coroutine holds a share of it.
    const AppConfig &config = run->recording.config;
    // The token is fetched before the samples are loaded, so a failing sign-in ends the attempt
    // without reading a long file.
    auto pendingValidAccessToken = coordinatorOf(*run).authStore().validAccessToken(config.apiBaseURL);
    const QString token = co_await std::move(pendingValidAccessToken);
    auto pendingLoadPcm = loadPcm(run);
    co_await std::move(pendingLoadPcm);
    coordinatorOf(*run);
    DictationLanguagePreferences languages = config.dictationLanguages;
    languages.normalize();
    QPointer<DictationCoordinator> coordinator = run->coordinator;
    const quint64 session = run->recording.session;
    // Named, not temporaries: a prvalue argument of a coroutine is destroyed twice by this compiler.
    const CloudEngineClient::PartialHandler onPartial = [coordinator, session](const QString &text) {
        // The session is tested inside the queued call, not here, because it can change between
        // posting the text and showing it. The queued call runs on the coordinator's thread, where
        // the HUD may be touched.
        if (!coordinator)
            return;
        QMetaObject::invokeMethod(
            coordinator.data(),
            [coordinator, session, text] {
                if (coordinator && coordinator->isCurrentSession(session))
                    coordinator->hud().setPartialPreview(text);
            },
            Qt::QueuedConnection);
    };
    // The client stays alive with the run, whatever becomes of the transcription object.
    const std::shared_ptr<CloudEngineClient> cloud = run->cloud;
    // An empty list stands for automatic detection; otherwise the normalised languages are sent.
    const QStringList sentLanguages = languages.autoDetect ? QStringList() : languages.languages;
    // Taken after the token and the samples are there, so their waits don't use up the time of the
    // request. Each call of transcribeCloud gets a fresh deadline.
    const CloudDeadline deadline = CloudDeadline::in(run->limits.cloudAttempt);
    auto pendingTranscribe = cloud->transcribe(
        config.apiBaseURL, token, run->pcm, run->recording.context, sentLanguages, onPartial, false, deadline);
    const CloudEngineResult answer = co_await std::move(pendingTranscribe);
    TranscriptionOutcome result;
    result.raw = answer.rawText;
    result.polished = answer.polishedText;
    result.engine = QStringLiteral("cloud");
    co_return result;
}

QCoro::Task<TranscriptionOutcome> transcribeLocalWithCloudFallback(RunPtr run)
{
    // The failure is stored and handled after the try block, because C++ allows no co_await inside
    // a catch handler.
    std::exception_ptr localFailure;
    bool retryable = false;
    try {
        auto pendingTranscribeLocal = transcribeLocal(run);
        co_return co_await std::move(pendingTranscribeLocal);
    } catch (const LocalEngineError &error) {
        // These two kinds mean that the device could not produce text, which the cloud may still
        // do. Other failures, such as a cancelled decode, are passed on unchanged.
        retryable
            = error.kind() == LocalEngineError::Kind::NotReady || error.kind() == LocalEngineError::Kind::EmptyResult;
        localFailure = std::current_exception();
    } catch (const std::exception &) {
        localFailure = std::current_exception();
    }
    DictationCoordinator &c = coordinatorOf(*run);
    // The recording's own configuration is read here, so a change of mode during the dictation has
    // no effect. Reachability and sign-in are read as they are now, after the local attempt; if
    // either is missing, the caller gets the local failure and not a cloud error.
    if (!retryable || run->recording.config.engineMode == EngineMode::Local || !APIHealth::shared().isReachable()
        || !signedInWithSession(c.authStore()))
        std::rethrow_exception(localFailure);
    MurmelaLog::info(
        QStringLiteral("Local STT empty/unready — cloud retry (%1 pcm bytes)").arg(run->recording.pcmBytes));
    // Lifts the mark that a failed full cloud attempt sets. One run can therefore go cloud,
    // device, cloud; an error of this last attempt goes to the caller.
    c.skipCloudForSession = false;
    auto pendingTranscribeCloud = transcribeCloud(run);
    co_return co_await std::move(pendingTranscribeCloud);
}

bool isDeadSignIn(const AuthError &error)
{
    return error.kind() == AuthError::Kind::notLoggedIn || error.kind() == AuthError::Kind::noRefreshToken
        || error.kind() == AuthError::Kind::sessionExpired;
}

QCoro::Task<TranscriptionOutcome> transcribeWithFallback(RunPtr run)
{
    DictationCoordinator &c = coordinatorOf(*run);
    const AppConfig &config = run->recording.config;
    const APIHealth &health = APIHealth::shared();
    const QDateTime lastCheck = health.lastCheck();
    // The limit is inclusive: a check exactly as old as healthFreshness is still fresh, one a
    // millisecond older is not. An invalid time, meaning no check on record, is never fresh.
    const bool fresh = lastCheck.isValid()
        && lastCheck.msecsTo(QDateTime::currentDateTimeUtc())
            <= std::chrono::duration_cast<std::chrono::milliseconds>(run->limits.healthFreshness).count();

    EngineChoice::Inputs in;
    in.mode = config.engineMode;
    // The lookup on disk is done for Auto alone, the one mode in which firstStep reads this value.
    in.localAvailable = config.engineMode == EngineMode::Auto && localSTTAvailable();
    // Stricter than reachable: the last answer must also be recent and the cloud not skipped for
    // this session. With a server last seen reachable but checked too long ago, mode Cloud starts
    // on the device and can still retry the cloud afterwards.
    in.cloudOK = health.isReachable() && fresh && !c.skipCloudForSession;
    in.online = NetworkMonitor::shared().isOnline();
    in.reachable = health.isReachable();
    in.signedIn = signedInWithSession(c.authStore());
    in.pcmBytes = run->recording.pcmBytes;
    // Used for the log line of LocalCloudNotOK, which mode Local never reaches, so two names are
    // enough.
    const QString mode = config.engineMode == EngineMode::Cloud ? QStringLiteral("cloud") : QStringLiteral("auto");

    switch (EngineChoice::firstStep(in)) {
    // Calls transcribeLocal without the fallback wrapper: in mode Local a failure is reported and
    // no audio goes to the cloud.
    case EngineChoice::FirstStep::Local: {
        auto transcribing = transcribeLocal(run);
        co_return co_await std::move(transcribing);
    }
    case EngineChoice::FirstStep::LocalFirstAuto: {
        MurmelaLog::info(QStringLiteral("Auto — local STT first (folder=%1, modelReady=%2)")
                             .arg(flag(localModelFolderPresent()), flag(ModelManager::shared().isReadySnapshot())));
        auto transcribing = transcribeLocalWithCloudFallback(run);
        co_return co_await std::move(transcribing);
    }
    case EngineChoice::FirstStep::LocalCloudNotOK: {
        MurmelaLog::info(QStringLiteral("Transcribe local (cloudOK=false, mode=%1)").arg(mode));
        auto transcribing = transcribeLocalWithCloudFallback(run);
        co_return co_await std::move(transcribing);
    }
    case EngineChoice::FirstStep::LocalWithCloudFallback: {
        auto transcribing = transcribeLocalWithCloudFallback(run);
        co_return co_await std::move(transcribing);
    }
    case EngineChoice::FirstStep::NetworkRequired:
        throw EngineRouteError(EngineRouteError::Kind::networkRequired);
    case EngineChoice::FirstStep::AuthRequired:
        throw EngineRouteError(EngineRouteError::Kind::authRequired);
    case EngineChoice::FirstStep::ShortClipCloud: {
        MurmelaLog::info(QStringLiteral("Short clip (%1 pcm bytes) — cloud STT first").arg(run->recording.pcmBytes));
        QString failure;
        try {
            auto pendingTranscribeCloud = transcribeCloud(run);
            co_return co_await std::move(pendingTranscribeCloud);
        } catch (const std::exception &error) {
            failure = describe(error);
        }
        // Unlike the full cloud path below, this one neither marks the cloud as skipped nor signs
        // out, so the session keeps its state after a failed short clip.
        MurmelaLog::info(QStringLiteral("Cloud STT on short clip failed — local fallback: ") + failure);
        auto pendingTranscribeLocalWithCloudFallback = transcribeLocalWithCloudFallback(run);
        co_return co_await std::move(pendingTranscribeLocalWithCloudFallback);
    }
    case EngineChoice::FirstStep::FullCloud:
        break;
    }

    // Reached through FullCloud alone; the other cases have returned or thrown.
    QString failure;
    bool deadSignIn = false;
    try {
        auto pendingTranscribeCloud = transcribeCloud(run);
        co_return co_await std::move(pendingTranscribeCloud);
    } catch (const AuthError &error) {
        // Only a dead sign-in leads to a logout. Other authentication errors are treated like any
        // failed request and keep the account signed in.
        deadSignIn = isDeadSignIn(error);
        failure = describe(error);
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    // The reference from the start of this coroutine may be stale after the cloud wait, so the
    // coordinator is looked up again before its state is changed.
    DictationCoordinator &after = coordinatorOf(*run);
    after.skipCloudForSession = true;
    if (deadSignIn) {
        MurmelaLog::error(QStringLiteral("Cloud auth dead, using local: ") + failure);
        after.authStore().logout();
    } else {
        MurmelaLog::error(QStringLiteral("Cloud failed, trying local fallback: ") + failure);
    }
    after.hud().setEngineLabel(t(u"engine.local"));
    after.hud().setStatus(t(u"hud.offlineFallback"));
    auto pendingTranscribeLocalWithCloudFallback = transcribeLocalWithCloudFallback(run);
    co_return co_await std::move(pendingTranscribeLocalWithCloudFallback);
}

QCoro::Task<void> runTranscription(RunPtr run, RecordingTranscription::Completion done)
{
    TranscriptionOutcome outcome;
    try {
        // The size decides the route; the bytes are read only where they are needed.
        if (run->recording.pcmBytes <= 0) {
            const QFileInfo wav(run->recording.wavPath);
            if (!wav.isFile() || !wav.isReadable())
                throw AudioError(AudioError::Kind::fileCreateFailed);
            // Sample bytes are the file size minus the header. A file that holds just the header
            // gives 0, a truncated one a negative number, and both fail below as tooShort.
            run->recording.pcmBytes = wav.size() - AudioRecorder::kHeaderSize;
        }
        if (run->recording.pcmBytes <= 0)
            throw AudioError(AudioError::Kind::tooShort);
        auto pendingTranscribeWithFallback = transcribeWithFallback(run);
        outcome = co_await std::move(pendingTranscribeWithFallback);
    } catch (const CoordinatorGone &) {
        // With the coordinator destroyed nobody is told. If only its session has moved on, the
        // completion still runs, with a failure.
        if (!run->coordinator)
            co_return;
        // Whoever waits hears of the end; the steps drop it as a stale result.
        outcome = TranscriptionOutcome::failure(QStringLiteral("session ended"));
    } catch (const LocalEngineError &error) {
        // Must stand before the std::exception handler. Errors of the on-device engine, and no
        // others, pass the extra true.
        outcome = TranscriptionOutcome::failure(error.message(), true);
    } catch (const std::exception &error) {
        outcome = TranscriptionOutcome::failure(describe(error));
    }
    // Asks only whether the coordinator still exists, not whether the session is current, so a
    // late result does reach the completion.
    if (run->coordinator)
        done(outcome);
}

} // namespace

EngineTranscription::EngineTranscription(std::shared_ptr<CloudEngineClient> cloud)
    : EngineTranscription(std::move(cloud), Limits())
{
}

// A null client is replaced by a new one, so m_cloud can be used without a test.
EngineTranscription::EngineTranscription(std::shared_ptr<CloudEngineClient> cloud, Limits limits)
    : m_cloud(cloud ? std::move(cloud) : std::make_shared<CloudEngineClient>())
    , m_limits(limits)
{
}

EngineTranscription::~EngineTranscription() = default;

QList<std::optional<QString>> EngineTranscription::languageAttempts(
    DictationLanguagePreferences preferences, bool selfTest)
{
    preferences.normalize();
    const QStringList &languages = preferences.languages;
    // A self-test gets exactly one attempt, with no detection and no second language, so its run
    // does not depend on retries.
    if (selfTest) {
        if (!languages.isEmpty())
            return {languages.first()};
        return {preferences.localLanguageCode()};
    }
    if (!preferences.autoDetect)
        return {preferences.localLanguageCode()};
    // With detection on, the languages "de", "en" and "fr" give three attempts: "de", automatic,
    // "en". The third language is never tried by name. With "de" alone there are two attempts, and
    // with no language just the automatic one.
    QList<std::optional<QString>> attempts;
    if (!languages.isEmpty())
        attempts.append(languages.first());
    attempts.append(std::nullopt);
    // The test against the list keeps a second language equal to the first from being decoded
    // twice.
    if (languages.size() > 1 && !attempts.contains(std::optional<QString>(languages.at(1))))
        attempts.append(languages.at(1));
    return attempts;
}

std::shared_ptr<LocalPartDecoder> EngineTranscription::startPartDecoding(
    DictationCoordinator &coordinator, const QString &wavPath)
{
    const AppConfig &config = coordinator.configStore().config();
    // Matches the two cases in which firstStep starts on the device for sure. In the other cases
    // the parts might be decoded for nothing, so the caller gets a null pointer.
    const bool localFirst
        = config.engineMode == EngineMode::Local || (config.engineMode == EngineMode::Auto && localSTTAvailable());
    if (!localFirst)
        return {};
    // Before the model is loaded the engine knows no language: the device's own languages stand in
    // for it (a part decoded in another one fails, every part), and the release checks again.
    const QList<std::optional<QString>> wanted = languageAttempts(config.dictationLanguages, selfTestRun());
    QList<std::optional<QString>> attempts;
    if (LocalEngine::shared().state().isReady()) {
        attempts = onDeviceAttempts(wanted);
    } else {
        const QStringList device = DictationLanguagePreferences::onDeviceLanguages();
        for (const std::optional<QString> &language : wanted) {
            if (!language || device.contains(*language))
                attempts.append(language);
        }
    }
    if (attempts.isEmpty())
        return {};
    MurmelaLog::info(QStringLiteral("Local STT decodes the recording's parts while it records (lang=%1)")
                         .arg(attempts.first().value_or(QStringLiteral("auto"))));
    // Only the first attempt is decoded in parts. If the languages change before the release and
    // another one comes first, transcribeLocalWithLanguageRetries drops the parts and decodes the
    // whole file.
    return std::make_shared<LocalPartDecoder>(LocalEngine::shared(), wavPath, attempts.first());
}

void EngineTranscription::transcribe(
    DictationCoordinator &coordinator, const RecordingToTranscribe &recording, Completion done)
{
    // The recording is copied, so the caller's object may go away once this returns. The
    // coordinator is held weakly and must outlive just this call.
    auto run = std::make_shared<Run>();
    run->coordinator = &coordinator;
    run->recording = recording;
    run->cloud = m_cloud;
    run->limits = m_limits;
    // A QCoro task runs at once up to its first wait. An early failure, such as a missing file,
    // can therefore call the completion before transcribe returns.
    detach(runTranscription(std::move(run), std::move(done)), QStringLiteral("Transcription"));
}

// The session number is not used: the on-device engine is shared, and the reset applies to
// whatever it is decoding.
void EngineTranscription::abandon(quint64)
{
    // A hung on-device decode is given up; a cloud call ends by its own limit.
    detach(LocalEngine::shared().forceResetTranscribe(QStringLiteral("dictation watchdog")),
        QStringLiteral("On-device engine reset"));
}

void EngineTranscription::cancel(quint64)
{
    // Nothing hung: the decode stops and the model stays loaded for the next dictation. A cloud
    // call ends by its own limit, and what it returns is dropped.
    detach(LocalEngine::shared().cancelTranscribe(), QStringLiteral("On-device transcription cancel"));
}

} // namespace murmela
