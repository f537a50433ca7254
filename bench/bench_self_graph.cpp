// The knowledge graph view made for a graph that arrives (1,000 and 20,000 entities), and its layout
// step, the hand-over of a worker's step and one canvas frame (filter, edges and nodes painted into
// a 640 × 420 picture) at 200, 1,000 and 3,000 entities with two edges each.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_self_graph
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "self/ui/graph/SelfGraphView.h"

using namespace murmela;

namespace {

const QStringList kKinds {QStringLiteral("person"), QStringLiteral("project"), QStringLiteral("goal"),
    QStringLiteral("topic"), QStringLiteral("event")};

SelfGraph::Snapshot graphOf(int count)
{
    SelfGraph::Snapshot graph;
    for (int i = 0; i < count; ++i) {
        GraphClient::Entity entity;
        entity.id = QStringLiteral("entity-%1").arg(i);
        entity.kind = kKinds.at(i % kKinds.size());
        entity.name = QStringLiteral("Entity number %1").arg(i);
        graph.entities.append(entity);
    }
    for (int i = 0; i < count; ++i) {
        for (const int step : {1, 7}) {
            graph.edges.append({QStringLiteral("edge-%1-%2").arg(i).arg(step), QStringLiteral("entity-%1").arg(i),
                QStringLiteral("entity-%1").arg((i + step) % count), QStringLiteral("knows"), {}, {}});
        }
    }
    return graph;
}

void layoutStep(benchmark::State &state)
{
    const SelfGraph::Snapshot graph = graphOf(int(state.range(0)));
    SelfGraph::Layout layout;
    layout.seed(graph);
    const SelfGraph::Filter filter = SelfGraph::Filter::compute(graph, {}, QStringLiteral("entity-3"));
    for (auto _ : state) {
        layout.step(graph, filter.visibleEdges(graph), filter.selectedID);
        benchmark::DoNotOptimize(layout.nodes().constData());
    }
}

// What a frame works out before it paints: the filter once, the visible edges and their ends.
void frameModel(benchmark::State &state)
{
    const SelfGraph::Snapshot graph = graphOf(int(state.range(0)));
    SelfGraph::Layout layout;
    layout.seed(graph);
    for (auto _ : state) {
        const SelfGraph::Filter filter = SelfGraph::Filter::compute(graph, {}, QStringLiteral("entity-3"));
        double sum = 0;
        for (const qsizetype index : filter.visibleEdges(graph)) {
            const auto from = layout.nodePoint(graph.edges.at(index).from_entity_id);
            const auto to = layout.nodePoint(graph.edges.at(index).to_entity_id);
            if (from && to)
                sum += from->x() - to->x();
        }
        for (const SelfGraphSimNode &node : layout.nodes())
            sum += filter.dimmed(node.id) + filter.highlighted(node.id);
        benchmark::DoNotOptimize(sum);
    }
}

// What the main thread does with a step made on the worker: taking its positions over.
void handOver(benchmark::State &state)
{
    const SelfGraph::Snapshot graph = graphOf(int(state.range(0)));
    SelfGraph::Layout layout;
    layout.seed(graph);
    SelfGraph::Layout worker = layout;
    worker.step(graph, {}, std::nullopt);
    for (auto _ : state) {
        layout.setNodes(worker.nodes(), 1);
        benchmark::DoNotOptimize(layout.nodes().constData());
    }
}

// What the main thread paints when the worker paints the frames: one finished picture.
void frameShown(benchmark::State &state)
{
    QImage frame(640, 420, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    QImage screen(640, 420, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&screen);
        painter.drawImage(QPointF(), frame);
    }
}

void canvasFrame(benchmark::State &state)
{
    const SelfGraph::Snapshot graph = graphOf(int(state.range(0)));
    SelfGraph::Layout layout;
    layout.seed(graph);
    SelfGraph::Filter filter;
    SelfGraphCanvas canvas(graph, layout, filter);
    QImage image(640, 420, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        filter = SelfGraph::Filter::compute(graph, {}, QStringLiteral("entity-3")); // once a frame
        QPainter painter(&image);
        canvas.render(painter, QSizeF(640, 420));
    }
}

// What the main thread does when a graph arrives: the view made for it, its nodes seeded and
// listed, and its first frame painted.
void viewLoad(benchmark::State &state)
{
    const SelfGraph::Snapshot graph = graphOf(int(state.range(0)));
    for (auto _ : state) {
        SelfGraphView::Options options;
        options.runTimer = false;
        SelfGraphView view(graph, std::nullopt, options);
        view.resize(640, 900);
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(viewLoad)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(layoutStep)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(frameModel)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(handOver)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(frameShown)->Unit(benchmark::kMillisecond);
BENCHMARK(canvasFrame)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
