#include "mind/ui/graph/MindGraphCanvas.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

#include "mind/ui/chat/MindChatStyle.h"

namespace murmela {

namespace MindGraphKinds {

QString raw(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("related");
    case 1:
        return QStringLiteral("cites");
    case 2:
        return QStringLiteral("duplicate");
    case 3:
        return QStringLiteral("derived");
    default:
        return {};
    }
}

std::optional<int> indexOf(const QString &kind)
{
    for (int i = 0; i < kCount; ++i) {
        if (raw(i) == kind)
            return i;
    }
    return std::nullopt;
}

} // namespace MindGraphKinds

namespace {

struct GraphNodeBox
{
    QPointF circleCentre;
    qreal diameter;
    QRectF label;
    QRectF bounds;
};

// The node's stack of circle and label, centred on its scaled point; a label that would stand
// past the left or right edge of a surface `surfaceWidth` wide is moved inside it.
GraphNodeBox graphNodeBox(
    const MindGraphScene::Node &node, bool selected, qreal sx, qreal sy, qreal labelHeight, qreal surfaceWidth)
{
    const qreal d = selected ? MindGraphCanvas::kSelectedDiameter : MindGraphCanvas::kNodeDiameter;
    const QPointF at(node.centre.x() * sx, node.centre.y() * sy);
    const qreal height = d + MindGraphCanvas::kLabelGap + labelHeight;
    const qreal top = at.y() - height / 2;
    GraphNodeBox box;
    box.diameter = d;
    box.circleCentre = QPointF(at.x(), top + d / 2);
    const qreal labelLeft
        = std::clamp(at.x() - node.titleWidth / 2, 0.0, std::max(surfaceWidth - node.titleWidth, 0.0));
    box.label = QRectF(labelLeft, top + d + MindGraphCanvas::kLabelGap, node.titleWidth, labelHeight);
    box.bounds = QRectF(at.x() - d / 2, top, d, height).united(box.label);
    return box;
}

// `top` laid over the opaque `bottom`.
QColor graphOver(const QColor &top, const QColor &bottom)
{
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
        top.blueF() * a + bottom.blueF() * (1 - a));
}

} // namespace

MindGraphColors MindGraphColors::current()
{
    const MindChatColors theme = MindChatColors::current();
    MindGraphColors colors;
    // The desktop's secondary ink, teal, orange and purple, each in its variant for the scheme.
    colors.kinds = {theme.secondary, theme.dark ? QColor(64, 200, 224) : QColor(48, 176, 199),
        theme.dark ? QColor(255, 159, 10) : QColor(255, 149, 0),
        theme.dark ? QColor(191, 90, 242) : QColor(175, 82, 222)};
    colors.ready = theme.accent;
    colors.other = theme.secondary;
    colors.label = theme.text;
    // Opaque, as they look on the graph's inset: translucent ink is slow to draw thousands of times.
    for (QColor &colour : colors.kinds)
        colour = graphOver(colour, theme.inset);
    colors.ready = graphOver(colors.ready, theme.inset);
    colors.other = graphOver(colors.other, theme.inset);
    colors.label = graphOver(colors.label, theme.inset);
    return colors;
}

