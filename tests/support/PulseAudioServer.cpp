/*
 * Runs a private PulseAudio server whose microphone is a named pipe, and feeds that pipe with a
 * tone or with given samples. start() launches the server, waits for its socket and pipe, and then
 * points this process's clients at it through environment variables. playTone() and playSamples()
 * differ only in the function that fills a block; play() runs it on a writer thread that sends 20
 * ms at a time. stopTone() ends that thread, and it comes first wherever a new sound begins or the
 * server goes away.
 */
#include "support/PulseAudioServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include "support/ChildProcess.h"

namespace murmela::test {

// Both numbers go into the pipe source's arguments and into the writer's block size. The pipe
// carries bare samples without a header, so the two sides must agree.
PulseAudioServer::PulseAudioServer(int rate, int channels)
    : m_rate(rate)
    , m_channels(channels)
{
}

// The writer is joined before anything else, as its thread uses this object's members. The server
// then gets 5 seconds to end by itself before it is killed.
PulseAudioServer::~PulseAudioServer()
{
    stopTone();
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
}

// Changes the environment of this process, so it counts for clients that connect afterwards.
void PulseAudioServer::configureClient(const QString &folder, const QString &socket)
{
    const QString config = QDir(folder).filePath(QStringLiteral("client.conf"));
    QFile file(config);
    // With autospawn on, a client that finds no server would start one of its own.
    if (file.open(QIODevice::WriteOnly))
        file.write("autospawn = no\n");
    qputenv("PULSE_CLIENTCONFIG", QFile::encodeName(config));
    qputenv("PULSE_SERVER", QByteArray("unix:") + QFile::encodeName(socket));
    // No session bus: the server must not try to reach one, nor clients find another server there.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// True only for a normal end with status 0. If pactl cannot be started, waitForFinished() returns
// false as well.
bool PulseAudioServer::pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// On success pactl prints the index of the new module, for example "12", which is what a later
// unload-module takes. Every failure gives an empty string.
QString PulseAudioServer::loadModule(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), QStringList {QStringLiteral("load-module")} + arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QString PulseAudioServer::loadSineMicrophone(const QString &name, int frequency)
{
    return loadModule({QStringLiteral("module-sine-source"), QStringLiteral("source_name=") + name,
        QStringLiteral("frequency=") + QString::number(frequency)});
}

// Nothing in this class creates "no-server", so a client that connects fails as it would with no
// sound server running.
void PulseAudioServer::pointClientsNowhere(const QString &folder)
{
    configureClient(folder, QDir(folder).filePath(QStringLiteral("no-server")));
}

// Returns an empty string on success and otherwise the reason, with the server's own output where
// there is some.
QString PulseAudioServer::start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder for the sound server");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty())
        return QStringLiteral("pulseaudio is not installed (scripts/deps-debian.txt lists pulseaudio)");
    const QString root = m_dir.path();
    for (const char *folder : {"home", "runtime", "state"})
        QDir(root).mkpath(QString::fromLatin1(folder));
    const QString socket = root + QStringLiteral("/native");
    const QString fifo = root + QStringLiteral("/mic.fifo");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), root + QStringLiteral("/state"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    // An earlier configureClient() leaves PULSE_SERVER set in this process, and a server started
    // later would inherit it.
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(environment);
    endWithTest(m_server);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // -n: no default script, only the modules named here. Root needs no --system: the server
    // only warns and runs as a per-user server.
    m_server.start(program,
        {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
            QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
            QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
            QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket, QStringLiteral("-L"),
            QStringLiteral("module-pipe-source source_name=%1 file=%2 format=s16le rate=%3 channels=%4")
                .arg(sourceName, fifo)
                .arg(m_rate)
                .arg(m_channels),
            QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=murmela_null_sink"), QStringLiteral("-L"),
            QStringLiteral("module-always-sink")});
    if (!m_server.waitForStarted(10000))
        return QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
    // The modules create the socket and the pipe while they load, so both files together show that
    // the server can be used. They must not exist beforehand, which is why kill() removes them.
    const bool up = QTest::qWaitFor([&] { return QFile::exists(socket) && QFile::exists(fifo); }, 15000);
    if (!up || m_server.state() != QProcess::Running) {
        // Gives a server that is just failing time to end, so that its last messages are in the
        // returned text.
        m_server.waitForFinished(2000);
        return QStringLiteral("pulseaudio did not come up: ") + QString::fromLocal8Bit(m_server.readAll());
    }
    configureClient(root, socket);
    // Clients of this process that name no source record from the pipe; the pactl call below sets
    // the same default in the server.
    qputenv("PULSE_SOURCE", sourceName.toUtf8());
    // The pipe source is the default input.
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), sourceName});
    if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
        return QStringLiteral("pactl set-default-source failed (pulseaudio-utils): ")
            + QString::fromLocal8Bit(pactl.readAllStandardError()) + pactl.errorString();
    return {};
}

