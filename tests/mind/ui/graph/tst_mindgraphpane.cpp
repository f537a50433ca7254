/*
 * Drives a MindGraphPane against a fake service and checks what its canvas draws, which source it
 * selects and what it exports. The helpers build sources s1, s2 and so on with edge replies
 * between them, and read the canvas scene back as plain lists of kinds and ids. A pane test sets
 * up its reply first, because the pane counts as loading from construction on, then waits for the
 * load to end and compares edges, scene and widgets. The ring and line width tests need no reply
 * at all. The last test goes through a whole notebook view, from the column's mode button to the
 * window's selection.
 */
#include <QtTest>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/workspace/MindSourcesColumnPane.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/graph/MindGraphCanvas.h"
#include "mind/ui/graph/MindGraphPane.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowRig.h"
#include "mind/ui/MindOpenNotebookView.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The title is derived from the id, so a test can tell whose title is on the card: "s3" gives
// "Title s3". Status is a parameter because the canvas marks nodes that are not ready.
MindClient::Source graphSource(const QString &id, const QString &status = u"ready"_s)
{
    MindClient::Source source;
    source.id = id;
    source.notebook_id = u"n1"_s;
    source.type = u"pdf"_s;
    source.title = u"Title "_s + id;
    source.status = status;
    return source;
}

QList<MindClient::Source> graphSources(int n)
{
    QList<MindClient::Source> sources;
    // Ids count from 1 and the list order matters: the ring places sources in that order, so s1 is
    // the node at the top.
    for (int i = 1; i <= n; ++i)
        sources.append(graphSource(u"s"_s + QString::number(i)));
    return sources;
}

// The arguments are the fields the graph depends on. The rest is fixed, with "t" standing in both
// time fields, which the pane loads without complaint.
QJsonObject edgeJson(const QString &id, const QString &from, const QString &to, const QString &kind, double weight)
{
    return {{u"id"_s, id}, {u"notebook_id"_s, u"n1"_s}, {u"from_source_id"_s, from}, {u"to_source_id"_s, to},
        {u"edge_kind"_s, kind}, {u"weight"_s, weight}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
}

FakeResponse edgesReply(const QJsonArray &items)
{
    return FakeResponse::json(200, QJsonObject {{u"items"_s, items}});
}

// One line of each drawn kind between present sources, and four edges that draw nothing: another
// kind, an end that is not a source, a source to itself.
QJsonArray mixedEdges()
{
    // The weights 0 and 2.5 are there for the width checks. The first four edges form a closed
    // loop s1, s2, s3, s4, s1, so taking one source away costs exactly the two lines that meet at
    // it.
    return {edgeJson(u"e1"_s, u"s1"_s, u"s2"_s, u"related"_s, 0), edgeJson(u"e2"_s, u"s2"_s, u"s3"_s, u"cites"_s, 2.5),
        edgeJson(u"e3"_s, u"s3"_s, u"s4"_s, u"duplicate"_s, 1), edgeJson(u"e4"_s, u"s4"_s, u"s1"_s, u"derived"_s, 0.5),
        edgeJson(u"e5"_s, u"s1"_s, u"s3"_s, u"mentions"_s, 1), edgeJson(u"e6"_s, u"s1"_s, u"gone"_s, u"related"_s, 1),
        edgeJson(u"e7"_s, u"s2"_s, u"s2"_s, u"cites"_s, 1)};
}

// A scene line holds its kind as an index, which raw() turns back into the service's word. The
// order is the scene's, so a comparison also fails when lines are reordered.
QStringList lineKinds(const MindGraphCanvas &canvas)
{
    QStringList kinds;
    for (const MindGraphScene::Line &line : canvas.scene().lines)
        kinds.append(MindGraphKinds::raw(line.kind));
    return kinds;
}

QStringList nodeIDs(const MindGraphCanvas &canvas)
{
    QStringList ids;
    for (const MindGraphScene::Node &node : canvas.scene().nodes)
        ids.append(node.id);
    return ids;
}

// The pane on screen with its first load done.
bool shownAndLoaded(MindGraphPane &pane)
{
    // The size is set before showing, so the canvas has real dimensions by the time nodePoint
    // scales by them.
    pane.resize(300, 520);
    pane.show();
    // A failed load ends loading too, so true means finished, not succeeded; callers check
    // errorText() for that. The result is returned because a QVERIFY in here would leave just this
    // helper, not the test.
    return QTest::qWaitFor([&] { return !pane.loading(); }, 5000);
}

// The point a press at the node of `id` lands on: the middle of its circle.
QPoint nodePoint(const MindGraphPane &pane, const QString &id)
{
    const QPointF at = pane.positions().value(id);
    const MindGraphCanvas *canvas = pane.canvas();
    // Positions are in frame units and the canvas may have another size, so each axis is scaled by
    // its own ratio: a node a quarter of the way across kFrameWidth is pressed a quarter of the
    // way across the widget. An id without a position yields the top left corner, as QHash::value
    // gives (0, 0).
    return QPoint(int(at.x() * canvas->width() / MindGraphCanvas::kFrameWidth),
        int(at.y() * canvas->height() / MindGraphCanvas::kFrameHeight));
}

} // namespace

