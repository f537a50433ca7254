// Five audio overviews of 19 MB of audio each, listed, previewed and played: how long the main
// thread is held at a stretch, how many Base64 decodes run, and the peak memory against the
// reply's size. A plain program: build/bench/bench_mind_artifacts
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QTextBrowser>

#include <QCoro/QCoroTask>

#include "MindMapDrag.h"
#include "mind/client/MindClient.h"
#include "mind/records/MindAPIItemList.h"
#include "mind/ui/artifacts/MindAudioBytes.h"
#include "mind/chat/MindArtifactParse.h"
#include "mind/ui/artifacts/MindAudioOverviewPlayer.h"
#include "mind/ui/artifacts/MindDataTableView.h"
#include "mind/ui/artifacts/MindMapCanvasView.h"
#include "mind/ui/artifacts/MindPagedTextView.h"
#include "mind/ui/artifacts/MindLazyAudioClip.h"
#include "mind/ui/artifacts/MindSlideCarouselView.h"
#include "PeakMemory.h"
#include "StretchWatch.h"
#include "support/FakeService.h"
#include "mind/ui/artifacts/FakeAudioClip.h"

using namespace murmela;
using namespace murmela::test;
using murmela::bench::StretchWatch;

using murmela::bench::peakKilobytes;
using murmela::bench::resetPeak;

