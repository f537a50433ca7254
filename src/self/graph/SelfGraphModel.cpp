/*
 * Computes what the graph view draws: which entities a search or selection brings forward, where
 * the nodes lie, how points map to the screen, and what is exported. Layout seeds the nodes from a
 * snapshot, and tick then moves them step by step, with the springs limited to the edges the
 * Filter leaves visible. Edges, and the name order, are passed as indices into the snapshot, so
 * they must be used with the same snapshot they were computed from.
 */
#include "self/graph/SelfGraphModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace murmela::SelfGraph {

namespace {

// The starting circle uses six radii from these two values: 90, 104, 118, 132, 146 and 160.
constexpr double kFirstRadius = 90;
constexpr double kRingSpacing = 14;
constexpr double kRepulsion = 520;
// Floor for distances used as divisors, so that two nodes on one point do not divide by zero.
constexpr double kMinDistance = 0.01;
constexpr double kRestLength = 110;
constexpr double kStiffness = 0.018;
constexpr double kCentrePull = 0.004;
constexpr double kFocusPull = 0.012;
// Share of the velocity kept after each step; being below 1, it makes the motion die down.
constexpr double kDamping = 0.86;
constexpr double kMargin = 24;
constexpr double kZoomStep = 1.15;

// The disc that holds `count` nodes each the springs' rest length from the next.
double spreadRadius(qsizetype count)
{
    // Gives each node the area of a circle 110 across: 100 nodes need a radius of 110 * 10 / 2 =
    // 550.
    return kRestLength * std::sqrt(double(count)) / 2;
}

bool holds(const QString &text, const QString &query)
{
    // Only the text is lowered here; the caller must pass a query already in lower case.
    return text.toLower().contains(query);
}

} // namespace

std::optional<QColor> kindColor(const QString &kind)
{
    if (kind == u"person")
        return QColor::fromRgbF(0.22f, 0.74f, 0.97f);
    if (kind == u"project")
        return QColor::fromRgbF(0.65f, 0.55f, 0.98f);
    if (kind == u"goal")
        return QColor::fromRgbF(0.20f, 0.83f, 0.60f);
    if (kind == u"topic")
        return QColor::fromRgbF(0.98f, 0.75f, 0.14f);
    if (kind == u"event")
        return QColor::fromRgbF(0.96f, 0.45f, 0.71f);
    return std::nullopt;
}

std::optional<QString> kindLabelKey(const QString &kind)
{
    // Unknown kinds have no key, so the caller must have another text for them. "person" gives
    // "graph.kindPerson".
    if (!GraphClient::entityKinds().contains(kind))
        return std::nullopt;
    return QStringLiteral("graph.kind") + kind.left(1).toUpper() + kind.mid(1);
}

std::optional<QSet<QString>> matchIDs(const Snapshot &graph, const QString &query)
{
    const QString needle = query.trimmed().toLower();
    // None means no search at all, unlike an empty set, which means a search without hits and dims
    // every node.
    if (needle.isEmpty())
        return std::nullopt;
    QSet<QString> found;
    for (const GraphClient::Entity &entity : graph.entities) {
        bool hit = holds(entity.name, needle) || (entity.description && holds(*entity.description, needle));
        if (!hit && entity.aliases)
            hit = std::any_of(entity.aliases->cbegin(), entity.aliases->cend(),
                [&](const QString &alias) { return holds(alias, needle); });
        if (hit)
            found.insert(entity.id);
    }
    return found;
}

QSet<QString> neighborhoodEntityIDs(const Snapshot &graph, const QString &centerID, int hops)
{
    // Out-of-range values are pulled in rather than refused: 0 counts as 1 and 9 as 5.
    hops = std::clamp(hops, 1, 5);
    QSet<QString> ids;
    for (const GraphClient::Entity &entity : graph.entities)
        ids.insert(entity.id);
    // A centre that is not in the snapshot yields just itself, so a selection whose entity has
    // gone dims all the entities present.
    if (!ids.contains(centerID))
        return {centerID};
    QHash<QString, QList<QString>> adjacent;
    for (const GraphClient::Edge &edge : graph.edges) {
        // Edges with an end outside the snapshot are skipped, so the result holds only ids of
        // existing entities.
        if (!ids.contains(edge.from_entity_id) || !ids.contains(edge.to_entity_id))
            continue;
        // Stored both ways, since the neighbourhood ignores the direction of an edge.
        adjacent[edge.from_entity_id].append(edge.to_entity_id);
        adjacent[edge.to_entity_id].append(edge.from_entity_id);
    }
    QHash<QString, int> distance {{centerID, 0}};
    QList<QString> queue {centerID};
    // Breadth-first walk by index, because the queue grows during the loop. Nothing is taken off
    // it, so at the end it is the set of reached ids. In a chain a-b-c-d from a with 2 hops, c is
    // reached at distance 2 and not expanded, so d stays out.
    for (qsizetype head = 0; head < queue.size(); ++head) {
        const QString id = queue.at(head);
        const int here = distance.value(id);
        if (here >= hops)
            continue;
        for (const QString &next : adjacent.value(id)) {
            if (distance.contains(next))
                continue;
            distance.insert(next, here + 1);
            queue.append(next);
        }
    }
    return QSet<QString>(queue.cbegin(), queue.cend());
}

