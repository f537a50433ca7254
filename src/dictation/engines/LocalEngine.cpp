/*
 * Loads a speech recogniser, decodes WAV files with it and gives up on decodes that take too long.
 * The public coroutines hop to one worker thread, work there and return to the caller's thread, so
 * the load and decode state needs no lock; the mutex guards the copies that other threads read.
 * Each decode runs in a separate pool and races with a timer. Every co_await on the worker lets
 * other calls run in between, so state is checked again after a wait, and an epoch counter tells a
 * late decode that its result is no longer wanted.
 */
#include "dictation/engines/LocalEngine.h"

#include <exception>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroThread>
#include <QCoro/QCoroTimer>

#include "base/AsyncTimeout.h"
#include "base/Latch.h"
#include "base/MurmelaLog.h"
#include "dictation/engines/FallbackSpeechBackend.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

using Clock = std::chrono::steady_clock;
using Kind = LocalEngineError::Kind;

// Loaded when a dictation or a transcription finds no model ready; prepare() takes its identifier
// from the caller instead.
const QString LocalEngine::kModelIdentifier = QStringLiteral("openai_whisper-large-v3-v20240930_turbo_632MB");

namespace {

// Decodes run here, not on the global pool: a recogniser that ignores cancellation keeps its
// thread after the engine gave up on it, and the next decode must still find one free (the global
// pool has a single thread on a one-core machine). Never destroyed: that would wait for a stuck decode.
QThreadPool &decodePool()
{
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool;
        // Decodes that never return can hold up to 64 threads before a new one has to queue; idle
        // threads end after 30 seconds.
        created->setMaxThreadCount(64);
        created->setExpiryTimeout(30000);
        return created;
    }();
    return *pool;
}

} // namespace

namespace {

// Not owned. The destructor clears it when it points to the dying engine, so shared() does not
// hand that one out.
LocalEngine *g_installedEngine = nullptr;

// Who won a decode's race with its time limit. At namespace scope: GCC 12 crashes on the enum
// declared inside the coroutine when it builds with the sanitizers.
constexpr int kRaceDecoded = 1;
constexpr int kRaceTimedOut = 2;

// For example 0.0625 s gives 62.5 and so 62 ms.
qint64 toMilliseconds(float seconds)
{
    // Multiplied in single precision and truncated toward zero.
    return qint64(seconds * 1000.0f);
}

} // namespace

// The loaded recogniser. A decode holds its own reference, so a reset that drops the engine's
// reference does not pull the recogniser away from a decode still running.
class LocalSpeechPipeline final
{
public:
    explicit LocalSpeechPipeline(std::shared_ptr<SpeechRecognizer> kit)
        : m_kit(std::move(kit))
    {
    }

    // Runs on a background thread.
    LocalTranscription transcribeFile(const QString &path, const std::optional<QString> &language, std::stop_token stop,
        const LocalEngineError &notReady, bool stretchOfRecording) const
    {
        // The error comes ready-made from the worker, so this code needs no pointer back to the
        // engine, which may be gone while a decode still runs.
        if (!m_kit)
            throw notReady;
        const QString fileName = QFileInfo(path).fileName();
        MurmelaLog::info(QStringLiteral("LocalSTT transcribe start (") + fileName + QStringLiteral(", lang=")
            + language.value_or(QStringLiteral("auto")) + QLatin1Char(')'));
        QElapsedTimer decoding;
        decoding.start();
        WhisperDecodingOptions options = WhisperDecodingOptions::forLanguage(language);
        options.stretchOfRecording = stretchOfRecording;
        const QList<RecognitionResult> results = m_kit->transcribe(path, options, std::move(stop));
        MurmelaLog::info(
            QStringLiteral("LocalSTT transcribe done (%1, decode_ms=%2)").arg(fileName).arg(decoding.elapsed()));

        // Thrown both when the recogniser returns no result and when the text is only white space,
        // so a caller has one case for silence.
        const LocalEngineError empty(Kind::EmptyResult, LocalEngineError::emptyResultText());
        if (results.isEmpty())
            throw empty;
        // Only the first result is used, for the text as well as for the segments.
        const RecognitionResult &first = results.first();
        LocalTranscription transcription {first.text.trimmed(), {}};
        if (transcription.text.isEmpty())
            throw empty;
        // Segments that are blank after trimming are left out, so the list can be shorter than the
        // recogniser's, or empty although there is text.
        for (const RecognizedSegment &segment : first.segments) {
            const QString text = segment.text.trimmed();
            if (!text.isEmpty())
                transcription.pauseSegments.append({toMilliseconds(segment.start), toMilliseconds(segment.end), text});
        }
        return transcription;
    }