class TestMindGraphPane : public QObject
{
    Q_OBJECT

private:
    // Made anew for each test and each data row, so routes, request counts and a token that one
    // row resets do not reach the next.
    std::unique_ptr<MindWindowRig> m_rig;

private Q_SLOTS:
    void init()
    {
        // Expected texts are looked up through the same store, so the language is fixed before any
        // widget is built.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_rig = std::make_unique<MindWindowRig>();
        // When the start fails, QtTest skips the test function, so no test runs against a
        // half-built rig.
        QVERIFY(m_rig->start());
    }

    // The panes are locals of the test functions and so are gone before the rig they send requests
    // to.
    void cleanup() { m_rig.reset(); }

    // The expected points lie around (140, 160), and the radius is 70 plus 14 for each step of the
    // index modulo 4. With four sources the radii are 70, 84, 98 and 112, which puts the fourth at
    // 140 - 112 = 28. The fifth of five is back at 70: its angle is 288 degrees clockwise from the
    // top, so x = 140 - 70 * 0.951 = 73.426.
    void theRingStartsAboveTheCentreAndRunsClockwise_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QPointF>>("expected");
        QTest::newRow("one") << 1 << QList<QPointF> {{140, 90}};
        QTest::newRow("four") << 4 << QList<QPointF> {{140, 90}, {224, 160}, {140, 258}, {28, 160}};
        QTest::newRow("five") << 5
                              << QList<QPointF> {{140, 90}, {219.889, 134.043}, {197.603, 239.284}, {74.168, 250.610},
                                     {73.426, 138.369}};
        QTest::newRow("none") << 0 << QList<QPointF> {};
    }

    void theRingStartsAboveTheCentreAndRunsClockwise()
    {
        QFETCH(int, count);
        QFETCH(QList<QPointF>, expected);
        const QList<MindClient::Source> sources = graphSources(count);
        const QHash<QString, QPointF> positions = MindGraphPane::ringPositions(sources);
        QCOMPARE(positions.size(), expected.size());
        for (int i = 0; i < count; ++i) {
            const QPointF at = positions.value(sources.at(i).id);
            // The expected values are rounded to three decimals, hence a tolerance of half a unit
            // in the third.
            QVERIFY2(std::abs(at.x() - expected.at(i).x()) < 5e-4 && std::abs(at.y() - expected.at(i).y()) < 5e-4,
                qPrintable(u"%1: %2, %3"_s.arg(i).arg(at.x()).arg(at.y())));
        }
    }

    void edgesLoadAndTheFilterChoosesTheLines()
    {
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/edges"_s, edgesReply(mixedEdges()));
        MindGraphPane pane(u"n1"_s, graphSources(4), std::nullopt);
        // The pane is loading before it is shown and before the event loop runs, so a later wait
        // for the end of loading cannot pass too early.
        QVERIFY(pane.loading());
        QVERIFY(!pane.exportButton()->isEnabled());
        QVERIFY(shownAndLoaded(pane));
        // constFirst needs at least one recorded request, which the finished load guarantees.
        // Dismissed edges are not asked for, and the host's token travels as a bearer header.
        const RecordedRequest asked = m_rig->fake.requests("GET", u"/v1/mind/notebooks/n1/edges"_s).constFirst();
        QVERIFY(!asked.query.hasQueryItem(u"include_dismissed"_s));
        QCOMPARE(asked.header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(pane.errorText(), std::nullopt);
        // edges() keeps what the service sent, undrawable ones included. The filter and the scene
        // narrow it in two later steps: 7 loaded, 6 past the filter, 4 drawn.
        QCOMPARE(pane.edges().size(), 7);
        QCOMPARE(pane.positions(), MindGraphPane::ringPositions(graphSources(4)));
        QVERIFY(pane.canvas()->isVisible());
        QVERIFY(pane.exportButton()->isEnabled());

        // The unknown kind is never in the filter; a missing end or a source to itself draws nothing.
        QCOMPARE(pane.visibleEdges().size(), 6);
        // The reference stays valid for the whole test because the pane keeps one canvas; each
        // call of scene() below sees the state after the latest filter change. Here e5 fell to the
        // filter, e6 to its missing end and e7 to its two equal ends.
        const MindGraphCanvas &canvas = *pane.canvas();
        QCOMPARE(lineKinds(canvas), (QStringList {u"related"_s, u"cites"_s, u"duplicate"_s, u"derived"_s}));
        QCOMPARE(canvas.scene().lines.at(0).width, 1.0);
        QCOMPARE(canvas.scene().lines.at(1).width, 3.5);
        QCOMPARE(nodeIDs(canvas), (QStringList {u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s}));

        auto *cites = pane.findChild<QCheckBox *>(u"mind-source-graph-kind-cites"_s);
        QVERIFY(cites->isChecked());
        cites->click();
        QVERIFY(!pane.kindFilter().contains(u"cites"_s));
        // Without cites, e2 and e7 leave the six, which makes four. One of those is e6, whose end
        // is missing, so three lines remain.
        QCOMPARE(pane.visibleEdges().size(), 4);
        QCOMPARE(lineKinds(canvas), (QStringList {u"related"_s, u"duplicate"_s, u"derived"_s}));
        for (const QString &kind : {u"related"_s, u"duplicate"_s, u"derived"_s})
            pane.setKindShown(kind, false);
        QVERIFY(pane.kindFilter().isEmpty());
        // The filter can be changed by the box or by setKindShown, and the box has to follow the
        // second way as well, or it would show a state that is not in force.
        QVERIFY(!pane.findChild<QCheckBox *>(u"mind-source-graph-kind-derived"_s)->isChecked());
        QVERIFY(canvas.scene().lines.isEmpty());
        // Nodes do not depend on the filter: with no kind left, the four sources are still drawn.
        QCOMPARE(canvas.scene().nodes.size(), 4);
        cites->click();
        QCOMPARE(lineKinds(canvas), QStringList {u"cites"_s});
        // Filtering only picks lines: nothing is asked again.
        QCOMPARE(m_rig->fake.count("GET", u"/v1/mind/notebooks/n1/edges"_s), 1);
    }

    void aLinesWidthIsItsWeightPlusOne_data()
    {
        QTest::addColumn<double>("weight");
        QTest::addColumn<double>("width");
        QTest::newRow("0") << 0.0 << 1.0;
        QTest::newRow("2.5") << 2.5 << 3.5;
        // A weight below zero would be a negative pen: the thinnest line instead.
        QTest::newRow("below zero") << -3.0 << 1.0;
    }

    void aLinesWidthIsItsWeightPlusOne()
    {
        QFETCH(double, weight);
        QFETCH(double, width);
        const QList<MindClient::Source> sources = graphSources(2);
        // Just the fields that decide a line are set: both ends, a drawn kind and the weight. The
        // canvas is used without a pane and without being shown, since setGraph alone builds the
        // scene.
        MindClient::SourceEdge edge;
        edge.from_source_id = u"s1"_s;
        edge.to_source_id = u"s2"_s;
        edge.edge_kind = u"derived"_s;
        edge.weight = weight;
        MindGraphCanvas canvas;
        canvas.setGraph(sources, MindGraphPane::ringPositions(sources), {edge});
        QCOMPARE(canvas.scene().lines.size(), 1);
        QCOMPARE(canvas.scene().lines.constFirst().width, width);
    }

    void aFailedLoadShowsItsTextInPlaceOfTheGraph_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no application") << 0 << AppLanguageStore::shared().t(u"mind.signInRequired");
        QTest::newRow("signed out") << 1 << AppLanguageStore::shared().t(u"mind.signInRequired");
        QTest::newRow("service error") << 2 << AppLanguageStore::shared().t(u"mind.error.busy");
        QTest::newRow("undecodable") << 3 << QString();
    }

    void aFailedLoadShowsItsTextInPlaceOfTheGraph()
    {
        QFETCH(int, how);
        QFETCH(QString, expected);
        // The rig has installed its host by now, so the case without an application has to take it
        // away again, and before the pane is built, because that is when loading begins.
        if (how == 0)
            MindHost::install(nullptr);
        // The host stays installed but has no token, so the pane must come to the same text by
        // another path.
        if (how == 1)
            m_rig->host.token.reset();
        // The shown text comes from the language store and is chosen for the 503; the service's
        // own "edges are resting" must not appear in its place.
        if (how == 2)
            m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/edges"_s,
                FakeResponse::json(503, QJsonObject {{u"error"_s, u"edges are resting"_s}}));
        // The status is a success, so this failure arises when the body is decoded, not when the
        // status is checked.
        if (how == 3)
            m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/edges"_s, FakeResponse::raw(200, "not json"));
        MindGraphPane pane(u"n1"_s, graphSources(3), std::nullopt);
        QVERIFY(shownAndLoaded(pane));
        QVERIFY(pane.errorText().has_value());
        if (!expected.isEmpty())
            QCOMPARE(*pane.errorText(), expected);
        auto *error = pane.findChild<QLabel *>(u"mind-source-graph-error"_s);
        QVERIFY(error->isVisible());
        // The label and errorText() must agree, whichever of the four ways the load failed.
        QCOMPARE(error->text(), *pane.errorText());
        QVERIFY(!pane.canvas()->isVisible());
        QVERIFY(pane.edges().isEmpty());
        // Signed out, no token was ever fetched: nothing to export with.
        QCOMPARE(pane.exportButton()->isEnabled(), how >= 2);
    }

    // The ring follows the ids, not only their number: a source put in another's place gets a
    // node at once, and a removed one no longer anchors lines.
    void theRingFollowsTheSourcesWithoutAskingAgain()
    {
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/edges"_s, edgesReply(mixedEdges()));
        MindGraphPane pane(u"n1"_s, graphSources(4), std::nullopt);
        QVERIFY(shownAndLoaded(pane));
        QCOMPARE(pane.canvas()->scene().lines.size(), 4);

        QList<MindClient::Source> swapped = graphSources(4);
        // The count stays at four, so a pane that compared sizes alone would keep the old ring,
        // and the source "new" would have no position.
        swapped[3] = graphSource(u"new"_s, u"processing"_s);
        pane.setSources(swapped);
        QCOMPARE(nodeIDs(*pane.canvas()), (QStringList {u"s1"_s, u"s2"_s, u"s3"_s, u"new"_s}));
        // "processing" is not "ready", and the node carries that difference.
        QVERIFY(!pane.canvas()->scene().nodes.at(3).ready);
        QVERIFY(!pane.positions().contains(u"s4"_s));
        // e3 and e4 both end at s4, so they go with it. They are still among the loaded edges, but
        // one end has no node.
        QCOMPARE(lineKinds(*pane.canvas()), (QStringList {u"related"_s, u"cites"_s}));

        // s4 comes back and s5 joins. With five sources the angles change as well, so nodes that
        // stayed must also move to their new places.
        QList<MindClient::Source> five = graphSources(5);
        pane.setSources(five);
        QCOMPARE(pane.positions(), MindGraphPane::ringPositions(five));
        QCOMPARE(pane.canvas()->scene().nodes.size(), 5);

        // With no sources the empty label takes the canvas's place and there is nothing to export.
        // The single request counted at the end covers all three changes of the list.
        pane.setSources({});
        QVERIFY(pane.canvas()->isHidden());
        QVERIFY(pane.findChild<QLabel *>(u"mind-source-graph-empty"_s)->isVisible());
        QVERIFY(!pane.exportButton()->isEnabled());
        QCOMPARE(m_rig->fake.count("GET", u"/v1/mind/notebooks/n1/edges"_s), 1);
    }

    void pressingANodeSelectsItsSourceAndTheCardShowsIt()
    {
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/edges"_s, edgesReply({}));
        // The selected id may name a source that is not in the list: it is accepted, and the card
        // stays hidden until a listed source is picked.
        MindGraphPane pane(u"n1"_s, graphSources(4), u"elsewhere"_s);
        QVERIFY(shownAndLoaded(pane));
        auto *card = pane.findChild<QWidget *>(u"mind-source-graph-selected"_s);
        // A selection that is not among the sources has no card.
        QVERIFY(!card->isVisible());
        // The spy must exist before the click, since it records only signals emitted after it was
        // made.
        QSignalSpy selected(&pane, &MindGraphPane::sourceSelected);
        QTest::mouseClick(pane.canvas(), Qt::LeftButton, {}, nodePoint(pane, u"s3"_s));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.constFirst().constFirst().toString(), u"s3"_s);
        QCOMPARE(pane.selectedSourceID(), std::optional<QString>(u"s3"_s));
        QCOMPARE(pane.canvas()->scene().selectedID, std::optional<QString>(u"s3"_s));
        QVERIFY(card->isVisible());
        QCOMPARE(pane.findChild<QLabel *>(u"mind-source-graph-selected-title"_s)->text(), u"Title s3"_s);
        QCOMPARE(pane.findChild<QLabel *>(u"mind-source-graph-selected-detail"_s)->text(), u"pdf \u00B7 ready"_s);
        // Pressing it again keeps it; a press beside every node selects nothing.
        QTest::mouseClick(pane.canvas(), Qt::LeftButton, {}, nodePoint(pane, u"s3"_s));
        // The signal is sent for each press on a node, even when the selection does not change, so
        // receivers must accept the same id twice.
        QCOMPARE(selected.size(), 2);
        QCOMPARE(pane.selectedSourceID(), std::optional<QString>(u"s3"_s));
        // The ring leaves its middle free: the nearest node sits 70 frame units away from its
        // centre.
        QTest::mouseClick(pane.canvas(), Qt::LeftButton, {}, pane.canvas()->rect().center());
        QCOMPARE(selected.size(), 2);
    }

    void theExportSavesA768By848PngUnderItsProposedName()
    {
        // The route must carry the same notebook id as the pane. This id is shorter than eight
        // characters, so it appears whole in the proposed name.
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/abcde/edges"_s, edgesReply(mixedEdges()));
        MindGraphPane pane(u"abcde"_s, graphSources(4), u"s2"_s);
        QVERIFY(shownAndLoaded(pane));
        QTemporaryDir folder;
        QString proposed;
        QString answer = folder.filePath(u"graph.png"_s);
        // The chooser takes the place of a file dialog and calls done before it returns, so the
        // file is written by the time click() is back. It captures answer by reference, so
        // assigning a new path below redirects the next export.
        pane.setSaveChooser([&](QWidget *, const QString &suggested, std::function<void(QString)> done) {
            proposed = suggested;
            done(answer);
        });
        pane.exportButton()->click();
        QCOMPARE(proposed, u"mind-graph-abcde.png"_s);
        // An image that could not be read is null and has size 0 by 0, so the size check also
        // proves that a PNG was written.
        QImage saved(answer, "PNG");
        QCOMPARE(saved.size(), QSize(768, 848));
        // Longer ids are cut to their first eight characters.
        QCOMPARE(MindGraphPane::exportFileName(u"0123456789ab"_s), u"mind-graph-01234567.png"_s);

        // The picture shows the filter in force.
        const QImage all = pane.renderExportImage();
        // Walks the kinds by index and switches each off, so the second picture has nodes but no
        // lines and must differ from the first.
        for (int i = 0; i < MindGraphKinds::kCount; ++i)
            pane.setKindShown(MindGraphKinds::raw(i), false);
        QVERIFY(pane.renderExportImage() != all);

        // A file that cannot be written is said so in the pane, which keeps its graph.
        auto *error = pane.findChild<QLabel *>(u"mind-source-graph-error"_s);
        QVERIFY(error->isHidden());
        // The folder "gone" is not created, so opening the file for writing fails.
        answer = folder.filePath(u"gone/graph.png"_s);
        pane.exportButton()->click();
        QVERIFY(!error->isHidden());
        QVERIFY2(error->text().contains(answer), qPrintable(error->text()));
        QVERIFY(pane.canvas()->isVisible());
        // A save that works clears the message of the one that failed before it.
        answer = folder.filePath(u"graph.png"_s);
        pane.exportButton()->click();
        QVERIFY(error->isHidden());

        // Cancelling writes nothing.
        answer = folder.filePath(u"cancelled.png"_s);
        pane.setSaveChooser([](QWidget *, const QString &, std::function<void(QString)> done) { done({}); });
        pane.exportButton()->click();
        QVERIFY(!QFile::exists(answer));
    }

    // The answer for a notebook no longer shown came after the new one's and replaced it.
    void anEarlierNotebooksAnswerIsDropped()
    {
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/edges"_s,
            edgesReply({edgeJson(u"old"_s, u"s1"_s, u"s2"_s, u"related"_s, 1)}));
        m_rig->fake.addRoute(
            "GET", u"/v1/mind/notebooks/n2/edges"_s, edgesReply({edgeJson(u"new"_s, u"s2"_s, u"s3"_s, u"cites"_s, 1)}));
        // Answers are held from here on, so the test decides their order rather than the speed of
        // the requests.
        m_rig->fake.holdResponses();
        MindGraphPane pane(u"n1"_s, graphSources(3), std::nullopt);
        pane.show();
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        // The first request is still open when the notebook changes. The pane does not wait for it
        // but asks for n2 at once, which makes two held answers.
        pane.setNotebookID(u"n2"_s);
        QTRY_COMPARE(m_rig->fake.heldCount(), 2);
        // Counting from 0, the held answer 1 is the one for n2. Letting it go first reverses the
        // order of the requests.
        m_rig->fake.releaseHeldFrom(1);
        QTRY_VERIFY(!pane.loading());
        QCOMPARE(pane.edges().constFirst().id, u"new"_s);
        m_rig->fake.releaseHeld();
        // A request after the held one is answered after it: once it is, the old answer has come.
        MindGraphPane probe(u"n2"_s, {}, std::nullopt);
        // The probe sends its own request and runTask returns once it is complete. Without this
        // wait the checks below could pass simply because the old answer had not arrived yet.
        runTask(probe.bootstrapAndReload());
        QCOMPARE(pane.edges().size(), 1);
        QCOMPARE(pane.edges().constFirst().id, u"new"_s);
    }

    // The sources column's mode button puts the graph in place of the list, a press on a node
    // selects the source for the whole window, and the list mode takes the graph away.
    void theSourcesColumnShowsTheGraphInGraphMode()
    {
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/n1/edges"_s, edgesReply({}));
        const auto view = openNotebookView(*m_rig, u"n1"_s);
        QVERIFY(view);
        MindSourcesColumnPane *column = view->router()->workspace()->sourcesColumn();
        // The column has no graph pane in list mode; it is made when the mode changes, so the
        // pointer must be fetched after the click.
        QCOMPARE(column->graphPane(), nullptr);
        column->findChild<QToolButton *>(u"mind-sources-column-mode"_s)->click();
        MindGraphPane *graph = column->graphPane();
        QVERIFY(graph);
        QTRY_VERIFY(!graph->loading());
        QCOMPARE(graph->notebookID(), u"n1"_s);
        // The notebook that the rig serves has a single source, n11, so the ring is one node.
        QCOMPARE(nodeIDs(*graph->canvas()), QStringList {u"n11"_s});
        QTest::mouseClick(graph->canvas(), Qt::LeftButton, {}, nodePoint(*graph, u"n11"_s));
        // The press must reach the window's state through the router, and the graph must show the
        // same selection.
        QCOMPARE(view->router()->state().selectedSourceID, std::optional<QString>(u"n11"_s));
        QCOMPARE(graph->selectedSourceID(), std::optional<QString>(u"n11"_s));
        column->findChild<QToolButton *>(u"mind-sources-column-mode"_s)->click();
        QCOMPARE(view->router()->state().sourcesColumnMode, MindSourcesColumnMode::List);
        // The column gives up the pane on leaving graph mode, so `graph` is not used from here on.
        QCOMPARE(column->graphPane(), nullptr);
        QCOMPARE(m_rig->fake.count("GET", u"/v1/mind/notebooks/n1/edges"_s), 1);
    }
};

MURMELA_TEST_MAIN(TestMindGraphPane)
#include "tst_mindgraphpane.moc"
