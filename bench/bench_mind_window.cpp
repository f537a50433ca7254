// The Mind window as a user opens it, on the main thread (offscreen by default): a library of 2,000
// notebooks, then a notebook of 500 sources with a chat of 1,000 messages, both from the loopback
// fake service. Times to the first paint, the longest main-thread stretch while each loads, and the
// main-thread time of a scroll step (a wheel notch) in the chat and in the sources list; and the
// library's grid scrolled as a user scrolls, a notch every 50 ms; and a mind map of 20,000 nodes
// dragged in the studio column, at the display's scale and again at a scale of 2.
// A plain program: build/bench/bench_mind_window
#include <algorithm>
#include <cstdio>
#include <ctime>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "BenchWindow.h"
#include "MindMapDrag.h"
#include "StretchTrace.h"
#include "StretchWatch.h"
#include "foundation/appearance/AppearanceStore.h"
#include "foundation/ui/ApplicationTheme.h"
#include "mind/MindHost.h"
#include "mind/style/MindBackdropModel.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/library/MindLibraryHomePane.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/workspace/MindSourcesColumnPane.h"
#include "mind/ui/style/MindEnvironmentBackdrop.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/artifacts/MindMapCanvasView.h"
#include "mind/ui/chat/MindChatColumn.h"
#include "mind/ui/studio/MindStudioView.h"
#include "mind/stores/MindLocalStores.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "mind/window/MindWindowModel.h"
#include "support/FakeService.h"
#include "support/TempHome.h"

using namespace murmela;
using namespace murmela::test;
using murmela::bench::pause;
using murmela::bench::StretchWatch;

namespace {

constexpr int kNotebooks = 2000;
constexpr int kSources = 500;
constexpr int kMessages = 1000;
constexpr int kSteps = 200;
// A quick user's pace of wheel notches.
constexpr int kUserPauseMs = 50;
// The frames after the open's slices, for its queued shows and layouts.
constexpr int kSettleMs = 100;
// Long enough for the backdrop's slow drift to show in the figure.
constexpr int kIdleMs = 3000;
constexpr int kQuietMs = 2000;
const QString kWhen = QStringLiteral("2026-12-19T10:00:00Z");

class BenchHost final : public MindHost
{
public:
    QString base;
    QString apiBaseURL() const override { return base; }
    QCoro::Task<QString> validAccessToken(QString) override { co_return QStringLiteral("token"); }
    QCoro::Task<void> syncHistory(QString, QString) override { co_return; }
};

QByteArray items(const QJsonArray &array)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("items"), array}}).toJson(QJsonDocument::Compact);
}

QJsonArray notebooks()
{
    QJsonArray list;
    for (int i = 0; i < kNotebooks; ++i)
        list.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("n%1").arg(i)},
            {QStringLiteral("title"), QStringLiteral("Notebook %1 on the harbour's tides").arg(i)},
            {QStringLiteral("source_count"), i % 40}, {QStringLiteral("created_at"), kWhen},
            {QStringLiteral("updated_at"), kWhen}});
    return list;
}

QJsonArray sources()
{
    QJsonArray list;
    for (int i = 0; i < kSources; ++i)
        list.append(QJsonObject {{QStringLiteral("id"), QStringLiteral("s%1").arg(i)},
            {QStringLiteral("notebook_id"), QStringLiteral("n0")},
            {QStringLiteral("type"), i % 3 ? QStringLiteral("file") : QStringLiteral("website")},
            {QStringLiteral("title"), QStringLiteral("Tide table %1.pdf").arg(i)},
            {QStringLiteral("status"), QStringLiteral("ready")}, {QStringLiteral("created_at"), kWhen},
            {QStringLiteral("updated_at"), kWhen}});
    return list;
}