    const SpeechRecognizer &kit() const { return *m_kit; }

private:
    std::shared_ptr<SpeechRecognizer> m_kit;
};

// A model load that later callers join.
struct LocalEngine::LoadTask
{
    // Fires once the load has ended, well or badly.
    Latch done;
    // Set before `done` fires, because joined callers read it as soon as they wake; null means the
    // load succeeded.
    std::exception_ptr error;
};

// What a decode left behind: a value if it returned, an error if it threw. Carrying the exception
// as data keeps it apart from the timeout that the race itself throws, and lets
// dropLeftoverDecode() ignore a failed decode whatever its type.
struct LocalEngine::DecodeOutcome
{
    std::optional<LocalTranscription> value;
    std::exception_ptr error;
};

// One decode on a background thread; cancelling asks the recogniser to stop, best effort.
struct LocalEngine::DecodeTask
{
    std::stop_source stop;
    QFuture<DecodeOutcome> future;

    // May be called from any thread and more than once; only the first request has an effect. The
    // decode holds a token of this source, not the task.
    void cancel() { stop.request_stop(); }
};

LocalEngine::LocalEngine(std::shared_ptr<SpeechRecognizerBackend> backend, QObject *parent)
    : LocalEngine(std::move(backend), Limits(), parent)
{
}

LocalEngine::LocalEngine(std::shared_ptr<SpeechRecognizerBackend> backend, Limits limits, QObject *parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_limits(limits)
    , m_thread(std::make_unique<QThread>())
{
    // Filled before the worker starts, since the errors made there take their texts from this
    // copy.
    refreshTexts();
    connect(&AppLanguageStore::shared(), &AppLanguageStore::revisionChanged, this, &LocalEngine::refreshTexts);
    m_thread->setObjectName(QStringLiteral("LocalEngine"));
    // The engine object itself stays in the thread that made it, and only the coroutine bodies
    // move to the worker. A language change therefore refreshes the texts in the engine's own
    // thread.
    m_thread->start();
}

LocalEngine::~LocalEngine()
{
    if (g_installedEngine == this)
        g_installedEngine = nullptr;
    // Ends the worker's event loop and blocks until the step it is running has returned.
    m_thread->quit();
    m_thread->wait();
}

LocalEngine &LocalEngine::shared()
{
    // An installed engine takes precedence. The fallback is built on the first call that finds
    // none, and serves again if the installed one is taken away.
    if (g_installedEngine)
        return *g_installedEngine;
    // Never destroyed: its worker must not be torn down during static destruction.
    static LocalEngine *fallback = new LocalEngine(FallbackSpeechBackend::makeDefault());
    return *fallback;
}

void LocalEngine::setShared(LocalEngine *engine)
{
    g_installedEngine = engine;
}

LocalEngine::ModelState LocalEngine::state() const
{
    // Reads the copy made by setState(); m_state itself belongs to the worker.
    std::lock_guard lock(m_sharedMutex);
    return m_stateSnapshot;
}

// Keeps the last loaded recogniser's name after a reset, because only a successful load writes it.
QString LocalEngine::engineName() const
{
    std::lock_guard lock(m_sharedMutex);
    return m_engineName;
}

// An exact match against the list of the last loaded recogniser, so false for every language
// before the first load; "en-US" does not match "en".
bool LocalEngine::transcribes(const QString &language) const
{
    std::lock_guard lock(m_sharedMutex);
    return m_languages.contains(language);
}

// Asks the backend straight from the caller's thread, without the worker or the lock, so the
// answer does not depend on a model being loaded.
QString LocalEngine::resolveLocalModelFolder(const QString &model) const
{
    return m_backend->resolveModelFolder(model);
}

QString LocalEngine::missingModelMessage(const QString &model) const
{
    return m_backend->missingModelMessage(model);
}

// Runs `body` on the worker and brings its value or exception back to the thread that called.
// `body` is taken by value: it lives in this coroutine's frame, and a body that is itself a
// coroutine reads its captures from there after each suspension. The calling thread needs a
// running event loop, or the way back never completes.
template <typename T, typename Body> QCoro::Task<T> LocalEngine::onWorker(Body body)
{
    QThread *caller = QThread::currentThread();
    auto pendingMoveToThread2 = QCoro::moveToThread(m_thread.get());
    co_await std::move(pendingMoveToThread2);
    std::exception_ptr failure;
    // An optional, so T needs no default constructor; for void the bool is a mere placeholder.
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
    try {
        auto running = body();
        if constexpr (std::is_void_v<T>)
            co_await std::move(running);
        else
            value.emplace(co_await std::move(running));
    } catch (...) {
        // Kept rather than rethrown here: a handler may not contain co_await, and the caller must
        // see the exception on its own thread.
        failure = std::current_exception();
    }
    auto pendingMoveToThread = QCoro::moveToThread(caller);
    co_await std::move(pendingMoveToThread);
    if (failure)
        std::rethrow_exception(failure);
    // Reached only without a failure, so the value is set.
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*value);
}

