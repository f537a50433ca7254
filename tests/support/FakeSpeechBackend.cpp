/*
 * Plays back scripted loads and decodes so that tests can drive success, delay, failure, stop and
 * release. A load takes a step and yields a recogniser; each transcribe call then takes a decode
 * step, notes what it was given, waits as the step says, and returns results or throws. Backend
 * and recognisers share one State through a shared_ptr: its mutex guards the scripts and records,
 * and its condition variable wakes waiting decodes.
 */
#include "support/FakeSpeechBackend.h"

#include <algorithm>

#include <QFileInfo>

#include <QCoro/QCoroTimer>

#include "base/Error.h"
#include "base/Latch.h"

namespace murmela::test {

namespace {

const QString kDomain = QStringLiteral("FakeSpeech");

// The caller must hold the state's mutex. An empty script gives a default step, which succeeds at
// once with no results.
FakeSpeechBackend::Step nextStep(std::deque<FakeSpeechBackend::Step> &script)
{
    if (script.empty())
        return {};
    FakeSpeechBackend::Step step = std::move(script.front());
    script.pop_front();
    return step;
}

class FakeSpeechRecognizer final : public SpeechRecognizer
{
public:
    explicit FakeSpeechRecognizer(std::shared_ptr<FakeSpeechBackend::State> state)
        : m_state(std::move(state))
    {
    }

    QList<RecognitionResult> transcribe(
        const QString &path, const WhisperDecodingOptions &options, std::stop_token stop) override
    {
        using Kind = FakeSpeechBackend::Step::Kind;
        // 16000 samples a second of 2 bytes make 32 bytes a millisecond: a 32044-byte file gives
        // (32044 - 44) / 32 = 1000 ms. A missing file has size 0, and the max keeps that from
        // going negative.
        const qint64 heardMs = std::max<qint64>(0, QFileInfo(path).size() - 44) / 32;
        std::unique_lock lock(m_state->mutex);
        m_state->heardMs.append(heardMs);
        const FakeSpeechBackend::Step step = m_state->decodeScript.empty()
            ? FakeSpeechBackend::text(QStringLiteral("fake words"))
            : nextStep(m_state->decodeScript);
        m_state->options.append(options);
        ++m_state->decodesStarted;
        const auto released = [this, &step] { return step.releasable && m_state->released; };
        bool stopped = false;
        if (step.kind == Kind::Hang) {
            // The wait gives up the mutex while it sleeps, so other decodes and the test can go
            // on. It returns the predicate's value, which is false only when a stop ended it.
            if (step.honoursStop)
                stopped = !m_state->wake.wait(lock, stop, released);
            else
                m_state->wake.wait(lock, released);
        } else if (step.delay.count() > 0) {
            // False means that either the time ran out or a stop came, so the token is asked too:
            // a delay that simply passes is no stop. A release cuts the delay short as well.
            if (step.honoursStop)
                stopped = !m_state->wake.wait_for(lock, stop, step.delay, released) && stop.stop_requested();
            else
                m_state->wake.wait_for(lock, step.delay, released);
        }
        // Counted before the throws, so stopped and failed decodes are included. A stop wins over
        // a scripted failure.
        ++m_state->decodesFinished;
        if (stopped)
            throw Error(kDomain, 2, QStringLiteral("decode stopped"));
        if (step.kind == Kind::Fail)
            throw Error(kDomain, 1, step.error);
        return step.results;
    }

    QString engineName() const override
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->engineName;
    }
    QStringList languages() const override
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->languages;
    }

private:
    std::shared_ptr<FakeSpeechBackend::State> m_state;
};

} // namespace

FakeSpeechBackend::Step FakeSpeechBackend::text(
    QString text, QList<RecognizedSegment> segments, std::chrono::milliseconds delay)
{
    Step step;
    step.delay = delay;
    step.results = {{std::move(text), std::move(segments)}};
    return step;
}

FakeSpeechBackend::Step FakeSpeechBackend::results(QList<RecognitionResult> results)
{
    Step step;
    step.results = std::move(results);
    return step;
}

FakeSpeechBackend::Step FakeSpeechBackend::after(std::chrono::milliseconds delay)
{
    Step step;
    step.delay = delay;
    return step;
}

