/*
 * Lays out, draws and exports a graph, with a searchable node list beside the picture. A timer
 * drives tick(), which moves the nodes on the main thread for small graphs and through
 * startWorkerJob() on a pool thread for larger ones; from a second size on, the worker also paints
 * the picture. The canvas then shows the last finished image and asks for another whenever its
 * frame key no longer matches. Search and selection go through refilter(), which computes one
 * filter used by the canvas or by the edge list that replaces it under reduced motion. A click
 * only emits selectionRequested; the owner answers with setSelectedID().
 */
#include "self/ui/graph/SelfGraphView.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QCoreApplication>
#include <QThreadPool>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStaticText>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/AtomicFile.h"
#include "base/MurmelaLog.h"
#include "foundation/ui/AccessibleChoice.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/ThemedIcon.h"

namespace murmela {

namespace {

// A press that has moved less than this is still a click on release.
constexpr double kDragMinimum = 10;
// How far a node's disc and texts reach from its centre, beside, above and below.
constexpr double kSideReach = 58;
constexpr double kTopReach = 24;
constexpr double kBottomReach = 62;
// Nodes this far apart in the simulation (the springs' rest length) show their texts only while
// that is at least a text's width on screen.
constexpr double kNodeSpacing = 110;
constexpr double kTextWidth = 80;
constexpr double kExportInset = 12;
constexpr double kDimmedOpacity = 0.22;

QString canvasText(const char16_t *key)
{
    return AppLanguageStore::shared().t(key);
}

QColor secondary(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

// At least 6 points: 9 made smaller by 2 is 7, but 7 made smaller by 2 is 6.
QFont smaller(QFont font, qreal by)
{
    font.setPointSizeF(std::max<qreal>(6, font.pointSizeF() - by));
    return font;
}

QLabel *caption(const QString &content, QWidget *parent, qreal by = 2)
{
    auto *label = new QLabel(content, parent);
    label->setFont(smaller(label->font(), by));
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

QColor colorOf(const QString &kind, const QPalette &palette)
{
    return SelfGraph::kindColor(kind).value_or(secondary(palette));
}

// A disc of 8 points centred in a transparent square of 16, so the list's text keeps some distance
// from it.
QIcon swatch(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(4, 4, 8, 8));
    return QIcon(pixmap);
}

// Calls `done` once for each dialog: with the chosen path, or with an empty string when the dialog
// closes without one. Callers rely on the empty answer; exportPNG() enables its button again in
// it.
void askWithDialog(
    QWidget *parent, const QString &suggestedName, const QString &filter, std::function<void(const QString &)> done)
{
    auto *dialog = new QFileDialog(parent, QString(), QString(), filter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(suggestedName);
    // Shared between the two handlers, as each holds its own copy of the captures. The file signal
    // comes before the dialog's finish, so the second handler can tell a choice from a cancel.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString &path) {
        *answered = true;
        done(path);
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [done, answered] {
        if (!*answered)
            done({});
    });
    // Returns at once and the answer comes later through the event loop, so by then the caller's
    // object may be gone.
    dialog->open();
}

// Writes the whole file or nothing; a failure leaves the earlier file and is shown under the toolbar.
void writeFile(QLabel *failed, const QString &path, const QByteArray &bytes)
{
    QString error;
    // Empty bytes count as a failure, so a picture that could not be encoded does not replace an
    // existing file with an empty one.
    const bool written = !bytes.isEmpty() && AtomicFile::replace(path, bytes, std::nullopt, &error);
    if (!written)
        MurmelaLog::error(QStringLiteral("Self graph export not written: ") + error);
    failed->setText(AppLanguageStore::fillPlaceholders(canvasText(u"graph.exportFailed"), {path}));
    // Also hides the message of an earlier failure once a write succeeds.
    failed->setVisible(!written);
}

} // namespace

// Replaces the rows and the selection in one model reset, so attached views read the list again
// once and not row by row.
void SelfGraphNodeRows::reset(QList<Row> rows, const std::optional<QString> &selectedID, QColor selectedBackground)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_selectedID = selectedID;
    m_selectedBackground = selectedBackground;
    endResetModel();
}

// The list is flat: a valid parent is a row, and rows have no children.
int SelfGraphNodeRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SelfGraphNodeRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::DecorationRole:
        return row.swatch;
    case Qt::UserRole:
        return row.id;
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("self-graph-node-list-") + row.id;
    case Qt::BackgroundRole:
        // An empty optional equals no string, so without a selection no row is coloured.
        return m_selectedID == row.id ? QVariant(m_selectedBackground) : QVariant();
    default:
        return {};
    }
}

SelfGraphCanvas::SelfGraphCanvas(
    const SelfGraph::Snapshot &graph, const SelfGraph::Layout &layout, const SelfGraph::Filter &filter, QWidget *parent)
    : QWidget(parent)
    , m_graph(graph)
    , m_layout(layout)
    , m_filter(filter)
{
    // The rest of the column takes about 430 px: the window's smallest height leaves the canvas this.
    setMinimumHeight(180);
    // Without tracking, move events come only while a button is held.
    setMouseTracking(false);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setObjectName(QStringLiteral("self-graph-svg"));
    m_painter = SelfGraphPainter(font());
}