QCoro::Task<void> LocalEngine::prepare(QString model)
{
    return onWorker<void>([this, model] { return prepareOnWorker(model); });
}

QCoro::Task<void> LocalEngine::prepareForNewDictation()
{
    return onWorker<void>([this] { return prepareForNewDictationOnWorker(); });
}

QCoro::Task<void> LocalEngine::recoverIfStale()
{
    return onWorker<void>([this] { return recoverIfStaleOnWorker(); });
}

QCoro::Task<void> LocalEngine::forceResetTranscribe(QString reason)
{
    return onWorker<void>([this, reason]() -> QCoro::Task<void> {
        resetOnWorker(reason);
        co_return;
    });
}

QCoro::Task<void> LocalEngine::cancelTranscribe()
{
    return onWorker<void>([this]() -> QCoro::Task<void> {
        cancelOnWorker();
        co_return;
    });
}

QCoro::Task<LocalTranscription> LocalEngine::transcribeWithSegments(QString wavPath, std::optional<QString> language)
{
    return onWorker<LocalTranscription>([this, wavPath, language] { return transcribeOnWorker(wavPath, language); });
}

QCoro::Task<LocalTranscription> LocalEngine::transcribePart(
    QString wavPath, std::optional<QString> language, std::stop_token stop, bool stretchOfRecording)
{
    return onWorker<LocalTranscription>([this, wavPath, language, stop, stretchOfRecording] {
        return transcribePartOnWorker(wavPath, language, stop, stretchOfRecording);
    });
}

// Loads once however many callers ask: the first starts the load, the others wait for it and share
// its error. `model` counts only for the call that starts a load; a ready engine or a running load
// is accepted whatever model it was started with.
QCoro::Task<void> LocalEngine::prepareOnWorker(QString model)
{
    if (m_state.isReady())
        co_return;
    // A failed load is not final: the next call clears it and tries again.
    if (m_state.kind == ModelState::Kind::Failed) {
        m_pipeline.reset();
        setState(ModelState::notLoaded());
    }
    // The local reference keeps the task alive during the wait, since a reset may drop m_loadTask
    // meanwhile.
    if (auto running = m_loadTask) {
        auto pendingWait = running->done.wait();
        co_await std::move(pendingWait);
        if (running->error)
            std::rethrow_exception(running->error);
        co_return;
    }
    auto load = std::make_shared<LoadTask>();
    // Stored before the first suspension, so that a call arriving during the load joins it instead
    // of starting a second one.
    m_loadTask = load;
    try {
        auto pendingPerformPrepare = performPrepare(model);
        co_await std::move(pendingPerformPrepare);
    } catch (...) {
        load->error = std::current_exception();
    }
    // Fired after a failure too; otherwise the callers who joined would wait forever.
    load->done.fire();
    // A reset may have dropped this load and another may have started since.
    if (m_loadTask == load)
        m_loadTask.reset();
    if (load->error)
        std::rethrow_exception(load->error);
}

