#include "self/voice/SelfLiveMode.h"

#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include <QCoro/QCoroSignal>

#include "base/Coro.h"
#include "base/Error.h"
#include "dictation/audio/AudioError.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/AudioRecorder.h"
#include "dictation/audio/InputLostNotice.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/engines/LocalEngine.h"
#include "foundation/L10n/UiText.h"

namespace murmela {

SelfLiveMode::SelfLiveMode(PermissionAsk ask, QObject *parent)
    : QObject(parent)
    , m_ask(ask ? std::move(ask) : PermissionAsk(&MicrophonePermission::ensureAccess))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kChunkMs);
    connect(&m_timer, &QTimer::timeout, this, &SelfLiveMode::onTimer);
}

SelfLiveMode::~SelfLiveMode()
{
    stop();
}

SelfLiveMode &SelfLiveMode::shared()
{
    // Goes with the application, so its recorder never outlives the event loop.
    static SelfLiveMode *live = new SelfLiveMode({}, QCoreApplication::instance());
    return *live;
}

std::optional<QString> SelfLiveMode::recordingPath() const
{
    return m_recorder ? m_recorder->outputURL() : std::nullopt;
}

QCoro::Task<SelfLiveMode::StartResult> SelfLiveMode::start(std::function<void(const QString &)> onTranscript)
{
    if (m_running)
        co_return StartResult::alreadyRunning;
    // A second press while the first still waits would make a second recorder and loop.
    if (m_asking)
        co_return StartResult::pending;
    m_asking = true;
    const quint64 ask = ++m_asks;
    QPointer guard(this);
    auto answer = std::make_shared<std::optional<bool>>();
    m_ask([guard, ask, answer](bool allowed) {
        *answer = allowed;
        if (guard)
            Q_EMIT guard->permissionAnswered(ask, allowed);
    });
    // An answer given at once is there already; a later one comes through the event loop.
    while (!*answer) {
        auto waiting = qCoro(this, &SelfLiveMode::permissionAnswered);
        co_await waiting;
    }
    const bool granted = **answer;
    m_asking = false;
    if (!granted) {
        // Without a sound server there is nothing to allow: said as what it is.
        const std::shared_ptr<AudioCapture> capture = AudioPlatform::capture();
        if (capture && !capture->createStream())
            throw AudioError(AudioError::Kind::soundServerUnreachable);
        throw Error(QString::fromLatin1(kErrorDomain), kMicDenied, uitext::t(u"self.companion.liveMicDenied"));
    }
    auto recorder = std::make_unique<AudioRecorder>();
    recorder->start(std::nullopt);
    // The microphone went away: the session ends there, with the words of the piece before.
    connect(recorder.get(), &AudioRecorder::inputLost, this, &SelfLiveMode::onInputLost);
    m_recorder = std::move(recorder);
    m_recordedMs = 0;
    m_inputLost = false;
    m_onTranscript = std::move(onTranscript);
    m_running = true;
    ++m_session;
    m_timer.start();
    Q_EMIT runningChanged(true);
    co_return StartResult::started;
}

void SelfLiveMode::stop()
{
    const bool was = m_running;
    m_running = false;
    m_timer.stop();
    if (m_recorder) {
        m_recorder->stop(true);
        m_recorder.reset();
    }
    m_onTranscript = {};
    if (was)
        Q_EMIT runningChanged(false);
}

void SelfLiveMode::onInputLost(qint64 atMs)
{
    if (!m_running || m_inputLost)
        return;
    m_inputLost = true;
    InputLostNotice::post(m_recordedMs + atMs);
    m_timer.stop();
    onTimer();
}

void SelfLiveMode::onTimer()
{
    detach(chunkStep(), QStringLiteral("live mode chunk"));
}

QCoro::Task<void> SelfLiveMode::chunkStep()
{
    if (!m_running || !m_recorder || !m_recorder->outputURL() || m_inChunk) {
        if (m_running)
            m_timer.start();
        co_return;
    }
    m_inChunk = true;
    const quint64 session = m_session;
    AudioRecorder *recorder = m_recorder.get();
    const qint64 pieceMs = recorder->pcmByteCount() / 32;
    const std::optional<QString> path = recorder->stop(false);
    m_recordedMs += pieceMs;
    QPointer guard(this);
    std::optional<QString> text;
    if (path) {
        try {
            auto transcribing = LocalEngine::shared().transcribeWithSegments(*path, std::nullopt);
            const LocalTranscription result = co_await transcribing;
            const QString trimmed = result.text.trimmed();
            if (!trimmed.isEmpty())
                text = trimmed;
        } catch (const std::exception &) {
            // A silent piece or an engine failure delivers nothing.
        }
        QFile::remove(*path);
    }
    if (!guard)
        co_return;
    m_inChunk = false;
    // A stop during the transcription drops the piece and leaves the microphone closed.
    const bool current = m_running && m_session == session && m_recorder.get() == recorder;
    if (current && text && m_onTranscript)
        m_onTranscript(*text);
    if (current && m_inputLost) {
        Q_EMIT chunkFinished();
        stop();
        co_return;
    }
    if (current) {
        try {
            m_recorder->start(std::nullopt);
        } catch (const std::exception &) {
            // The next piece finds no recording and does nothing until a stop.
        }
        m_timer.start();
    }
    Q_EMIT chunkFinished();
}

} // namespace murmela

#include "moc_SelfLiveMode.cpp"
