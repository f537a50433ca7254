#include "mind/ui/artifacts/MindMapCanvasView.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSet>
#include <QTextBoundaryFinder>

#include "mind/ui/artifacts/MindArtifactStyle.h"

namespace murmela {

namespace {

using ScreenStyle::TextRole;
using ScreenStyle::Tone;
namespace Style = MindArtifactStyle;
using Canvas = MindMapCanvasView;

constexpr qreal kStep = Canvas::nodeW + Canvas::hGap;
constexpr qreal kLevel = Canvas::nodeH + Canvas::vGap;
constexpr qreal kMinScale = 0.45;
constexpr qreal kEdgeWidth = 1.5;
// From this many chips on, thousands of edges may cross the view at once.
constexpr qsizetype kManyNodes = 1000;

using Curve = std::array<QPointF, 4>;

// The two halves of `curve` at `t`.
std::pair<Curve, Curve> split(const Curve &curve, qreal t)
{
    const auto between = [t](QPointF a, QPointF b) { return a + (b - a) * t; };
    const QPointF ab = between(curve[0], curve[1]), bc = between(curve[1], curve[2]), cd = between(curve[2], curve[3]);
    const QPointF abc = between(ab, bc), bcd = between(bc, cd);
    const QPointF middle = between(abc, bcd);
    return {{curve[0], ab, abc, middle}, {middle, bcd, cd, curve[3]}};
}

// The part of an edge's curve whose x lies from `left` to `right`. Its x goes one way only, as
// 3t^2 - 2t^3 of the way from its start to its end. An edge to a chip far along a wide row is
// thousands of points long, and stroked whole it cost a drag step more than all else in view.
Curve partWithin(const Curve &curve, qreal left, qreal right)
{
    const qreal from = curve[0].x(), to = curve[3].x();
    // A straight drop has no share of x to solve for.
    if (from == to || (std::min(from, to) >= left && std::max(from, to) <= right))
        return curve;
    const auto when = [&](qreal x) {
        const qreal share = std::clamp((x - from) / (to - from), 0.0, 1.0);
        return 0.5 - std::sin(std::asin(1 - 2 * share) / 3);
    };
    const qreal atLeft = when(left), atRight = when(right);
    const qreal start = std::min(atLeft, atRight), end = std::max(atLeft, atRight);
    const Curve head = end < 1 ? split(curve, end).first : curve;
    return end > 0 && start > 0 ? split(head, start / end).second : head;
}

} // namespace

// The map: background, edges and chips, scaled and moved as the canvas says; drags pan it and a
// click focuses the chip under it.
class MindMapViewport final : public QWidget
{
public:
    explicit MindMapViewport(Canvas *canvas)
        : m_canvas(canvas)
    {
        setObjectName(QStringLiteral("mind-map-viewport"));
        setMinimumHeight(220);
        // It takes the height its window gives: an enlarged preview shows more of the map.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {480, 260}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QList<Canvas::LaidOut> &laidOut = m_canvas->m_laidOut;
        const QList<qsizetype> &parentAt = m_canvas->m_parentAt;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.save();
        painter.setClipRect(rect());
        const QSizeF shift = m_canvas->m_pan + m_canvas->m_drag;
        const qreal scale = m_canvas->m_scale;
        painter.translate(shift.width(), shift.height());
        painter.scale(scale, scale);
        // Only what falls in the viewport is drawn: a map of thousands of chips is far wider
        // than any screen, and coordinates that far out are past what the rasterizer takes.
        const QRectF seen = QRectF(-shift.width() / scale, -shift.height() / scale, width() / scale, height() / scale)
                                .adjusted(-Canvas::nodeW, -Canvas::nodeH, Canvas::nodeW, Canvas::nodeH);
        const QRectF content = QRectF(QPointF(0, 0), m_canvas->m_content).intersected(seen);
        if (!content.isEmpty()) {
            QPainterPath background;
            background.addRoundedRect(content, 10, 10);
            painter.fillPath(background, Style::primary(this, 0.04));
        }

        const QColor teal = Style::teal();
        // The painter draws a pen under a device pixel wide as a hairline, and strokes a wider one
        // as a shape, which for an edge across the view costs a hundred times as much: a large map
        // at its least zoom on a display of scale 2 took a quarter of a second a step. There an
        // edge up to two device pixels wide is drawn as a hairline too, with the same ink.
        QColor edgeInk = Style::alpha(teal, 0.45);
        const qreal onDevice = kEdgeWidth * scale * devicePixelRatioF();
        if (laidOut.size() >= kManyNodes && onDevice > 1 && onDevice <= 2) {
            edgeInk.setAlphaF(float(std::min(1.0, edgeInk.alphaF() * onDevice)));
            QPen hairline(edgeInk, 1);
            hairline.setCosmetic(true);
            painter.setPen(hairline);
        } else {
            painter.setPen(QPen(edgeInk, kEdgeWidth));
        }
        painter.setBrush(Qt::NoBrush);
        for (qsizetype i = 0; i < laidOut.size(); ++i) {
            if (parentAt.at(i) < 0)
                continue;
            const Canvas::LaidOut &child = laidOut.at(i);
            const Canvas::LaidOut &parent = laidOut.at(parentAt.at(i));
            const qreal fromX = parent.x + Canvas::nodeW / 2;
            const qreal toX = child.x + Canvas::nodeW / 2;
            const QRectF span(QPointF(std::min(fromX, toX), std::min(parent.y, child.y)),
                QPointF(std::max(fromX, toX), std::max(parent.y, child.y) + Canvas::nodeH));
            // A straight edge's box has no width, and an empty box meets nothing.
            if (!span.adjusted(-1, 0, 1, 0).intersects(seen))
                continue;
            const qreal mid = (parent.y + Canvas::nodeH + child.y) / 2;
            const Curve part = partWithin({QPointF(fromX, parent.y + Canvas::nodeH), QPointF(fromX, mid),
                                              QPointF(toX, mid), QPointF(toX, child.y)},
                seen.left(), seen.right());
            QPainterPath edge(part[0]);
            edge.cubicTo(part[1], part[2], part[3]);
            painter.drawPath(edge);
        }

        QFont chipFont = font();
        chipFont.setPointSizeF(QFont().pointSizeF() * 11 / 13);
        for (const Canvas::LaidOut &node : laidOut) {
            const QRectF chip(node.x, node.y, Canvas::nodeW, Canvas::nodeH);
            if (!chip.intersects(seen))
                continue;
            const bool focused = m_canvas->m_focusID == node.id;
            const bool top = !node.parent.has_value();
            QPainterPath shape;
            shape.addRoundedRect(chip, 8, 8);
            // A deeper teal under white text, so that it reads at 4.5:1.
            const QColor strong(0, 112, 128);
            painter.fillPath(shape, focused ? strong : top ? Style::alpha(strong, 0.85) : Style::primary(this, 0.06));
            painter.strokePath(shape, QPen(Style::alpha(teal, 0.5), focused ? 2 : 1));
            QFont weight = chipFont;
            weight.setWeight(focused || top ? QFont::DemiBold : QFont::Normal);
            painter.setFont(weight);
            painter.setPen(focused || top ? QColor(Qt::white) : Style::primary(this));
            painter.drawText(chip.adjusted(4, 0, -4, 0), Qt::AlignCenter, Canvas::chipText(node.label));
        }
        painter.restore();
        QPainterPath border;
        border.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.strokePath(border, QPen(Style::alpha(Style::secondary(this), 0.2), 1));
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (isVisible())
            m_canvas->fitToViewport();
    }
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        m_canvas->fitToViewport();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressAt = event->position();
        m_dragging = false;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressAt)
            return;
        const QPointF moved = event->position() - *m_pressAt;
        if (!m_dragging && std::hypot(moved.x(), moved.y()) < 10)
            return;
        m_dragging = true;
        m_canvas->m_drag = QSizeF(moved.x(), moved.y());
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_pressAt)
            return;
        const QPointF moved = event->position() - *m_pressAt;
        const bool dragged = m_dragging;
        m_pressAt.reset();
        m_dragging = false;
        m_canvas->m_drag = {};
        if (dragged) {
            m_canvas->dragBy(QSizeF(moved.x(), moved.y()));
            return;
        }
        if (const std::optional<Canvas::LaidOut> node = m_canvas->nodeAt(event->position()))
            m_canvas->focus(*node);
    }

