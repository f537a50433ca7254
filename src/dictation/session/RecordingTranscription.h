#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "dictation/cloud/DictationContextPayload.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

class DictationCoordinator;
class LocalPartDecoder;

// One closed recording on its way to text, with copies of what its dictation started with:
// nothing the coordinator does later changes them.
struct RecordingToTranscribe
{
    quint64 session = 0;
    QString wavPath; // 16 kHz mono 16-bit PCM after a 44-byte header
    qint64 pcmBytes = 0;
    AppConfig config;
    DictationContextPayload context;
    QStringList dictionary;
    QString appName;
    bool isNoteCapture = false;
    bool isHandsFree = false; // the session was hands-free (the coordinator forgets it at the finish)
    // How long the recording ran (the coordinator forgets its start at the stop): the dictation
    // time its insight event books. 0: not known.
    qint64 recordedMs = 0;
    // The first sound came late after the press, or the samples fall well short of the hold: the
    // text lands with a notice that its start may be missing.
    bool startMayBeMissing = false;
    // The on-device decode of the recording's parts made while it was recorded; none: it is
    // decoded whole.
    std::shared_ptr<LocalPartDecoder> parts;
};

// What came of a transcription: the texts and the engine, or why it failed.
struct TranscriptionOutcome
{
    QString raw;
    QString polished;
    QString engine;
    std::optional<QString> error; // set: the transcription failed with this description
    bool localEngineFailed = false; // the error came from the on-device engine

    static TranscriptionOutcome failure(const QString &description, bool fromLocalEngine = false)
    {
        TranscriptionOutcome outcome;
        outcome.error = description;
        outcome.localEngineFailed = fromLocalEngine;
        return outcome;
    }
};

// Turns a recording into text: the engines' choice and fallback. Main thread.
class RecordingTranscription
{
public:
    using Completion = std::function<void(const TranscriptionOutcome &)>;

    virtual ~RecordingTranscription();

    /// Transcribes `recording` for `coordinator`'s session; `done` is called once, on the main
    /// thread, possibly before this returns. The file stays the caller's: it is neither moved
    /// nor deleted here.
    virtual void transcribe(DictationCoordinator &coordinator, const RecordingToTranscribe &recording, Completion done)
        = 0;
    /// The session's transcription hung past its watchdog: its work is given up, as a hung
    /// engine must be; a `done` still to come is ignored.
    virtual void abandon(quint64 session) = 0;
    /// The user threw the session away: its work stops, and the engines stay ready for the next
    /// dictation; a `done` still to come is ignored.
    virtual void cancel(quint64 session) = 0;
};

// The transcription where none was handed in (a coordinator made without engines): every
// recording fails with a notice that says so.
class UnavailableTranscription final : public RecordingTranscription
{
public:
    void transcribe(
        DictationCoordinator &coordinator, const RecordingToTranscribe &recording, Completion done) override;
    void abandon(quint64 session) override;
    void cancel(quint64 session) override;
};

} // namespace murmela
