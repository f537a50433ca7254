// The memory a compose request keeps after the service answered 200 MB (a refusal whose text
// never ends), which the client drops at its 64 MiB cap. The answer comes from a second process
// (this program run with --serve), so that the figures are the client's alone.
//
//   build/bench/bench_compose
//
// Counters: the resident memory over the start once the request failed and the event loop
// released the reply ("kept_MB"), and the peak while it ran ("peak_MB").

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "compose/client/ComposeClient.h"
#include "support/TestCoro.h"

#include "PeakMemory.h"

namespace {

constexpr qint64 kAnswerBytes = 200LL * 1024 * 1024;
constexpr qint64 kPiece = 1024 * 1024;

// The second process: every request is answered with a 500 whose JSON text runs on for 200 MB,
// without a length, written as fast as the client reads it.
int serve()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    std::printf("%d\n", int(server.serverPort()));
    std::fflush(stdout);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            auto sent = std::make_shared<qint64>(-1);
            const auto more = [socket, sent] {
                if (*sent < 0) {
                    const QByteArray head = socket->readAll();
                    if (!head.contains("\r\n\r\n"))
                        return;
                    socket->write("HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\n"
                                  "Connection: close\r\n\r\n{\"error\":\"");
                    // The warm-up's answer is short.
                    *sent = head.contains("/small/") ? kAnswerBytes : 0;
                    if (*sent > 0)
                        socket->write("busy\"}");
                }
                static const QByteArray piece(kPiece, 'x');
                while (*sent < kAnswerBytes && socket->bytesToWrite() < 4 * kPiece) {
                    socket->write(piece);
                    *sent += kPiece;
                }
                if (*sent >= kAnswerBytes)
                    socket->disconnectFromHost();
            };
            QObject::connect(socket, &QTcpSocket::readyRead, socket, more);
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return QCoreApplication::exec();
}

void settle()
{
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void hugeRefusal(benchmark::State &state)
{
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(10000)) {
        state.SkipWithError("the answering process did not start");
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/v1").arg(QString::fromLatin1(server.readLine().trimmed()));
    murmela::ComposeClient::Request request;
    request.intent = QStringLiteral("compose");
    request.instruction = QStringLiteral("A note for the team");

    const auto once = [&](const QString &at) {
        try {
            murmela::test::runTask(murmela::ComposeClient::generate(at, QStringLiteral("tok"), request));
        } catch (const std::exception &) {
        }
        settle();
    };
    // The network layer's own first use (its thread, its buffers) is not the answer's.
    once(base + QStringLiteral("/small"));
    long kept = 0;
    long peak = 0;
    for (auto _ : state) {
        const long before = murmela::bench::residentKilobytes();
        murmela::bench::resetPeak();
        once(base);
        kept = murmela::bench::residentKilobytes() - before;
        peak = murmela::bench::peakKilobytes() - before;
    }
    state.counters["kept_MB"] = double(kept) / 1024;
    state.counters["peak_MB"] = double(peak) / 1024;
    server.kill();
    server.waitForFinished();
}
BENCHMARK(hugeRefusal)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--serve")
        return serve();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
