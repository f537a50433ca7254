#pragma once

#include <atomic>
#include <functional>
#include <vector>
#include <thread>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace murmela::test {

// A private PulseAudio server for one test process: its own socket, state and runtime folders,
// no session bus, no autospawn. Its default input "murmela_virtual_mic" is a pipe source of s16
// samples at `rate` Hz and `channels` channels that plays what playTone() or playSamples() give it.
// Works as root and as a normal user. Set up before anything touches Qt Multimedia: the client
// reads PULSE_SERVER once. start() also sets DBUS_SESSION_BUS_ADDRESS to "disabled:", so a test
// that needs a bus starts it afterwards.
class PulseAudioServer final
{
public:
    static inline const QString sourceName = QStringLiteral("murmela_virtual_mic");

    explicit PulseAudioServer(int rate = 44100, int channels = 2);
    ~PulseAudioServer();

    int rate() const { return m_rate; }
    int channels() const { return m_channels; }

    // Starts the server and waits until it answers; the reason when it cannot.
    QString start();
    // Runs pactl against the server clients are pointed at; whether it succeeded.
    static bool pactl(const QStringList &arguments);
    // Loads a module into that server; its index, empty when it did not load.
    static QString loadModule(const QStringList &arguments);
    // A microphone `name` of its own there that hears a sine of `frequency` Hz (not a monitor);
    // its module's index, empty when it did not load.
    static QString loadSineMicrophone(const QString &name, int frequency);
    // Points clients at a socket where no server listens.
    static void pointClientsNowhere(const QString &folder);

    // Writes a sine of `frequency` Hz into the source at about real time.
    void playTone(double frequency);
    // Writes `pcm` (s16le in the source's format) at about real time, then silence until stopped,
    // as a microphone would go on giving.
    void playSamples(const QByteArray &pcm);
    // Whether the last sample of playSamples() has gone into the source.
    bool playedOut() const { return m_playedOut; }
    // Frames written into the source since the server started, every tone counted.
    qint64 framesPlayed() const { return m_framesPlayed.load(); }
    void stopTone();
    // Ends the server at once, as a crash would (the tone stops first: a pipe nobody reads would
    // end the test with SIGPIPE); start() brings a new one up on the same socket.
    void kill();

private:
    static void configureClient(const QString &folder, const QString &socket);
    // Runs `fill` (which writes one block of samples and says whether its sound has ended) paced
    // at real time on a thread of its own until stopTone(); `shallow`: a block is dropped while
    // two are still queued in the pipe.
    void play(bool shallow, std::function<bool(std::vector<qint16> &block, qint64 firstFrame)> fill);

    const int m_rate;
    const int m_channels;
    QTemporaryDir m_dir;
    QProcess m_server;
    std::thread m_writer;
    std::atomic<bool> m_playing = false;
    std::atomic<bool> m_playedOut = false;
    std::atomic<qint64> m_framesPlayed = 0;
};

} // namespace murmela::test
