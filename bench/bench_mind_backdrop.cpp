// The Mind window's backdrop offscreen at 1440 x 900: one animation frame with both glows and the
// texture (the layers below the glows and the two blurred glows kept from the frame before, the
// glows moved); the first frame of another style (a hover preview), which draws those layers again
// and tints the kept glows; and the first frame at a new size, which blurs the glows again. Then
// two parts of those alone: the texture's blend and the larger glow's disc.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "mind/ui/style/MindTextureLayer.h"
#include "mind/ui/style/MindEnvironmentBackdrop.h"

using namespace murmela;

namespace {

const QSize kSize(1440, 900);

MindBackdropModel paperModel()
{
    MindEnvironmentLook look;
    look.effectIntensity = 2;
    return MindBackdropModel::of(MindReadingStyleId::Paper, look);
}

void BM_BackdropFrame(benchmark::State &state)
{
    const MindBackdropModel model = paperModel();
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    MindBackdropCache cache;
    double drift = 0;
    for (auto _ : state) {
        QPainter painter(&target);
        MindEnvironmentBackdrop::paintFrame(painter, kSize, model, drift, cache);
        painter.end();
        drift = drift >= 1 ? 0 : drift + 1.0 / 60;
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BackdropFrame)->Unit(benchmark::kMillisecond);

void BM_BackdropNewStyle(benchmark::State &state)
{
    MindBackdropModel model = paperModel();
    const MindBackdropModel other = MindBackdropModel::of(MindReadingStyleId::Sepia, MindEnvironmentLook {});
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    MindBackdropCache cache;
    bool flip = false;
    for (auto _ : state) {
        // A hover preview: another style each frame.
        flip = !flip;
        QPainter painter(&target);
        MindEnvironmentBackdrop::paintFrame(painter, kSize, flip ? other : model, 0.5, cache);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BackdropNewStyle)->Unit(benchmark::kMillisecond);

void BM_BackdropNewSize(benchmark::State &state)
{
    const MindBackdropModel model = paperModel();
    QImage target(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The window resized: the discs are blurred again.
        MindBackdropCache cache;
        QPainter painter(&target);
        MindEnvironmentBackdrop::paintFrame(painter, kSize, model, 0.5, cache);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BackdropNewSize)->Unit(benchmark::kMillisecond);

void BM_BackdropTexture(benchmark::State &state)
{
    // The style's texture laid over the canvas in soft light, the largest part of a new style.
    const MindBackdropModel model = paperModel();
    const QImage tile = MindTextureLayer::tile(*model.texture);
    QImage canvas(kSize, QImage::Format_RGB32);
    canvas.fill(model.page);
    for (auto _ : state) {
        MindEnvironmentBackdrop::softLightTiled(canvas, tile, 0.5);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_BackdropTexture)->Unit(benchmark::kMillisecond);

void BM_BackdropGlowMask(benchmark::State &state)
{
    // The larger glow's blurred disc at a new size.
    for (auto _ : state) {
        const QImage mask = MindEnvironmentBackdrop::glowMask(
            MindBackdropModel::accentDiameter(kSize), MindBackdropModel::kAccentBlur);
        benchmark::DoNotOptimize(mask.constBits());
    }
}
BENCHMARK(BM_BackdropGlowMask)->Unit(benchmark::kMillisecond);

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