FakeSpeechBackend::Step FakeSpeechBackend::failure(QString message, std::chrono::milliseconds delay)
{
    Step step;
    step.kind = Step::Kind::Fail;
    step.delay = delay;
    step.error = std::move(message);
    return step;
}

FakeSpeechBackend::Step FakeSpeechBackend::hang(bool honoursStop, QString text)
{
    Step step;
    step.kind = Step::Kind::Hang;
    step.honoursStop = honoursStop;
    if (!text.isEmpty())
        step.results = {{std::move(text), {}}};
    return step;
}

FakeSpeechBackend::Step FakeSpeechBackend::untilStopped()
{
    Step step = hang(true);
    // Neither release() nor the destructor can end this step, so the test must request a stop or
    // the decoding thread keeps waiting.
    step.releasable = false;
    return step;
}

FakeSpeechBackend::FakeSpeechBackend(QString modelFolder)
    : m_modelFolder(std::move(modelFolder))
    , m_state(std::make_shared<State>())
{
}

FakeSpeechBackend::~FakeSpeechBackend()
{
    release();
}

void FakeSpeechBackend::addLoad(Step step)
{
    std::lock_guard lock(m_state->mutex);
    m_state->loadScript.push_back(std::move(step));
}

void FakeSpeechBackend::addDecode(Step step)
{
    std::lock_guard lock(m_state->mutex);
    m_state->decodeScript.push_back(std::move(step));
}

void FakeSpeechBackend::release()
{
    {
        // Set under the mutex so that a decode between testing the flag and going to sleep cannot
        // miss the wake-up. The flag is never cleared.
        std::lock_guard lock(m_state->mutex);
        m_state->released = true;
    }
    m_state->wake.notify_all();
}

QList<WhisperDecodingOptions> FakeSpeechBackend::decodeOptions() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->options;
}

QList<qint64> FakeSpeechBackend::heardMs() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->heardMs;
}

QString FakeSpeechBackend::resolveModelFolder(const QString &) const
{
    return m_modelFolder;
}

QString FakeSpeechBackend::engineFor(const QString &) const
{
    return m_modelFolder.isEmpty() ? QString() : m_state->engineName;
}

QString FakeSpeechBackend::missingModelMessage(const QString &model) const
{
    return QStringLiteral("Install the fake model ") + model;
}

QCoro::Task<std::shared_ptr<SpeechRecognizer>> FakeSpeechBackend::create(SpeechRecognizerConfig, std::stop_token stop)
{
    Step step;
    {
        // The step is moved out and the lock dropped before any co_await, since a mutex held over
        // a suspension would block the decodes and the test.
        std::lock_guard lock(m_state->mutex);
        step = nextStep(m_state->loadScript);
    }
    ++m_state->loadsStarted;
    if (step.kind == Step::Kind::Hang) {
        // Only a load that honours stops can be scripted to hang: the time limit waits for it.
        auto stopped = std::make_shared<Latch>();
        // The callback runs at once if the stop was already requested. Nothing else fires the
        // latch, so release() does not end a hung load.
        std::stop_callback onStop(stop, [stopped] { stopped->fire(); });
        co_await stopped->wait();
        throw Error(kDomain, 2, QStringLiteral("load stopped"));
    }
    if (step.delay.count() > 0)
        co_await QCoro::sleepFor(step.delay);
    if (step.kind == Step::Kind::Fail)
        throw Error(kDomain, 1, step.error);
    co_return std::make_shared<FakeSpeechRecognizer>(m_state);
}

std::shared_ptr<SpeechRecognizer> FakeSpeechBackend::loadNow(const QString &)
{
    Step step;
    {
        std::lock_guard lock(m_state->mutex);
        step = nextStep(m_state->loadScript);
    }
    ++m_state->loadsStarted;
    // A hang step fails here too, since this call does not wait; hang() sets no error, so the
    // message is then empty.
    if (step.kind != Step::Kind::Succeed)
        throw Error(kDomain, 1, step.error);
    return std::make_shared<FakeSpeechRecognizer>(m_state);
}

void FakeSpeechBackend::setEngineName(QString name)
{
    std::lock_guard lock(m_state->mutex);
    m_state->engineName = std::move(name);
}

void FakeSpeechBackend::setLanguages(QStringList languages)
{
    std::lock_guard lock(m_state->mutex);
    m_state->languages = std::move(languages);
}

} // namespace murmela::test