QJsonArray chat()
{
    QJsonArray list;
    for (int i = 0; i < kMessages; ++i) {
        const bool answer = i % 2;
        QJsonObject message {{QStringLiteral("id"), QStringLiteral("m%1").arg(i)},
            {QStringLiteral("role"), answer ? QStringLiteral("assistant") : QStringLiteral("user")},
            {QStringLiteral("content"),
                answer ? QStringLiteral("The spring tide peaks on the 21st [1]; high water at 06:12 and 18:40, "
                                        "a little later each day.\n\n- morning: 06:12\n- evening: 18:40")
                       : QStringLiteral("When does the spring tide peak?")},
            {QStringLiteral("created_at"), kWhen}};
        if (answer)
            message.insert(QStringLiteral("citations"),
                QJsonArray {
                    QJsonObject {{QStringLiteral("index"), 1}, {QStringLiteral("chunk_id"), QStringLiteral("c1")},
                        {QStringLiteral("source_id"), QStringLiteral("s0")},
                        {QStringLiteral("source_title"), QStringLiteral("Tide table 0.pdf")},
                        {QStringLiteral("excerpt"), QStringLiteral("the spring tide peaks on the 21st")}}});
        list.append(message);
    }
    return list;
}

// Runs the event loop until `done`, in turns as the application's own (QTest::qWaitFor sleeps 10 ms
// between its turns, which the open's StretchWatch counted as a stretch); false after a minute.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        pause(1);
    }
    return true;
}

// The scroll area under `root` with the longest way to scroll.
QAbstractScrollArea *longestScroll(QWidget *root)
{
    QAbstractScrollArea *longest = nullptr;
    for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>()) {
        if (area->isVisibleTo(root)
            && (!longest || area->verticalScrollBar()->maximum() > longest->verticalScrollBar()->maximum()))
            longest = area;
    }
    return longest;
}

double threadCpuMs();

// Main-thread time of one wheel notch each, drawn before the next: the median and the longest,
// and the median of its main-thread CPU time.
struct Steps
{
    double median = 0;
    double longest = 0;
    double cpu = 0;
};

