#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "dictation/engines/LocalEngineError.h"
#include "dictation/engines/LocalTranscription.h"
#include "dictation/engines/SpeechRecognizer.h"

class QThread;

namespace murmela {

class LocalSpeechPipeline;

// On-device transcription of a recorded WAV file. One model is loaded once and kept; loads and
// decodes are bounded by time limits; at most one transcription runs at a time and a newer one
// supersedes the older; a hung decode resets the recogniser, and every reset is followed by a
// cool-down. The engine's state belongs to a serial worker, a thread of its own named
// "LocalEngine": its operations run there one at a time, and one that waits (for a load, a
// sleep or a decode) lets the others run meanwhile. Decodes run on background threads.
// The operations may be awaited from any thread with an event loop and resume there.
class LocalEngine final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LocalEngine)

public:
    struct ModelState
    {
        enum class Kind { NotLoaded, Loading, Ready, Failed };

        Kind kind = Kind::NotLoaded;
        QString failure; // the load failure's description, for `Failed`

        static ModelState notLoaded() { return {Kind::NotLoaded, {}}; }
        static ModelState loading() { return {Kind::Loading, {}}; }
        static ModelState ready() { return {Kind::Ready, {}}; }
        static ModelState failed(QString description) { return {Kind::Failed, std::move(description)}; }
        bool isReady() const { return kind == Kind::Ready; }
        bool operator==(const ModelState &) const = default;
    };

    // The time limits; the defaults are the engine's rules, tests pass shorter ones.
    struct Limits
    {
        std::chrono::milliseconds load {180'000};
        std::chrono::milliseconds decode {90'000};
        std::chrono::milliseconds staleAfter {2'000};
        std::chrono::milliseconds cooldown {2'000};
        std::chrono::milliseconds settleAfterCancel {1'500};
    };

    // The one on-device model every caller names.
    static const QString kModelIdentifier;

    // Constructed on the main thread (it follows the UI language for its error texts).
    explicit LocalEngine(std::shared_ptr<SpeechRecognizerBackend> backend, QObject *parent = nullptr);
    LocalEngine(std::shared_ptr<SpeechRecognizerBackend> backend, Limits limits, QObject *parent = nullptr);
    ~LocalEngine() override;

    // The process-wide engine: the installed one, else one over the default backends made on first use.
    static LocalEngine &shared();
    // Installs `engine` (not owned; nullptr goes back to the default).
    static void setShared(LocalEngine *engine);

    /// The current model state; any thread.
    ModelState state() const;
    /// Loads `model` unless it is loaded; joins a load in progress. Throws the load's error,
    /// LocalEngineError timeout after the load limit.
    QCoro::Task<void> prepare(QString model);
    /// Readies the engine for a new dictation: supersedes an in-flight transcription, waits out
    /// the cool-down, drops a leftover decode and loads the model when it is not ready.
    QCoro::Task<void> prepareForNewDictation();
    /// Resets the engine when a transcription has been in flight too long; drops a leftover decode.
    QCoro::Task<void> recoverIfStale();
    /// Resets the engine at once; `reason` only goes into the log. Need not be awaited.
    QCoro::Task<void> forceResetTranscribe(QString reason);
    /// The user's cancel: the transcription in flight, or about to start its decode, ends with
    /// Cancelled and its decode is asked to stop; the model stays loaded and nothing cools down,
    /// so the next dictation decodes at once. Need not be awaited.
    QCoro::Task<void> cancelTranscribe();
    /// Transcribes the file into trimmed text and pause segments. None, "" and "en" leave the
    /// recogniser's language unset. Throws LocalEngineError (notReady, emptyResult, timeout,
    /// cancelled), a load error or the recogniser's own error.
    QCoro::Task<LocalTranscription> transcribeWithSegments(QString wavPath, std::optional<QString> language);
    /// Transcribes one part of a recording still going on, saved as a file of its own, beside the
    /// dictation's other work: it supersedes nothing and nothing supersedes it. Waits for a load in
    /// progress but starts none; ends with Cancelled when the engine is reset meanwhile or `stop`
    /// is requested. Throws as transcribeWithSegments. `stretchOfRecording`: the file is one
    /// stretch of a longer recording, read as the decode of that recording reads it (see
    /// WhisperDecodingOptions).
    QCoro::Task<LocalTranscription> transcribePart(
        QString wavPath, std::optional<QString> language, std::stop_token stop, bool stretchOfRecording = false);
    /// The name of the engine of the last model loaded, or empty before the first load; any thread.
    QString engineName() const;
    /// Whether the last model loaded transcribes `language` (a code such as "en"); any thread.
    bool transcribes(const QString &language) const;
    /// The folder with a usable copy of `model`, or empty; reads only the file system, any thread.
    QString resolveLocalModelFolder(const QString &model) const;
    /// What the user must do to install `model`.
    QString missingModelMessage(const QString &model) const;

private:
    struct LoadTask;
    struct DecodeTask;
    struct DecodeOutcome;

    template <typename T, typename Body> QCoro::Task<T> onWorker(Body body);

    // Everything below runs on the worker.
    QCoro::Task<void> prepareOnWorker(QString model);
    QCoro::Task<void> performPrepare(QString model);
    QCoro::Task<std::shared_ptr<LocalSpeechPipeline>> createPipeline(QString model, std::stop_token stop);
    QCoro::Task<void> prepareForNewDictationOnWorker();
    QCoro::Task<void> recoverIfStaleOnWorker();
    QCoro::Task<LocalTranscription> transcribeOnWorker(QString wavPath, std::optional<QString> language);
    QCoro::Task<LocalTranscription> transcribePartOnWorker(
        QString wavPath, std::optional<QString> language, std::stop_token stop, bool stretchOfRecording);
    std::shared_ptr<DecodeTask> startDecode(
        const QString &wavPath, const std::optional<QString> &language, bool stretchOfRecording = false) const;
    QCoro::Task<DecodeOutcome> raceDecodeTranscription(
        std::shared_ptr<DecodeTask> task, std::chrono::milliseconds limit);
    QCoro::Task<void> awaitTranscribeCooldownIfNeeded();
    QCoro::Task<void> dropLeftoverDecode();
    void recoverStaleTranscribeIfNeeded();
    void resetOnWorker(const QString &reason);
    void cancelOnWorker();
    void setState(ModelState state);

    // Any thread.
    LocalEngineError error(LocalEngineError::Kind kind) const;
    void refreshTexts();

    const std::shared_ptr<SpeechRecognizerBackend> m_backend;
    const Limits m_limits;
    std::unique_ptr<QThread> m_thread;

    // The worker's state.
    std::shared_ptr<LocalSpeechPipeline> m_pipeline;
    ModelState m_state;
    std::shared_ptr<LoadTask> m_loadTask;
    bool m_transcribeInFlight = false;
    std::optional<std::chrono::steady_clock::time_point> m_transcribeStartedAt;
    qint64 m_transcribeEpoch = 0;
    qint64 m_cancels = 0; // the user's cancels so far: a transcription started before one decodes nothing
    std::shared_ptr<DecodeTask> m_activeDecodeTask;
    std::optional<std::chrono::steady_clock::time_point> m_transcribeCooldownUntil;

    // Read from any thread.
    mutable std::mutex m_sharedMutex;
    ModelState m_stateSnapshot;
    QString m_engineName;
    QStringList m_languages;
    QHash<LocalEngineError::Kind, QString> m_texts;
};

} // namespace murmela
