/*
 * Times turning one large artifact record from JSON text into its C++ type, its Base64 audio into
 * bytes, and the record back into text. All three benchmarks take their input from artifactText(),
 * which builds the JSON once per process, so their figures describe the same data. The two that
 * need a decoded record prepare it before their timing loop.
 */
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include "mind/records/ArtifactRecords.h"
#include "mind/records/MindCoding.h"

namespace {

// A video overview as the service sends it: 12 MB of Base64 audio, 40 slides and chapters, about
// 13 MB of JSON text in all.
const QByteArray &artifactText()
{
    // Built on the first call, which falls in a benchmark's setup and so outside the timed loop.
    // Being static, it outlives every reference handed out.
    static const QByteArray text = [] {
        // The size divides by 3, so Base64 gives 9 MiB * 4 / 3 = 12 MiB without padding. It also
        // divides by 4, so the fill below leaves no uninitialized byte.
        QByteArray audio(9 * 1024 * 1024, Qt::Uninitialized);
        // The fixed seed gives the same bytes in every run.
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32 *>(audio.data()), audio.size() / 4);
        QJsonArray slides;
        QJsonArray chapters;
        for (int i = 0; i < 40; ++i) {
            slides.append(QJsonObject {{QStringLiteral("title"), QStringLiteral("Slide %1").arg(i)},
                {QStringLiteral("bullets"), QJsonArray {QStringLiteral("one point"), QStringLiteral("another point")}},
                {QStringLiteral("narration"), QString(400, QLatin1Char('n'))}});
            // Chapter i points at slide i of the same pass; the last starts at 39 * 12.5 = 487.5
            // s, within the 500 s duration.
            chapters.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("c%1").arg(i)},
                {QStringLiteral("start_sec"), i * 12.5}, {QStringLiteral("slide_index"), i}});
        }
        const QJsonObject body {{QStringLiteral("title"), QStringLiteral("Deck")},
            {QStringLiteral("audio_base64"), QString::fromLatin1(audio.toBase64())},
            {QStringLiteral("audio_mime"), QStringLiteral("audio/mpeg")}, {QStringLiteral("slides"), slides},
            {QStringLiteral("chapters"), chapters}, {QStringLiteral("duration_sec"), 500}};
        const QJsonObject artifact {{QStringLiteral("id"), QStringLiteral("a1")},
            {QStringLiteral("notebook_id"), QStringLiteral("n1")},
            {QStringLiteral("type"), QStringLiteral("video_overview")},
            {QStringLiteral("title"), QStringLiteral("Overview")}, {QStringLiteral("body_json"), body},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-17T10:00:00Z")}};
        return QJsonDocument(artifact).toJson(QJsonDocument::Compact);
    }();
    return text;
}

// The whole artifact decoded on a worker thread while the caller waits; the audio stays Base64.
void artifactDecodeOffMainThread(benchmark::State &state)
{
    const QByteArray &text = artifactText();
    for (auto _ : state) {
        // Capturing by reference holds because the text is static and result() blocks until the
        // worker has finished.
        QFuture<murmela::MindClient::Artifact> work = QtConcurrent::run(
            [&text] { return murmela::MindClient::decodeRecord<murmela::MindClient::Artifact>(text); });
        benchmark::DoNotOptimize(work.result());
    }
    state.counters["json_mb"] = double(text.size()) / (1024 * 1024);
}
// Real time, since the calling thread's CPU time would miss the worker's decoding.
BENCHMARK(artifactDecodeOffMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// What playing costs on top, once: the Base64 audio turned into bytes.
void audioDecodeWhenPlayed(benchmark::State &state)
{
    const auto artifact = murmela::MindClient::decodeRecord<murmela::MindClient::Artifact>(artifactText());
    // Neither dereference is checked: both rely on artifactText() writing body_json and
    // audio_base64.
    const QByteArray &base64 = artifact.body_json->audio_base64->base64Text();
    for (auto _ : state)
        benchmark::DoNotOptimize(murmela::MindClient::Base64Audio::decodeNow(base64));
}
BENCHMARK(audioDecodeWhenPlayed)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writing the artifact back, as the cache does.
void artifactEncode(benchmark::State &state)
{
    const auto artifact = murmela::MindClient::decodeRecord<murmela::MindClient::Artifact>(artifactText());
    for (auto _ : state)
        benchmark::DoNotOptimize(murmela::MindClient::encodeRecordText(artifact));
}
BENCHMARK(artifactEncode)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
