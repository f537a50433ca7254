#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/AudioInput.h"

namespace murmela {

class AudioConverter;

// Records the microphone into a WAV of 16 kHz, mono, signed 16-bit PCM in the temporary folder
// ("murmela-<pid>-<UUID>.wav", owned as RecordingOwnership says, mode 0600), with a live input level. The 44-byte
// header carries zero sizes while recording and is patched at stop; every buffer is appended to the file at once, so
// readers may follow the growing file from byte 44. start and stop belong to the thread that owns
// the recorder; currentLevel, outputURL and pcmByteCount may be read from any thread.
class AudioRecorder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioRecorder)

public:
    static constexpr int kHeaderSize = 44;
    // The most PCM the 32-bit size fields can describe (36 + size must fit).
    static constexpr qint64 kMaxPcmBytes = 4294967259LL;

    explicit AudioRecorder(QObject *parent = nullptr);
    ~AudioRecorder() override;

    // Starts a new recording from `deviceID` (none or empty: the default input), discarding one in
    // progress. The file goes to `folder` (made 0700 when missing) when one is given, else to the
    // shared recordings folder. Throws AudioError, MicrophoneInputError or the capture's start error.
    // A default that is the monitor of an output the server put in place of a microphone that went
    // away is not recorded: that microphone is, once it is back (deviceNotFound until then).
    void start(const std::optional<QString> &deviceID = std::nullopt, const QString &folder = {});
    // Ends the recording: the finished WAV, or none when idle, with `deleteFile`, or when the
    // recording did not fully reach the file. What the input captured before the call and still
    // has on its way is waited for (a short while at most), so the last words are in. Never throws.
    std::optional<QString> stop(bool deleteFile = false);
    // Called by stop() when it starts to wait for what is on its way (tests hand buffers over then).
    static void setStopWaitHookForTesting(std::function<void()> hook);

    // While held, samples captured are dropped and the input stays open, so the next sample after
    // the hold is written at once (a restarted input would lose its first second). Where the
    // stream tells when its buffers were captured, the hold's edges fall at those times, not at
    // the buffers' arrival (which lags by the input's latency).
    void setHeld(bool held);
    bool isHeld() const { return m_held.load(); }
    // Milliseconds of audio the file holds once what the input has captured until now is in:
    // what is written and what is still on its way and outside the holds. Where a press lands in
    // the recording, however late the capture thread reads. Owner's thread.
    qint64 positionMs() const;
    // A press now, placed in the recording once the input has handed over what it captured
    // then (by the buffers' capture times, as the holds are): the moment to ask markedMs() for.
    qint64 markNow();
    // Where the mark falls (milliseconds of audio); none until its buffer has come.
    std::optional<qint64> markedMs(qint64 mark) const;
    // With `keep`, a write failure (a full disk) ends the file at its last whole sample instead of
    // removing it: stop() then returns what was written. Set before start().
    void setKeepsWrittenAudioOnFailure(bool keep) { m_keepOnFailure = keep; }
    // Why the file could not be written, once it could not; cleared by start().
    std::optional<QString> writeFailure() const;
    // What a recording does when the input it records from goes away. Whatever it does, it never
    // records a monitor of an output (the computer's own sound) the user did not choose.
    enum class InputLoss {
        // It ends there (a dictation, a voice note, a spoken question): inputLost at once.
        ends,
        // It goes on from the microphone the desktop now has as its default, or records nothing
        // while there is none, up to the grace; its own input is taken back as soon as it
        // returns (a meeting).
        followsMicrophone,
    };
    // Set before start().
    void setInputLoss(InputLoss loss) { m_inputLoss = loss; }
    // Where (milliseconds of audio) the recording went on from another input, or from its own
    // again, after the one it recorded from went away; cleared by start(). Owner's thread.
    QList<qint64> inputChangesMs() const { return m_inputChangesMs; }
    // Those of inputChangesMs() where the recording went back to its own input. Owner's thread.
    QList<qint64> inputReturnsMs() const { return m_inputReturnsMs; }
    // Whether the running recording has no input since its own went away and looks for one
    // (InputLoss::followsMicrophone): nothing is recorded meanwhile. Owner's thread.
    bool awaitsInput() const { return m_fileHandle >= 0 && m_gapFromUs && !m_stream && !m_inputLostAtMs; }
    // Where the input went away with none to follow: nothing after it is recorded, and stop()
    // hands over what came before. Cleared by start(). Owner's thread.
    std::optional<qint64> inputLostAtMs() const { return m_inputLostAtMs; }
    // How long (milliseconds of the clock) the recording had no input after its input went away,
    // until another was recording or the stop: time the samples do not cover, though the device
    // did not start late. Kept after stop(), cleared by start(). Owner's thread.
    qint64 inputGapMs() const;
    // How long a lost input is looked for again before it counts as gone (InputLoss::followsMicrophone).
    void setInputGraceMs(int ms) { m_inputGraceMs = ms; }

    float currentLevel() const { return m_level.load(std::memory_order_relaxed); }
    std::optional<QString> outputURL() const;
    qint64 pcmByteCount() const { return m_pcmByteCount.load(); }
    // The largest absolute sample of the current or last recording, kept as it is written, so
    // nobody reads the file back for it.
    int peakSample() const { return m_peakSample.load(std::memory_order_relaxed); }

    // The 44 header bytes for `pcmByteCount` bytes of samples.
    static QByteArray wavHeader(quint32 pcmByteCount);
    // The meter's level (0…1) of a block of samples.
    static float levelOf(const qint16 *samples, qsizetype count);

    // One captured buffer (capture thread): converted, appended, metered. `firstCapturedUs`: when
    // (steady clock) its first sample was captured; none: the buffer counts as captured on arrival.
    void processInputBuffer(const char *data, qsizetype size, const AudioBufferFormat &format,
        std::optional<qint64> firstCapturedUs = std::nullopt);