Filter Filter::compute(const Snapshot &graph, const QString &query, const std::optional<QString> &selectedID)
{
    Filter filter;
    filter.selectedID = selectedID;
    filter.matches = matchIDs(graph, query);
    // A search takes the place of the neighbourhood. The selection is kept in the filter all the
    // same, and tick still passes it on as the focus.
    if (!filter.matches && selectedID)
        filter.neighborhood = neighborhoodEntityIDs(graph, *selectedID, 2);
    return filter;
}

const QSet<QString> *Filter::set() const
{
    // The pointer leads into this Filter and holds only while the Filter lives unchanged; null
    // means nothing is filtered.
    if (matches)
        return &*matches;
    if (neighborhood)
        return &*neighborhood;
    return nullptr;
}

bool Filter::dimmed(const QString &id) const
{
    const QSet<QString> *ids = set();
    return ids && !ids->contains(id);
}

bool Filter::highlighted(const QString &id) const
{
    // During a search each hit is highlighted; otherwise only the selected node is, and its
    // neighbours are merely left undimmed.
    if (matches)
        return matches->contains(id);
    if (neighborhood)
        return neighborhood->contains(id) && selectedID == id;
    return false;
}

QList<qsizetype> Filter::visibleEdges(const Snapshot &graph) const
{
    const QSet<QString> *ids = set();
    QList<qsizetype> visible;
    visible.reserve(graph.edges.size());
    for (qsizetype i = 0; i < graph.edges.size(); ++i) {
        const GraphClient::Edge &edge = graph.edges.at(i);
        // One end in the set is enough, so edges leading from a shown node to a dimmed one stay
        // visible.
        if (!ids || ids->contains(edge.from_entity_id) || ids->contains(edge.to_entity_id))
            visible.append(i);
    }
    return visible;
}

Layout::Layout(QSizeF canvasSize)
    : m_baseSize(canvasSize)
    , m_size(canvasSize)
{
}

void Layout::seed(const Snapshot &graph)
{
    m_frame = 0;
    const qsizetype count = graph.entities.size();
    // Room for every node at the springs' rest length from the next, so that the repulsion does
    // not push them against the walls; the canvas fits what they take.
    const double side = 2 * (spreadRadius(count) + kMargin);
    // Starts from the base size each time, so a smaller graph gets a smaller space again. With 100
    // nodes the side is 2 * (550 + 24) = 1148, so an 800 by 600 canvas becomes 1148 by 1148; with
    // 4 nodes it is 268 and the canvas size stays.
    m_size = QSizeF(std::max(m_baseSize.width(), side), std::max(m_baseSize.height(), side));
    if (count >= kSpreadFrom) {
        spread(graph);
        return;
    }
    const double cx = m_size.width() / 2;
    const double cy = m_size.height() / 2;
    QList<SelfGraphSimNode> nodes;
    nodes.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const GraphClient::Entity &entity = graph.entities.at(i);
        const double angle = 2 * std::numbers::pi * double(i) / double(count);
        // The radius changes from node to node and starts over at every sixth, so neighbours on
        // the circle begin at different distances from the centre.
        const double radius = kFirstRadius + kRingSpacing * double(i % 6);
        nodes.append(SelfGraphSimNode {
            entity.id, entity.name, entity.kind, cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0, 0});
    }
    // Frame 0 leaves the whole step budget for tick, unlike spread, which starts with the budget
    // already counted.
    setNodes(std::move(nodes), 0);
}

void Layout::spread(const Snapshot &graph)
{
    // A sunflower's seeds: each node as far from the others as the rest length, in a disc that
    // grows with the count, so that none is pushed against the space's edge.
    const qsizetype count = graph.entities.size();
    const double radius = spreadRadius(count);
    const double cx = m_size.width() / 2;
    const double cy = m_size.height() / 2;
    // The golden angle, about 2.4 radians or 137.5 degrees; successive turns by it never line up
    // into spokes.
    const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
    QList<SelfGraphSimNode> nodes;
    nodes.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const GraphClient::Entity &entity = graph.entities.at(i);
        // The square root gives rings of equal area equal numbers of nodes. With 100 nodes and
        // radius 550 the first lies about 39 from the centre and the last about 549, inside the
        // disc.
        const double r = radius * std::sqrt((double(i) + 0.5) / double(count));
        const double angle = golden * double(i);
        nodes.append(SelfGraphSimNode {
            entity.id, entity.name, entity.kind, cx + r * std::cos(angle), cy + r * std::sin(angle), 0, 0});
    }
    setNodes(std::move(nodes), kStepBudget);
}