namespace {

constexpr int kArtifacts = 5;
constexpr qsizetype kAudioBytes = 19 * 1024 * 1024;

// The reply as the service sends it, written out directly so that making it costs no more than
// the text itself.
QByteArray artifactList()
{
    QByteArray text = "{\"items\":[";
    QRandomGenerator generator(11);
    for (int i = 0; i < kArtifacts; ++i) {
        QByteArray audio(kAudioBytes, Qt::Uninitialized);
        generator.fillRange(reinterpret_cast<quint32 *>(audio.data()), audio.size() / 4);
        if (i > 0)
            text += ',';
        text += "{\"id\":\"a" + QByteArray::number(i)
            + "\",\"notebook_id\":\"n1\",\"type\":\"audio_overview\","
              "\"title\":\"Overview "
            + QByteArray::number(i)
            + "\",\"created_at\":\"2026-12-19T10:00:00Z\","
              "\"body_json\":{\"audio_mime\":\"audio/wav\",\"script\":\"The hosts talk.\",\"chapters\":["
              "{\"id\":\"c1\",\"title\":\"Start\",\"start_sec\":0},{\"id\":\"c2\",\"title\":\"Middle\",\"start_sec\":"
              "300}],"
              "\"audio_base64\":\"";
        text += audio.toBase64();
        text += "\"}}";
    }
    text += "]}";
    return text;
}

// A report of about 10 MiB as a service writes one: sections of prose, each with a table of a
// few dozen rows.
QString longReport()
{
    QString text;
    text.reserve(10 * 1024 * 1024 + 4096);
    for (int section = 0; text.size() < 10 * 1024 * 1024; ++section) {
        text += QStringLiteral("## Finding %1\n\n").arg(section);
        for (int line = 0; line < 40; ++line)
            text += QStringLiteral("The tide tables of the harbour show a rise of %1 cm over the season, as the "
                                   "survey of the year before had said they would.\n")
                        .arg(line);
        text += QStringLiteral("\n| Month | Rise | Note |\n|---|---|---|\n");
        for (int row = 0; row < 30; ++row)
            text += QStringLiteral("| %1 | %2 cm | measured at the pier |\n").arg(row).arg(row * 3);
        text += u'\n';
    }
    return text;
}

// Shows `widget` and turns the event loop until it has painted and gone quiet: the time of the
// first showing at a stretch, and the longest stretch after it.
std::pair<double, double> shown(QWidget *widget)
{
    QElapsedTimer clock;
    clock.start();
    widget->resize(720, 600);
    widget->show();
    QCoreApplication::processEvents();
    const double first = double(clock.nsecsElapsed()) / 1e6;
    StretchWatch watch;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return {first, watch.longestMs()};
}

template <typename Done> bool waitFor(Done done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    AudioClipPlayer::setFactory([] { return std::make_unique<FakeAudioClip>(); });

    // The service answers from a thread of its own, so that its writing is not counted as ours.
    QThread serviceThread;
    serviceThread.start();
    FakeService *service = nullptr;
    double replyMb = 0;
    QObject anchor;
    anchor.moveToThread(&serviceThread);
    bool started = false;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            service = new FakeService;
            started = service->start();
            const QByteArray reply = artifactList();
            replyMb = double(reply.size()) / (1024 * 1024);
            service->addRoute("GET", QStringLiteral("/v1/mind/notebooks/warm/artifacts"),
                FakeResponse::raw(200, "{\"items\":[]}", "application/json"));
            service->addRoute("GET", QStringLiteral("/v1/mind/notebooks/n1/artifacts"),
                FakeResponse::raw(200, reply, "application/json"));
        },
        Qt::BlockingQueuedConnection);
    if (!started)
        return 1;
    std::printf("reply: %.1f MB of JSON, %d audio overviews of %.0f MB of audio each\n", replyMb, kArtifacts,
        double(kAudioBytes) / (1024 * 1024));
    FakeService &fake = *service;
    QCoreApplication::processEvents();
    const long before = peakKilobytes();
    resetPeak();
    const long baseline = peakKilobytes();

    // A first small request pays for the network stack's setup, as the running window has long done.
    {
        bool warm = false;
        auto small = [&]() -> QCoro::Task<void> {
            try {
                co_await MindClient::listArtifacts(
                    fake.baseUrl(QStringLiteral("/v1")).toString(), QStringLiteral("tok"), QStringLiteral("warm"));
            } catch (const std::exception &) {
            }
            warm = true;
        };
        auto warming = small();
        waitFor([&] { return warm; }, 10000);
    }

    StretchWatch watch;
    QElapsedTimer clock;
    clock.start();
    std::optional<QList<MindClient::Artifact>> artifacts;
    bool failed = false;
    auto list = [&]() -> QCoro::Task<void> {
        try {
            artifacts = co_await MindClient::listArtifacts(
                fake.baseUrl(QStringLiteral("/v1")).toString(), QStringLiteral("tok"), QStringLiteral("n1"));
        } catch (const std::exception &) {
            failed = true;
        }
    };
    auto task = list();
    if (!waitFor([&] { return artifacts.has_value() || failed; }, 120000) || failed) {
        std::printf("the list did not arrive\n");
        return 1;
    }
    const double listMs = double(clock.nsecsElapsed()) / 1e6;
    const double listStretch = watch.longestMs();
    const long listPeak = peakKilobytes();

    // The players stand in a window already on screen with its texts, as they do in the studio:
    // the process's first window and first text (the platform's backing store, the font
    // database, the style's first polish: about 20 ms here) are not theirs.
    QWidget studio;
    auto *column = new QVBoxLayout(&studio);
    column->addWidget(new QLabel(QStringLiteral("Studio")));
    column->addWidget(new QPushButton(QStringLiteral("Audio overview")));
    studio.resize(480, 900);
    studio.show();
    waitFor([] { return false; }, 50);

    // Each overview previewed and played twice (play, pause, play), one after the other: the audio
    // decodes once.
    watch.restart();
    clock.restart();
    const int decodesBefore = MindAudioBytes::decodeCount();
    QList<MindAudioOverviewPlayer *> players;
    for (const MindClient::Artifact &artifact : *artifacts) {
        const MindClient::ArtifactBodyJSON &body = *artifact.body_json;
        auto *player = new MindAudioOverviewPlayer(new MindAudioBytes(*body.audio_base64), body.audioMimeResolved(),
            body.chapters.value_or(QList<MindClient::AudioChapterJSON>()), body.script, artifact.notebook_id,
            artifact.id, &studio);
        column->addWidget(player);
        player->show();
        player->togglePlayback();
        players.append(player);
        // The next one is opened on a later turn, as the next click comes.
        QCoreApplication::processEvents();
    }
    if (!waitFor([&] { return std::all_of(players.begin(), players.end(), [](auto *p) { return p->playing(); }); },
            120000)) {
        std::printf("the overviews did not start\n");
        return 1;
    }
    for (MindAudioOverviewPlayer *player : players) {
        player->togglePlayback();
        player->togglePlayback();
    }
    waitFor([] { return false; }, 300);
    const double playMs = double(clock.nsecsElapsed()) / 1e6;
    const double playStretch = watch.longestMs();
    const int decodes = MindAudioBytes::decodeCount() - decodesBefore;
    const long playPeak = peakKilobytes();
    qDeleteAll(players);
    QMetaObject::invokeMethod(
        service, [service] { delete service; }, Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();

    std::printf("resident before the list: %.0f MB (peak while making the reply: %.0f MB)\n", baseline / 1024.0,
        before / 1024.0);
    std::printf("list fetched and decoded: %.0f ms, longest main-thread stretch %.1f ms, peak %.0f MB "
                "(%.0f MB over the start, %.2f x the reply)\n",
        listMs, listStretch, listPeak / 1024.0, (listPeak - baseline) / 1024.0,
        (listPeak - baseline) / 1024.0 / replyMb);
    std::printf("%d overviews played (each play, pause, play): %.0f ms, %d decodes, longest main-thread stretch "
                "%.1f ms, peak %.0f MB (%.2f x the reply over the start)\n",
        int(players.size()), playMs, decodes, playStretch, playPeak / 1024.0, (playPeak - baseline) / 1024.0 / replyMb);
    // For comparison: the same list decoded where the reply arrives, on the main thread.
    {
        const QByteArray reply = artifactList();
        QElapsedTimer decode;
        decode.start();
        const QList<MindClient::Artifact> again = MindClient::decodeItemList<MindClient::Artifact>(reply);
        std::printf("the same list decoded on the main thread instead: %.0f ms at a stretch (%d artifacts)\n",
            double(decode.nsecsElapsed()) / 1e6, int(again.size()));
    }

    // A report of 10 MiB previewed as the studio does: its first table above the text.
    {
        const QString report = longReport();
        const double reportMb = double(report.size()) * 2 / (1024 * 1024);
        resetPeak();
        const long start = peakKilobytes();
        QElapsedTimer clock;
        clock.start();
        auto *preview = new QWidget;
        auto *column = new QVBoxLayout(preview);
        if (const auto table = MindArtifactParse::markdownTable(report))
            column->addWidget(new MindDataTableView(*table));
        auto *text = new MindPagedTextView(report);
        text->browser()->setMaximumHeight(280);
        column->addWidget(text);
        const double made = double(clock.nsecsElapsed()) / 1e6;
        const auto [first, after] = shown(preview);
        text->showPage(text->pageCount() / 2);
        QElapsedTimer turn;
        turn.start();
        text->browser()->repaint();
        const double pageTurn = double(turn.nsecsElapsed()) / 1e6;
        std::printf("report of %.1f MB of text (%lld pages): made %.1f ms, shown %.1f ms, longest stretch after "
                    "%.1f ms, a page turned and painted %.1f ms, peak %.0f MB over the start\n",
            reportMb, qlonglong(text->pageCount()), made, first, after, pageTurn, (peakKilobytes() - start) / 1024.0);
        delete preview;
    }

    // A mind map of 20,000 nodes, opened and dragged.
    {
        const QList<MindClient::MindMapNode> nodes = murmela::bench::twentyThousandMapNodes();
        QElapsedTimer clock;
        clock.start();
        auto *map = new MindMapCanvasView(nodes, QStringLiteral("root"));
        const double made = double(clock.nsecsElapsed()) / 1e6;
        const auto [first, after] = shown(map);
        const auto [median, longest] = murmela::bench::paintedDragSteps(map);
        std::printf("mind map of %d nodes: laid out %.1f ms, shown %.1f ms, longest stretch after %.1f ms, a drag "
                    "step painted %.2f ms median, %.2f ms longest\n",
            int(nodes.size()), made, first, after, median, longest);
        delete map;
    }
    return 0;
}
