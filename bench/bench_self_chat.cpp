// The Self chat on the main thread, offscreen, over a loopback fake service: a 30,000-character
// reply streamed in 10-character deltas (how many redraws a second reach the views and what each
// costs: the list laid out and painted), and a transcript of 2,000 messages loaded by a reload
// (from its arrival to the list laid out and painted). A plain program: build/bench/bench_self_chat.
#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "BenchWindow.h"
#include "SelfBenchWindow.h"
#include "base/Coro.h"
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

namespace {

// A shown Self window over `service`.
struct Window
{
    explicit Window(const FakeService &service)
        : model(new SelfWindowModel(bench::signedInSelfHooks(service), nullptr, nullptr, &bio))
        , view(model, nullptr, {})
    {
        view.resize(1040, 720);
        view.show();
        QApplication::processEvents();
    }

    DirtyStateRegistry registry;
    SelfBioDraftController bio {registry};
    SelfWindowModel *model;
    SelfView view;
};

// The time of one redraw of the list as the window makes it: laid out again, then painted.
double redrawMs(SelfChatColumn &chat, double *layoutMs = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    chat.list()->doItemsLayout();
    if (layoutMs)
        *layoutMs += double(timer.nsecsElapsed()) / 1e6;
    chat.list()->viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

void streamReply()
{
    FakeService service;
    service.start();
    QList<QByteArray> lines;
    const QString word = u"streaming "_s;
    QString answer;
    while (answer.size() < 30000) {
        answer += word;
        lines.append("data: " + QJsonDocument(QJsonObject {{u"delta"_s, word}}).toJson(QJsonDocument::Compact));
    }
    lines.append("data: "
        + QJsonDocument(QJsonObject {{u"answer"_s, answer}, {u"mode"_s, u"reflect"_s}, {u"message_id"_s, u"m-1"_s}})
              .toJson(QJsonDocument::Compact));
    service.addRoute("POST", u"/self/chat"_s, FakeResponse::events(lines, 1));
    Window window(service);
    SelfWindowModel *model = window.model;
    SelfView &view = window.view;
    QList<double> costs;
    double layoutMs = 0;
    QElapsedTimer wall;
    qint64 firstMs = -1;
    qint64 lastMs = 0;
    QObject::connect(model, &SelfWindowModel::streamingChanged, &view, [&] {
        if (!model->streamingContent())
            return;
        lastMs = wall.elapsed();
        if (firstMs < 0)
            firstMs = lastMs;
        costs.append(redrawMs(*view.chatColumn(), &layoutMs));
    });
    model->setChatInput(u"Tell me everything"_s);
    wall.start();
    detach(model->sendChat(), u"bench send"_s);
    serveUntil([&] { return !model->busy(); });
    while (model->busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double seconds = double(wall.elapsed()) / 1000.0;
    // The same redraw with the reply stored as a message: what a redraw of this list costs anyway.
    QList<double> settled;
    for (int i = 0; i < 21; ++i)
        settled.append(redrawMs(*view.chatColumn()));
    std::sort(settled.begin(), settled.end());
    std::sort(costs.begin(), costs.end());
    const double worst = costs.isEmpty() ? 0 : costs.last();
    const double median = costs.isEmpty() ? 0 : costs.at(costs.size() / 2);
    qInfo("stream: %lld deltas, %lld characters in %.2f s; %lld redraws (%.1f a second); each median %.2f ms, "
          "worst %.2f ms (layout %.2f ms of it on average); the list with the reply stored: %.2f ms",
        qlonglong(lines.size() - 1), qlonglong(answer.size()), seconds, qlonglong(costs.size()),
        // The rate between the first redraw and the last: how often the views were told.
        lastMs > firstMs ? double(costs.size() - 1) * 1000.0 / double(lastMs - firstMs) : 0.0, median, worst,
        costs.isEmpty() ? 0 : layoutMs / double(costs.size()), settled.at(settled.size() / 2));
}

void loadTranscript()
{
    FakeService service;
    service.start();
    const QJsonArray items = bench::chatHistory(2000, u"A question of one line?"_s,
        u"An answer of a few lines that wraps in the bubble, as replies of the assistant do when they tell the "
        u"user what the week held."_s);
    service.addRoute("GET", u"/self/chat/history"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, items}}));
    Window window(service);
    SelfWindowModel *model = window.model;
    SelfView &view = window.view;
    double built = 0;
    QObject::connect(model, &SelfWindowModel::messagesChanged, &view, [&] {
        QElapsedTimer timer;
        timer.start();
        // The model's reset reaches the list first; then the list lays out and paints.
        view.chatColumn()->list()->doItemsLayout();
        view.chatColumn()->list()->viewport()->repaint();
        built = double(timer.nsecsElapsed()) / 1e6;
    });
    detach(model->reload(), u"bench reload"_s);
    serveUntil([&] { return built > 0 && !model->loading(); });
    qInfo("transcript: %lld messages laid out and painted in %.1f ms", qlonglong(model->messages().size()), built);
}

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenByDefault();
    QApplication application(argc, argv);
    TempHome home;
    streamReply();
    loadTranscript();
    return 0;
}