private:
    Canvas *m_canvas;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
};

MindMapCanvasView::MindMapCanvasView(QList<MindClient::MindMapNode> nodes, QString rootID, QWidget *parent)
    : QWidget(parent)
    , m_nodes(std::move(nodes))
    , m_rootID(std::move(rootID))
    , m_laidOut(layoutTree(m_nodes))
    , m_content(bounds(m_laidOut).expandedTo(QSizeF(320, 200)))
{
    QHash<QString, qsizetype> at;
    at.reserve(m_laidOut.size());
    for (qsizetype i = 0; i < m_laidOut.size(); ++i)
        at.insert(m_laidOut.at(i).id, i);
    m_parentAt.reserve(m_laidOut.size());
    for (const LaidOut &node : std::as_const(m_laidOut))
        m_parentAt.append(node.parent ? at.value(*node.parent, -1) : -1);
    setObjectName(QStringLiteral("mind-map-canvas"));
    // The height its holder has to spare goes to the map, before any filler beneath it.
    QSizePolicy grows(QSizePolicy::Preferred, QSizePolicy::Expanding);
    grows.setVerticalStretch(1);
    setSizePolicy(grows);
    QVBoxLayout *layout = Style::column(this, 8);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    auto button = [&](const char16_t *key, const char *id, void (MindMapCanvasView::*action)()) {
        auto *b = new QPushButton(Style::t(key));
        b->setObjectName(QString::fromLatin1(id));
        b->setFlat(true);
        QFont font = b->font();
        font.setPointSizeF(QFont().pointSizeF() * 0.85);
        b->setFont(font);
        connect(b, &QPushButton::clicked, this, action);
        toolbar->addWidget(b);
    };
    button(u"mind.mapZoomIn", "mind-map-zoom-in", &MindMapCanvasView::zoomIn);
    button(u"mind.mapZoomOut", "mind-map-zoom-out", &MindMapCanvasView::zoomOut);
    button(u"mind.mapReset", "mind-map-reset", &MindMapCanvasView::reset);
    toolbar->addWidget(Style::label(Style::t(u"mind.mapHint"), TextRole::Caption2, Tone::Secondary));
    toolbar->addStretch(1);
    layout->addLayout(toolbar);
    m_viewport = new MindMapViewport(this);
    layout->addWidget(m_viewport);
    auto *banner = new MindArtifactPanel(8);
    banner->setObjectName(QStringLiteral("mind-map-focus"));
    banner->setFill(Style::alpha(Style::teal(), 0.12));
    auto *bannerLayout = new QVBoxLayout(banner);
    bannerLayout->setContentsMargins(8, 8, 8, 8);
    m_banner = Style::label(QString(), TextRole::Caption);
    m_banner->setWordWrap(true);
    bannerLayout->addWidget(m_banner);
    layout->addWidget(banner);
    refreshBanner();
}