void PulseAudioServer::playTone(double frequency)
{
    play(true, [this, frequency](std::vector<qint16> &block, qint64 firstFrame) {
        const size_t frames = block.size() / size_t(m_channels);
        for (size_t i = 0; i < frames; ++i) {
            // The phase follows from the frame's number since the start, not from the block, so
            // the wave has no jump between blocks. For 1000 Hz at a rate of 16000 a period is 16
            // frames, and frame 4 is at the peak, half of full scale.
            const double phase = 2.0 * M_PI * frequency * double(firstFrame + qint64(i)) / m_rate;
            const auto value = qint16(std::lround(0.5 * 32767.0 * std::sin(phase)));
            for (int channel = 0; channel < m_channels; ++channel)
                block[i * size_t(m_channels) + size_t(channel)] = value;
        }
        // A tone has no end of its own and lasts until stopTone().
        return false;
    });
}

// After the last sample the blocks are silence and go on until stopTone(), as a microphone does
// when nobody speaks. The lambda holds its own QByteArray, so the caller's may go away.
void PulseAudioServer::playSamples(const QByteArray &pcm)
{
    play(false, [this, pcm](std::vector<qint16> &block, qint64 firstFrame) {
        const qint64 from = firstFrame * m_channels * qint64(sizeof(qint16));
        const qint64 wanted = qint64(block.size() * sizeof(qint16));
        // With 1000 bytes of mono at 16000 Hz a block is 640 bytes: the second starts at 640, gets
        // the remaining 360 and reports the end. From the third on the difference is negative and
        // is clamped to 0.
        const qint64 available = std::clamp<qint64>(pcm.size() - from, 0, wanted);
        std::fill(block.begin(), block.end(), qint16(0));
        if (available > 0)
            std::memcpy(block.data(), pcm.constData() + from, size_t(available));
        return from + available >= pcm.size();
    });
}

void PulseAudioServer::play(bool shallow, std::function<bool(std::vector<qint16> &block, qint64 firstFrame)> fill)
{
    stopTone();
    const QByteArray fifo = QFile::encodeName(m_dir.path() + QStringLiteral("/mic.fifo"));
    // Set before the thread exists, since its loop would end at once if it still saw false.
    m_playing = true;
    m_playedOut = false;
    m_writer = std::thread([this, fifo, shallow, fill = std::move(fill)] {
        // The server holds the pipe open for reading, so this open does not wait. Non-blocking:
        // a source the server has suspended stops reading, and a blocked write could never stop.
        const int handle = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // The thread ends without a sound and m_playedOut stays false, so a wait for it needs a
        // time limit.
        if (handle < 0)
            return;
        const int framesPerBlock = m_rate / 50; // 20 ms
        std::vector<qint16> block(size_t(framesPerBlock) * size_t(m_channels));
        qint64 frame = 0;
        auto next = std::chrono::steady_clock::now();
        while (m_playing) {
            const bool ended = fill(block, frame);
            // Counts dropped blocks too, so a tone's phase stays with the clock.
            frame += framesPerBlock;
            const char *data = reinterpret_cast<const char *>(block.data());
            size_t left = block.size() * 2;
            // A writer that fell behind catches up by writing blocks at once; queued in the pipe
            // they would reach the server as a burst whose capture time no latency tells right.
            // A tone drops them instead, as a microphone's samples nobody read would be.
            int queued = 0;
            // Two blocks already queued are 40 ms of sound; for mono at 16000 Hz that is 1280
            // bytes. playSamples() is not shallow, so its blocks are not skipped by this check.
            const bool dropped = shallow && ::ioctl(handle, FIONREAD, &queued) == 0 && size_t(queued) >= 2 * left;
            if (dropped)
                left = 0;
            while (left > 0 && m_playing) {
                const ssize_t written = ::write(handle, data, left);
                if (written < 0 && errno == EINTR)
                    continue;
                // A full pipe drops the rest of this block, as a microphone nobody reads would.
                if (written <= 0)
                    break;
                data += written;
                left -= size_t(written);
            }
            // Counts only what reached the pipe, in whole frames: 500 of a mono block's 640 bytes
            // are 250 frames.
            if (!dropped)
                m_framesPlayed += qint64(block.size() * 2 - left) / (2 * m_channels);
            // Set after the block was written, so whoever sees it knows the last samples have been
            // handed over, though the server may not have read them yet.
            if (ended)
                m_playedOut = true;
            // Paced like a microphone, so that the pipe never overflows nor runs dry.
            next += std::chrono::milliseconds(20);
            // The deadline moves by a fixed 20 ms, so delays do not add up. After a pause of 50 ms
            // the deadlines already passed make the loop run without sleeping until it has caught
            // up.
            std::this_thread::sleep_until(next);
        }
        ::close(handle);
    });
}

// Ends the server abruptly, as in a crash, and leaves the folder ready for another start().
void PulseAudioServer::kill()
{
    stopTone();
    m_server.kill();
    m_server.waitForFinished(5000);
    // What it left would read as a server up before the next one is.
    QFile::remove(m_dir.path() + QStringLiteral("/native"));
    QFile::remove(m_dir.path() + QStringLiteral("/mic.fifo"));
}

// Can be called when nothing plays: joinable() is false then. Otherwise it waits for the writer,
// which looks at the flag after each sleep of about 20 ms.
void PulseAudioServer::stopTone()
{
    m_playing = false;
    if (m_writer.joinable())
        m_writer.join();
}

} // namespace murmela::test