Steps scrollSteps(QAbstractScrollArea *area)
{
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(bar->minimum());
    QApplication::processEvents();
    QList<double> steps;
    QList<double> cpu;
    for (int i = 0; i < kSteps; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuMs();
        if (bar->value() >= bar->maximum())
            bar->setValue(bar->minimum());
        else
            bar->setValue(bar->value() + bar->singleStep() * 3);
        const double scrolled = double(clock.nsecsElapsed()) / 1e6;
        area->viewport()->repaint();
        const double painted = double(clock.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        steps.append(double(clock.nsecsElapsed()) / 1e6);
        cpu.append(threadCpuMs() - cpuStart);
        murmela::bench::TracingApplication::mark(QStringLiteral("step %1 at %2: %3 ms (CPU %4 ms, scroll %5, paint %6)")
                                                     .arg(i)
                                                     .arg(bar->value())
                                                     .arg(steps.last(), 0, 'f', 1)
                                                     .arg(cpu.last(), 0, 'f', 1)
                                                     .arg(scrolled, 0, 'f', 1)
                                                     .arg(painted - scrolled, 0, 'f', 1));
    }
    std::sort(steps.begin(), steps.end());
    std::sort(cpu.begin(), cpu.end());
    return {steps.at(steps.size() / 2), steps.last(), cpu.at(cpu.size() / 2)};
}

struct UserScroll
{
    double median = 0; // a step: the scroll and the paint the window system asks for, ms
    double longest = 0;
    double stretch = 0; // the longest main-thread stretch in all, the pauses included, ms
    double cpu = 0; // the main thread's CPU time of a step, median, ms
    double stretchCpu = 0; // the main thread's CPU time in the longest stretch, ms
    const char *stretchIn = ""; // a step or a pause, where the longest stretch began
};

double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The share of a core the whole process takes while the event loop runs `ms` with nothing to do.
double idleShare(int ms)
{
    timespec start {}, end {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    QElapsedTimer wall;
    wall.start();
    pause(ms);
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    const double cpu = double(end.tv_sec - start.tv_sec) * 1e3 + double(end.tv_nsec - start.tv_nsec) / 1e6;
    return 100.0 * cpu / double(wall.elapsed());
}

// Wheel notches with a pause between them, each painted as the window system asks (the exposed
// strip), not repainted whole: what the grid does between a user's notches counts in the stretch.
UserScroll userScroll(QAbstractScrollArea *area)
{
    QScrollBar *bar = area->verticalScrollBar();
    bar->setValue(bar->minimum());
    QTest::qWait(500);
    QList<double> steps;
    QList<double> cpu;
    StretchWatch watch;
    for (int i = 0; i < kSteps; ++i) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuMs();
        watch.setWhat("step");
        if (bar->value() >= bar->maximum())
            bar->setValue(bar->minimum());
        else
            bar->setValue(bar->value() + bar->singleStep() * 3);
        QApplication::processEvents();
        steps.append(double(clock.nsecsElapsed()) / 1e6);
        cpu.append(threadCpuMs() - cpuStart);
        watch.setWhat("pause");
        pause(kUserPauseMs);
    }
    std::sort(steps.begin(), steps.end());
    std::sort(cpu.begin(), cpu.end());
    return {steps.at(steps.size() / 2), steps.last(), watch.longestMs(), cpu.at(cpu.size() / 2), watch.longestCpuMs(),
        watch.longestWhat()};
}

// What the open did after its first paint, until the chat scrolls.
struct Settled
{
    double slices = -1; // until no slice of the open was pending, ms; -1 when not waited for
    double stretch = 0; // the longest main-thread stretch meanwhile and in the frames after, ms
};

struct Opened
{
    bool done = false;
    double opened = 0; // from the start to the first paint, ms
    double stretch = 0; // the longest main-thread stretch meanwhile, ms
    double paint = 0; // one paint of the window as it then is, ms
    double firstPaint = 0; // the paint of what was loaded, ms
};

// Runs `start`, waits until `loaded`, paints: the times it took.
Opened open(QWidget &window, const std::function<void()> &start, const std::function<bool()> &loaded)
{
    Opened opened;
    murmela::bench::TracingApplication::mark(QStringLiteral("open"));
    StretchWatch watch;
    QElapsedTimer clock;
    clock.start();
    start();
    murmela::bench::TracingApplication::mark(
        QStringLiteral("started, %1 ms").arg(double(clock.nsecsElapsed()) / 1e6, 0, 'f', 1));
    if (!waitFor(loaded))
        return opened;
    murmela::bench::TracingApplication::mark(QStringLiteral("loaded"));
    const qint64 loadedAt = clock.nsecsElapsed();
    window.repaint();
    opened.opened = double(clock.nsecsElapsed()) / 1e6;
    opened.firstPaint = opened.opened - double(loadedAt) / 1e6;
    opened.stretch = watch.longestMs();
    clock.restart();
    window.repaint();
    opened.paint = double(clock.nsecsElapsed()) / 1e6;
    opened.done = true;
    return opened;
}

// Counts the paints `widget` gets while it lives.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    ~PaintCounter() override { m_widget->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;

private:
    QWidget *m_widget;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    murmela::bench::TracingApplication application(argc, argv);
    TempHome home;
    // The application's own style and palette, as the application installs them.
    ApplicationTheme theme(AppearanceStore::shared());
    FakeService fake;
    if (!fake.start())
        return 1;
    BenchHost host;
    host.base = fake.baseUrl(QStringLiteral("/v1/")).toString();
    MindHost::install(&host);
    const QByteArray sourceList = items(sources());
    fake.addRoute("GET", QStringLiteral("/v1/mind/notebooks"), FakeResponse::raw(200, items(notebooks())));
    QJsonObject detail {{QStringLiteral("id"), QStringLiteral("n0")},
        {QStringLiteral("title"), QStringLiteral("Notebook 0 on the harbour's tides")},
        {QStringLiteral("created_at"), kWhen}, {QStringLiteral("updated_at"), kWhen},
        {QStringLiteral("sources"), sources()}};
    fake.addRoute("GET", QStringLiteral("/v1/mind/notebooks/n0"), FakeResponse::json(200, detail));
    fake.addRoute("GET", QStringLiteral("/v1/mind/notebooks/n0/sources"), FakeResponse::raw(200, sourceList));
    fake.addRoute("GET", QStringLiteral("/v1/mind/notebooks/n0/chat"), FakeResponse::raw(200, items(chat())));
    fake.addRoute("GET", QStringLiteral("/v1/mind/notebooks/n0/lock"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("notebook_id"), QStringLiteral("n0")}, {QStringLiteral("locked"), false}}));
    // The open notebook's other reads answer as a healthy one's do: a failed one would stand as an
    // error row in the window the idle figures are taken of.
    const QJsonObject none {{QStringLiteral("items"), QJsonArray {}}};
    fake.addRoute("GET", QStringLiteral("/v1/mind/notebook-folders"), FakeResponse::json(200, none));
    fake.addRoute("GET", QStringLiteral("/v1/mind/notebooks/n0/artifacts"), FakeResponse::json(200, none));
    fake.addRoute("POST", QStringLiteral("/v1/mind/extract-actions"), FakeResponse::json(200, none));

    MindStoreWriter writer;
    const QString data = home.filePath(QStringLiteral(".murmela/"));
    MindOfflineCache cache(data + QStringLiteral("mind_offline_cache.json"), &writer);
    MindOutbox outbox(data + QStringLiteral("mind_outbox.json"), &writer);
    MindCache list(data + QStringLiteral("mind_cache.json"), &writer);
    MindOfflinePackStore packs(data + QStringLiteral("mind_offline_packs"), &writer);

    // The window's construction is one stretch of its own, before the show.
    QElapsedTimer constructing;
    constructing.start();
    const double constructCpuStart = threadCpuMs();
    MindView view(new MindWindowModel({&cache, &outbox, &list, &packs}));
    const double constructMs = double(constructing.nsecsElapsed()) / 1e6;
    const double constructCpuMs = threadCpuMs() - constructCpuStart;
    view.resize(1440, 900);
    const Opened library = open(
        view, [&] { view.show(); },
        [&] { return view.model()->notebooks().size() == kNotebooks && !view.model()->loading(); });
    if (!library.done)
        return 2;
    // The map's drag alone, as the run at a display scale of 2 does (below).
    const bool mapOnly = qEnvironmentVariableIsSet("MURMELA_BENCH_MAP_ONLY");
    Steps libraryStep;
    UserScroll libraryUser;
    double idleLibrary = 0;
    if (!mapOnly) {
        libraryStep = scrollSteps(longestScroll(view.router()->libraryHome()));
        libraryUser = userScroll(longestScroll(view.router()->libraryHome()));
        // The library sitting still in front, once its scroll's last loads have ended.
        view.activateWindow();
        pause(kQuietMs);
        idleLibrary = idleShare(kIdleMs);
    }
    const Opened notebook = open(
        view, [&] { view.model()->selectNotebook(QStringLiteral("n0")); },
        [&] {
            return view.model()->sources().size() == kSources && view.model()->chatMessages().size() == kMessages
                && !view.model()->busy();
        });
    if (!notebook.done)
        return 3;
    // The open's tail: the workspace's later slices, then a few frames for the first page's queued
    // show and layout, before the chat scrolls. MURMELA_BENCH_NO_SETTLE scrolls at once, as before.
    Settled settled;
    if (!qEnvironmentVariableIsSet("MURMELA_BENCH_NO_SETTLE")) {
        murmela::bench::TracingApplication::mark(QStringLiteral("settling"));
        StretchWatch watch;
        QElapsedTimer clock;
        clock.start();
        // Turns of the event loop as the application's own, not qWaitFor's sleeps.
        while (view.router()->workspace()->refreshPending()) {
            if (clock.elapsed() > 60000)
                return 4;
            pause(1);
        }
        settled.slices = double(clock.nsecsElapsed()) / 1e6;
        pause(kSettleMs);
        settled.stretch = watch.longestMs();
        murmela::bench::TracingApplication::mark(QStringLiteral("settled"));
    }
    // With MURMELA_BENCH_TRACE_MS and MURMELA_BENCH_IDLE set: what the open notebook does in a
    // second of sitting still (the scroll steps then come after its open has settled).
    if (murmela::bench::TracingApplication::tracing() && qEnvironmentVariableIsSet("MURMELA_BENCH_IDLE")) {
        QTest::qWait(500);
        murmela::bench::TracingApplication::countEvents(true);
        QTest::qWait(1000);
        murmela::bench::TracingApplication::countEvents(false);
    }
    Steps chatStep;
    Steps sourcesStep;
    double idleInFront = 0;
    double idleLeg = 0;
    if (!mapOnly) {
        chatStep = scrollSteps(longestScroll(view.chatColumn()));
        sourcesStep = scrollSteps(longestScroll(view.router()->workspace()->sourcesColumn()));
        // The open notebook sitting still: its window in front, then behind another one.
        view.activateWindow();
        // The scrolls' last loads (older messages, covers) end first: only the window at rest counts.
        pause(kQuietMs);
        idleInFront = idleShare(kIdleMs);
        // A few seconds fall where the glows go fast or slow: a whole leg of their way, out or back,
        // is what the window costs sitting still.
        idleLeg = idleShare(MindBackdropModel::kLegMilliseconds);
    }
    QWidget other;
    other.resize(320, 200);
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    pause(kSettleMs);
    const double idleBehind = mapOnly ? 0 : idleShare(kIdleMs);

    // A mind map of 20,000 nodes dragged: in the open notebook's studio column, then alone in a
    // window of its own, to tell what the window around it adds to a step.
    const QList<MindClient::MindMapNode> mapNodes = murmela::bench::twentyThousandMapNodes();
    const auto dragSteps = &murmela::bench::paintedDragSteps;
    // As a user drags: the button pressed on the map and the pointer moved through the window
    // system every 16 ms, 12 points at a time leftwards along the map and back (so that what is
    // dragged stays in view, and the pointer in the window), then let go; the paint comes when
    // the loop gets to it, the backdrop drifting meanwhile. Each step's time is its move, what
    // the loop ran until the map was painted, and any frame of the drift that fell in.
    const auto liveSteps = [](MindMapCanvasView *map) {
        QWindow *window = map->window()->windowHandle();
        const QPoint start = map->viewport()->mapTo(map->window(), map->viewport()->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QList<double> steps;
        for (int i = 0; i < 120; ++i) {
            const int leg = i % 40;
            const int along = leg < 20 ? leg + 1 : 39 - leg;
            QElapsedTimer step;
            step.start();
            QTest::mouseMove(window, start - QPoint(12 * along, along % 2 ? 3 : -3));
            QCoreApplication::processEvents();
            steps.append(double(step.nsecsElapsed()) / 1e6);
            // The loop waits for the next move as the application's own does, not spinning.
            pause(16);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, start);
        QCoreApplication::processEvents();
        std::sort(steps.begin(), steps.end());
        return std::tuple(steps.at(steps.size() / 2), steps.at(steps.size() * 9 / 10), steps.last());
    };
    // Each live drag: its steps, and how often the backdrop was painted meanwhile.
    struct LiveDrag
    {
        std::tuple<double, double, double> steps {-1, -1, -1};
        int backdropPaints = 0;
        int mapPaints = 0;
        bool driftingBefore = false;
        // Main-thread CPU over the whole drag, gaps included, a step's share: the paint may fall
        // in the gap, after the step's own turn of the loop.
        double cpuPerStep = 0;
    };
    const auto liveDrag = [&](MindMapCanvasView *map) {
        LiveDrag drag;
        PaintCounter paints(view.backdrop());
        PaintCounter mapPaints(map->viewport());
        drag.driftingBefore = view.backdrop()->isDrawingFrames();
        const double cpuStart = threadCpuMs();
        drag.steps = liveSteps(map);
        drag.cpuPerStep = (threadCpuMs() - cpuStart) / 120;
        drag.backdropPaints = paints.count;
        drag.mapPaints = mapPaints.count;
        return drag;
    };
    LiveDrag mapFirst;
    LiveDrag mapBehind;
    LiveDrag mapInFront;
    LiveDrag mapBehindAgain;
    std::pair<double, double> mapInWindow {-1, -1};
    auto *studioColumn = view.router()->workspace()->studio();
    if (auto *column = studioColumn ? qobject_cast<QBoxLayout *>(studioColumn->layout()) : nullptr) {
        auto *map = new MindMapCanvasView(mapNodes, QStringLiteral("root"));
        // At the column's top, where an opened map shows.
        column->insertWidget(0, map);
        map->show();
        pause(kSettleMs);
        // The map's first drag, as soon as it shows: what a first drag pays once is in it.
        mapFirst = liveDrag(map);
        // Behind the other window the drift holds still; in front it runs.
        mapBehind = liveDrag(map);
        other.hide();
        view.activateWindow();
        QApplication::setActiveWindow(&view);
        if (!QTest::qWaitForWindowActive(&view))
            std::printf("the Mind window did not become active: its drift stays still\n");
        pause(kSettleMs);
        mapInFront = liveDrag(map);
        // Behind again, to tell the drift from the order the drags ran in.
        other.show();
        other.activateWindow();
        QApplication::setActiveWindow(&other);
        pause(kSettleMs);
        mapBehindAgain = liveDrag(map);
        mapInWindow = dragSteps(map);
        delete map;
    }
    std::pair<double, double> mapAlone;
    {
        auto *map = new MindMapCanvasView(mapNodes, QStringLiteral("root"));
        map->resize(480, 320);
        map->show();
        pause(kSettleMs);
        mapAlone = dragSteps(map);
        delete map;
    }

    std::printf("the window's construction: %.1f ms (main-thread CPU %.1f ms)\n", constructMs, constructCpuMs);
    if (!mapOnly) {
        std::printf("library of %d notebooks: opened and painted %.0f ms (longest main-thread stretch %.1f ms, the "
                    "cards' first paint %.1f ms), a paint %.1f ms, a scroll step %.2f ms median (main-thread CPU "
                    "%.2f ms), %.2f ms longest\n",
            kNotebooks, library.opened, library.stretch, library.firstPaint, library.paint, libraryStep.median,
            libraryStep.cpu, libraryStep.longest);
        std::printf("  library scrolled a notch every %d ms: a step %.2f ms median (main-thread CPU %.2f ms), "
                    "%.2f ms longest; longest main-thread stretch %.1f ms (CPU %.1f ms, from a %s)\n",
            kUserPauseMs, libraryUser.median, libraryUser.cpu, libraryUser.longest, libraryUser.stretch,
            libraryUser.stretchCpu, libraryUser.stretchIn);
        std::printf("notebook of %d sources and %d messages: opened and painted %.0f ms (longest main-thread "
                    "stretch %.1f ms, the first paint of what was loaded %.1f ms), a paint %.1f ms\n",
            kSources, kMessages, notebook.opened, notebook.stretch, notebook.firstPaint, notebook.paint);
        if (settled.slices >= 0)
            std::printf(
                "  settled: no slice pending %.1f ms after the first paint; longest main-thread stretch %.1f ms "
                "until %d ms later\n",
                settled.slices, settled.stretch, kSettleMs);
        std::printf("  chat scroll step %.2f ms median, %.2f ms longest; sources scroll step %.2f ms median, "
                    "%.2f ms longest\n",
            chatStep.median, chatStep.longest, sourcesStep.median, sourcesStep.longest);
        std::printf("  idle for %d s: %.1f %% of a core with the window in front, %.1f %% behind another window; "
                    "%.1f %% on the library in front\n",
            kIdleMs / 1000, idleInFront, idleBehind, idleLibrary);
        std::printf("  idle in front for a whole leg of the backdrop's drift (%d s): %.2f %% of a core\n",
            MindBackdropModel::kLegMilliseconds / 1000, idleLeg);
    }
    MindHost::install(nullptr);
    std::printf("mind map at a display scale of %g:\n", view.devicePixelRatioF());
    for (const auto &[where, drag] : {std::pair("behind another window, the map's first drag", mapFirst),
             std::pair("behind another window", mapBehind), std::pair("in front", mapInFront),
             std::pair("behind another window again", mapBehindAgain)})
        std::printf("  a drag step as a user drags, the window %s (the drift %s before it, the "
                    "backdrop painted %d times in it, the map %d): %.2f ms median, %.2f ms at 90 %%, %.2f ms longest; "
                    "main-thread CPU %.2f ms a step\n",
            where, drag.driftingBefore ? "drawing frames" : "still", drag.backdropPaints, drag.mapPaints,
            std::get<0>(drag.steps), std::get<1>(drag.steps), std::get<2>(drag.steps), drag.cpuPerStep);
    std::printf("  %d nodes, a drag step painted: in the studio column %.2f ms median, %.2f ms longest; "
                "alone %.2f ms median, %.2f ms longest\n",
        int(mapNodes.size()), mapInWindow.first, mapInWindow.second, mapAlone.first, mapAlone.second);
    // The map's drags again at a display scale of 2, in a run of their own (the scale is the
    // process's); MURMELA_BENCH_NO_SCALE2 leaves it out.
    if (!mapOnly && !qEnvironmentVariableIsSet("MURMELA_BENCH_NO_SCALE2")) {
        std::fflush(stdout);
        QProcess scaled;
        scaled.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        environment.insert(QStringLiteral("MURMELA_BENCH_MAP_ONLY"), QStringLiteral("1"));
        scaled.setProcessEnvironment(environment);
        scaled.start(QCoreApplication::applicationFilePath(), {});
        if (!scaled.waitForFinished(600000) || scaled.exitCode() != 0)
            return 5;
    }
    return 0;
}