void Layout::setNodes(QList<SelfGraphSimNode> nodes, int frame)
{
    m_nodes = std::move(nodes);
    m_frame = frame;
    // The index holds positions in m_nodes, so it is rebuilt whenever the list is replaced. step
    // keeps the order of the nodes and can leave it alone.
    m_index.clear();
    m_index.reserve(m_nodes.size());
    for (qsizetype i = 0; i < m_nodes.size(); ++i)
        if (!m_index.contains(m_nodes.at(i).id))
            m_index.insert(m_nodes.at(i).id, i); // the first node of an id
    updateBounds();
}

void Layout::updateBounds()
{
    if (m_nodes.isEmpty()) {
        m_bounds = QRectF();
        return;
    }
    // Starts from the first node, not from zero, which would stretch the bounds to the origin. A
    // single node gives a rectangle of no size.
    double left = m_nodes.first().x;
    double right = left;
    double top = m_nodes.first().y;
    double bottom = top;
    for (const SelfGraphSimNode &node : std::as_const(m_nodes)) {
        left = std::min(left, node.x);
        right = std::max(right, node.x);
        top = std::min(top, node.y);
        bottom = std::max(bottom, node.y);
    }
    m_bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
}

std::optional<QPointF> Layout::nodePoint(const QString &id) const
{
    const auto found = m_index.constFind(id);
    if (found == m_index.cend())
        return std::nullopt;
    const SelfGraphSimNode &node = m_nodes.at(*found);
    return QPointF(node.x, node.y);
}

void Layout::step(const Snapshot &graph, const QList<qsizetype> &visibleEdges, const std::optional<QString> &focusID)
{
    const qsizetype count = m_nodes.size();
    // A lone node has nothing to push or pull it and stays where it was seeded.
    if (count < 2)
        return;
    // Works on a copy that replaces m_nodes at the end. In the two force loops only velocities
    // change, so all forces come from the same positions.
    QList<SelfGraphSimNode> next = m_nodes;
    SelfGraphSimNode *nodes = next.data();
    for (qsizetype i = 0; i < count; ++i) {
        // Each pair is visited once and pushed equally in opposite directions. The work grows with
        // the square of the count: 1000 nodes make 499500 pairs per step.
        for (qsizetype j = i + 1; j < count; ++j) {
            const double dx = nodes[i].x - nodes[j].x;
            const double dy = nodes[i].y - nodes[j].y;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d <= kMinDistance)
                d = kMinDistance;
            // The push falls with the square of the distance: 5.2 at 10 apart, about 0.04 at 110.
            // Nodes on exactly the same point get none, as dx and dy are both 0.
            const double f = kRepulsion / (d * d);
            nodes[i].vx += f * dx / d;
            nodes[i].vy += f * dy / d;
            nodes[j].vx -= f * dx / d;
            nodes[j].vy -= f * dy / d;
        }
    }
    for (const qsizetype edgeIndex : visibleEdges) {
        const GraphClient::Edge &edge = graph.edges.at(edgeIndex);
        const auto a = m_index.constFind(edge.from_entity_id);
        const auto b = m_index.constFind(edge.to_entity_id);
        // An edge may name an entity without a node; it then exerts no force.
        if (a == m_index.cend() || b == m_index.cend())
            continue;
        SelfGraphSimNode &from = nodes[*a];
        SelfGraphSimNode &to = nodes[*b];
        const double dx = to.x - from.x;
        const double dy = to.y - from.y;
        double d = std::sqrt(dx * dx + dy * dy);
        if (d <= kMinDistance)
            d = kMinDistance;
        // Positive pulls the ends together, negative pushes them apart: at distance 210 it is 100
        // * 0.018 = 1.8, at 60 it is -0.9, and at 110 the spring rests.
        const double k = (d - kRestLength) * kStiffness;
        from.vx += k * dx / d;
        from.vy += k * dy / d;
        to.vx -= k * dx / d;
        to.vy -= k * dy / d;
    }
    const double cx = m_size.width() / 2;
    const double cy = m_size.height() / 2;
    for (qsizetype i = 0; i < count; ++i) {
        SelfGraphSimNode &node = nodes[i];
        // The focused node is drawn to the middle three times as strongly as the others.
        const double pull = focusID && *focusID == node.id ? kFocusPull : kCentrePull;
        node.vx = (node.vx + (cx - node.x) * pull) * kDamping;
        node.vy = (node.vy + (cy - node.y) * pull) * kDamping;
        // Moves by the velocity just damped, then keeps the node at least the margin away from the
        // edge. The velocity itself is not reset there.
        node.x = std::min(std::max(node.x + node.vx, kMargin), m_size.width() - kMargin);
        node.y = std::min(std::max(node.y + node.vy, kMargin), m_size.height() - kMargin);
    }
    m_nodes = std::move(next);
    updateBounds();
}