// Gathers what a picture depends on besides graph, layout and filter. The size is a parameter so
// that the widget, the export and the hit test share one mapping from simulation to picture.
SelfGraphPainter::Scene SelfGraphCanvas::scene(QSizeF size) const
{
    const QPalette &colors = palette();
    return {m_layout.canvasSize(), size, m_layout.bounds(), m_zoom, m_pan, colors.color(QPalette::Window),
        colors.color(QPalette::WindowText), secondary(colors)};
}

void SelfGraphCanvas::render(QPainter &painter, QSizeF size) const
{
    // Label images are kept for the screen's ratio only. Without this, an export at ratio 2 from a
    // screen of ratio 1 would replace the kept labels with its own.
    m_painter.setKeptRatio(devicePixelRatioF());
    m_painter.render(painter, m_graph, m_layout, m_filter, scene(size));
}

// Holds what makes a worker's frame outdated. paintEvent() compares it with the key of the frame
// it shows, so a new influence on the picture has to be part of this key.
SelfGraphCanvas::FrameKey SelfGraphCanvas::frameKey() const
{
    return {size(), m_zoom, m_pan, m_filterGeneration, m_layout.frame(), devicePixelRatioF()};
}

void SelfGraphCanvas::showFrame(QImage frame, FrameKey key)
{
    m_frame = std::move(frame);
    m_frameKey = key;
    // The repaint compares the keys again, so a frame overtaken by a zoom or pan during its making
    // leads to the next request.
    update();
}

void SelfGraphCanvas::setZoom(double zoom)
{
    // Clamped here, so the buttons, the wheel and the pinch can pass on whatever they compute.
    m_zoom = std::clamp(zoom, SelfGraph::kMinZoom, SelfGraph::kMaxZoom);
    Q_EMIT zoomChanged();
    update();
}

void SelfGraphCanvas::resetView()
{
    m_pan = {};
    setZoom(1);
}