QCoro::Task<void> LocalEngine::performPrepare(QString model)
{
    setState(ModelState::loading());
    // The engine and model that load, not the identifier every caller passes around.
    const QString loading = m_backend->engineFor(model);
    MurmelaLog::info(QStringLiteral("LocalSTT loading: ")
        + (loading.isEmpty() ? QStringLiteral("no on-device engine has its model installed") : loading));
    try {
        // Running out of time throws the Timeout error made here, which the handler below treats
        // like any other failed load.
        auto pendingRun = AsyncTimeout::run<std::shared_ptr<LocalSpeechPipeline>>(m_limits.load, error(Kind::Timeout),
            [this, model](std::stop_token stop) { return createPipeline(model, stop); });
        auto pipeline = co_await std::move(pendingRun);
        m_pipeline = std::move(pipeline);
        const QString engine = m_pipeline->kit().engineName();
        const QStringList languages = m_pipeline->kit().languages();
        {
            // Written before the state turns ready, so whoever reads Ready also finds the engine's
            // name and languages.
            std::lock_guard lock(m_sharedMutex);
            m_engineName = engine;
            m_languages = languages;
        }
        setState(ModelState::ready());
        MurmelaLog::info(QStringLiteral("LocalSTT ready: ") + engine + QStringLiteral("; the device transcribes: ")
            + languages.join(QStringLiteral(", ")));
    } catch (const std::exception &e) {
        const QString description = describe(e);
        // The state keeps the description for readers, while the exception goes on to the caller
        // who started the load and to those who joined it.
        m_pipeline.reset();
        setState(ModelState::failed(description));
        MurmelaLog::error(QStringLiteral("LocalSTT failed: ") + description);
        throw;
    }
}

QCoro::Task<std::shared_ptr<LocalSpeechPipeline>> LocalEngine::createPipeline(QString model, std::stop_token stop)
{
    SpeechRecognizerConfig config;
    config.model = model;
    const QString folder = m_backend->resolveModelFolder(model);
    // A folder found on disk also turns downloading off. Without one the configuration keeps its
    // defaults and the backend decides.
    if (!folder.isEmpty()) {
        config.modelFolder = folder;
        config.download = false;
        MurmelaLog::info(QStringLiteral("LocalSTT using local model folder: ") + folder);
    }
    auto pendingCreate = m_backend->create(config, std::move(stop));
    std::shared_ptr<SpeechRecognizer> kit = co_await std::move(pendingCreate);
    co_return std::make_shared<LocalSpeechPipeline>(std::move(kit));
}

QCoro::Task<void> LocalEngine::prepareForNewDictationOnWorker()
{
    // Comes before the cool-down wait because the reset starts that cool-down. It also unloads the
    // model, which the end of this method loads again.
    if (m_transcribeInFlight)
        resetOnWorker(QStringLiteral("superseded by new dictation"));
    auto pendingAwaitTranscribeCooldownIfNeeded = awaitTranscribeCooldownIfNeeded();
    co_await std::move(pendingAwaitTranscribeCooldownIfNeeded);
    // Left by a cancel, which keeps the decode in its slot until it returns; a reset has already
    // emptied the slot.
    if (m_activeDecodeTask) {
        auto pendingDropLeftoverDecode = dropLeftoverDecode();
        co_await std::move(pendingDropLeftoverDecode);
    }
    if (m_state.isReady())
        co_return;
    auto pendingPrepareOnWorker = prepareOnWorker(kModelIdentifier);
    co_await std::move(pendingPrepareOnWorker);
}

QCoro::Task<void> LocalEngine::recoverIfStaleOnWorker()
{
    recoverStaleTranscribeIfNeeded();
    if (m_activeDecodeTask) {
        auto pendingDropLeftoverDecode = dropLeftoverDecode();
        co_await std::move(pendingDropLeftoverDecode);
    }
}

