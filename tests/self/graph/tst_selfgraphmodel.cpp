/*
 * Checks the functions and types behind the graph view without any window: search, neighbourhood,
 * filter, layout, zoom, labels and export. Most tests build a small Snapshot with the helpers
 * below and compare exact results. A Filter is computed from a snapshot, a query and a selection,
 * and is then handed to the Layout with the same snapshot on each tick. A Layout has to be given
 * nodes, by seed or setNodes, before it can step; tick returns false once there is nothing left to
 * run.
 */
#include <QtTest>

#include <cmath>

#include "self/graph/SelfGraphModel.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::SelfGraph;
using namespace Qt::StringLiterals;

namespace {

// Absent aliases and description stay nullopt, which differs from an empty list or text.
GraphClient::Entity entity(const QString &id, const QString &name, const QString &kind = u"person"_s,
    std::optional<QStringList> aliases = std::nullopt, std::optional<QString> description = std::nullopt)
{
    GraphClient::Entity e;
    e.id = id;
    e.name = name;
    e.kind = kind;
    e.aliases = std::move(aliases);
    e.description = std::move(description);
    return e;
}

// The id is made of both ends, as in "A>B", so two edges with the same ends would share it.
GraphClient::Edge edge(const QString &from, const QString &to)
{
    return {from + u'>' + to, from, to, u"knows"_s, {}, {}};
}

// A→B, C→B, C→D, D→E, and A to an id that is no entity's.
Snapshot chain()
{
    Snapshot graph;
    for (const QString &id : {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s})
        graph.entities.append(entity(id, u"Entity "_s + id));
    // The order matters: filterModes names edges by position, from 0 for A>B to 4 for the one to
    // the ghost.
    graph.edges = {edge(u"A"_s, u"B"_s), edge(u"C"_s, u"B"_s), edge(u"C"_s, u"D"_s), edge(u"D"_s, u"E"_s),
        edge(u"A"_s, u"ghost"_s)};
    return graph;
}

// Works only for ids of one letter, such as those of chain().
QSet<QString> ids(const QString &letters)
{
    QSet<QString> set;
    for (const QChar c : letters)
        set.insert(QString(c));
    return set;
}

} // namespace

class TestSelfGraphModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<QString>("query");
        // No value means that no search is on; an empty set means a search that found nothing.
        // Filtering depends on the difference.
        QTest::addColumn<std::optional<QSet<QString>>>("matches");
        // "an" is in Hannah and in the alias Daniel. The id "organ-an" has it too, but ids are not
        // searched.
        QTest::newRow("name and alias, any case") << u"AN"_s << std::optional(QSet {u"h"_s, u"d"_s});
        // The spaces around the query are trimmed before matching.
        QTest::newRow("description") << u"  riga "_s << std::optional(QSet {u"r"_s});
        QTest::newRow("never an id or a kind") << u"organ"_s << std::optional(QSet<QString>());
        QTest::newRow("blank") << u" \n\t"_s << std::optional<QSet<QString>>();
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<QSet<QString>>, matches);
        Snapshot graph;
        graph.entities = {entity(u"h"_s, u"Hannah"_s), entity(u"d"_s, u"Dee"_s, u"person"_s, QStringList {u"Daniel"_s}),
            entity(u"organ-an"_s, u"Bob"_s, u"organization"_s),
            entity(u"r"_s, u"Rolf"_s, u"topic"_s, std::nullopt, u"Met in Riga"_s)};
        QCOMPARE(matchIDs(graph, query), matches);
    }

    void neighbourhood_data()
    {
        QTest::addColumn<QString>("centre");
        QTest::addColumn<int>("hops");
        QTest::addColumn<QSet<QString>>("reached");
        // The first hop goes along A>B, the second against the direction of C>B. The ghost does
        // not appear, though an edge of A leads to it.
        QTest::newRow("two undirected hops") << u"A"_s << 2 << ids(u"ABC"_s);
        QTest::newRow("hops 0 is 1") << u"A"_s << 0 << ids(u"AB"_s);
        // E is four hops from A, so the five hops left after the limit take in the whole chain.
        QTest::newRow("hops 9 is 5") << u"A"_s << 9 << ids(u"ABCDE"_s);
        // An unknown centre still yields itself, not an empty set.
        QTest::newRow("unknown centre") << u"X"_s << 2 << ids(u"X"_s);
    }
    void neighbourhood()
    {
        QFETCH(QString, centre);
        QFETCH(int, hops);
        QFETCH(QSet<QString>, reached);
        QCOMPARE(neighborhoodEntityIDs(chain(), centre, hops), reached);
    }

    // What each mode dims, highlights and draws; an edge to a missing entity is drawn, never walked.
    void filterModes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<QString>("highlighted");
        QTest::addColumn<QString>("dimmed");
        QTest::addColumn<QList<qsizetype>>("edges");
        QTest::newRow("nothing") << QString() << std::optional<QString>() << QString() << QString()
                                 << QList<qsizetype> {0, 1, 2, 3, 4};
        // A, B and C lie within two hops of A. Edge 2 (C>D) is drawn because one end is among
        // them; edge 3 (D>E) has both ends dimmed and goes. Only the selected entity is
        // highlighted.
        QTest::newRow("neighbourhood") << QString() << std::optional(u"A"_s) << u"A"_s << u"DE"_s
                                       << QList<qsizetype> {0, 1, 2, 4};
        // The selection of A has no effect here: only E is lit, and edge 3 is the one that touches
        // it.
        QTest::newRow("search wins over the selection")
            << u"entity e"_s << std::optional(u"A"_s) << u"E"_s << u"ABCD"_s << QList<qsizetype> {3};
        // A search without a match dims everything and hides all edges, unlike a blank query.
        QTest::newRow("no match") << u"zzz"_s << std::optional<QString>() << QString() << u"ABCDE"_s
                                  << QList<qsizetype>();
    }
    void filterModes()
    {
        QFETCH(QString, query);
        QFETCH(std::optional<QString>, selected);
        QFETCH(QString, highlighted);
        QFETCH(QString, dimmed);
        QFETCH(QList<qsizetype>, edges);
        const Snapshot graph = chain();
        const Filter filter = Filter::compute(graph, query, selected);
        QString lit;
        QString dim;
        // Walks the entities in graph order, so the collected letters come out alphabetical and
        // compare with the expected text.
        for (const GraphClient::Entity &e : graph.entities) {
            if (filter.highlighted(e.id))
                lit += e.id;
            if (filter.dimmed(e.id))
                dim += e.id;
        }
        QCOMPARE(lit, highlighted);
        QCOMPARE(dim, dimmed);
        QCOMPARE(filter.visibleEdges(graph), edges);
    }

    void seedingRings()
    {
        Snapshot graph;
        for (int i = 0; i < 7; ++i)
            graph.entities.append(entity(QString::number(i), QString::number(i)));
        Layout layout;
        layout.seed(graph);
        // Six rings 14 points apart, used in turn: the seventh node is back on the first, at 90.
        const QList<double> radii {90, 104, 118, 132, 146, 160, 90};
        for (int i = 0; i < 7; ++i) {
            const SelfGraphSimNode &node = layout.nodes().at(i);
            // Distance from the middle of a 640 by 420 canvas. The comparison is fuzzy because the
            // coordinates are rounded when the node is placed on its ring.
            QVERIFY(qFuzzyCompare(std::hypot(node.x - 320, node.y - 210), radii.at(i)));
        }
    }

    // A graph too large to step is spread at once over a space grown to hold it: settled, every
    // node inside the margins and none on them, no two in one place.
    void aLargeGraphIsSpreadAtOnce()
    {
        Snapshot graph;
        for (qsizetype i = 0; i < Layout::kSpreadFrom; ++i)
            graph.entities.append(entity(QString::number(i), QString::number(i)));
        Layout layout;
        layout.seed(graph);
        QVERIFY(layout.settled());
        // Nothing is left to run, even without reduced motion.
        QVERIFY(!layout.tick(graph, Filter::compute(graph, {}, {}), false));
        const QSizeF space = layout.canvasSize();
        QSet<QPair<int, int>> places;
        for (const SelfGraphSimNode &node : layout.nodes()) {
            QVERIFY(node.x > 24 && node.x < space.width() - 24);
            QVERIFY(node.y > 24 && node.y < space.height() - 24);
            // Cutting to whole points makes the check stricter: two nodes inside the same
            // one-point square count as one place and the sizes differ below.
            places.insert({int(node.x), int(node.y)});
        }
        QCOMPARE(places.size(), layout.nodes().size());
        // Rules out a spread that keeps to the rules above but huddles in one part of the space.
        QVERIFY(layout.bounds().width() > space.width() / 2);
    }

    // A graph larger than the canvas holds settles with room to spare: no node against a wall.
    void aSettledGraphKeepsOffTheWalls()
    {
        Snapshot graph;
        for (int i = 0; i < 300; ++i) {
            graph.entities.append(entity(QString::number(i), QString::number(i)));
            // The remainder closes the ring: node 299 is joined to node 0.
            graph.edges.append(edge(QString::number(i), QString::number((i + 1) % 300)));
        }
        Layout layout;
        layout.seed(graph);
        const Filter filter = Filter::compute(graph, {}, {});
        while (layout.tick(graph, filter, false)) { }
        const QSizeF space = layout.canvasSize();
        for (const SelfGraphSimNode &node : layout.nodes()) {
            // The comparisons are strict because a node stopped by the margin sits exactly on it,
            // as the walled layout in layoutSteps shows.
            QVERIFY2(node.x > 24 && node.x < space.width() - 24 && node.y > 24 && node.y < space.height() - 24,
                qPrintable(u"%1 at %2,%3"_s.arg(node.id).arg(node.x).arg(node.y)));
        }
    }

    void layoutSteps()
    {
        // One entity stays on its seed, 90 points right of the centre, for good.
        Snapshot one;
        one.entities = {entity(u"a"_s, u"A"_s)};
        Layout single;
        single.seed(one);
        while (single.tick(one, Filter::compute(one, {}, {}), false)) { }
        // The steps are counted up to the budget even though nothing moves.
        QCOMPARE(single.frame(), Layout::kStepBudget);
        // The first seed lies on the ring of radius 90 at angle zero: 320 + 90 = 410.
        QCOMPARE(single.nodePoint(u"a"_s), std::optional(QPointF(410, 210)));

        // A spring at its rest length changes nothing.
        Snapshot pair;
        pair.entities = {entity(u"a"_s, u"A"_s), entity(u"b"_s, u"B"_s)};
        pair.edges = {edge(u"a"_s, u"b"_s)};
        // 375 - 265 = 110 points apart, the rest length of the spring.
        const QList<SelfGraphSimNode> apart {
            {u"a"_s, u"A"_s, u"person"_s, 265, 210, 0, 0}, {u"b"_s, u"B"_s, u"person"_s, 375, 210, 0, 0}};
        Layout sprung;
        sprung.setNodes(apart, 0);
        // The second argument lists the positions of the edges that pull. With {0} the spring
        // takes part, with an empty list just the other forces do, so equal nodes mean a spring
        // force of exactly zero.
        sprung.step(pair, {0}, {});
        Layout loose;
        loose.setNodes(apart, 0);
        loose.step(pair, {}, {});
        QCOMPARE(sprung.nodes(), loose.nodes());

        // The margin clamps the position and keeps the velocity.
        Layout walled;
        walled.setNodes(
            {{u"a"_s, u"A"_s, u"person"_s, 30, 210, -100, 0}, {u"b"_s, u"B"_s, u"person"_s, 600, 210, 0, 0}}, 0);
        walled.step(pair, {}, {});
        // The push between two nodes falls with the square of their distance, here 600 - 30 = 570.
        const double push = 520.0 / (570.0 * 570.0);
        QCOMPARE(walled.nodes().at(0).x, 24.0);
        // The push from b adds to the leftward speed, the pull towards x = 320 works against it
        // (290 * 0.004 = 1.16), and damping by 0.86 comes last. That gives about -85, which would
        // carry the node from 30 far past the margin at 24; the position stops there and the speed
        // is not reset.
        QCOMPARE(walled.nodes().at(0).vx, (-100 - push + (320 - 30) * 0.004) * 0.86);

        // The same graph always settles the same way; reduced motion runs no step.
        const Snapshot graph = chain();
        Layout first;
        Layout second;
        first.seed(graph);
        second.seed(graph);
        const Filter filter = Filter::compute(graph, {}, u"B"_s);
        while (first.tick(graph, filter, false)) { }
        while (second.tick(graph, filter, false)) { }
        // Compared without tolerance: seeding and stepping may not depend on chance, time or the
        // order of a hash.
        QCOMPARE(first.nodes(), second.nodes());
        Layout still;
        still.seed(graph);
        const QList<SelfGraphSimNode> seeded = still.nodes();
        QVERIFY(!still.tick(graph, filter, true));
        QCOMPARE(still.frame(), 0);
        QCOMPARE(still.nodes(), seeded);
    }

    void zoomAndPan()
    {
        // Each step multiplies by 1.15 until the limit: 2.3131 * 1.15 would be 2.66 and is held at
        // 2.5.
        const QList<double> in {1.15, 1.3225, 1.5209, 1.749, 2.0114, 2.3131, 2.5};
        // Each step divides by 1.15; the eighth would give 0.327 and is held at 0.35.
        const QList<double> out {0.8696, 0.7561, 0.6575, 0.5718, 0.4972, 0.4323, 0.3759, 0.35};
        double zoom = 1;
        // The unrounded zoom is carried to the next step; rounding to four decimals serves the
        // comparison only.
        for (const double expected : in)
            QCOMPARE(std::round((zoom = zoomIn(zoom)) * 1e4) / 1e4, expected);
        zoom = 1;
        for (const double expected : out)
            QCOMPARE(std::round((zoom = zoomOut(zoom)) * 1e4) / 1e4, expected);

        zoom = 1;
        // Twelve steps of 0.92 leave about 0.368, still above the minimum; a thirteenth would fall
        // below and is held there.
        for (int i = 0; i < 12; ++i)
            zoom = wheelZoom(zoom, 3);
        QVERIFY(zoom > kMinZoom);
        QCOMPARE(wheelZoom(1, 0.01), 0.92); // one step whatever the size
        QCOMPARE(wheelZoom(zoom, 120), kMinZoom); // the thirteenth
        zoom = 1;
        // Only the sign of the delta counts: a negative one zooms in, and eleven such steps stay
        // under the maximum.
        for (int i = 0; i < 11; ++i)
            zoom = wheelZoom(zoom, -1);
        QVERIFY(zoom < kMaxZoom);
        QCOMPARE(wheelZoom(zoom, 0), kMaxZoom); // the twelfth; a zero delta zooms in

        const QSizeF area(640, 420);
        QCOMPARE(transform({320, 210}, area, 2, {}), QPointF(320, 210));
        // Scaling is about the centre of the area: 50 points right of it become 100, so 370 goes
        // to 420 while the centre above stays put.
        QCOMPARE(transform({370, 210}, area, 2, {}), QPointF(420, 210));
        // The pan is added to the result: 370 + 5 and 210 - 5.
        QCOMPARE(transform({370, 210}, area, 1, {5, -5}), QPointF(375, 205));
    }

    void labelsListsAndExports()
    {
        // Twenty characters still fit. With twenty-one the label keeps the first eighteen and adds
        // an ellipsis.
        QCOMPARE(nodeLabel(u"abcdefghijklmnopqrst"_s), u"abcdefghijklmnopqrst"_s);
        QCOMPARE(nodeLabel(u"abcdefghijklmnopqrstu"_s), QString(u"abcdefghijklmnopqr"_s + QChar(0x2026)));

        Snapshot graph;
        graph.entities = {entity(u"1"_s, u"Émile"_s), entity(u"2"_s, u"adam"_s), entity(u"3"_s, u"Bea"_s),
            entity(u"4"_s, u"adam"_s, u"goal"_s, std::nullopt, u"http://x/y"_s)};
        // The result holds positions in the entity list. Case is ignored, so both "adam" come
        // before "Bea", and they keep their order in the graph.
        QCOMPARE(
            sortedByName(graph, QLocale(QLocale::English, QLocale::UnitedStates)), (QList<qsizetype> {1, 3, 2, 0}));

        const EndNames names(graph);
        QCOMPARE(names.name(u"3"_s), u"Bea"_s);
        // An id that belongs to no entity is shown by its first eight characters.
        QCOMPARE(names.name(u"0123456789abc"_s), u"01234567"_s);

        // 23:30:05 five hours behind UTC is 04:30:05 on the 16th in UTC; file name and export both
        // use the UTC day.
        const QDateTime lateAtNight(QDate(2026, 12, 15), QTime(23, 30, 5), QTimeZone(3600 * -5));
        QCOMPARE(exportFilename(u"png"_s, lateAtNight), u"murmela-self-graph-2026-12-16.png"_s);
        QCOMPARE(exportFilename(u"json"_s, lateAtNight), u"murmela-self-graph-2026-12-16.json"_s);
        const QJsonObject document = QJsonDocument::fromJson(exportJSON(graph, lateAtNight)).object();
        QCOMPARE(document.value(u"version"_s), QJsonValue(1));
        QCOMPARE(document.value(u"exported_at"_s), QJsonValue(u"2026-12-16T04:30:05Z"_s));
        const QJsonArray entities = document.value(u"entities"_s).toArray();
        QCOMPARE(entities.size(), 4);
        // An entity without a description is exported without the key, not with null.
        QVERIFY(!entities.at(0).toObject().contains(u"description"_s));
        QCOMPARE(entities.at(3).toObject().value(u"description"_s), QJsonValue(u"http://x/y"_s));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfGraphModel)
#include "tst_selfgraphmodel.moc"