namespace {

// One line of text in `ink`, cut to `width` points, as an image of `ratio` device pixels a point.
QImage textImage(const QString &text, const QFont &font, QRgb ink, qreal ratio, double width)
{
    const QFontMetricsF metrics(font);
    const QString cut = metrics.elidedText(text, Qt::ElideRight, width);
    // One point of margin on either side, which is why the text starts at x = 1. An advance of
    // 40.3 and a height of 13.2 give 43 by 14 points, or 86 by 28 pixels at ratio 2.
    const QSizeF size(std::ceil(metrics.horizontalAdvance(cut)) + 2, std::ceil(metrics.height()));
    // At least one pixel each way, because a painter cannot open an image without a size.
    QImage image((size * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(ink));
    painter.drawText(QPointF(1, metrics.ascent()), cut);
    return image;
}

// `image` at the opacity of a dimmed node.
QImage faded(const QImage &image)
{
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setOpacity(kDimmedOpacity);
    painter.drawImage(QPointF(), image);
    return out;
}

} // namespace

// Keeps up to four images of a name: bold adds 1 to the index and dimmed adds 2. A dimmed image is
// faded from the full one, so bold and dimmed (3) first makes 1. Without dimming, `made` and
// `full` are the same slot. The text and font count only when an image is made; labelsOf() starts
// new labels when the name changes.
const QImage &SelfGraphPainter::Labels::name(bool bold, bool dimmed, const QString &text, const QFont &font)
{
    QImage &made = images[(bold ? 1 : 0) + (dimmed ? 2 : 0)];
    if (made.isNull()) {
        QImage &full = images[bold ? 1 : 0];
        if (full.isNull())
            full = textImage(SelfGraph::nodeLabel(text), font, ink, ratio, 110);
        if (dimmed)
            made = faded(full);
    }
    return made;
}

// Where node centres may lie so that discs and texts still fit: a size of 800 by 400 leaves 684 by
// 314. A very small size makes this negative, which scale() catches with its minimum of 1.
QRectF SelfGraphPainter::Scene::room() const
{
    return QRectF(QPointF(), size).adjusted(kSideReach, kTopReach, -kSideReach, -kBottomReach);
}

double SelfGraphPainter::Scene::scale() const
{
    // Room for a disc's half and the texts under it around the centres, at most the scale at
    // which the space fills the picture.
    const QRectF inside = room();
    // With a size of 800 by 400 and a space of 1000 by 700 this starts at 0.571. Bounds 1368 wide
    // in a room of 684 then lower it to 0.5. Bounds without a width or height, as with one node,
    // skip that division.
    double scale = std::min(size.width() / space.width(), size.height() / space.height());
    if (fit.width() > 0)
        scale = std::min(scale, std::max(inside.width(), 1.0) / fit.width());
    if (fit.height() > 0)
        scale = std::min(scale, std::max(inside.height(), 1.0) / fit.height());
    return scale;
}

// True when neighbours stand closer on screen than a text is wide. At scale 0.5 and zoom 1 they
// are 55 apart, less than 80, so dots are drawn; at zoom 1.5 they are 82.5 apart and the texts
// appear. Without bounds this is false.
bool SelfGraphPainter::Scene::compact() const
{
    return fit != QRectF() && scale() * zoom * kNodeSpacing < kTextWidth;
}

double SelfGraphPainter::Scene::discDiameter(bool selected, bool highlighted) const
{
    const double full = selected ? 44 : highlighted ? 40 : 36;
    if (!compact())
        return full;
    // In the compact view a disc takes half the distance between neighbours, from 3 up to its full
    // size. A distance of 55 gives 27.5, plus 4 for the selected node or 2 for a highlighted one,
    // so these still stand out.
    return std::clamp(scale() * zoom * kNodeSpacing * 0.5, 3.0, full) + (selected ? 4 : highlighted ? 2 : 0);
}

// Maps a simulated position to the picture; drawing and hit testing both go through here and so
// agree. With bounds, both axes share one scale around the middle of the room; without them, each
// axis is stretched on its own from the space to the size. Zoom and pan come last in both cases.
QPointF SelfGraphPainter::Scene::shown(QPointF simulation) const
{
    if (fit == QRectF()) {
        const QPointF scaled(
            simulation.x() * size.width() / space.width(), simulation.y() * size.height() / space.height());
        return SelfGraph::transform(scaled, size, zoom, pan);
    }
    const QPointF scaled = room().center() + (simulation - fit.center()) * scale();
    return SelfGraph::transform(scaled, size, zoom, pan);
}

SelfGraphPainter::SelfGraphPainter(const QFont &base)
{
    m_nameFont = smaller(base, 2);
    m_boldFont = m_nameFont;
    m_boldFont.setWeight(QFont::DemiBold);
    m_kindFont = base;
    m_kindFont.setPointSizeF(7);
}

// Draws the background, then edges, then nodes, then the border, so discs cover the ends of their
// lines. It changes the image caches as it goes, so one painter object must not be used by two
// threads at once; the worker has its own.
void SelfGraphPainter::render(QPainter &painter, const SelfGraph::Snapshot &graph, const SelfGraph::Layout &layout,
    const SelfGraph::Filter &filter, const Scene &scene)
{
    const QSizeF size = scene.size;
    painter.setRenderHint(QPainter::Antialiasing);
    // The ratio comes from the target, so the same code serves the screen, a worker's image and
    // the export.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    QPainterPath frame;
    frame.addRoundedRect(QRectF(QPointF(0.5, 0.5), size - QSizeF(1, 1)), 8, 8);
    painter.save();
    // A rectangle clips cheaply; a rounded path as the clip would make every stroke go through a mask.
    const QRectF area(QPointF(), size);
    painter.setClipRect(area);
    painter.setPen(Qt::NoPen);
    painter.setBrush(scene.window);
    painter.drawPath(frame);

    // All edges in one call, those that cannot cross the area left out.
    QColor edgeColor = scene.secondary;
    edgeColor.setAlphaF(scene.compact() ? 0.12f : 0.55f);
    QList<QLineF> lines;
    for (const qsizetype index : filter.visibleEdges(graph)) {
        const GraphClient::Edge &edge = graph.edges.at(index);
        const auto from = layout.nodePoint(edge.from_entity_id);
        const auto to = layout.nodePoint(edge.to_entity_id);
        // An edge whose end has no position in the layout is left out.
        if (!from || !to)
            continue;
        const QLineF line(scene.shown(*from), scene.shown(*to));
        // The margin of 1 matters for straight lines: an exactly horizontal edge has bounds of
        // height 0, and such a rectangle intersects nothing.
        if (QRectF(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1).intersects(area))
            lines.append(line);
    }
    painter.setPen(QPen(edgeColor, scene.compact() ? 0.6 : 1.5));
    painter.drawLines(lines);

    // Discs, names and kinds are images drawn once; a frame only places them. A node whose disc
    // and texts lie wholly outside the area is skipped.
    const QRectF reach = area.adjusted(-60, -70, 60, 30);
    const QColor primary = scene.primary;
    const QRgb kindInk = scene.secondary.rgba();
    painter.setPen(Qt::NoPen);
    for (const SelfGraphSimNode &node : layout.nodes()) {
        const QPointF centre = scene.shown(QPointF(node.x, node.y));
        // The texts hang below the disc, so the margin is larger above the area (70) than below it
        // (30): a centre somewhat above the top edge can still bring its texts into sight.
        if (!reach.contains(centre))
            continue;
        const bool highlighted = filter.highlighted(node.id);
        const bool selected = filter.selectedID == node.id;
        const double diameter = scene.discDiameter(selected, highlighted);
        // Highlighting comes before selection: a node that is both gets the ring of 3, not of 2.
        const double ring = highlighted ? 3 : selected ? 2 : 0;
        // Dimmed images are faded once, not blended at an opacity each frame.
        const bool dimmed = filter.dimmed(node.id);
        painter.drawImage(centre - QPointF(diameter / 2, diameter / 2),
            discOf(SelfGraph::kindColor(node.kind).value_or(scene.secondary), diameter, ring, primary, ratio, dimmed));
        // Nodes drawn closer than their texts are wide show as dots: their names would cover each other.
        if (scene.compact())
            continue;
        Labels &labels = labelsOf(node, primary.rgba(), ratio);
        const QImage &name = labels.name(highlighted, dimmed, node.name, highlighted ? m_boldFont : m_nameFont);
        const QSizeF nameSize = name.deviceIndependentSize();
        const double nameTop = centre.y() + diameter / 2 + 4;
        painter.drawImage(QPointF(centre.x() - nameSize.width() / 2, nameTop), name);
        const QImage &kind = kindTextOf(node.kind, kindInk, ratio, dimmed);
        painter.drawImage(
            QPointF(centre.x() - kind.deviceIndependentSize().width() / 2, nameTop + nameSize.height() + 4), kind);
    }
    painter.setOpacity(1);
    painter.restore();
    // The border is drawn after the clip is lifted and on top, so nodes cut off at the edge do not
    // cover it.
    QColor border = scene.secondary;
    border.setAlphaF(0.2f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(frame);
}

// Returns the label images of a node, starting anew when its name, kind, ink or ratio has changed.
// Use the reference before the next call, which may add an entry or refill the slot for single
// frames.
SelfGraphPainter::Labels &SelfGraphPainter::labelsOf(const SelfGraphSimNode &node, QRgb ink, qreal ratio)
{
    // Kept only for the screen's ratio; the export's larger pictures are made for the one frame.
    auto found = m_labels.find(node.id);
    const bool fresh = found != m_labels.end() && found->nameText == node.name && found->kindText == node.kind
        && found->ink == ink && qFuzzyCompare(found->ratio, ratio);
    if (!fresh) {
        Labels labels {node.name, node.kind, ink, ratio, {}};
        // A ratio other than the kept one uses a single slot for each thread, overwritten by the
        // next node, so a large export leaves the kept labels alone.
        if (!qFuzzyCompare(ratio, m_keptRatio)) {
            static thread_local Labels once;
            once = std::move(labels);
            return once;
        }
        found = m_labels.insert(node.id, std::move(labels));
    }
    return *found;
}

const QImage &SelfGraphPainter::discOf(
    QColor fill, double diameter, double ring, QColor ringColor, qreal ratio, bool dimmed)
{
    // The ring's colour and the ratio are the same for every disc of a frame: a change of either
    // starts the discs afresh, so the key needs only the fill and the sizes.
    if (m_discInk != ringColor.rgba() || !qFuzzyCompare(m_discRatio, ratio)) {
        m_discs.clear();
        m_discInk = ringColor.rgba();
        m_discRatio = ratio;
    }
    // The fill takes the upper 32 bits, the diameter in quarter points starts at bit 9, the ring
    // in quarter points at bit 1, and dimming is bit 0. Diameters of 27.5 and 27.6 both become 110
    // and share an image, which limits how many are made while zooming. The ring has 8 bits, so it
    // must stay below 64 points.
    const quint64 key
        = quint64(fill.rgba()) << 32 | quint64(diameter * 4) << 9 | quint64(ring * 4) << 1 | quint64(dimmed);
    auto found = m_discs.find(key);
    if (found == m_discs.end()) {
        // Rounded up to whole device pixels, so a fractional size does not cut the disc's edge
        // off.
        QImage image(QSize(int(std::ceil(diameter * ratio)), int(std::ceil(diameter * ratio))),
            QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const QRectF circle(0, 0, diameter, diameter);
        painter.drawEllipse(circle);
        if (ring > 0) {
            painter.setPen(QPen(ringColor, ring));
            painter.setBrush(Qt::NoBrush);
            // The stroke is centred on its outline. Moving that in by half the ring keeps the
            // whole ring inside the disc and its image.
            painter.drawEllipse(circle.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
        }
        // The painter has to let go of the image before it is moved into the cache.
        painter.end();
        found = m_discs.insert(key, dimmed ? faded(image) : std::move(image));
    }
    return *found;
}

// One image serves the nodes of the same kind. A change of ink or ratio empties the cache, so
// after an export at another ratio the next frame on screen makes its texts again.
const QImage &SelfGraphPainter::kindTextOf(const QString &kind, QRgb ink, qreal ratio, bool dimmed)
{
    if (m_kindInk != ink || !qFuzzyCompare(m_kindRatio, ratio)) {
        m_kinds.clear();
        m_kindInk = ink;
        m_kindRatio = ratio;
    }
    // The added control character keeps the faded image of a kind apart from the full one under
    // the same map.
    const QString key = dimmed ? kind + u'\x1' : kind;
    auto found = m_kinds.find(key);
    if (found == m_kinds.end()) {
        const QImage full = textImage(kind, m_kindFont, ink, ratio, 110);
        found = m_kinds.insert(key, dimmed ? faded(full) : full);
    }
    return *found;
}

// Tests the nodes against the scene as it is now, from the last drawn to the first, so where discs
// overlap the upper one is hit.
std::optional<QString> SelfGraphCanvas::nodeAt(QPointF point) const
{
    const QList<SelfGraphSimNode> &nodes = m_layout.nodes();
    const SelfGraphPainter::Scene shownScene = scene(size());
    for (qsizetype i = nodes.size() - 1; i >= 0; --i) { // later nodes cover earlier ones
        const SelfGraphSimNode &node = nodes.at(i);
        const QPointF centre = shownScene.shown(QPointF(node.x, node.y));
        // Measured as if highlighted, so a plain disc of 36 answers within a radius of 20 instead
        // of 18. The minimum of 8 leaves small dots a radius of 4 to aim at.
        const double radius = std::max(shownScene.discDiameter(m_filter.selectedID == node.id, true), 8.0) / 2.0;
        if (QLineF(centre, point).length() <= radius)
            return node.id;
    }
    return std::nullopt;
}

bool SelfGraphCanvas::event(QEvent *event)
{
    // Only where the desktop sends a pinch (X11 with XInput 2.4, some Wayland compositors).
    if (event->type() == QEvent::NativeGesture) {
        // A zoom event brings a relative change: 0.1 at zoom 2 asks for 2.2. It is applied to the
        // current zoom, and setZoom() limits the result.
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::BeginNativeGesture)
            m_pinchBaseZoom = m_zoom;
        else if (gesture->gestureType() == Qt::ZoomNativeGesture)
            setZoom(m_zoom * (1 + gesture->value()));
        else if (gesture->gestureType() == Qt::EndNativeGesture)
            m_pinchBaseZoom = m_zoom;
        return true;
    }
    return QWidget::event(event);
}

void SelfGraphCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Smaller graphs are painted right here, at each paint event, and need no frame from the
    // worker.
    if (!m_workerFrames) {
        render(painter, size());
        return;
    }
    // The last frame the worker painted, until the next one comes; blank before the first.
    if (m_frame.isNull())
        painter.fillRect(rect(), palette().color(QPalette::Window));
    else
        painter.drawImage(QPointF(), m_frame);
    // Asked at each paint for as long as the shown frame is out of date. The old image stays up
    // meanwhile, so a zoom or pan shows with a short delay and without a blank moment.
    if (m_frame.isNull() || !(m_frameKey == frameKey()))
        Q_EMIT frameWanted();
}

void SelfGraphCanvas::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressAt = event->position();
    m_dragging = false;
}

void SelfGraphCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    const QPointF moved = event->position() - *m_pressAt;
    // The threshold applies only until a drag has begun; after that, moving back near the press
    // point still pans.
    if (!m_dragging && QLineF(QPointF(), moved).length() < kDragMinimum)
        return;
    m_dragging = true;
    // Computed from the pan at the end of the last drag plus the whole way since the press, so
    // single moves do not add up rounding errors.
    m_pan = m_panDrag + moved;
    update();
}

void SelfGraphCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressAt)
        return;
    // A drag ends by keeping its pan; otherwise the release is a click. Clicking the node that is
    // already selected emits nothing.
    if (m_dragging) {
        m_panDrag = m_pan;
    } else if (const auto id = nodeAt(event->position()); id && m_filter.selectedID != id) {
        Q_EMIT nodeClicked(*id);
    }
    m_pressAt.reset();
    m_dragging = false;
}

void SelfGraphCanvas::wheelEvent(QWheelEvent *event)
{
    setZoom(SelfGraph::wheelZoom(m_zoom, event->angleDelta().y()));
    // Accepted so that a surrounding scroll area does not scroll along with the zoom.
    event->accept();
}

// Builds the toolbar, legend and node list, and below them either the canvas or, with
// reduceMotion, a list of edges. m_canvas stays null in the second case and m_edgeRows in the
// first, so other methods check before using them.
SelfGraphView::SelfGraphView(
    SelfGraph::Snapshot graph, std::optional<QString> selectedID, Options options, QWidget *parent)
    : QWidget(parent)
    , m_graph(std::move(graph))
    , m_selectedID(std::move(selectedID))
    , m_options(std::move(options))
    , m_layout(m_options.canvasSize)
{
    setObjectName(QStringLiteral("self-graph-canvas"));
    // The owner may supply its own way to ask for a file and its own clock; the defaults step in
    // where they are empty.
    if (!m_options.askSaveLocation)
        m_options.askSaveLocation = askWithDialog;
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTimeUtc(); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(4, 0, 4, 0);
    toolbar->setSpacing(8);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("self-graph-search"));
    m_search->setPlaceholderText(canvasText(u"graph.canvasSearchPlaceholder"));
    AccessibleChoice::enableClearButton(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &SelfGraphView::refilter);
    toolbar->addWidget(m_search, 1);
    auto tool = [this, toolbar](const QString &name, const QString &label, const QString &icon, const QString &tip) {
        auto *button = new QToolButton(this);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setText(label);
        if (!icon.isEmpty()) {
            button->setIcon(themedIcon(icon));
            // When the theme has no such icon the button keeps showing its text.
            if (!button->icon().isNull())
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        button->setToolTip(tip);
        button->setAccessibleName(tip.isEmpty() ? label : tip);
        toolbar->addWidget(button);
        return button;
    };
    QToolButton *reset = tool(QStringLiteral("self-graph-zoom-reset"), QStringLiteral("100%"), {}, {});
    QToolButton *zoomIn = tool(QStringLiteral("self-graph-zoom-in"), QStringLiteral("+"), QStringLiteral("zoom-in"),
        canvasText(u"graph.zoomIn"));
    QToolButton *zoomOut = tool(QStringLiteral("self-graph-zoom-out"), QStringLiteral("−"), QStringLiteral("zoom-out"),
        canvasText(u"graph.zoomOut"));
    m_pngButton = tool(QStringLiteral("self-graph-export-png"), QStringLiteral("PNG"),
        QStringLiteral("image-x-generic"), canvasText(u"graph.exportPng"));
    QToolButton *jsonButton = tool(QStringLiteral("self-graph-export-json"), QStringLiteral("JSON"),
        QStringLiteral("text-x-generic"), canvasText(u"graph.exportJson"));
    // Without motion there is no canvas to take a picture of, so the picture export stays off.
    m_pngButton->setEnabled(!m_options.reduceMotion);
    connect(m_pngButton, &QToolButton::clicked, this, &SelfGraphView::exportPNG);
    connect(jsonButton, &QToolButton::clicked, this, &SelfGraphView::exportJSON);
    column->addLayout(toolbar);
    m_exportFailed = caption(QString(), this, 0);
    m_exportFailed->setObjectName(QStringLiteral("self-graph-export-failed"));
    m_exportFailed->setForegroundRole(QPalette::WindowText);
    m_exportFailed->hide();
    column->addWidget(m_exportFailed);

    auto *legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("self-graph-legend"));
    auto *legendColumn = new QVBoxLayout(legend);
    legendColumn->setContentsMargins(0, 0, 0, 0);
    legendColumn->setSpacing(6);
    auto *legendTitle = new QLabel(canvasText(u"graph.canvasLegendTitle"), legend);
    QFont titleFont = smaller(legendTitle->font(), 1);
    titleFont.setWeight(QFont::DemiBold);
    legendTitle->setFont(titleFont);
    legendColumn->addWidget(legendTitle);
    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(10);
    for (const QString &kind : GraphClient::entityKinds()) {
        auto *item = new QLabel(legend);
        // The label is rich text: the colour goes into a span, and the kind's label is escaped so
        // that its characters are not read as markup.
        const QColor color = colorOf(kind, palette());
        item->setText(
            QStringLiteral("<span style=\"color:%1\">●</span> %2").arg(color.name(), label(kind).toHtmlEscaped()));
        item->setFont(smaller(item->font(), 2));
        swatches->addWidget(item);
    }
    swatches->addStretch(1);
    legendColumn->addLayout(swatches);
    legendColumn->addWidget(caption(canvasText(u"graph.canvasLegendLocal"), legend));
    legendColumn->addWidget(caption(canvasText(u"graph.canvasLegendGlobal"), legend));
    column->addWidget(legend);

    column->addWidget(caption(canvasText(u"graph.canvasKeyboardHint"), this));
    m_nodeList = new QListView(this);
    m_nodeRows = new SelfGraphNodeRows(m_nodeList);
    m_nodeList->setModel(m_nodeRows);
    m_nodeList->setObjectName(QStringLiteral("self-graph-node-list"));
    m_nodeList->setAccessibleName(canvasText(u"graph.canvasNodeListLabel"));
    // The list measures one row and takes the others to be alike, which keeps thousands of rows
    // quick.
    m_nodeList->setUniformItemSizes(true);
    m_nodeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_nodeList->setMinimumHeight(100);
    m_nodeList->setMaximumHeight(180);
    // Keyboard and mouse reach the same request. If one action triggers both signals, the second
    // asks for the selection that already stands.
    const auto chosen
        = [this](const QModelIndex &index) { Q_EMIT selectionRequested(index.data(Qt::UserRole).toString()); };
    connect(m_nodeList, &QListView::activated, this, chosen);
    connect(m_nodeList, &QListView::clicked, this, chosen);
    column->addWidget(m_nodeList);

    m_noMatch = caption(canvasText(u"graph.canvasSearchNoMatch"), this, 1);
    m_noMatch->setObjectName(QStringLiteral("self-graph-search-empty"));
    column->addWidget(m_noMatch);
    m_neighborhoodHint = caption(canvasText(u"graph.neighborhoodHint"), this);
    m_neighborhoodHint->setObjectName(QStringLiteral("self-graph-neighborhood-hint"));
    column->addWidget(m_neighborhoodHint);

    // Nodes get their positions before the canvas exists, so its first paint already has a layout
    // to draw.
    m_layout.seed(m_graph);
    if (m_options.reduceMotion) {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("self-graph-list"));
        scroll->setWidgetResizable(true);
        scroll->setMinimumHeight(200);
        scroll->setMaximumHeight(420);
        m_edgeList = new QWidget(scroll);
        m_edgeRows = new QVBoxLayout(m_edgeList);
        m_edgeRows->setContentsMargins(8, 8, 8, 8);
        m_edgeRows->setSpacing(6);
        scroll->setWidget(m_edgeList);
        column->addWidget(scroll, 1);
    } else {
        auto *panHint = caption(canvasText(u"graph.canvasPanHint"), this);
        panHint->setContentsMargins(4, 0, 4, 0);
        column->addWidget(panHint);
        // The canvas works from this view's graph, layout and filter. When these change, the view
        // calls update() and does not hand them over again.
        m_canvas = new SelfGraphCanvas(m_graph, m_layout, m_filter, this);
        connect(m_canvas, &SelfGraphCanvas::nodeClicked, this, &SelfGraphView::selectionRequested);
        connect(m_canvas, &SelfGraphCanvas::frameWanted, this, [this] {
            // A job on its way brings a frame; the canvas asks again if that one is out of date.
            if (!m_stepping)
                startWorkerJob(false);
        });
        column->addWidget(m_canvas, 1);
        connect(reset, &QToolButton::clicked, m_canvas, &SelfGraphCanvas::resetView);
        connect(zoomIn, &QToolButton::clicked, m_canvas,
            [this] { m_canvas->setZoom(SelfGraph::zoomIn(m_canvas->zoom())); });
        connect(zoomOut, &QToolButton::clicked, m_canvas,
            [this] { m_canvas->setZoom(SelfGraph::zoomOut(m_canvas->zoom())); });
        // About 30 steps a second.
        m_timer.setInterval(33);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &SelfGraphView::tick);
        // With runTimer off the nodes keep their positions until tick() is called from elsewhere.
        if (m_options.runTimer)
            m_timer.start();
    }
    // Comes last because it sets the visibility of both hint labels and fills the edge list or
    // updates the canvas, which all have to exist.
    refilter();
    rebuildNodeList();
}

