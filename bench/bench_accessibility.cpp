// Reads the focused field the way a press does, through AT-SPI, from another process's window of
// 3,000 accessible labels around that field. It starts a desktop of its own (Xvfb, D-Bus, the
// AT-SPI bus, openbox): run it as it is, build/bench/bench_accessibility
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>

#include "platform/linux/AtspiAccessibility.h"
#include "support/DesktopSession.h"

namespace {

void FocusedFieldAmid3000Widgets(benchmark::State &state)
{
    murmela::AtspiAccessibility accessibility;
    if (!accessibility.enable()) {
        state.SkipWithError("accessibility could not be enabled");
        return;
    }
    murmela::test::TestField field;
    if (!field.isRunning() || !field.show(QStringLiteral("crowd"))
        || !field.set(QStringLiteral("Dear Anna, "), 11, 0)) {
        state.SkipWithError("the crowded window did not show");
        return;
    }
    const auto isTheField = [&](const std::optional<murmela::FocusedText> &read) {
        return read && read->pid == field.pid() && read->value == QLatin1String("Dear Anna, ");
    };
    if (!QTest::qWaitFor([&] { return isTheField(accessibility.focusedText()); }, 30000)) {
        state.SkipWithError("the focused field was never read");
        return;
    }
    for (auto _ : state) {
        const auto read = accessibility.focusedText();
        if (!isTheField(read)) {
            state.SkipWithError("a read missed the focused field");
            return;
        }
        benchmark::DoNotOptimize(read);
    }
    // Nodes visited in search of the focus: none once the focus events tell where it is.
    state.counters["searched_nodes"] = accessibility.searchedNodes();
}

BENCHMARK(FocusedFieldAmid3000Widgets)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The last resort: a first read where no focus event came (the focus was placed before the
// connection), answered by searching the window, which sits 1,500 labels in.
void FocusedFieldAmid3000WidgetsBySearch(benchmark::State &state)
{
    murmela::test::TestField field;
    {
        murmela::AtspiAccessibility accessibility;
        if (!accessibility.enable() || !field.isRunning() || !field.show(QStringLiteral("crowd"))
            || !field.set(QStringLiteral("Dear Anna, "), 11, 0)) {
            state.SkipWithError("the crowded window did not show");
            return;
        }
        if (!QTest::qWaitFor(
                [&] {
                    const auto read = accessibility.focusedText();
                    return read && read->pid == field.pid();
                },
                30000)) {
            state.SkipWithError("the focused field was never read");
            return;
        }
    }
    int searched = 0;
    for (auto _ : state) {
        murmela::AtspiAccessibility accessibility;
        const auto read = accessibility.focusedText();
        if (!read || read->pid != field.pid()) {
            state.SkipWithError("the search missed the focused field");
            return;
        }
        searched = accessibility.searchedNodes();
    }
    state.counters["searched_nodes"] = searched;
}

BENCHMARK(FocusedFieldAmid3000WidgetsBySearch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    murmela::test::DesktopSession desktop;
    if (!desktop.isValid()) {
        qCritical("the bench desktop did not start: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    QApplication application(argc, argv);
    if (!desktop.waitForAccessibilityBus()) {
        qCritical("the bench desktop did not start: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