QCoro::Task<LocalTranscription> LocalEngine::transcribeOnWorker(QString wavPath, std::optional<QString> language)
{
    // Noted before the first wait, so a cancel during any wait below shows. If the count is 4 here
    // and a cancel makes it 5 during the load, no decode starts.
    const qint64 cancels = m_cancels;
    auto pendingAwaitTranscribeCooldownIfNeeded = awaitTranscribeCooldownIfNeeded();
    co_await std::move(pendingAwaitTranscribeCooldownIfNeeded);
    if (!m_state.isReady()) {
        auto pendingPrepareOnWorker2 = prepareOnWorker(kModelIdentifier);
        co_await std::move(pendingPrepareOnWorker2);
    }
    recoverStaleTranscribeIfNeeded();
    if (m_transcribeInFlight)
        resetOnWorker(QStringLiteral("superseded before transcribe"));
    if (m_activeDecodeTask) {
        auto pendingDropLeftoverDecode = dropLeftoverDecode();
        co_await std::move(pendingDropLeftoverDecode);
    }
    // Asked a second time because both resets above unload the model that the first check found or
    // loaded.
    if (!m_state.isReady()) {
        auto pendingPrepareOnWorker = prepareOnWorker(kModelIdentifier);
        co_await std::move(pendingPrepareOnWorker);
    }
    // A reset can also run between the end of a load and this coroutine's waking up, and then
    // there is no pipeline.
    if (!m_pipeline)
        throw error(Kind::NotReady);
    // Cancelled while it waited for the model or a cool-down: no decode for a dictation thrown away.
    if (m_cancels != cancels)
        throw error(Kind::Cancelled);

    // From here to the start of the decode nothing suspends, so the pipeline just checked is the
    // one used. If this is 7 and a reset or cancel makes the counter 8, the result below is thrown
    // away.
    const qint64 ownEpoch = m_transcribeEpoch;
    m_transcribeInFlight = true;
    m_transcribeStartedAt = Clock::now();

    std::shared_ptr<DecodeTask> task = startDecode(wavPath, language);
    m_activeDecodeTask = task;

    std::optional<LocalTranscription> result;
    std::exception_ptr failure;
    try {
        auto pendingRaceDecodeTranscription = raceDecodeTranscription(task, m_limits.decode);
        DecodeOutcome outcome = co_await std::move(pendingRaceDecodeTranscription);
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        // The decode may have finished with a good text although it was superseded or cancelled;
        // that text must not reach the caller.
        if (m_transcribeEpoch != ownEpoch)
            throw error(Kind::Cancelled);
        outcome.value->text = outcome.value->text.trimmed();
        if (outcome.value->text.isEmpty())
            throw LocalEngineError(Kind::EmptyResult, LocalEngineError::emptyResultText());
        result = std::move(outcome.value);
    } catch (const LocalEngineError &e) {
        // Taken before the reset below, which raises the epoch itself. With both at 3, the reset
        // makes the counter 4, yet the caller still gets Timeout and not Cancelled.
        const bool current = m_transcribeEpoch == ownEpoch;
        // Only a timeout of the current epoch resets: a superseded decode that outlives its limit
        // must not reset the engine under the transcription that replaced it.
        if (e.kind() == Kind::Timeout && current)
            resetOnWorker(QStringLiteral("transcribe timeout"));
        failure = current ? std::current_exception() : std::make_exception_ptr(error(Kind::Cancelled));
    } catch (...) {
        failure = m_transcribeEpoch == ownEpoch ? std::current_exception()
                                                : std::make_exception_ptr(error(Kind::Cancelled));
    }

    // A newer transcription owns the decode slot and the in-flight flags once the epoch moved on.
    if (m_activeDecodeTask == task)
        m_activeDecodeTask.reset();
    // A separate test from the one for the slot: after a cancel the epoch has moved on while the
    // slot can still hold this task.
    if (m_transcribeEpoch == ownEpoch) {
        m_transcribeInFlight = false;
        m_transcribeStartedAt.reset();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return std::move(*result);
}

// Needs a loaded pipeline, which both callers check just before. The lambda copies the shared
// pointer and everything else it uses, so a reset or a new load does not disturb it, and the
// NotReady text is built here on the worker.
std::shared_ptr<LocalEngine::DecodeTask> LocalEngine::startDecode(
    const QString &wavPath, const std::optional<QString> &language, bool stretchOfRecording) const
{
    auto task = std::make_shared<DecodeTask>();
    task->future = QtConcurrent::run(&decodePool(),
        [pipeline = m_pipeline, wavPath, language, stop = task->stop.get_token(), notReady = error(Kind::NotReady),
            stretchOfRecording] {
            DecodeOutcome outcome;
            try {
                outcome.value = pipeline->transcribeFile(wavPath, language, stop, notReady, stretchOfRecording);
            } catch (...) {
                // Catches every exception, so the future finishes with an outcome in each case.
                outcome.error = std::current_exception();
            }
            return outcome;
        });
    return task;
}

// Decodes one part with the model that is there: it waits for a running load but never starts one.
// It neither takes the decode slot nor sets the in-flight flag, so parts can run beside each other
// and beside a whole transcription, and a new dictation does not count them as superseded. A reset
// still ends them through the epoch.
QCoro::Task<LocalTranscription> LocalEngine::transcribePartOnWorker(
    QString wavPath, std::optional<QString> language, std::stop_token stop, bool stretchOfRecording)
{
    auto pendingCooldown = awaitTranscribeCooldownIfNeeded();
    co_await std::move(pendingCooldown);
    if (!m_state.isReady()) {
        // A failed load is not rethrown here; it shows as NotReady in the next check.
        if (auto running = m_loadTask) {
            auto pendingLoad = running->done.wait();
            co_await std::move(pendingLoad);
        }
    }
    if (!m_pipeline || !m_state.isReady())
        throw error(Kind::NotReady);
    // The caller may have stopped during the waits above; checking now spares a pool thread.
    if (stop.stop_requested())
        throw error(Kind::Cancelled);

    const qint64 ownEpoch = m_transcribeEpoch;
    std::shared_ptr<DecodeTask> task = startDecode(wavPath, language, stretchOfRecording);
    // The caller's stop reaches the recogniser; the callback may run on any thread.
    std::stop_callback forward(stop, [task] { task->cancel(); });
    auto pendingRace = raceDecodeTranscription(task, m_limits.decode);
    DecodeOutcome outcome;
    try {
        outcome = co_await std::move(pendingRace);
    } catch (const LocalEngineError &e) {
        // This unloads the model for everyone, and ends a whole transcription in flight as well. A
        // part from an older epoch must not do that to its successors.
        if (e.kind() == Kind::Timeout && m_transcribeEpoch == ownEpoch)
            resetOnWorker(QStringLiteral("part transcribe timeout"));
        throw;
    }
    // Tested before the decode's own error, so a recogniser that throws because it was stopped is
    // reported as Cancelled.
    if (m_transcribeEpoch != ownEpoch || stop.stop_requested())
        throw error(Kind::Cancelled);
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(*outcome.value);
}

QCoro::Task<LocalEngine::DecodeOutcome> LocalEngine::raceDecodeTranscription(
    std::shared_ptr<DecodeTask> task, std::chrono::milliseconds limit)
{
    // Whichever comes first decides; the loser's outcome is dropped. The decode is not waited for.
    auto gate = std::make_shared<Latch>();
    fireWhenFinished(task->future, gate, kRaceDecoded);

    // Lives in the coroutine's frame, so it survives the suspension and goes away with it.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // The recogniser is told to stop before the waiter wakes. The pool thread still runs on until
    // the recogniser returns.
    QObject::connect(&timer, &QTimer::timeout, [gate, task] {
        task->cancel();
        gate->fire(kRaceTimedOut);
    });
    timer.start(limit);

    auto pendingWait = gate->wait();
    const int winner = co_await std::move(pendingWait);
    timer.stop();
    if (winner == kRaceTimedOut)
        throw error(Kind::Timeout);
    // Asked only when the decode has won: result() would block the worker on an unfinished future.
    co_return task->future.result();
}

QCoro::Task<void> LocalEngine::awaitTranscribeCooldownIfNeeded()
{
    if (m_transcribeCooldownUntil) {
        const auto remaining = *m_transcribeCooldownUntil - Clock::now();
        if (remaining > Clock::duration::zero()) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(remaining).count();
            MurmelaLog::info(QStringLiteral("LocalSTT cooldown ") + QString::number(seconds)
                + QStringLiteral("s after pipeline reset"));
            // Rounded up so that the sleep does not end early. With 1499.2 ms left, the log says 1
            // s and the sleep lasts 1500 ms.
            auto pendingSleepFor = QCoro::sleepFor(std::chrono::ceil<std::chrono::milliseconds>(remaining));
            co_await std::move(pendingSleepFor);
        }
    }
    m_transcribeCooldownUntil.reset();
}

