#include <QtTest>

#include <QLabel>
#include <QPainterPath>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/artifacts/MindMapCanvasView.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using MindClient::MindMapNode;

Q_DECLARE_METATYPE(QList<murmela::MindClient::MindMapNode>)

namespace {

MindMapNode node(const QString &id, std::optional<QString> parent = {})
{
    return {id, u"Label "_s + id, std::move(parent)};
}

// "id@x,y" for each placed node, in layout order.
QString placed(const QList<MindMapCanvasView::LaidOut> &laidOut)
{
    QStringList parts;
    for (const auto &n : laidOut)
        parts.append(u"%1@%2,%3"_s.arg(n.id).arg(n.x).arg(n.y));
    return parts.join(u' ');
}

} // namespace

class TestMindMapCanvas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void laysOutTrees_data()
    {
        QTest::addColumn<QList<MindMapNode>>("nodes");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QSizeF>("bounds");
        QTest::newRow("none") << QList<MindMapNode>() << QString() << QSizeF(320, 200);
        QTest::newRow("one node") << QList<MindMapNode> {node(u"r"_s)} << u"r@0,0"_s << QSizeF(160, 72);
        QTest::newRow("root and three children")
            << QList<MindMapNode> {node(u"r"_s), node(u"a"_s, u"r"_s), node(u"b"_s, u"r"_s), node(u"c"_s, u"r"_s)}
            << u"r@144,0 a@0,80 b@144,80 c@288,80"_s << QSizeF(448, 152);
        QTest::newRow("two tops and a child of the second")
            << QList<MindMapNode> {node(u"A"_s), node(u"B"_s), node(u"C"_s, u"B"_s)} << u"A@0,0 B@144,0 C@72,80"_s
            << QSizeF(304, 152);
        QTest::newRow("pre-order, levels counted across branches")
            << QList<MindMapNode> {node(u"r"_s), node(u"a"_s, u"r"_s), node(u"b"_s, u"r"_s), node(u"a1"_s, u"a"_s),
                   node(u"b1"_s, u"b"_s)}
            << u"r@72,0 a@0,80 a1@0,160 b@144,80 b1@144,160"_s << QSizeF(304, 232);
        QTest::newRow("missing and empty parents are tops") << QList<MindMapNode> {node(u"x"_s, u"gone"_s),
            node(u"y"_s, u""_s)} << u"x@0,0 y@144,0"_s << QSizeF(304, 72);
        QTest::newRow("two nodes each other's parent")
            << QList<MindMapNode> {node(u"a"_s, u"b"_s), node(u"b"_s, u"a"_s)} << u"a@0,0 b@0,80"_s << QSizeF(160, 152);
        QTest::newRow("own parent") << QList<MindMapNode> {node(u"s"_s, u"s"_s)} << u"s@0,0"_s << QSizeF(160, 72);
        QTest::newRow("a loop beside a tree")
            << QList<MindMapNode> {node(u"t"_s), node(u"p"_s, u"q"_s), node(u"q"_s, u"p"_s)}
            << u"t@0,0 p@144,0 q@72,80"_s << QSizeF(304, 152);
    }
    void laysOutTrees()
    {
        QFETCH(QList<MindMapNode>, nodes);
        QFETCH(QString, layout);
        QFETCH(QSizeF, bounds);
        const QList<MindMapCanvasView::LaidOut> laidOut = MindMapCanvasView::layoutTree(nodes);
        QCOMPARE(placed(laidOut), layout);
        QCOMPARE(MindMapCanvasView::bounds(laidOut), bounds);
    }

    void shortensLongLabels()
    {
        const QString eighteen = u"abcdefghijklmnopqr"_s;
        QCOMPARE(MindMapCanvasView::chipText(eighteen), eighteen);
        QCOMPARE(MindMapCanvasView::chipText(eighteen + u"s"_s), u"abcdefghijklmnopq\u2026"_s);
        // Characters as the user sees them: a flag is one.
        const QString flags = u"\U0001F1E9\U0001F1EA"_s.repeated(19);
        QCOMPARE(MindMapCanvasView::chipText(flags), u"\U0001F1E9\U0001F1EA"_s.repeated(17) + u"\u2026"_s);
    }

    void fitsTheView_data()
    {
        QTest::addColumn<QSizeF>("content");
        QTest::addColumn<qreal>("rootX");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QSizeF>("pan");
        QTest::newRow("fits as it is") << QSizeF(448, 152) << 144.0 << 1.0 << QSizeF();
        QTest::newRow("wider: scaled down and centred") << QSizeF(960, 200) << 400.0 << 0.5 << QSizeF(0, 80);
        QTest::newRow("taller: scaled down and centred") << QSizeF(400, 520) << 0.0 << 0.5 << QSizeF(140, 0);
        // Past the smallest scale the root comes to the top centre, within the map's edges.
        QTest::newRow("far wider: root at the centre")
            << QSizeF(10000, 200) << 5000.0 << 0.45 << QSizeF(480 / 2 - (5000 + 60) * 0.45, 0);
        QTest::newRow("far wider, root at its left edge") << QSizeF(10000, 200) << 0.0 << 0.45 << QSizeF(0, 0);
        QTest::newRow("far wider, root at its right edge")
            << QSizeF(10000, 200) << 9840.0 << 0.45 << QSizeF(480 - 10000 * 0.45, 0);
    }
    void fitsTheView()
    {
        QFETCH(QSizeF, content);
        QFETCH(qreal, rootX);
        QFETCH(qreal, scale);
        QFETCH(QSizeF, pan);
        const auto [fitScale, fitPan] = MindMapCanvasView::fitted(content, QSizeF(480, 260), rootX);
        QVERIFY2(qFuzzyCompare(fitScale, scale), qPrintable(QString::number(fitScale)));
        QVERIFY2(qAbs(fitPan.width() - pan.width()) < 1e-6 && qAbs(fitPan.height() - pan.height()) < 1e-6,
            qPrintable(u"%1,%2"_s.arg(fitPan.width()).arg(fitPan.height())));
    }

    // A map far wider than the screen opens with its root drawn in view, Reset comes back to it and
    // zooming keeps the view where it is.
    void aWideMapOpensOnItsRoot_data()
    {
        QTest::addColumn<int>("children");
        QTest::newRow("26 nodes") << 25;
        QTest::newRow("20,000 nodes") << 19999;
    }
    void aWideMapOpensOnItsRoot()
    {
        QFETCH(int, children);
        QList<MindMapNode> nodes {node(u"root"_s)};
        for (int i = 0; i < children; ++i)
            nodes.append(node(QString::number(i), u"root"_s));
        MindMapCanvasView view(nodes, u"root"_s);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const MindMapCanvasView::LaidOut root = view.layoutTree().first();
        const QPointF onScreen = QPointF(view.pan().width(), view.pan().height())
            + QPointF(root.x + MindMapCanvasView::nodeW / 2, root.y + MindMapCanvasView::nodeH / 2) * view.scale();
        QVERIFY2(view.viewport()->rect().contains(onScreen.toPoint()),
            qPrintable(u"%1,%2"_s.arg(onScreen.x()).arg(onScreen.y())));
        // The root's teal chip is painted there, left of its label (a map this wide once drew an
        // empty canvas).
        const QImage image = view.viewport()->grab().toImage();
        const QPointF chipLeft = QPointF(view.pan().width(), view.pan().height())
            + QPointF(root.x + 6, root.y + MindMapCanvasView::nodeH / 2) * view.scale();
        const QRgb pixel = image.pixel(chipLeft.toPoint());
        QVERIFY2(qRed(pixel) + 40 < qGreen(pixel) && qRed(pixel) + 40 < qBlue(pixel), qPrintable(QColor(pixel).name()));
        QCOMPARE(view.nodeAt(onScreen)->id, u"root"_s);
        view.dragBy(QSizeF(-500, 0));
        view.reset();
        QCOMPARE(view.nodeAt(onScreen)->id, u"root"_s);
        // Each zoom step keeps the map's point under the view's centre there (zoomed about the
        // origin, with the root some 1.4 million points from it, the view jumped off the map).
        const QPointF centre = QRectF(view.viewport()->rect()).center();
        const auto underCentre
            = [&] { return (centre - QPointF(view.pan().width(), view.pan().height())) / view.scale(); };
        const QPointF before = underCentre();
        const std::optional<QString> chip = view.nodeAt(centre) ? std::optional(view.nodeAt(centre)->id) : std::nullopt;
        for (const auto step : {&MindMapCanvasView::zoomIn, &MindMapCanvasView::zoomIn, &MindMapCanvasView::zoomOut}) {
            (view.*step)();
            const QPointF after = underCentre();
            QVERIFY2(std::abs(after.x() - before.x()) < 0.01 && std::abs(after.y() - before.y()) < 0.01,
                qPrintable(u"%1,%2 became %3,%4"_s.arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
            QCOMPARE(view.nodeAt(centre) ? std::optional(view.nodeAt(centre)->id) : std::nullopt, chip);
        }
    }

    // Every edge is drawn, the straight one down to an only child too.
    void drawsTheEdgeToAnOnlyChild()
    {
        MindMapCanvasView view({node(u"r"_s), node(u"a"_s, u"r"_s)}, u"r"_s);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage image = view.viewport()->grab().toImage();
        // Halfway down the gap between the chips, on the line through their centres and beside it.
        const QPoint on
            = QPoint(int(MindMapCanvasView::nodeW / 2), int(MindMapCanvasView::nodeH + MindMapCanvasView::vGap / 2))
            + QPoint(int(view.pan().width()), int(view.pan().height()));
        bool drawn = false;
        for (int dx = -2; dx <= 2; ++dx)
            drawn |= image.pixel(on + QPoint(dx, 0)) != image.pixel(on + QPoint(20, 0));
        QVERIFY(drawn);
    }

    // An edge to a chip far along its row shows wherever it crosses the view, with neither end in
    // view: nearer its parent, midway and nearer its child; stroked on a small map, drawn as a
    // hairline on one of many chips.
    void drawsALongEdgeWhereItCrossesTheView_data()
    {
        QTest::addColumn<int>("others");
        QTest::addColumn<qreal>("along");
        for (const int others : {30, 1200}) {
            for (const qreal along : {0.2, 0.5, 0.8})
                QTest::addRow("%d chips beside, %.0f %% of the way", others, along * 100) << others << along;
        }
    }
    void drawsALongEdgeWhereItCrossesTheView()
    {
        QFETCH(int, others);
        QFETCH(qreal, along);
        // The root's first child "a", at the far left of a wide row, and its only child "g",
        // alone on the row below and so placed in the middle of the widest.
        QList<MindMapNode> nodes {node(u"r"_s), node(u"a"_s, u"r"_s)};
        for (int i = 0; i < others; ++i)
            nodes.append(node(QString::number(i), u"r"_s));
        nodes.append(node(u"g"_s, u"a"_s));
        MindMapCanvasView view(nodes, u"r"_s);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int i = 0; i < 3; ++i)
            view.zoomIn();
        const qreal scale = view.scale();
        QVERIFY(qFuzzyCompare(scale, 0.9));
        MindMapCanvasView::LaidOut a, g;
        for (const auto &placed : view.layoutTree()) {
            if (placed.id == u"a")
                a = placed;
            else if (placed.id == u"g")
                g = placed;
        }
        const qreal w = MindMapCanvasView::nodeW, h = MindMapCanvasView::nodeH;
        const QPointF from(a.x + w / 2, a.y + h), to(g.x + w / 2, g.y);
        QVERIFY(to.x() - from.x() > 3 * view.viewport()->width() / scale);
        QPainterPath edge(from);
        const qreal mid = (from.y() + to.y()) / 2;
        edge.cubicTo(QPointF(from.x(), mid), QPointF(to.x(), mid), to);
        // The point of the edge `along` of the way across, in the middle of the view.
        const qreal x = from.x() + (to.x() - from.x()) * along;
        qreal low = 0, high = 1;
        for (int i = 0; i < 60; ++i)
            (edge.pointAtPercent((low + high) / 2).x() < x ? low : high) = (low + high) / 2;
        const QPointF on = edge.pointAtPercent(low);
        const QSizeF centred(
            view.viewport()->width() / 2.0 - on.x() * scale, view.viewport()->height() / 2.0 - on.y() * scale);
        view.dragBy(centred - view.pan());
        const QImage image = view.viewport()->grab().toImage();
        const int column = view.viewport()->width() / 2;
        const int row = int(std::lround(view.pan().height() + on.y() * scale));
        // Drawn there, and nothing a little above and below it.
        const QRgb ground = image.pixel(column, row - 9);
        for (const int dy : {-6, 6, 9})
            QCOMPARE(image.pixel(column, row + dy), ground);
        bool drawn = false;
        for (int dy = -2; dy <= 2; ++dy)
            drawn |= image.pixel(column, row + dy) != ground;
        QVERIFY(drawn);
    }

    void zoomsWithinLimits()
    {
        MindMapCanvasView view({node(u"r"_s)}, u"r"_s);
        QCOMPARE(view.rootID(), u"r"_s);
        for (int i = 0; i < 6; ++i)
            view.zoomIn();
        QVERIFY(qFuzzyCompare(view.scale(), 1.9));
        view.zoomIn();
        QCOMPARE(view.scale(), 2.0);
        view.reset();
        for (int i = 0; i < 3; ++i)
            view.zoomOut();
        QVERIFY(qFuzzyCompare(view.scale(), 0.55));
        view.zoomOut();
        QCOMPARE(view.scale(), 0.45);
    }

    void focusesPansAndResets()
    {
        MindMapCanvasView view(
            {node(u"r"_s), node(u"a"_s, u"r"_s), node(u"b"_s, u"r"_s), node(u"c"_s, u"r"_s)}, u"r"_s);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.focusBanner()->isVisible());
        const MindMapCanvasView::LaidOut b = view.layoutTree().at(2);
        view.focus(b);
        QCOMPARE(view.pan(), QSizeF(-44, 4));
        QCOMPARE(view.focusBanner()->text(), u"Label b"_s);
        QVERIFY(view.focusBanner()->isVisible());
        view.zoomIn();
        view.zoomIn();
        view.zoomIn();
        view.zoomIn();
        view.zoomIn();
        view.zoomIn();
        view.zoomIn();
        view.focus(b);
        QCOMPARE(view.pan(), QSizeF(-248, -92));

        // A click on a chip focuses it; a drag of 10 points or more pans by exactly its length.
        view.reset();
        QVERIFY(!view.focusBanner()->isVisible());
        QCOMPARE(view.pan(), QSizeF());
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(144 + 60, 16));
        QCOMPARE(view.focusID(), std::optional(u"r"_s));
        const QSizeF before = view.pan();
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(300, 150));
        QTest::mouseMove(view.viewport(), QPoint(306, 150));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(306, 150));
        QCOMPARE(view.pan(), before);
        view.zoomIn();
        const QSizeF zoomed = view.pan();
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(300, 150));
        QTest::mouseMove(view.viewport(), QPoint(315, 140));
        QTest::mouseMove(view.viewport(), QPoint(330, 130));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(330, 130));
        QCOMPARE(view.pan(), zoomed + QSizeF(30, -20));
    }
};

MURMELA_TEST_MAIN(TestMindMapCanvas)
#include "tst_mindmapcanvas.moc"