MindGraphCanvas::MindGraphCanvas(QWidget *parent)
    : QWidget(parent)
    , m_font(labelFont())
{
    setObjectName(QStringLiteral("mind-source-graph"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

QFont MindGraphCanvas::labelFont()
{
    return MindChatStyle::font(9);
}

void MindGraphCanvas::setGraph(const QList<MindClient::Source> &sources, const QHash<QString, QPointF> &positions,
    const QList<MindClient::SourceEdge> &edges)
{
    // A change of the filter alone keeps the nodes: cutting and laying out a thousand labels again
    // is the dearest part.
    const bool sameNodes = positions == m_positions
        && std::equal(sources.cbegin(), sources.cend(), m_sources.cbegin(), m_sources.cend(),
            [](const auto &a, const auto &b) { return a.id == b.id && a.title == b.title && a.status == b.status; });
    if (!sameNodes) {
        m_sources = sources;
        m_positions = positions;
        rebuildNodes();
    }
    m_lineLayerValid = false;
    m_scene.lines.clear();
    m_scene.lines.reserve(edges.size());
    for (const MindClient::SourceEdge &edge : edges) {
        const auto kind = MindGraphKinds::indexOf(edge.edge_kind);
        const auto from = positions.constFind(edge.from_source_id);
        const auto to = positions.constFind(edge.to_source_id);
        // A line from a node to itself has no length: nothing to draw.
        if (!kind || from == positions.cend() || to == positions.cend() || edge.from_source_id == edge.to_source_id)
            continue;
        // A weight below zero (or not a number) draws as the thinnest line, not a negative pen.
        const qreal weight = std::isfinite(edge.weight) ? std::max(edge.weight, 0.0) : 0.0;
        m_scene.lines.append({*from, *to, *kind, weight + 1});
    }
    update();
}

void MindGraphCanvas::rebuildNodes()
{
    const QFontMetricsF metrics(m_font);
    m_scene.nodes.clear();
    m_scene.nodes.reserve(m_sources.size());
    for (const MindClient::Source &source : m_sources) {
        const auto at = m_positions.constFind(source.id);
        if (at == m_positions.cend())
            continue;
        QString title = source.title;
        title.replace(QLatin1Char('\n'), QLatin1Char(' '));
        title = metrics.elidedText(title, Qt::ElideRight, kLabelWidth);
        const qreal width = std::min(metrics.horizontalAdvance(title), kLabelWidth);
        QStaticText label(title);
        label.setTextFormat(Qt::PlainText);
        label.prepare(QTransform(), m_font);
        m_scene.nodes.append({source.id, *at, title, label, width, source.status == u"ready"});
    }
}

void MindGraphCanvas::setSelectedSourceID(const std::optional<QString> &id)
{
    if (id == m_scene.selectedID)
        return;
    m_scene.selectedID = id;
    update();
}

QImage MindGraphCanvas::paintLines(
    const MindGraphScene &scene, const QSizeF &size, qreal scale, const MindGraphColors &colors)
{
    QImage layer((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return layer;
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    const qreal sx = size.width() / kFrameWidth;
    const qreal sy = size.height() / kFrameHeight;
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    int penKind = -1;
    qreal penWidth = -1;
    for (const MindGraphScene::Line &line : scene.lines) {
        if (line.kind != penKind || line.width != penWidth) {
            // Flat ends: a line is exactly as long as the distance between its two centres.
            painter.setPen(QPen(colors.kinds.at(std::size_t(line.kind)), line.width, Qt::SolidLine, Qt::FlatCap));
            penKind = line.kind;
            penWidth = line.width;
        }
        painter.drawLine(QLineF(line.from.x() * sx, line.from.y() * sy, line.to.x() * sx, line.to.y() * sy));
    }
    return layer;
}

void MindGraphCanvas::paintScene(QPainter &painter, const MindGraphScene &scene, const QSizeF &size,
    const MindGraphColors &colors, const QFont &font, const QRectF &exposed, const QImage *lineLayer)
{
    const qreal sx = size.width() / kFrameWidth;
    const qreal sy = size.height() / kFrameHeight;
    const bool cull = exposed.isValid();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The lines are drawn opaque on a layer of their own, laid down at once at 0.65: blending
    // thousands of translucent strokes one by one is many times slower.
    if (!scene.lines.isEmpty()) {
        const QImage drawn
            = lineLayer ? QImage() : paintLines(scene, size, painter.device()->devicePixelRatioF(), colors);
        painter.setOpacity(kLineOpacity);
        painter.drawImage(QRectF(QPointF(0, 0), size), lineLayer ? *lineLayer : drawn);
        painter.setOpacity(1);
    }

    const qreal labelHeight = QFontMetricsF(font).height();
    const QPen ring(colors.label, 2);
    painter.setFont(font);
    for (const MindGraphScene::Node &node : scene.nodes) {
        const bool selected = scene.selectedID == node.id;
        const GraphNodeBox box = graphNodeBox(node, selected, sx, sy, labelHeight, size.width());
        if (cull && !box.bounds.intersects(exposed))
            continue;
        painter.setBrush(node.ready ? colors.ready : colors.other);
        painter.setPen(Qt::NoPen);
        const qreal r = box.diameter / 2;
        painter.drawEllipse(box.circleCentre, r, r);
        if (selected) {
            // The ring lies inside the circle's edge.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(ring);
            painter.drawEllipse(box.circleCentre, r - 1, r - 1);
        }
        painter.setPen(colors.label);
        painter.drawStaticText(box.label.topLeft(), node.label);
    }
    painter.restore();
}

std::optional<QString> MindGraphCanvas::nodeAt(
    const MindGraphScene &scene, const QSizeF &size, const QFont &font, const QPointF &point)
{
    const qreal sx = size.width() / kFrameWidth;
    const qreal sy = size.height() / kFrameHeight;
    const qreal labelHeight = QFontMetricsF(font).height();
    for (auto it = scene.nodes.crbegin(); it != scene.nodes.crend(); ++it) {
        const GraphNodeBox box = graphNodeBox(*it, scene.selectedID == it->id, sx, sy, labelHeight, size.width());
        if (box.bounds.contains(point))
            return it->id;
    }
    return std::nullopt;
}

void MindGraphCanvas::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const MindChatColors theme = MindChatColors::current();
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(frame, theme.inset);
    // No clip to the rounded frame: the ring keeps every node and line well inside it, labels are
    // kept inside its width, and a path clip would make each of thousands of lines far slower.
    const MindGraphColors colors = MindGraphColors::current();
    const qreal scale = devicePixelRatioF();
    if (m_lineLayer.size() != (QSizeF(size()) * scale).toSize() || m_lineLayer.devicePixelRatio() != scale
        || !(m_lineColors == colors) || !m_lineLayerValid) {
        m_lineLayer = paintLines(m_scene, size(), scale, colors);
        m_lineColors = colors;
        m_lineLayerValid = true;
    }
    paintScene(painter, m_scene, size(), colors, m_font, event->rect(), &m_lineLayer);
    painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

void MindGraphCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    if (const auto id = nodeAt(m_scene, size(), m_font, event->position()))
        Q_EMIT nodePressed(*id);
}

void MindGraphCanvas::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The labels were cut to the old font's widths.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_font = labelFont();
        rebuildNodes();
        update();
    }
}

} // namespace murmela

#include "moc_MindGraphCanvas.cpp"