// Needs a task in the slot, which the callers check. The slot is emptied before the wait, so
// another call running meanwhile does not find the same decode again.
QCoro::Task<void> LocalEngine::dropLeftoverDecode()
{
    const std::shared_ptr<DecodeTask> leftover = std::exchange(m_activeDecodeTask, nullptr);
    leftover->cancel();
    // Settled once it has returned (a cancelled decode stops within its next step); one that
    // does not is waited for no longer than the settle time.
    try {
        auto pendingSettle = raceDecodeTranscription(leftover, m_limits.settleAfterCancel);
        // The outcome is ignored; the wait only gives the old decode time to leave the recogniser
        // before the next one starts.
        co_await std::move(pendingSettle);
    } catch (const LocalEngineError &) {
    }
}

void LocalEngine::recoverStaleTranscribeIfNeeded()
{
    if (!m_transcribeInFlight)
        return;
    // A transcription without a start time counts as 999 s old.
    const Clock::duration age
        = m_transcribeStartedAt ? Clock::now() - *m_transcribeStartedAt : Clock::duration(std::chrono::seconds(999));
    // An age equal to the limit is already stale.
    if (age < m_limits.staleAfter)
        return;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(age).count();
    resetOnWorker(QStringLiteral("stale transcribe (") + QString::number(seconds) + QStringLiteral("s)"));
}