QList<MindMapCanvasView::LaidOut> MindMapCanvasView::layoutTree(const QList<MindClient::MindMapNode> &nodes)
{
    if (nodes.isEmpty())
        return {};
    QSet<QString> ids;
    for (const auto &node : nodes)
        ids.insert(node.id);
    const QString none = QStringLiteral("\x01none");
    QHash<QString, QList<qsizetype>> groups;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const auto &parent = nodes.at(i).parent;
        groups[parent && !parent->isEmpty() && ids.contains(*parent) ? *parent : none].append(i);
    }
    QList<LaidOut> result;
    QHash<int, int> counters;
    QList<bool> visited(nodes.size(), false);
    // Iterative pre-order walk; a node is placed at its first visit only.
    auto walk = [&](qsizetype start) {
        QList<std::pair<qsizetype, int>> stack {{start, 0}};
        while (!stack.isEmpty()) {
            const auto [index, depth] = stack.takeLast();
            if (visited.at(index))
                continue;
            visited[index] = true;
            const MindClient::MindMapNode &node = nodes.at(index);
            const int k = counters[depth]++;
            result.append({node.id, node.label, node.parent, depth, k * kStep, depth * kLevel});
            const QList<qsizetype> children = groups.value(node.id);
            for (auto child = children.crbegin(); child != children.crend(); ++child) {
                if (!visited.at(*child))
                    stack.append({*child, depth + 1});
            }
        }
    };
    const QList<qsizetype> starts = groups.value(none);
    if (!starts.isEmpty()) {
        for (qsizetype start : starts)
            walk(start);
    } else {
        walk(0);
    }
    // Nodes only a loop of parent links leads to.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (!visited.at(i))
            walk(i);
    }

    QHash<int, int> widths;
    for (const LaidOut &node : result)
        widths[node.depth]++;
    qreal widest = 0;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        widest = std::max(widest, it.value() * kStep - hGap);
    QHash<int, int> placed;
    for (LaidOut &node : result) {
        const qreal row = widths.value(node.depth) * kStep - hGap;
        const qreal start = std::max((widest - row) * 0.5, 0.0);
        node.x = start + placed[node.depth]++ * kStep;
    }
    return result;
}

QSizeF MindMapCanvasView::bounds(const QList<LaidOut> &laidOut)
{
    if (laidOut.isEmpty())
        return {320, 200};
    qreal right = 0;
    qreal bottom = 0;
    for (const LaidOut &node : laidOut) {
        right = std::max(right, node.x);
        bottom = std::max(bottom, node.y);
    }
    return {right + nodeW + 40, bottom + nodeH + 40};
}

