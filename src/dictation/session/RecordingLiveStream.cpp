// Live cloud streaming within a dictation: the recording's file is streamed while the user
// speaks, the service's partial text shows in the HUD, and at release the stream's final text
// is the result. The recorder is stopped before the rest of the file is sent, so the last words
// reach the stream; a failed stream falls back to the on-device engine on the same file.
#include "dictation/session/RecordingSessionSteps.h"

#include <QCoro/QCoroSignal>

#include "account/AuthStore.h"
#include "base/Coro.h"
#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "dictation/cloud/CloudError.h"
#include "dictation/insertion/DictationTargetTracker.h"
#include "dictation/session/DictationCoordinator.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

using uitext::t;

void RecordingSessionSteps::startLiveStream(DictationCoordinator &c, quint64 session)
{
    std::optional<DictationContextPayload> context;
    if (m_options.liveContext)
        context = m_options.liveContext(c);
    else if (c.targets())
        context = c.targets()->capturedContext;
    if (!context) {
        c.usingLiveCloud = false;
        return;
    }
    dropLiveStream();
    const AppConfig &config = c.configStore().config();
    DictationLanguagePreferences languages = config.dictationLanguages;
    languages.normalize();
    const QStringList language = languages.autoDetect ? QStringList() : languages.languages;
    m_live
        = std::make_unique<LiveDictationStream>(m_emitter, CloudStreamingSession::Limits {}, m_options.liveCommitLimit);
    m_liveSession = session;
    detach(beginLiveStream(session, config.apiBaseURL, *context, language), QStringLiteral("Live cloud stream"));
}

QCoro::Task<void> RecordingSessionSteps::beginLiveStream(
    quint64 session, QString baseURL, DictationContextPayload context, QStringList language)
{
    const QPointer<QObject> guard(&m_guard);
    const QPointer<LiveDictationStream> stream(m_live.get());
    DictationCoordinator *coordinator = m_coordinator;
    const LiveDictationStream::TokenSource token = [this, guard, coordinator, baseURL]() -> QCoro::Task<QString> {
        if (!guard)
            throw Error(QStringLiteral("live"), 0, QStringLiteral("session gone"));
        if (m_options.accessToken) {
            auto pendingAccessToken = m_options.accessToken(*coordinator, baseURL);
            co_return co_await std::move(pendingAccessToken);
        }
        auto pendingValidAccessToken = coordinator->authStore().validAccessToken(baseURL);
        co_return co_await std::move(pendingValidAccessToken);
    };
    // The partial text arrives on the main thread; it is shown while its session still records.
    const CloudStreamingSession::PartialHandler onPartial = [this, guard, session](const QString &text) {
        if (guard && m_coordinator && m_coordinator->isCurrentSession(session))
            m_coordinator->hud().setPartialPreview(text);
    };
    AudioRecorder *recorder = &m_coordinator->recorder();
    auto pendingBegin = stream->begin(recorder, baseURL, token, context, language, onPartial);
    co_await std::move(pendingBegin);
    if (!guard || !stream || stream != m_live.get() || !stream->startFailed())
        co_return;
    MurmelaLog::info(QStringLiteral("Live stream unavailable, will batch on release"));
    // The recording goes on and ends along the ordinary path.
    if (m_coordinator && m_coordinator->isCurrentSession(session)) {
        m_coordinator->usingLiveCloud = false;
        m_coordinator->hud().setEngineLabel(t(u"engine.local"));
    }
    dropLiveStream();
}

QCoro::Task<void> RecordingSessionSteps::cancelLive(std::unique_ptr<LiveDictationStream> stream)
{
    // The stream lives until its cancel has gone out.
    auto pendingCancel = stream->cancel();
    co_await std::move(pendingCancel);
}

void RecordingSessionSteps::dropLiveStream()
{
    if (!m_live)
        return;
    m_emitter.stop();
    std::unique_ptr<LiveDictationStream> stream = std::move(m_live);
    detach(cancelLive(std::move(stream)), QStringLiteral("Live cloud stream cancel"));
}

