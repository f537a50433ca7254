// The sources graph offscreen at 100 and 1,000 sources with three edges per source: a paint of the
// drawing surface at the column's size (its lines kept from the paint before), a kind switched off
// or on (the lines drawn again), the ring laid out again with every label cut anew when the sources
// change, the 768 x 848 export picture, and finding the node under a press.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "mind/ui/graph/MindGraphCanvas.h"
#include "mind/ui/graph/MindGraphPane.h"

using namespace murmela;

namespace {

QList<MindClient::Source> benchSources(int n, const QString &prefix)
{
    QList<MindClient::Source> sources;
    sources.reserve(n);
    for (int i = 0; i < n; ++i) {
        MindClient::Source source;
        source.id = prefix + QString::number(i);
        source.title = QStringLiteral("A source with a rather long title number %1").arg(i);
        source.type = QStringLiteral("pdf");
        source.status = i % 7 ? QStringLiteral("ready") : QStringLiteral("processing");
        sources.append(source);
    }
    return sources;
}

QList<MindClient::SourceEdge> benchEdges(const QList<MindClient::Source> &sources)
{
    QList<MindClient::SourceEdge> edges;
    const qsizetype n = sources.size();
    edges.reserve(3 * n);
    for (qsizetype i = 0; i < n; ++i) {
        for (int k = 1; k <= 3; ++k) {
            MindClient::SourceEdge edge;
            edge.id = QString::number(i * 3 + k);
            edge.from_source_id = sources.at(i).id;
            edge.to_source_id = sources.at((i * 7 + k * 13) % n).id;
            edge.edge_kind = MindGraphKinds::raw(int((i + k) % MindGraphKinds::kCount));
            edge.weight = double(k) * 0.5;
            edges.append(edge);
        }
    }
    return edges;
}

void BM_GraphPaint(benchmark::State &state)
{
    const QList<MindClient::Source> sources = benchSources(int(state.range(0)), QStringLiteral("s"));
    MindGraphCanvas canvas;
    canvas.resize(300, 320);
    canvas.setGraph(sources, MindGraphPane::ringPositions(sources), benchEdges(sources));
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        canvas.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["nodes"] = double(canvas.scene().nodes.size());
    state.counters["lines"] = double(canvas.scene().lines.size());
}
BENCHMARK(BM_GraphPaint)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A kind switched off or on: the same nodes, the lines drawn again.
void BM_GraphFilterToggle(benchmark::State &state)
{
    const QList<MindClient::Source> sources = benchSources(int(state.range(0)), QStringLiteral("s"));
    const QHash<QString, QPointF> positions = MindGraphPane::ringPositions(sources);
    const QList<MindClient::SourceEdge> all = benchEdges(sources);
    QList<MindClient::SourceEdge> some;
    for (const MindClient::SourceEdge &edge : all) {
        if (edge.edge_kind != QStringLiteral("related"))
            some.append(edge);
    }
    MindGraphCanvas canvas;
    canvas.resize(300, 320);
    canvas.setGraph(sources, positions, all);
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    bool flip = false;
    for (auto _ : state) {
        canvas.setGraph(sources, positions, flip ? all : some);
        flip = !flip;
        canvas.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GraphFilterToggle)->Arg(1000)->Unit(benchmark::kMillisecond);

// Every change of the ids lays the ring out again and cuts every label anew.
void BM_GraphSourcesChange(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QList<MindClient::Source> first = benchSources(n, QStringLiteral("a"));
    const QList<MindClient::Source> second = benchSources(n, QStringLiteral("b"));
    MindGraphPane pane(QStringLiteral("n1"), first, std::nullopt);
    bool flip = false;
    for (auto _ : state) {
        pane.setSources(flip ? first : second);
        flip = !flip;
    }
}
BENCHMARK(BM_GraphSourcesChange)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GraphExportImage(benchmark::State &state)
{
    const QList<MindClient::Source> sources = benchSources(int(state.range(0)), QStringLiteral("s"));
    MindGraphPane pane(QStringLiteral("n1"), {}, std::nullopt);
    pane.setSources(sources);
    for (auto _ : state) {
        QImage image = pane.renderExportImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GraphExportImage)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_GraphNodeAt(benchmark::State &state)
{
    const QList<MindClient::Source> sources = benchSources(int(state.range(0)), QStringLiteral("s"));
    MindGraphCanvas canvas;
    canvas.setGraph(sources, MindGraphPane::ringPositions(sources), {});
    const QFont font = MindGraphCanvas::labelFont();
    const QSizeF size(300, 320);
    int i = 0;
    for (auto _ : state) {
        // Points around the ring, so that some presses hit and some miss.
        const QPointF point(150 + 100 * std::cos(i * 0.37), 160 + 100 * std::sin(i * 0.37));
        auto hit = MindGraphCanvas::nodeAt(canvas.scene(), size, font, point);
        benchmark::DoNotOptimize(hit);
        ++i;
    }
}
BENCHMARK(BM_GraphNodeAt)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
