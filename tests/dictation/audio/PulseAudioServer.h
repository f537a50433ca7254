#pragma once

#include <atomic>
#include <thread>

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace murmela::test {

// A private PulseAudio server for one test process: its own socket, state and runtime folders,
// no session bus, no autospawn. Its default input "murmela_virtual_mic" is a pipe source that
// plays a sine while playTone() runs. Works as root and as a normal user. Set up before anything
// touches Qt Multimedia: the client reads PULSE_SERVER once.
class PulseAudioServer final
{
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;
    static inline const QString sourceName = QStringLiteral("murmela_virtual_mic");

    PulseAudioServer();
    ~PulseAudioServer();

    // Starts the server and waits until it answers; the reason when it cannot.
    QString start();
    // Points clients at a socket where no server listens.
    static void pointClientsNowhere(const QString &folder);

    // Writes a sine of `frequency` Hz (s16, 44.1 kHz stereo) into the source at about real time.
    void playTone(double frequency);
    void stopTone();

private:
    static void configureClient(const QString &folder, const QString &socket);

    QTemporaryDir m_dir;
    QProcess m_server;
    std::thread m_writer;
    std::atomic<bool> m_playing = false;
};

} // namespace murmela::test