QString MindMapCanvasView::chipText(const QString &label)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, label);
    qsizetype count = 0;
    qsizetype cut = -1;
    while (graphemes.toNextBoundary() >= 0) {
        ++count;
        if (count == 17)
            cut = graphemes.position();
    }
    if (count <= 18)
        return label;
    return label.left(cut) + QStringLiteral("\u2026");
}

std::pair<qreal, QSizeF> MindMapCanvasView::fitted(const QSizeF &content, const QSizeF &size, qreal rootX)
{
    if (content.width() <= size.width() && content.height() <= size.height())
        return {1.0, QSizeF()};
    const qreal scale
        = std::clamp(std::min(size.width() / content.width(), size.height() / content.height()), kMinScale, 1.0);
    const QSizeF drawn = content * scale;
    if (drawn.width() <= size.width() && drawn.height() <= size.height())
        return {scale, (size - drawn) / 2};
    // Too large to fit at a readable size: the root at the top centre, the map's edges kept
    // inside the viewport where it is wide enough to reach them.
    const qreal x = std::clamp(size.width() / 2 - (rootX + nodeW / 2) * scale, size.width() - drawn.width(), 0.0);
    return {scale, QSizeF(drawn.width() <= size.width() ? (size.width() - drawn.width()) / 2 : x, 0)};
}

void MindMapCanvasView::fitToViewport()
{
    if (m_moved || !m_viewport || m_viewport->width() <= 0 || m_viewport->height() <= 0)
        return;
    qreal rootX = 0;
    const auto root
        = std::find_if(m_laidOut.cbegin(), m_laidOut.cend(), [&](const LaidOut &node) { return node.id == m_rootID; });
    if (root != m_laidOut.cend())
        rootX = root->x;
    else if (!m_laidOut.isEmpty())
        rootX = m_laidOut.first().x;
    std::tie(m_homeScale, m_homePan) = fitted(m_content, QSizeF(m_viewport->size()), rootX);
    m_scale = m_homeScale;
    m_pan = m_homePan;
    m_viewport->update();
}

QSizeF MindMapCanvasView::zoomedPan(const QSizeF &pan, qreal from, qreal to, const QSizeF &view)
{
    // The map's point under the view's centre stays there: centre - (centre - pan) * to / from.
    const QSizeF centre = view / 2;
    return centre - (centre - pan) * (to / from);
}

void MindMapCanvasView::zoomTo(qreal scale)
{
    m_moved = true;
    m_pan = zoomedPan(m_pan, m_scale, scale, QSizeF(m_viewport->size()));
    m_scale = scale;
    m_viewport->update();
}

void MindMapCanvasView::zoomIn()
{
    zoomTo(std::min(m_scale + 0.15, 2.0));
}

void MindMapCanvasView::zoomOut()
{
    zoomTo(std::max(m_scale - 0.15, kMinScale));
}

void MindMapCanvasView::reset()
{
    m_scale = m_homeScale;
    m_pan = m_homePan;
    m_focusID.reset();
    refreshBanner();
    m_viewport->update();
}

void MindMapCanvasView::focus(const LaidOut &node)
{
    m_moved = true;
    m_focusID = node.id;
    m_pan = QSizeF(160 - (node.x + nodeW / 2) * m_scale, 100 - (node.y + nodeH / 2) * m_scale);
    refreshBanner();
    m_viewport->update();
}

void MindMapCanvasView::dragBy(const QSizeF &translation)
{
    m_moved = true;
    m_pan += translation;
    m_viewport->update();
}

std::optional<MindMapCanvasView::LaidOut> MindMapCanvasView::nodeAt(const QPointF &point) const
{
    const QPointF map((point.x() - m_pan.width()) / m_scale, (point.y() - m_pan.height()) / m_scale);
    // The chip drawn last is on top.
    for (auto node = m_laidOut.crbegin(); node != m_laidOut.crend(); ++node) {
        if (QRectF(node->x, node->y, nodeW, nodeH).contains(map))
            return *node;
    }
    return std::nullopt;
}

void MindMapCanvasView::refreshBanner()
{
    const auto node = std::find_if(
        m_nodes.begin(), m_nodes.end(), [&](const MindClient::MindMapNode &n) { return m_focusID == n.id; });
    const bool shown = m_focusID && node != m_nodes.end();
    m_banner->setText(shown ? node->label : QString());
    m_banner->parentWidget()->setVisible(shown);
}

} // namespace murmela

#include "moc_MindMapCanvasView.cpp"