void LocalEngine::resetOnWorker(const QString &reason)
{
    // Makes every decode now running, parts included, end as Cancelled. Nothing in this method
    // suspends, so other calls on the worker see the reset either not begun or complete.
    ++m_transcribeEpoch;
    m_transcribeInFlight = false;
    m_transcribeStartedAt.reset();
    if (m_activeDecodeTask) {
        m_activeDecodeTask->cancel();
        m_activeDecodeTask.reset();
    }
    // A load still running is not cancelled: it installs its recogniser when it succeeds.
    m_pipeline.reset();
    setState(ModelState::notLoaded());
    // Callers waiting for that load hold their own reference and are still woken; later callers
    // start a new load.
    m_loadTask.reset();
    // Waited out by the next dictation or transcription; prepare() does not look at it.
    m_transcribeCooldownUntil = Clock::now() + m_limits.cooldown;
    MurmelaLog::error(QStringLiteral("LocalSTT pipeline reset — ") + reason);
}

void LocalEngine::cancelOnWorker()
{
    // Counted even with nothing in flight, because a transcription may still be waiting for its
    // model and has no epoch of its own yet.
    ++m_cancels;
    if (!m_transcribeInFlight)
        return;
    // A new epoch: the transcription in flight ends with Cancelled, and its decode no longer
    // counts as in flight, so the next dictation supersedes nothing (which would reset).
    ++m_transcribeEpoch;
    m_transcribeInFlight = false;
    m_transcribeStartedAt.reset();
    // Its slot is let go by the transcription once the decode returns; a new one waits for that.
    if (m_activeDecodeTask)
        m_activeDecodeTask->cancel();
    MurmelaLog::info(QStringLiteral("LocalSTT transcription cancelled; the model stays loaded"));
}

// The worker reads m_state without the lock, so it is written here only, on the worker, and other
// threads get the guarded copy.
void LocalEngine::setState(ModelState state)
{
    m_state = state;
    std::lock_guard lock(m_sharedMutex);
    m_stateSnapshot = std::move(state);
}

// Usable from the worker because it takes the text from the guarded copy; a kind without an entry
// gets an empty text.
LocalEngineError LocalEngine::error(Kind kind) const
{
    std::lock_guard lock(m_sharedMutex);
    return LocalEngineError(kind, m_texts.value(kind));
}

void LocalEngine::refreshTexts()
{
    // The string tables belong to the main thread; the worker reads this copy.
    QHash<Kind, QString> texts;
    for (Kind kind : {Kind::NotReady, Kind::Timeout, Kind::Busy, Kind::Cancelled})
        texts.insert(kind, AppLanguageStore::shared().t(LocalEngineError::textKey(kind)));
    texts.insert(Kind::EmptyResult, LocalEngineError::emptyResultText());
    // Locked only for the exchange, so the worker does not wait while the texts are looked up.
    std::lock_guard lock(m_sharedMutex);
    m_texts = std::move(texts);
}

} // namespace murmela

#include "moc_LocalEngine.cpp"
