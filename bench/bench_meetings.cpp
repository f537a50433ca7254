// A three-hour meeting (346 MB of samples, paused twice: one segment, the input held open across
// the pauses) stopped and saved: the whole save and the longest stretch the main thread is held;
// then its WAV uploaded to a loopback storage that discards what it receives, with the process's
// peak memory over its baseline.
//   build/bench/bench_meetings
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "PeakMemory.h"
#include "StretchWatch.h"
#include "dictation/audio/AudioRecorder.h"
#include "meetings/client/MeetingsClient.h"
#include "meetings/recorder/MeetingAudioSource.h"
#include "meetings/recorder/MeetingRecorderController.h"
#include "meetings/store/MeetingAudioStore.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"

using namespace murmela;

using murmela::bench::peakKilobytes;
using murmela::bench::resetPeak;

namespace {

constexpr qint64 kHourBytes = 3600LL * 32000;

// Each start copies the prepared three hours into the recording's folder (outside the measured
// stop), as the recorder's segment stands after three hours; its stop hands it over as the
// recorder hands over a finished segment. The join writes into it, so every run gets a fresh copy.
class PreparedSource final : public MeetingAudioSource
{
public:
    explicit PreparedSource(QString recording)
        : m_recording(std::move(recording))
    {
    }
    void start(const QString &folder) override
    {
        QDir().mkpath(folder);
        m_segment = QDir(folder).filePath(QStringLiteral("segment.wav"));
        if (!QFile::copy(m_recording, m_segment))
            m_segment.clear();
    }
    void hold() override { }
    void resume() override { }
    std::optional<QString> stop(bool) override
    {
        const QString segment = std::exchange(m_segment, QString());
        if (segment.isEmpty())
            return std::nullopt;
        return segment;
    }
    float currentLevel() const override { return 0; }
    qint64 recordedMs() const override { return m_segment.isEmpty() ? 0 : kThreeHoursMs; }
    std::optional<QString> writeFailure() const override { return std::nullopt; }

private:
    static constexpr qint64 kThreeHoursMs = 3 * 3600 * 1000;
    QString m_recording;
    QString m_segment;
};

// Takes one PUT, throws its body away as it arrives and answers 200 once all of it is in.
class DiscardingStorage final : public QTcpServer
{
public:
    DiscardingStorage()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                auto *state = new std::pair<QByteArray, qint64>({}, -1);
                connect(socket, &QTcpSocket::readyRead, socket, [socket, state] {
                    if (state->second < 0) {
                        state->first += socket->readAll();
                        const qsizetype end = state->first.indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        const QByteArray head = state->first.left(end).toLower();
                        const qsizetype at = head.indexOf("content-length:");
                        state->second = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                        state->second -= state->first.size() - end - 4;
                        state->first.clear();
                    } else {
                        state->second -= socket->read(1 << 20).size();
                        while (socket->bytesAvailable() > 0)
                            state->second -= socket->read(1 << 20).size();
                    }
                    if (state->second <= 0)
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                });
                connect(socket, &QTcpSocket::disconnected, socket, [socket, state] {
                    delete state;
                    socket->deleteLater();
                });
            }
        });
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    test::TempHome home;
    const QString recording = home.filePath(QStringLiteral("three-hours.wav"));
    {
        const QByteArray block(1 << 20, '\x11');
        QFile file(recording);
        file.open(QIODevice::WriteOnly);
        // A segment as a kill would leave it: the header's sizes not yet written.
        file.write(AudioRecorder::wavHeader(0));
        for (qint64 left = 3 * kHourBytes; left > 0; left -= block.size())
            file.write(block.constData(), std::min<qint64>(left, block.size()));
    }

    auto *source = new PreparedSource(recording);
    MeetingRecorderController recorder {std::unique_ptr<MeetingAudioSource>(source)};
    recorder.setActiveMaxDurationSeconds(10801);
    for (const char *run : {"cold", "warm", "warm"}) {
        recorder.start();
        recorder.pauseRecording();
        recorder.resume();
        recorder.pauseRecording();
        recorder.resume();
        recorder.onTick();
        bench::StretchWatch watch;
        QElapsedTimer clock;
        clock.start();
        const auto saved = test::runTask(recorder.stopAndSave());
        const double totalMs = double(clock.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        std::printf("stop and save (%s): %.0f ms, longest main-thread stretch %.1f ms, %s\n", run, totalMs,
            watch.longestMs(), saved ? "saved" : "FAILED");
        if (!saved)
            return 1;
    }

    const QString wav = QDir(MeetingAudioStore::directory()).filePath(recorder.sessions().first().relpath);
    QThread storageThread;
    storageThread.start();
    DiscardingStorage *storage = nullptr;
    quint16 port = 0;
    QObject anchor;
    anchor.moveToThread(&storageThread);
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            storage = new DiscardingStorage;
            storage->listen(QHostAddress::LocalHost);
            port = storage->serverPort();
        },
        Qt::BlockingQueuedConnection);
    MeetingsClient::allowPlainLoopbackUploads(true);
    const QString address = QStringLiteral("http://127.0.0.1:%1/upload").arg(port);
    QCoreApplication::processEvents();
    resetPeak();
    const long baseline = peakKilobytes();
    QElapsedTimer clock;
    clock.start();
    bool uploaded = true;
    try {
        test::runTask(MeetingsClient::putAudio(address, wav, QStringLiteral("audio/wav")));
    } catch (const std::exception &error) {
        uploaded = false;
        std::printf("upload failed: %s\n", error.what());
    }
    const long peak = peakKilobytes();
    std::printf("upload of %.0f MB: %.0f ms, peak memory %.1f MiB over the baseline of %.0f MiB\n",
        double(QFileInfo(wav).size()) / 1e6, double(clock.elapsed()), double(peak - baseline) / 1024.0,
        double(baseline) / 1024.0);
    QMetaObject::invokeMethod(
        &anchor, [&] { delete storage; }, Qt::BlockingQueuedConnection);
    storageThread.quit();
    storageThread.wait();
    return uploaded ? 0 : 1;
}