QString SelfGraphView::label(const QString &kind) const
{
    const auto key = SelfGraph::kindLabelKey(kind);
    return key ? AppLanguageStore::shared().t(*key) : kind;
}

// Nodes are placed anew only when the number of entities differs. With the same number, changed
// names or edges show while the nodes stay where they are.
void SelfGraphView::setGraph(SelfGraph::Snapshot graph)
{
    const bool reseed = graph.entities.size() != m_graph.entities.size();
    m_graph = std::move(graph);
    if (reseed) {
        // A job started before this carries the old number, and its positions are dropped when it
        // reports back.
        ++m_seeding;
        m_layout.seed(m_graph);
        // tick() stops the timer once the nodes have settled, so a new seeding has to start it
        // again.
        if (m_canvas && m_options.runTimer)
            m_timer.start();
    }
    refilter();
    rebuildNodeList();
}

// Emits no signal, so an owner that answers selectionRequested with this call does not start a
// loop.
void SelfGraphView::setSelectedID(const std::optional<QString> &id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    refilter();
    rebuildNodeList();
}

void SelfGraphView::refilter()
{
    m_filter = SelfGraph::Filter::compute(m_graph, m_search->text(), m_selectedID);
    if (m_canvas) {
        // The number is part of the frame key: raising it makes the shown worker frame outdated
        // even when size, zoom and positions are unchanged.
        m_canvas->setFilterGeneration(++m_filterGeneration);
        // Decided again here because a new graph can cross the size from which the worker paints.
        m_canvas->setWorkerFrames(m_graph.entities.size() >= m_options.paintOnWorkerFrom);
    }
    m_noMatch->setVisible(m_filter.matches && m_filter.matches->isEmpty());
    m_neighborhoodHint->setVisible(m_selectedID && m_search->text().trimmed().isEmpty());
    if (m_canvas)
        m_canvas->update();
    else
        rebuildEdgeList();
}

