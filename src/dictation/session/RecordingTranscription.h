#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QtGlobal>

namespace murmela {

// One closed recording on its way to text.
struct RecordingToTranscribe
{
    quint64 session = 0;
    QString wavPath; // 16 kHz mono 16-bit PCM after a 44-byte header
    qint64 pcmBytes = 0;
};

// What came of a transcription: the texts and the engine, or why it failed.
struct TranscriptionOutcome
{
    QString raw;
    QString polished;
    QString engine;
    std::optional<QString> error; // set: the transcription failed with this description

    static TranscriptionOutcome failure(const QString &description)
    {
        TranscriptionOutcome outcome;
        outcome.error = description;
        return outcome;
    }
};

// Turns a recording into text: the engines' choice and fallback. Main thread.
class RecordingTranscription
{
public:
    using Completion = std::function<void(const TranscriptionOutcome &)>;

    virtual ~RecordingTranscription();

    /// Transcribes `recording`; `done` is called once, on the main thread, possibly before this
    /// returns. The file stays the caller's: it is neither moved nor deleted here.
    virtual void transcribe(const RecordingToTranscribe &recording, Completion done) = 0;
    /// The session was force-ended: work on it may stop; a `done` still to come is ignored.
    virtual void abandon(quint64 session) = 0;
};

// The transcription of a build without engines: every recording fails with a notice that says so.
class UnavailableTranscription final : public RecordingTranscription
{
public:
    void transcribe(const RecordingToTranscribe &recording, Completion done) override;
    void abandon(quint64 session) override;
};

} // namespace murmela
