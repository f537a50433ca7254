#pragma once

#include <functional>
#include <memory>
#include <stop_token>

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "dictation/engines/WhisperDecodingOptions.h"

namespace murmela {

// How a recogniser is to be created for one model.
struct SpeechRecognizerConfig
{
    QString model; // the model identifier the rest of the system passes around
    QString modelFolder; // a folder holding a usable copy of the model; empty when none was found
    bool download = true; // whether creation may fetch the model when no folder is given
    bool verbose = true;
};

// A stretch of recognised speech, in seconds from the start of the file.
struct RecognizedSegment
{
    float start = 0;
    float end = 0;
    QString text;
};

// One transcription of a file: its text and its timed segments, in order.
struct RecognitionResult
{
    QString text;
    QList<RecognizedSegment> segments;
};

// A loaded on-device recogniser. It is dropped by releasing the last reference; there is no unload.
class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer() = default;

    /// Transcribes the WAV file at `path` (16 kHz mono 16-bit PCM); blocks, so it is called on a
    /// background thread. Stops early, with an error, when `stop` is requested, as far as the
    /// recogniser can. Throws on failure; an empty list means nothing was recognised.
    virtual QList<RecognitionResult> transcribe(
        const QString &path, const WhisperDecodingOptions &options, std::stop_token stop)
        = 0;

    /// The engine's name, for the log and the model panel ("Moonshine tiny (ONNX Runtime 1.31.1)").
    virtual QString engineName() const = 0;
    /// The language codes it transcribes ("en").
    virtual QStringList languages() const = 0;
};

// Where the models of one kind of recogniser live and how one is created.
class SpeechRecognizerBackend
{
public:
    virtual ~SpeechRecognizerBackend() = default;

    /// The folder holding a usable copy of `model`, or empty. Reads only the file system; any thread.
    virtual QString resolveModelFolder(const QString &model) const = 0;
    /// What the user must do to install `model` when no folder holds it.
    virtual QString missingModelMessage(const QString &model) const = 0;
    /// The engine and model a load of `model` starts ("Moonshine tiny"), or empty when none is
    /// installed. Reads only the file system; any thread.
    virtual QString engineFor(const QString &model) const = 0;

    /// Creates a recogniser ready to transcribe (fetching the model first when the configuration
    /// allows it and names no folder). Throws with a description on failure; ends soon after
    /// `stop` is requested.
    virtual QCoro::Task<std::shared_ptr<SpeechRecognizer>> create(SpeechRecognizerConfig config, std::stop_token stop)
        = 0;

    /// Creates a recogniser for `model` on the calling thread, blocking while it loads, for a
    /// diagnostic that has no event loop yet. Throws with a description on failure.
    virtual std::shared_ptr<SpeechRecognizer> loadNow(const QString &model) = 0;
};

/// Runs `load` on a pool thread and hands its recogniser back; throws its error, or
/// CancelledError soon after `stop` is requested (the load itself cannot be interrupted: it is
/// abandoned and its recogniser freed once it is done).
QCoro::Task<std::shared_ptr<SpeechRecognizer>> loadInBackground(
    std::function<std::shared_ptr<SpeechRecognizer>()> load, std::stop_token stop);

} // namespace murmela