void SelfGraphView::rebuildNodeList()
{
    QColor selectedBackground = palette().color(QPalette::Highlight);
    selectedBackground.setAlphaF(0.12f);
    // One swatch and one label a kind, not one a node; the rows are set at once, not one by one,
    // so that a graph of thousands is listed in a moment.
    QHash<QString, std::pair<QIcon, QString>> kinds;
    QList<SelfGraphNodeRows::Row> rows;
    rows.reserve(m_graph.entities.size());
    // Yields indexes in the order of names; the entities themselves stay in place.
    for (const qsizetype index : SelfGraph::sortedByName(m_graph, QLocale())) {
        const GraphClient::Entity &entity = m_graph.entities.at(index);
        auto kind = kinds.find(entity.kind);
        if (kind == kinds.end())
            kind = kinds.insert(
                entity.kind, {swatch(colorOf(entity.kind, palette())), QStringLiteral("  ·  ") + label(entity.kind)});
        rows.append({entity.id, entity.name + kind->second, kind->first});
    }
    m_nodeRows->reset(std::move(rows), m_selectedID, selectedBackground);
}

void SelfGraphView::rebuildEdgeList()
{
    if (!m_edgeRows)
        return;
    // takeAt() only takes an item out of the layout. Its widget would stay on screen under
    // m_edgeList, so it is deleted too.
    while (QLayoutItem *item = m_edgeRows->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
    m_edgeRows->addWidget(caption(canvasText(u"graph.canvasListFallback"), m_edgeList));
    const SelfGraph::EndNames names(m_graph);
    for (const qsizetype index : m_filter.visibleEdges(m_graph)) {
        const GraphClient::Edge &edge = m_graph.edges.at(index);
        auto *row = new QWidget(m_edgeList);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto end = [this, row, line](const QString &id, const QString &name) {
            auto *link = new QPushButton(name, row);
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setForegroundRole(QPalette::Link);
            connect(link, &QPushButton::clicked, this, [this, id] { Q_EMIT selectionRequested(id); });
            line->addWidget(link);
        };
        end(edge.from_entity_id, names.name(edge.from_entity_id));
        line->addWidget(caption(QStringLiteral("→"), row, 0));
        end(edge.to_entity_id, names.name(edge.to_entity_id));
        line->addWidget(caption(edge.relation, row));
        line->addStretch(1);
        m_edgeRows->addWidget(row);
    }
    m_edgeRows->addStretch(1);
}

void SelfGraphView::tick()
{
    // A small graph is stepped right here, and the timer stops when the layout reports that
    // nothing moves any more.
    if (m_graph.entities.size() < m_options.workerFrom) {
        if (m_layout.tick(m_graph, m_filter, m_options.reduceMotion)) {
            if (m_canvas)
                m_canvas->update();
        } else {
            m_timer.stop();
        }
        return;
    }
    if (m_options.reduceMotion || m_layout.settled()) {
        m_timer.stop();
        return;
    }
    // A beat that finds a job still running is skipped, so slow steps lower the rate and do not
    // queue up.
    if (!m_stepping)
        startWorkerJob(true);
}

// Runs one job on the thread pool: with `step` it moves the nodes, and for a graph large enough it
// paints a frame as well. Without `step` it only paints, for a view that was zoomed, panned,
// resized or filtered while the nodes rest. Call it on the main thread and only while m_stepping
// is false.
void SelfGraphView::startWorkerJob(bool step)
{
    // The worker steps and paints its own copies (the same forces in the same order as here), so
    // the main thread reads and paints the current positions meanwhile. One job at a time: the
    // worker's painter and its images are never shared.
    m_stepping = true;
    QPointer<SelfGraphView> self(this);
    const quint64 seeding = m_seeding;
    std::shared_ptr<SelfGraphPainter> painter;
    SelfGraphPainter::Scene scene;
    SelfGraphCanvas::FrameKey key;
    // Below the painting size the painter stays null, and the job brings back positions only.
    if (m_canvas && m_graph.entities.size() >= m_options.paintOnWorkerFrom) {
        if (!m_workerPainter)
            m_workerPainter = std::make_shared<SelfGraphPainter>(m_canvas->baseFont());
        painter = m_workerPainter;
        scene = m_canvas->scene(m_canvas->size());
        key = m_canvas->frameKey();
        // The picture will show the nodes after the step. With the layout at frame 41 the key says
        // 42, which matches frameKey() once the new positions are in; otherwise the fresh frame
        // would count as outdated.
        if (step)
            ++key.step;
    }
    QThreadPool::globalInstance()->start(
        [layout = m_layout, graph = m_graph, filter = m_filter, self, seeding, step, painter, scene, key]() mutable {
            if (step)
                layout.tick(graph, filter, false);
            // The frame fits the nodes where this step left them.
            scene.space = layout.canvasSize();
            scene.fit = layout.bounds();
            QImage frame;
            if (painter) {
                frame = QImage((scene.size * key.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                frame.setDevicePixelRatio(key.ratio);
                frame.fill(Qt::transparent);
                QPainter canvas(&frame);
                // The worker's painter keeps its labels for the frame's own ratio, so the next job
                // can use them again.
                painter->setKeptRatio(key.ratio);
                painter->render(canvas, graph, layout, filter, scene);
            }
            // Sent to the application object, not to the view, since the view may be destroyed
            // while the job runs. The QPointer is tested in the main thread, where widgets live,
            // so it cannot turn null between the test and the use.
            QMetaObject::invokeMethod(
                qApp,
                [self, seeding, step, key, frame = std::move(frame), nodes = layout.nodes(),
                    steps = layout.frame()]() mutable {
                    if (!self)
                        return;
                    // Cleared before the updates below, so that the paint they cause can start the
                    // next job.
                    self->m_stepping = false;
                    // The nodes were seeded again during the job, so its positions and frame
                    // belong to the old placement. The repaint asks for a new frame if one is
                    // needed.
                    if (seeding != self->m_seeding) {
                        if (self->m_canvas)
                            self->m_canvas->update();
                        return;
                    }
                    // A job that only painted has nothing new to write back.
                    if (step)
                        self->m_layout.setNodes(std::move(nodes), steps);
                    if (!self->m_canvas)
                        return;
                    if (!frame.isNull())
                        self->m_canvas->showFrame(std::move(frame), key);
                    else
                        self->m_canvas->update();
                },
                Qt::QueuedConnection);
        });
}

// The picture is the canvas size plus 12 points on each side at twice the resolution: 800 by 600
// gives 1648 by 1248 pixels. It keeps the current zoom and pan, and is plain background when there
// is no canvas.
QImage SelfGraphView::canvasImage() const
{
    const QSizeF space = m_options.canvasSize;
    const QSizeF whole = space + QSizeF(2 * kExportInset, 2 * kExportInset);
    QImage image((whole * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(palette().color(QPalette::Window));
    if (!m_canvas)
        return image;
    QPainter painter(&image);
    painter.translate(kExportInset, kExportInset);
    m_canvas->render(painter, space);
    return image;
}

void SelfGraphView::exportPNG()
{
    if (m_options.reduceMotion || m_exportBusy)
        return;
    m_exportBusy = true;
    m_pngButton->setEnabled(false);
    // Taken before the question for a path, so the file shows the graph as it was at the click
    // even if nodes move while the dialog is open.
    const QImage image = canvasImage();
    QPointer<SelfGraphView> self(this);
    m_options.askSaveLocation(this, SelfGraph::exportFilename(QStringLiteral("png"), m_options.now()),
        QStringLiteral("PNG (*.png)"), [self, image](const QString &path) {
            if (!self)
                return;
            if (!path.isEmpty()) {
                QByteArray bytes;
                QBuffer buffer(&bytes);
                // If encoding does not work the bytes stay empty, and writeFile() reports that as
                // a failed export.
                if (!image.isNull() && buffer.open(QIODevice::WriteOnly))
                    image.save(&buffer, "PNG");
                writeFile(self->m_exportFailed, path, bytes);
            }
            // Also reached after a cancel. askSaveLocation therefore has to answer in every case,
            // or the button stays off.
            self->m_exportBusy = false;
            self->m_pngButton->setEnabled(true);
        });
}

void SelfGraphView::exportJSON()
{
    // Exports the whole graph, not the filtered part, and fixes the content before the path is
    // asked for. An empty path means cancelled and writes nothing.
    const QByteArray bytes = SelfGraph::exportJSON(m_graph, m_options.now());
    m_options.askSaveLocation(this, SelfGraph::exportFilename(QStringLiteral("json"), m_options.now()),
        QStringLiteral("JSON (*.json)"), [self = QPointer(this), bytes](const QString &path) {
            if (self && !path.isEmpty())
                writeFile(self->m_exportFailed, path, bytes);
        });
}

} // namespace murmela

#include "moc_SelfGraphView.cpp"
