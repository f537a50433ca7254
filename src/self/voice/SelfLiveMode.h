#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

namespace murmela {

class AudioRecorder;

// Live mode: while it runs, the default microphone is recorded in pieces of five seconds, each
// piece transcribed on the device and its text handed to the callback the session started with.
// The audio never leaves the machine; each piece's file is removed once read. A microphone that
// goes away ends the session with the text of what came before, and says so. One session per
// process. Main thread.
class SelfLiveMode final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kChunkMs = 5000;
    static constexpr const char *kErrorDomain = "SelfLiveMode";
    static constexpr int kMicDenied = 1;

    enum class StartResult {
        started,
        alreadyRunning, // the earlier session keeps its callback
        pending, // another start still waits for the permission's answer: refused
    };

    // Asks whether the microphone may be used and answers once on the main thread.
    using PermissionAsk = std::function<void(std::function<void(bool)>)>;

    explicit SelfLiveMode(PermissionAsk ask = {}, QObject *parent = nullptr);
    ~SelfLiveMode() override;

    static SelfLiveMode &shared();

    bool isRunning() const { return m_running; }
    // The piece being recorded now, if any.
    std::optional<QString> recordingPath() const;
    // The pause between pieces; tests shorten it.
    void setChunkIntervalMs(int ms) { m_timer.setInterval(ms); }

    // Starts a session. Throws Error ("SelfLiveMode", kMicDenied, the text of
    // self.companion.liveMicDenied) when the microphone is refused, and the recorder's start error.
    QCoro::Task<StartResult> start(std::function<void(const QString &)> onTranscript);
    // Ends the session: no more pieces, the current one deleted, a piece still being transcribed
    // dropped. Never fails.
    void stop();

Q_SIGNALS:
    void runningChanged(bool running);
    // A piece was transcribed and its text delivered, or it held nothing: for observers of the loop.
    void chunkFinished();
    void permissionAnswered(quint64 ask, bool granted);

private:
    void onTimer();
    void onInputLost(qint64 atMs);
    QCoro::Task<void> chunkStep();

    PermissionAsk m_ask;
    QTimer m_timer;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::function<void(const QString &)> m_onTranscript;
    bool m_running = false;
    bool m_asking = false;
    bool m_inChunk = false;
    bool m_inputLost = false; // the microphone went away: the piece being recorded is the last
    qint64 m_recordedMs = 0; // of the session's pieces before the current one
    quint64 m_session = 0;
    quint64 m_asks = 0;
};

} // namespace murmela
