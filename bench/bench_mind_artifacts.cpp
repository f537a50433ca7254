// Five audio overviews of 19 MB of audio each, listed, previewed and played: how long the main
// thread is held at a stretch, how many Base64 decodes run, and the peak memory against the
// reply's size. A plain program: build/bench/bench_mind_artifacts
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "mind/MindClient.h"
#include "mind/records/MindAPIItemList.h"
#include "mind/ui/artifacts/MindAudioBytes.h"
#include "mind/ui/artifacts/MindAudioOverviewPlayer.h"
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

    // Each overview previewed and played twice (play, pause, play): the audio decodes once.
    watch.restart();
    clock.restart();
    const int decodesBefore = MindAudioBytes::decodeCount();
    QList<MindAudioOverviewPlayer *> players;
    for (const MindClient::Artifact &artifact : *artifacts) {
        const MindClient::ArtifactBodyJSON &body = *artifact.body_json;
        auto *player = new MindAudioOverviewPlayer(new MindAudioBytes(*body.audio_base64), body.audioMimeResolved(),
            body.chapters.value_or(QList<MindClient::AudioChapterJSON>()), body.script, artifact.notebook_id,
            artifact.id);
        player->show();
        player->togglePlayback();
        players.append(player);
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
    return 0;
}
