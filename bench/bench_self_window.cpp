// The Self window opened on a history of 2,000 messages, on the main thread (offscreen by
// default), over the loopback fake service: the time from the window's making to the first paint
// of its transcript, the longest main-thread stretch meanwhile, and the main-thread time of a scroll
// step in the transcript (three lines, drawn before the next) and, paced as a user scrolls (a notch
// every 50 ms), the longest stretch in all. A plain program: build/bench/bench_self_window
#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>

#include "BenchWindow.h"
#include "SelfBenchWindow.h"
#include "StretchWatch.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "self/window/SelfBioDraftController.h"
#include "self/ui/chat/SelfChatColumn.h"
#include "self/ui/window/SelfView.h"
#include "self/window/SelfWindowModel.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TempHome.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;
using murmela::bench::StretchWatch;

namespace {

constexpr int kMessages = 2000;
constexpr int kSteps = 200;
constexpr int kUserPauseMs = 50;

QJsonArray history()
{
    return bench::chatHistory(kMessages, u"What did the week hold?"_s,
        u"An answer of a few lines that wraps in the bubble, as replies of the assistant do when they tell the "
        u"user what the week held: the meetings, the notes and the open questions."_s);
}

struct Steps
{
    double median = 0;
    double longest = 0;
};

Steps sorted(QList<double> steps)
{
    std::sort(steps.begin(), steps.end());
    return {steps.at(steps.size() / 2), steps.last()};
}

// One wheel notch: three lines on, or back to the top at the end.
void notch(QScrollBar *bar)
{
    if (bar->value() <= bar->minimum())
        bar->setValue(bar->maximum());
    else
        bar->setValue(bar->value() - bar->singleStep() * 3);
}

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenByDefault();
    QApplication application(argc, argv);
    TempHome home;
    FakeService service;
    service.start();
    service.addRoute("GET", u"/self/chat/history"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, history()}}));

    SelfWindowHooks hooks = bench::signedInSelfHooks(service);
    DirtyStateRegistry registry;
    SelfBioDraftController bio {registry};

    StretchWatch watch;
    QElapsedTimer clock;
    clock.start();
    auto *model = new SelfWindowModel(std::move(hooks), nullptr, nullptr, &bio);
    SelfView view(model, nullptr, {});
    view.resize(1040, 720);
    view.show();
    QListView *list = view.chatColumn()->list();
    double firstPaint = -1;
    // The transcript's first paint: the history has come and the list draws it.
    QObject::connect(model, &SelfWindowModel::messagesChanged, &view, [&] {
        if (firstPaint >= 0 || model->messages().size() < kMessages)
            return;
        list->doItemsLayout();
        list->viewport()->repaint();
        firstPaint = double(clock.nsecsElapsed()) / 1e6;
    });
    serveUntil([&] { return firstPaint >= 0 && !model->loading(); });
    const double openStretch = watch.longestMs();
    qInfo("open: %lld messages, first paint of the transcript at %.1f ms; longest main-thread stretch %.1f ms "
          "(CPU %.1f ms)",
        qlonglong(model->messages().size()), firstPaint, openStretch, watch.longestCpuMs());

    QScrollBar *bar = list->verticalScrollBar();
    QList<double> steps;
    for (int i = 0; i < kSteps; ++i) {
        QElapsedTimer step;
        step.start();
        notch(bar);
        list->viewport()->repaint();
        QApplication::processEvents();
        steps.append(double(step.nsecsElapsed()) / 1e6);
    }
    const Steps drawn = sorted(steps);
    qInfo("scroll step, drawn before the next: median %.2f ms, longest %.2f ms over %d steps", drawn.median,
        drawn.longest, kSteps);

    steps.clear();
    watch.restart();
    for (int i = 0; i < kSteps; ++i) {
        QElapsedTimer step;
        step.start();
        notch(bar);
        QApplication::processEvents();
        steps.append(double(step.nsecsElapsed()) / 1e6);
        bench::pause(kUserPauseMs);
    }
    const Steps paced = sorted(steps);
    qInfo("scroll at a user's pace: step median %.2f ms, longest %.2f ms; longest main-thread stretch %.1f ms, %d "
          "over 16 ms",
        paced.median, paced.longest, watch.longestMs(), watch.overAim());
    return 0;
}
