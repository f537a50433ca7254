#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "dictation/cloud/LiveDictationStream.h"
#include "dictation/cloud/StreamingChunkEmitter.h"
#include "dictation/session/DictationSessionSteps.h"
#include "dictation/session/EngineRoute.h"
#include "dictation/session/RecordingTranscription.h"

namespace murmela {

// The recording life cycle of a dictation: the recorder start with its retries and, beside it,
// the microphone check, the recording limit, the closing of the WAV with the minimum-hold and
// silence rules, its transcription under a watchdog, and what becomes of the file. Every answer that arrives
// later carries its session number and acts only while that session is still current. A
// recording whose transcription failed or timed out keeps its WAV, and the notice says where it
// is. Main thread.
class RecordingSessionSteps final : public DictationSessionSteps
{
public:
    struct Options
    {
        std::chrono::milliseconds recordingLimit = std::chrono::seconds(1200);
        std::chrono::milliseconds retryPause = std::chrono::milliseconds(200);
        int recorderAttempts = 3;
        // The watchdog's length for a closed recording; default processingWatchdogSeconds().
        std::function<std::chrono::milliseconds(const QString &wavPath)> watchdogLength;
        // Asks whether the microphone may be used; default MicrophonePermission::ensureAccess.
        std::function<void(std::function<void(bool)>)> microphoneAccess;
        // The engine decisions' inputs now; default EngineRouteInputs::current.
        std::function<EngineRouteInputs(DictationCoordinator &)> routeInputs;
        // Starts loading the on-device model without waiting; default the model manager's load.
        std::function<void()> prepareLocalModel;
        // Probes the service in the background; its answer lands in the shared health store.
        // Default APIHealth::check, not awaited.
        std::function<void(const QString &baseURL)> probeHealth;
        // The context the recording is transcribed with; default an empty context.
        std::function<DictationContextPayload(DictationCoordinator &, const AppConfig &)> contextForTranscription;
        // Brings the dictation's target forward before the transcription; default nothing.
        std::function<void(DictationCoordinator &)> bringTargetForward;
        // Takes a transcribed recording of the current session for delivery and book-keeping;
        // the WAV is removed once it has finished.
        std::function<QCoro::Task<void>(DictationCoordinator &, RecordingToTranscribe, TranscriptionOutcome)> deliver;
        // Where recordings whose transcription failed are kept; default the data folder's
        // "failed-recordings".
        QString keptRecordingsFolder;
        // The live stream's access token for the service address; default the account's.
        std::function<QCoro::Task<QString>(DictationCoordinator &, QString baseURL)> accessToken;
        // The context a live stream starts with; none: no live stream. Default the one captured
        // at the press.
        std::function<std::optional<DictationContextPayload>(DictationCoordinator &)> liveContext;
        std::chrono::milliseconds liveCommitLimit = std::chrono::seconds(22);
        std::chrono::milliseconds liveWatchdog = std::chrono::seconds(90);
        // Starts decoding the recording at `wavPath` in parts on the device while it records;
        // none, or a null answer: it is decoded whole at release.
        std::function<std::shared_ptr<LocalPartDecoder>(DictationCoordinator &, const QString &wavPath)>
            startPartDecoding;
    };

    static constexpr double kMinimumHoldSeconds = 0.22;
    static constexpr qint64 kSpeechFloorBytes = 3200; // 0.1 s of audio; at or below it: silence

    explicit RecordingSessionSteps(std::unique_ptr<RecordingTranscription> transcription);
    RecordingSessionSteps(std::unique_ptr<RecordingTranscription> transcription, Options options);
    ~RecordingSessionSteps() override;

    void prepareRecording(DictationCoordinator &coordinator, quint64 session) override;
    bool finishRecording(DictationCoordinator &coordinator, quint64 session) override;
    void abandon(quint64 session) override;

    /// The watchdog's length in seconds for the WAV at `wavPath` (empty: none):
    /// clamp(6 × audio seconds + 60, 300, 360); 300 when there is no readable audio; 270 in a
    /// self-test run.
    static double processingWatchdogSeconds(const QString &wavPath);
    /// Whether a recording of `pcmBytes` of audio over a hold of `heldSeconds` may lack its start:
    /// the device delivered more than kLateStartSeconds less than the hold, not counting the
    /// `inputGapSeconds` it had no input after one went away. The user's quiet before the first
    /// word is in the samples, so it never counts.
    static bool startMayBeMissing(qint64 pcmBytes, double heldSeconds, double inputGapSeconds = 0.0);
    static constexpr double kLateStartSeconds = 0.5;

private:
    void onMicrophoneAnswer(quint64 session, bool granted);
    void startRecorder(quint64 session, int attempt);
    void onRecordingLimit();
    void onTranscribed(quint64 session, const TranscriptionOutcome &outcome);
    QCoro::Task<void> deliverThenEnd(quint64 session, RecordingToTranscribe recording, TranscriptionOutcome outcome);
    void endProcessingOf(quint64 session);
    QString keepRecording(const QString &wavPath) const;
    void recheckHealth(DictationCoordinator &coordinator, const AppConfig &config);
    void onWatchdog();
    bool stillPreparing(quint64 session) const;
    // Live streaming while the recording runs, and its end at release.
    void startLiveStream(DictationCoordinator &coordinator, quint64 session);
    QCoro::Task<void> beginLiveStream(
        quint64 session, QString baseURL, DictationContextPayload context, QStringList language);
    QCoro::Task<void> finishLiveStream(
        quint64 session, RecordingToTranscribe recording, std::unique_ptr<LiveDictationStream> stream);
    QCoro::Task<TranscriptionOutcome> transcribeWhole(RecordingToTranscribe recording);
    void dropLiveStream();
    // A cancel or a forced end of `session` stops its stream's finish waiting for the service.
    void cancelFinishingStream(quint64 session);
    static QCoro::Task<void> cancelLive(std::unique_ptr<LiveDictationStream> stream);

    std::unique_ptr<RecordingTranscription> m_transcription;
    Options m_options;
    DictationCoordinator *m_coordinator = nullptr; // our owner; set by the first preparation
    QObject m_guard; // context of timers and answers: none arrives after the steps are gone
    QTimer m_limitTimer;
    quint64 m_limitSession = 0;
    QTimer m_watchdog;
    std::optional<RecordingToTranscribe> m_processing; // the current session's, while it runs
    QDateTime m_transcriptionStartedAt;
    // The engine decisions taken when the recorder starts.
    QString m_startLabel;
    StreamingChunkEmitter m_emitter;
    std::unique_ptr<LiveDictationStream> m_live; // the recording's, while it streams
    quint64 m_liveSession = 0;
    QPointer<LiveDictationStream> m_finishing; // the stream whose final text is awaited
    quint64 m_finishingSession = 0;
    std::shared_ptr<LocalPartDecoder> m_parts; // the recording's, while it records
    quint64 m_partsSession = 0;
};

} // namespace murmela
