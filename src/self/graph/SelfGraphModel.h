#pragma once

#include <optional>

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include "self/graph/GraphClient.h"

namespace murmela {

// One entity as the layout moves it: where it stands and how fast it goes, in the simulation space.
struct SelfGraphSimNode
{
    QString id;
    QString name;
    QString kind;
    double x = 0;
    double y = 0;
    double vx = 0;
    double vy = 0;

    friend bool operator==(const SelfGraphSimNode &, const SelfGraphSimNode &) = default;
};

} // namespace murmela

// The interactive graph's model: what a query or a selection picks out, the layout of the nodes,
// the zoom and pan of the canvas, the sorted lists and the exports. No Widgets.
namespace murmela::SelfGraph {

using Snapshot = GraphClient::Snapshot;

// The kind's colour, or none for a kind outside the five (drawn in the secondary colour).
std::optional<QColor> kindColor(const QString &kind);
// The kind's label key ("graph.kindPerson"...), or none for a kind outside the five.
std::optional<QString> kindLabelKey(const QString &kind);

// Entities whose name, description or an alias holds the trimmed, lower-cased query; none for a
// blank query. Ids and kinds are never searched.
std::optional<QSet<QString>> matchIDs(const Snapshot &graph, const QString &query);

// The centre and every entity at most `hops` (clamped to 1 … 5) undirected steps from it; an
// edge to an id that is no entity's links nothing. An unknown centre gives itself alone.
QSet<QString> neighborhoodEntityIDs(const Snapshot &graph, const QString &centerID, int hops);

// What the query and the selection pick out, worked out once a frame.
struct Filter
{
    std::optional<QSet<QString>> matches;
    std::optional<QSet<QString>> neighborhood;
    std::optional<QString> selectedID;

    static Filter compute(const Snapshot &graph, const QString &query, const std::optional<QString> &selectedID);

    // The matches, else the neighbourhood; none when neither applies.
    const QSet<QString> *set() const;
    bool dimmed(const QString &id) const;
    // Every match while searching; only the selected entity in a neighbourhood.
    bool highlighted(const QString &id) const;
    // Indices of the edges drawn: all of them, or those with an end in the set.
    QList<qsizetype> visibleEdges(const Snapshot &graph) const;
};

// The force-directed layout in the simulation space: seeded on rings, moved by repulsion, springs
// along the visible edges and a pull to the centre, 200 steps a seeding. No randomness. The space
// grows with the count so that the nodes have room at the springs' rest length. A graph of
// kSpreadFrom entities or more is seeded evenly over it and stays so: its repulsion alone would
// take seconds a step.
class Layout
{
public:
    static constexpr int kStepBudget = 200;
    static constexpr qsizetype kSpreadFrom = 5000;

    explicit Layout(QSizeF canvasSize = {640, 420});

    void seed(const Snapshot &graph);
    // One step with the springs of `visibleEdges` (indices into `graph.edges`) and the stronger
    // pull on `focusID`.
    void step(const Snapshot &graph, const QList<qsizetype> &visibleEdges, const std::optional<QString> &focusID);
    // A timer tick: one step while the budget lasts, none with reduced motion. True when it stepped.
    bool tick(const Snapshot &graph, const Filter &filter, bool reduceMotion);

    const QList<SelfGraphSimNode> &nodes() const { return m_nodes; }
    void setNodes(QList<SelfGraphSimNode> nodes, int frame);
    int frame() const { return m_frame; }
    bool settled() const { return m_frame >= kStepBudget; }
    QSizeF canvasSize() const { return m_size; }
    // The smallest rectangle holding every node's centre; empty without nodes.
    QRectF bounds() const { return m_bounds; }
    // The first node of that id.
    std::optional<QPointF> nodePoint(const QString &id) const;

private:
    void spread(const Snapshot &graph);
    void updateBounds();

    QSizeF m_baseSize;
    QSizeF m_size;
    QRectF m_bounds;
    QList<SelfGraphSimNode> m_nodes;
    QHash<QString, qsizetype> m_index;
    int m_frame = 0;
};

// Zoom and pan of the canvas.
inline constexpr double kMinZoom = 0.35;
inline constexpr double kMaxZoom = 2.5;
double zoomIn(double zoom);
double zoomOut(double zoom);
// One wheel event, by its sign alone.
double wheelZoom(double zoom, double deltaY);
// A point of the scaled simulation space shown in an area of `size`: zoomed about its centre, then panned.
QPointF transform(QPointF point, QSizeF size, double zoom, QPointF pan);

// The name as a node shows it: whole up to 20 characters, else 18 and "…".
QString nodeLabel(const QString &name);

// Entity indices sorted by name with `compare` (stable: equal names keep their order).
QList<qsizetype> sortedByName(const Snapshot &graph, const QLocale &locale);

// The name of the first entity of that id, else the id's first 8 characters.
class EndNames
{
public:
    explicit EndNames(const Snapshot &graph);
    QString name(const QString &id) const;

private:
    QHash<QString, QString> m_names;
};

// "murmela-self-graph-<UTC date>.<kind>".
QString exportFilename(const QString &kind, const QDateTime &now);
// The whole graph as a compact JSON document with "version" 1 and "exported_at".
QByteArray exportJSON(const Snapshot &graph, const QDateTime &now);

} // namespace murmela::SelfGraph