bool Layout::tick(const Snapshot &graph, const Filter &filter, bool reduceMotion)
{
    // With reduced motion the nodes stay where they were seeded and the frame is not counted, so
    // the steps remain available if motion is allowed later.
    if (reduceMotion || settled())
        return false;
    ++m_frame;
    // Only visible edges act as springs, so a search or selection changes the forces too, while
    // repulsion still works between all nodes.
    step(graph, filter.visibleEdges(graph), filter.selectedID);
    return true;
}

double zoomIn(double zoom)
{
    // The same factor as zoomOut, so one step in and one out cancel, except where a limit cuts a
    // step short.
    return std::min(zoom * kZoomStep, kMaxZoom);
}

double zoomOut(double zoom)
{
    return std::max(zoom / kZoomStep, kMinZoom);
}

double wheelZoom(double zoom, double deltaY)
{
    // A positive deltaY shrinks the view to 92 percent; other values enlarge it by 8 percent,
    // within the same limits as the zoom steps.
    return std::clamp((deltaY > 0 ? 0.92 : 1.08) * zoom, kMinZoom, kMaxZoom);
}

QPointF transform(QPointF point, QSizeF size, double zoom, QPointF pan)
{
    const double w = size.width();
    const double h = size.height();
    // Scales about the middle of the space and then adds the pan, which is therefore not scaled.
    // In 800 by 600 with zoom 2 and pan (10, 0), the point (500, 300) lands at (610, 300).
    return {w / 2 + (point.x() - w / 2) * zoom + pan.x(), h / 2 + (point.y() - h / 2) * zoom + pan.y()};
}

QString nodeLabel(const QString &name)
{
    // Counted in code points, so a cut never splits a surrogate pair. Names of up to 20 stay
    // whole; one of 21 becomes 18 and an ellipsis.
    const QList<uint> characters = name.toUcs4();
    if (characters.size() <= 20)
        return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), 18) + QChar(0x2026);
}

QList<qsizetype> sortedByName(const Snapshot &graph, const QLocale &locale)
{
    QCollator collator(locale);
    // Each name's key made once: comparing names again and again is most of sorting thousands.
    QList<QCollatorSortKey> keys;
    // The keys stand in entity order, because the comparison below looks them up by entity index.
    keys.reserve(graph.entities.size());
    for (const GraphClient::Entity &entity : graph.entities)
        keys.append(collator.sortKey(entity.name));
    QList<qsizetype> order(graph.entities.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Stable, so entities with equal names keep the snapshot's order and do not swap places
    // between calls.
    std::stable_sort(
        order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return keys.at(a).compare(keys.at(b)) < 0; });
    return order;
}

EndNames::EndNames(const Snapshot &graph)
{
    m_names.reserve(graph.entities.size());
    // The first entity of a repeated id gives the name, matching the node that Layout finds for
    // that id.
    for (const GraphClient::Entity &entity : graph.entities)
        if (!m_names.contains(entity.id))
            m_names.insert(entity.id, entity.name);
}

QString EndNames::name(const QString &id) const
{
    const auto found = m_names.constFind(id);
    // An id without an entity is shown by its first eight characters, so an edge's end still has
    // some text.
    return found == m_names.cend() ? id.left(8) : *found;
}

QString exportFilename(const QString &kind, const QDateTime &now)
{
    // The first ten characters of the ISO form are the date, taken in UTC: 23:30 on 5 March at
    // -05:00 is named 2025-03-06.
    return QStringLiteral("murmela-self-graph-") + now.toUTC().toString(Qt::ISODate).left(10) + u'.' + kind;
}

QByteArray exportJSON(const Snapshot &graph, const QDateTime &now)
{
    QJsonArray entities;
    for (const GraphClient::Entity &entity : graph.entities)
        entities.append(json::encode(entity));
    QJsonArray edges;
    for (const GraphClient::Edge &edge : graph.edges)
        edges.append(json::encode(edge));
    // The "Z" is a fixed letter in the format and is true only because the time is converted to
    // UTC first.
    const QJsonObject document {{QStringLiteral("version"), 1},
        {QStringLiteral("exported_at"), now.toUTC().toString(u"yyyy-MM-ddTHH:mm:ss'Z'")},
        {QStringLiteral("entities"), entities}, {QStringLiteral("edges"), edges}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

} // namespace murmela::SelfGraph