void RecordingSessionSteps::cancelFinishingStream(quint64 session)
{
    if (!m_finishing || m_finishingSession != session)
        return;
    const QPointer<LiveDictationStream> stream = std::exchange(m_finishing, nullptr);
    // The finish owns the stream and ends soon after; the cancel only cuts its wait short.
    detach(
        [](QPointer<LiveDictationStream> finishing) -> QCoro::Task<void> {
            if (finishing) {
                auto pendingCancel = finishing->cancel();
                co_await std::move(pendingCancel);
            }
        }(stream),
        QStringLiteral("Live cloud finish cancel"));
}

QCoro::Task<TranscriptionOutcome> RecordingSessionSteps::transcribeWhole(RecordingToTranscribe recording)
{
    auto outcome = std::make_shared<std::optional<TranscriptionOutcome>>();
    // Fires once the transcription has answered; it goes with the steps.
    QPointer<QTimer> answered = new QTimer(&m_guard);
    answered->setSingleShot(true);
    m_transcription->transcribe(*m_coordinator, recording, [outcome, answered](const TranscriptionOutcome &result) {
        *outcome = result;
        if (answered)
            answered->start(0);
    });
    if (!*outcome && answered) {
        auto pendingQCoro = qCoro(answered.data(), &QTimer::timeout);
        co_await std::move(pendingQCoro);
    }
    if (answered)
        answered->deleteLater();
    co_return outcome->value_or(TranscriptionOutcome::failure(QStringLiteral("transcription abandoned")));
}

QCoro::Task<void> RecordingSessionSteps::finishLiveStream(
    quint64 session, RecordingToTranscribe recording, std::unique_ptr<LiveDictationStream> stream)
{
    const QPointer<QObject> guard(&m_guard);
    // A finish abandoned by the watchdog still ends within the commit limit; its result is dropped.
    QString fallbackEngine;
    const LiveDictationStream::WholeFileTranscriber onDevice
        = [this, guard, session, recording, &fallbackEngine](QString) -> QCoro::Task<CloudEngineResult> {
        // A cancelled or force-ended session wants no text: the device is not kept busy for it.
        if (!guard || !m_coordinator || !m_coordinator->isCurrentSession(session))
            throw Error(QStringLiteral("live"), 0, QStringLiteral("session gone"));
        m_coordinator->skipCloudForSession = true;
        m_coordinator->hud().setEngineLabel(t(u"engine.local"));
        m_coordinator->hud().setStatus(t(u"hud.offlineTranscribing"));
        auto pendingTranscribeWhole = transcribeWhole(recording);
        const TranscriptionOutcome whole = co_await std::move(pendingTranscribeWhole);
        if (whole.error)
            throw Error(QStringLiteral("live"), 0, *whole.error);
        fallbackEngine = whole.engine;
        co_return CloudEngineResult {whole.raw, whole.polished};
    };
    TranscriptionOutcome outcome;
    m_finishing = stream.get();
    m_finishingSession = session;
    try {
        auto pendingFinish = stream->finish(recording.wavPath, onDevice);
        const LiveDictationStream::Outcome finished = co_await std::move(pendingFinish);
        outcome.raw = finished.result.rawText;
        outcome.polished = finished.result.polishedText;
        outcome.engine = finished.streamed ? QStringLiteral("cloud") : fallbackEngine;
    } catch (const std::exception &error) {
        // A cancelled or force-ended session's finish ends here without its fallback.
        if (guard && m_coordinator && !m_coordinator->isCurrentSession(session))
            MurmelaLog::info(QStringLiteral("Live cloud finish of an ended session dropped"));
        else
            MurmelaLog::error(QStringLiteral("Offline fallback failed: ") + CloudError::describe(error));
        outcome = TranscriptionOutcome::failure(CloudError::describe(error));
    }
    if (!guard)
        co_return;
    if (m_coordinator && m_coordinator->isCurrentSession(session))
        m_coordinator->usingLiveCloud = false;
    onTranscribed(session, outcome);
}

} // namespace murmela
