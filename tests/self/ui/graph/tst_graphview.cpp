#include <QtTest>

#include <QAccessible>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "self/graph/GraphDraftController.h"
#include "self/ui/graph/GraphView.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kGraph
    = R"({"entities":[{"id":"e1","kind":"person","name":"Ana"},{"id":"e2","kind":"project","name":"Atlas"}],
"edges":[{"id":"g1","from_entity_id":"e1","to_entity_id":"e2","relation":"works_on"},
{"id":"g2","from_entity_id":"e1","to_entity_id":"0123456789ab","relation":"knows"}]})";

FakeResponse answer(const QByteArray &body, int status = 200)
{
    return FakeResponse::raw(status, body, "application/json");
}

SelfGraph::Snapshot snapshot()
{
    return *json::decode<GraphClient::Snapshot>(*json::parseObject(kGraph));
}

// `count` entities, each linked to the next.
SelfGraph::Snapshot chainOf(int count)
{
    SelfGraph::Snapshot graph;
    for (int i = 0; i < count; ++i) {
        GraphClient::Entity entity;
        entity.id = u"n%1"_s.arg(i);
        entity.kind = u"topic"_s;
        entity.name = u"Entity %1"_s.arg(i);
        graph.entities.append(entity);
        graph.edges.append({u"a%1"_s.arg(i), entity.id, u"n%1"_s.arg((i + 1) % count), u"next"_s, {}, {}});
    }
    return graph;
}

// A save panel that answers at once with the path it was given (empty: cancelled).
struct FakeSavePanel
{
    QString answer;
    QStringList suggested;

    SaveLocationAsk ask()
    {
        return [this](QWidget *, const QString &name, const QString &, std::function<void(const QString &)> done) {
            suggested.append(name);
            done(answer);
        };
    }
};

} // namespace

