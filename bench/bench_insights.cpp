// The usage dashboard's figures over the newest 5,000 insight events of about 90 days.
//
// summary is computeSummary of the week over the events already read (the streaks, heatmap and
// months included); read is the local database's read of them (the date parsing with it); reload
// is the model's whole reload: one read, the week's summary and today's, the streak notices and the
// goal check, without the Mind counters (signed out). window first paint is the Insights window
// as a user opens it on its Usage screen (offscreen unless QT_QPA_PLATFORM says otherwise): from
// its construction to the first paint, the dashboard's cards built over the same events.

#include <benchmark/benchmark.h>

#include <random>

#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "BenchWindow.h"
#include "base/Dates.h"
#include "insights/analytics/InsightsSummaryAnalytics.h"
#include "insights/model/InsightsViewModel.h"
#include "insights/ui/InsightsDashboardView.h"
#include "insights/ui/InsightsShellView.h"
#include "storage/LocalDatabase.h"

namespace {

using namespace murmela;

constexpr int kEvents = 5000;

std::unique_ptr<QTemporaryDir> g_home;

void fill()
{
    g_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(g_home->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(g_home->path() + QStringLiteral("/.config")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(g_home->path() + QStringLiteral("/.state")));
    LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
    for (int i = 0; i < kEvents; ++i)
        LocalDatabase::shared().insertInsightsEvent(1000, 1, 1, {}, QString(), QString(), QString(), QString());
    // Spread over 90 days up to now, in many applications and the six categories.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> words(0, 120);
    const char *const categories[]
        = {"ai_prompts", "emails", "work_messages", "personal_messages", "documents", "other_tasks"};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(LocalDatabase::shared().databasePath()).constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kEvents; ++i) {
        const QDateTime at = now.addSecs(-qint64(90) * 86400 * (kEvents - i) / kEvents);
        const QByteArray sql
            = QStringLiteral("UPDATE insights_events SET created_at='%1', word_count=%2, duration_ms=%3, "
                             "app_name='App %4', insights_category='%5' WHERE id=%6")
                  .arg(Dates::toIso8601(at))
                  .arg(words(random))
                  .arg(2000 + i % 40000)
                  .arg(i % 23)
                  .arg(QLatin1String(categories[i % 6]))
                  .arg(i + 1)
                  .toUtf8();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void summary(benchmark::State &state)
{
    const QList<InsightsSessionEvent> events = LocalDatabase::shared().insightsEvents(kEvents);
    for (auto _ : state)
        benchmark::DoNotOptimize(InsightsAnalytics::computeSummary(events, InsightsPeriod::Week, 4, 0));
    state.counters["events"] = double(events.size());
}

void read(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalDatabase::shared().insightsEvents(kEvents));
}

void reload(benchmark::State &state)
{
    InsightsViewModel model;
    for (auto _ : state)
        model.reload();
    state.counters["words"] = model.summary().totalWords;
}

void windowFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        InsightsShellView::Screens screens;
        screens.usage = [] { return new InsightsDashboardView(new InsightsViewModel); };
        InsightsShellView window(std::move(screens), {}, InsightsTab::Usage);
        bench::PaintLatch count;
        count.watch(window);
        window.resize(960, 680);
        window.show();
        const bool painted = bench::untilPainted(count);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!painted)
            state.SkipWithError("the window did not paint");
    }
}

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenByDefault();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    fill();
    benchmark::RegisterBenchmark("summary of 5,000", &summary)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("read of 5,000", &read)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("reload", &reload)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("window first paint", &windowFirstPaint)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LocalDatabase::replaceShared(nullptr);
    return 0;
}