Q_SIGNALS:
    // The file could not be written; the recording was ended and its file removed (with
    // setKeepsWrittenAudioOnFailure: the capture stopped writing, and stop() hands the file over).
    void recordingFailed();
    // After `atMs` of audio the recording goes on from another input, or from its own again.
    void inputChanged(qint64 atMs);
    // The input went away after `atMs` of audio: at once where the recording ends there, else
    // when no microphone came within the grace.
    void inputLost(qint64 atMs);

private:
    void noteWriteFailure(int error, quint64 session);
    void abandonAfterWriteFailure(quint64 session);
    bool appendPcm(const std::vector<qint16> &samples, quint64 session);
    bool finalizeWAV(int handle);
    void setOutputURL(std::optional<QString> path);
    AudioCaptureStream::EventHandler eventHandler(quint64 session);
    AudioCaptureStream::BufferHandler bufferHandler(quint64 session, const AudioCaptureStream *stream);
    // Drops the samples captured while held (16 kHz, the first at `firstUs`; none: the buffer
    // counts as captured on arrival) and counts the rest as handed over.
    void dropHeldSamples(std::vector<qint16> &samples, std::optional<qint64> firstUs);
    // Microseconds of [fromUs, toUs) outside every hold; under m_holdMutex.
    qint64 unheldUs(qint64 fromUs, qint64 toUs) const;
    void onInputEvent(quint64 session, AudioCaptureStream::InputEvent event, qint64 atMs, qint64 atUs);
    // Without its own input: takes it back when it returns, else the desktop's default
    // microphone when there is none, until the grace ends.
    void reopenInput();
    // A started stream on `source` (none: the desktop's default, when it is a microphone other
    // than the one that went away); null when there is none.
    std::unique_ptr<AudioCaptureStream> openInput(const std::optional<QString> &source);
    // Records from `stream` from now on, after `atMs` of audio.
    void goOnFrom(std::unique_ptr<AudioCaptureStream> stream, bool ownSource, qint64 atMs);
    // A start on the desktop's default: where it is a monitor of an output because a microphone
    // went away, that microphone is taken when it is back; else nothing is recorded.
    void bindInsteadOfFallbackMonitor(AudioCaptureStream &stream);
    void closeGap();
    qint64 recordedMs() const { return m_pcmByteCount.load() / 32; }

    std::unique_ptr<AudioCaptureStream> m_stream; // set only after a successful start
    QTimer *m_reopen = nullptr;
    QElapsedTimer m_lostFor;
    qint64 m_lostAtMs = 0;
    int m_inputGraceMs = 5000;
    InputLoss m_inputLoss = InputLoss::ends;
    QString m_source; // the input the recording started on, followed back when it returns
    bool m_sourceIsMonitor = false;
    bool m_onOwnSource = true;
    std::optional<qint64> m_gapFromUs; // steady µs when the input went away, while none records
    qint64 m_gapMs = 0;
    QList<qint64> m_inputChangesMs;
    QList<qint64> m_inputReturnsMs;
    std::optional<qint64> m_inputLostAtMs;
    std::unique_ptr<AudioConverter> m_converter;
    std::vector<qint16> m_scratch;
    int m_fileHandle = -1;
    mutable std::mutex m_pathMutex;
    std::optional<QString> m_outputURL;
    std::atomic<qint64> m_pcmByteCount = 0;
    std::atomic<int> m_peakSample = 0;
    std::atomic<float> m_level = 0.0f;
    std::atomic<bool> m_writeFailed = false;
    std::atomic<bool> m_held = false;
    mutable std::mutex m_holdMutex;
    std::vector<std::pair<qint64, qint64>> m_holds; // [from, to) in steady µs, under m_holdMutex
    // When the sample after the last one handed over was captured (steady µs), while the stream
    // tells; and how many samples were kept of those handed over. Under m_holdMutex.
    std::optional<qint64> m_nextCapturedUs;
    qint64 m_keptSamples = 0;
    std::condition_variable m_handedOver; // a buffer was handed over, under m_holdMutex
    // Marks (steady µs) and where they fell (samples), under m_holdMutex.
    std::vector<std::pair<qint64, std::optional<qint64>>> m_marks;
    // Places the open marks at what is kept now: nothing more comes that was captured before them.
    void placeOpenMarks();
    // Until what the input captured before `untilUs` is handed over, or a while at most.
    void awaitCapturedUntil(qint64 untilUs);
    bool m_keepOnFailure = false;
    std::optional<int> m_failureErrno; // under m_pathMutex
    std::atomic<quint64> m_session = 0;
    bool m_limitLogged = false;
};

} // namespace murmela