class TestGraphView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_signedIn = true;
    }
    void cleanup()
    {
        m_service.reset();
        m_home.reset();
    }

    // The zoom buttons and the wheel on the canvas, clamped; "100%" restores zoom and pan.
    void canvasZooms()
    {
        SelfGraphView::Options options;
        options.runTimer = false;
        SelfGraphView view(snapshot(), std::nullopt, options);
        view.resize(800, 700);
        auto *in = view.findChild<QToolButton *>(u"self-graph-zoom-in"_s);
        auto *out = view.findChild<QToolButton *>(u"self-graph-zoom-out"_s);
        for (int i = 0; i < 7; ++i)
            in->click();
        QCOMPARE(view.canvas()->zoom(), 2.5);
        view.findChild<QToolButton *>(u"self-graph-zoom-reset"_s)->click();
        QCOMPARE(view.canvas()->zoom(), 1.0);
        for (int i = 0; i < 8; ++i)
            out->click();
        QCOMPARE(view.canvas()->zoom(), 0.35);

        view.canvas()->resetView();
        const QPointF centre(view.canvas()->width() / 2.0, view.canvas()->height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            QWheelEvent wheel(centre, view.canvas()->mapToGlobal(centre), {}, {0, -15}, Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(view.canvas(), &wheel);
        }
        QCOMPARE(view.canvas()->zoom(), 2.5);
    }

    // The picture is 664 × 444 points at two pixels a point; a cancelled panel writes nothing;
    // the JSON holds the whole graph whatever the search.
    void exports()
    {
        QTemporaryDir dir;
        FakeSavePanel panel;
        SelfGraphView::Options options;
        options.runTimer = false;
        options.askSaveLocation = panel.ask();
        options.now = []() -> QDateTime { return QDateTime(QDate(2026, 12, 15), QTime(1, 23, 45), QTimeZone::utc()); };
        SelfGraphView view(snapshot(), std::nullopt, options);
        const QImage image = view.canvasImage();
        QCOMPARE(image.size(), QSize(1328, 888));
        QCOMPARE(image.devicePixelRatio(), 2.0);

        view.exportPNG();
        QVERIFY(view.pngButton()->isEnabled());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(panel.suggested, QStringList {u"murmela-self-graph-2026-12-15.png"_s});

        panel.answer = dir.filePath(u"g.png"_s);
        view.exportPNG();
        QCOMPARE(QImage(panel.answer).size(), QSize(1328, 888));

        view.searchField()->setText(u"atlas"_s);
        panel.answer = dir.filePath(u"g.json"_s);
        view.exportJSON();
        QFile file(panel.answer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(document.value(u"entities"_s).toArray().size(), 2);
        QCOMPARE(document.value(u"edges"_s).toArray().size(), 2);

        // An export that cannot be written says so in the view, until one is written.
        auto *failed = view.findChild<QLabel *>(u"self-graph-export-failed"_s);
        QVERIFY(failed->isHidden());
        for (const QString &name : {u"gone/g.json"_s, u"gone/g.png"_s}) {
            panel.answer = dir.filePath(name);
            name.endsWith(u".png"_s) ? view.exportPNG() : view.exportJSON();
            QVERIFY(!failed->isHidden());
            QVERIFY2(failed->text().contains(panel.answer), qPrintable(failed->text()));
        }
        panel.answer = dir.filePath(u"g.json"_s);
        view.exportJSON();
        QVERIFY(failed->isHidden());
    }

    // With reduced motion the edges are a list: an unknown end shows 8 characters of its id, the
    // search shortens it; the node list keeps every entity; no step runs; no PNG.
    // On a worker the steps give the positions the main thread would: the same forces in the same
    // order. A tick while a step is out starts no second one; the view's stepping flag is the latch.
    void workerStepsMatchTheMainThread()
    {
        SelfGraphView::Options options;
        options.runTimer = false;
        options.workerFrom = 0;
        SelfGraphView view(snapshot(), u"e1"_s, options);
        SelfGraph::Layout reference = view.layout();
        for (int round = 1; round <= 3; ++round) {
            view.tick();
            QVERIFY(view.stepping());
            view.tick();
            QTRY_VERIFY(!view.stepping());
            QCOMPARE(view.layout().frame(), round);
            reference.tick(snapshot(), view.filter(), false);
            QCOMPARE(view.layout().nodes().size(), reference.nodes().size());
            for (qsizetype i = 0; i < reference.nodes().size(); ++i) {
                QCOMPARE(view.layout().nodes().at(i).x, reference.nodes().at(i).x);
                QCOMPARE(view.layout().nodes().at(i).y, reference.nodes().at(i).y);
            }
        }
    }

    // However many nodes, the settled graph lies inside the canvas with each disc and, where they
    // are drawn, the texts under it, at a small canvas and a large one.
    void theGraphFitsTheCanvas_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QSize>("size");
        QTest::newRow("four, small") << 4 << QSize(640, 760);
        QTest::newRow("four, large") << 4 << QSize(1400, 1400);
        QTest::newRow("a thousand") << 1000 << QSize(640, 760);
        QTest::newRow("twenty thousand") << 20000 << QSize(640, 760);
    }
    void theGraphFitsTheCanvas()
    {
        QFETCH(int, count);
        QFETCH(QSize, size);
        SelfGraphView::Options options;
        options.runTimer = false;
        const SelfGraph::Snapshot graph = chainOf(count);
        SelfGraphView view(graph, std::nullopt, options);
        view.resize(size);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Four settle on the main thread; the larger ones are spread at once or stepped on a worker.
        if (count < 1000) {
            for (int i = 0; i < SelfGraph::Layout::kStepBudget; ++i)
                view.tick();
        }
        const SelfGraphCanvas *canvas = view.canvas();
        const SelfGraphPainter::Scene scene = canvas->scene(canvas->size());
        // What a node draws around its centre: half its largest disc and half a name beside it, the
        // name and the kind below.
        const QRectF area(QPointF(), QSizeF(canvas->size()));
        const QRectF room = scene.compact() ? area.adjusted(11, 11, -11, -11) : area.adjusted(55, 22, -55, -55);
        for (const SelfGraphSimNode &node : view.layout().nodes()) {
            const QPointF shown = scene.shown(QPointF(node.x, node.y));
            QVERIFY2(room.contains(shown),
                qPrintable(u"%1 at %2,%3 of %4x%5"_s.arg(node.id)
                               .arg(shown.x())
                               .arg(shown.y())
                               .arg(area.width())
                               .arg(area.height())));
        }
        // The nodes are spread over the canvas, not piled up at its edges: the middle holds some.
        const QRectF middle = area.adjusted(area.width() / 4, area.height() / 4, -area.width() / 4, -area.height() / 4);
        const auto inMiddle = std::count_if(view.layout().nodes().cbegin(), view.layout().nodes().cend(),
            [&](const SelfGraphSimNode &node) { return middle.contains(scene.shown(QPointF(node.x, node.y))); });
        QVERIFY(inMiddle > 0);
    }

    // A frame the worker paints is the picture the main thread would paint of the same scene.
    void workerFramesMatchTheMainThread()
    {
        SelfGraphView::Options options;
        options.runTimer = false;
        options.workerFrom = 0;
        options.paintOnWorkerFrom = 0;
        SelfGraphView view(snapshot(), u"e1"_s, options);
        view.resize(800, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        SelfGraphCanvas *canvas = view.canvas();
        QTRY_VERIFY(!canvas->workerFrame().isNull() && !view.stepping());
        view.tick();
        QTRY_VERIFY(!view.stepping());
        QCOMPARE(view.layout().frame(), 1);
        QTRY_VERIFY(canvas->workerFrameKey() == canvas->frameKey());
        const QImage frame = canvas->workerFrame();
        QImage painted(frame.size(), QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(frame.devicePixelRatio());
        painted.fill(Qt::transparent);
        QPainter painter(&painted);
        canvas->render(painter, canvas->size());
        painter.end();
        QCOMPARE(frame, painted);
    }

    void reducedMotionLists()
    {
        SelfGraphView::Options options;
        options.reduceMotion = true;
        SelfGraphView view(snapshot(), std::nullopt, options);
        QVERIFY(!view.canvas());
        QVERIFY(!view.pngButton()->isEnabled());
        auto links = [&] {
            QStringList titles;
            for (const QPushButton *button : view.edgeList()->findChildren<QPushButton *>())
                titles.append(button->text());
            return titles;
        };
        QCOMPARE(links(), (QStringList {u"Ana"_s, u"Atlas"_s, u"Ana"_s, u"01234567"_s}));
        view.searchField()->setText(u"atlas"_s);
        QCOMPARE(links(), (QStringList {u"Ana"_s, u"Atlas"_s}));
        QCOMPARE(view.nodeList()->model()->rowCount(), 2);
        view.tick();
        QCOMPARE(view.layout().frame(), 0);
    }

    void signedOut()
    {
        m_signedIn = false;
        GraphDraftController draft(m_registry);
        GraphView view(draft, environment());
        QTRY_VERIFY(!view.loading());
        QVERIFY(view.findChild<QLabel *>(u"graph-signed-out"_s)->isVisibleTo(&view));
        for (const char16_t *name : {u"graph-add", u"graph-extract"})
            QVERIFY(!view.findChild<QPushButton *>(QString::fromUtf16(name))->isEnabled());
        QVERIFY(m_service->requests().isEmpty());
    }

    // In the graph window at its own size the whole canvas is in sight: no node is cut off below.
    void theCanvasFitsTheWindow()
    {
        m_service->addRoute("GET", u"/self/graph"_s, answer(kGraph));
        GraphDraftController draft(m_registry);
        GraphView view(draft, environment());
        view.resize(960, 640);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(!view.loading());
        QTRY_VERIFY(view.graphView() && view.graphView()->canvas());
        const SelfGraphCanvas *canvas = view.graphView()->canvas();
        QTRY_VERIFY(canvas->isVisible());
        const QRect shown(canvas->mapTo(&view, QPoint()), canvas->size());
        QVERIFY2(view.rect().contains(shown),
            qPrintable(u"%1,%2 %3x%4"_s.arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
    }

    // A name set through accessibility, as a screen reader sets it, is the draft's and enables Add.
    void aNameSetThroughAccessibilityIsKept()
    {
        m_service->addRoute("GET", u"/self/graph"_s, answer(kGraph));
        GraphDraftController draft(m_registry);
        GraphView view(draft, environment());
        QTRY_VERIFY(!view.loading());
        auto *name = view.findChild<QLineEdit *>(u"graph-name"_s);
        QVERIFY(name);
        QAccessible::queryAccessibleInterface(name)->setText(QAccessible::Value, u"Harbour allotment"_s);
        QCOMPARE(draft.draft().newEntityName, u"Harbour allotment"_s);
        QVERIFY(view.findChild<QPushButton *>(u"graph-add"_s)->isEnabled());
    }

    // Adding empties the name and keeps the kind; the graph is read again.
    void addKeepsTheKind()
    {
        m_service->addRoute("GET", u"/self/graph"_s, answer(kGraph));
        m_service->addRoute("POST", u"/self/graph/entities"_s, answer(R"({"id":"e3","kind":"goal","name":"Run"})"));
        GraphDraftController draft(m_registry);
        draft.setDraft({{}, u"  Run \n"_s, u"goal"_s, std::nullopt});
        draft.persistToDefaults();
        GraphView view(draft, environment());
        QTRY_VERIFY(!view.loading());
        runTask(view.addEntity());
        QCOMPARE(m_service->requests("POST", u"/self/graph/entities"_s).constFirst().jsonBody(),
            (QJsonObject {{u"kind"_s, u"goal"_s}, {u"name"_s, u"Run"_s}}));
        QCOMPARE(draft.draft().newEntityKind, u"goal"_s);
        QVERIFY(draft.draft().newEntityName.isEmpty());
        QCOMPARE(m_service->count("GET", u"/self/graph"_s), 2);
    }

    // A failed delete keeps the selection and the graph, and says so plainly: the service's
    // text is not shown.
    void failedDeleteKeepsTheSelection()
    {
        m_service->addRoute("GET", u"/self/graph"_s, answer(kGraph));
        m_service->addRoute("DELETE", u"/self/graph/entities/*"_s, answer(R"({"error":"locked"})", 409));
        GraphDraftController draft(m_registry);
        draft.setDraft({{}, {}, u"person"_s, u"e1"_s});
        draft.persistToDefaults();
        GraphView view(draft, environment());
        QTRY_VERIFY(!view.loading());
        runTask(view.removeEntity(u"e1"_s));
        QCOMPARE(draft.draft().selectedEntity, std::optional<QString>(u"e1"_s));
        QCOMPARE(view.graph()->entities.size(), 2);
        // Refused, with its status: the service's own word stays out.
        QCOMPARE(view.errorMessage(),
            std::optional(AppLanguageStore::fillPlaceholders(
                AppLanguageStore::shared().t(u"request.error.refused"), {u"409"_s})));
        QVERIFY(!view.busy());
    }

    // An extraction shows the graph it answers with, without reading the graph again.
    void extractionReplacesTheGraph()
    {
        m_service->addRoute("GET", u"/self/graph"_s, answer(R"({})"));
        m_service->addRoute("POST", u"/self/graph/extract"_s,
            answer(R"({"added_entities":2,"merged_entities":0,"added_edges":1,"graph":)" + kGraph + "}"));
        GraphDraftController draft(m_registry);
        draft.setDraft({u"Ana works on Atlas"_s, {}, u"person"_s, std::nullopt});
        draft.persistToDefaults();
        GraphView view(draft, environment());
        QTRY_VERIFY(!view.loading());
        QCOMPARE(view.graph()->entities.size(), 0);
        runTask(view.runExtract());
        QCOMPARE(view.graph()->entities.size(), 2);
        QCOMPARE(m_service->count("GET", u"/self/graph"_s), 1);
        QVERIFY(draft.draft().extractText.isEmpty());
        const QJsonObject sent = m_service->requests("POST", u"/self/graph/extract"_s).constFirst().jsonBody();
        QCOMPARE(sent.value(u"locale"_s), QJsonValue(u"de"_s));
        QCOMPARE(sent.value(u"refine"_s), QJsonValue(false));
        QCOMPARE(view.findChild<QLabel *>(u"graph-stats"_s)->isVisibleTo(&view), true);
    }

    void undecodableAnswerSaysItCouldNotBeRead()
    {
        m_service->addRoute("GET", u"/self/graph"_s, answer(R"({"entities":[{"id":7}]})"));
        GraphDraftController draft(m_registry);
        GraphView view(draft, environment());
        QTRY_VERIFY(!view.loading());
        QVERIFY(!view.graph());
        QCOMPARE(view.errorMessage(), std::optional(AppLanguageStore::shared().t(u"compose.error.unreadable")));
    }

private:
    GraphView::Environment environment()
    {
        GraphView::Environment env;
        env.isLoggedIn = [this] { return m_signedIn; };
        env.session = [this]() -> QCoro::Task<std::optional<GraphView::Session>> {
            if (!m_signedIn)
                co_return std::nullopt;
            co_return GraphView::Session {m_service->baseUrl().toString(), u"tok"_s};
        };
        env.localeCode = [] { return u"de"_s; };
        return env;
    }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    DirtyStateRegistry m_registry;
    bool m_signedIn = true;
};

MURMELA_TEST_MAIN(TestGraphView)
#include "tst_graphview.moc"
