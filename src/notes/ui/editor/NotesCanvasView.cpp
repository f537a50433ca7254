/*
 * Lets the user lay out stickies and pictures on a grid, and paints the same items again as a
 * passive preview. The item widgets keep no positions of their own: mouse and text events go to
 * the view by item id, the view changes m_items, and the board then moves one widget or rebuilds
 * them all. A drag runs through pressItem(), moveItem() and releaseItem(), and is reported once,
 * at its end. Structural changes and finished drags are sent as changed(), typing as textEdited().
 * The geometry functions are pure, so board and preview share them without shared state.
 */
#include "notes/ui/editor/NotesCanvasView.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/UUIDv7.h"
#include "notes/ui/NotesUiText.h"
#include "foundation/ui/InstantMenuButton.h"
#include "foundation/ui/PlainLabel.h"

namespace murmela {

using NotesBlocksCodec::CanvasItem;

namespace NotesCanvasGeometry {

// Staggers new stickies four to a row so that they don't cover each other exactly. The row comes
// from integer division, done before the conversion to double: with 5 items, 5 % 4 = 1 and 5 / 4 =
// 1 give (48, 52).
QPointF nextStickyCorner(qsizetype count)
{
    return {24.0 + 24.0 * double(count % 4), 24.0 + 28.0 * double(count / 4)};
}

// The same stagger with three to a row: 4 items give column 1 and row 1, so (72, 72).
QPointF nextImageCorner(qsizetype count)
{
    return {40.0 + 32.0 * double(count % 3), 40.0 + 32.0 * double(count / 3)};
}

// Keeps the whole item on the canvas by bounding its top left corner. On a canvas 800 wide, an
// item 160 wide can go no further than x = 640, and a corner dragged to -50 comes back to 0.
QPointF draggedCorner(QPointF origin, QPointF translation, QSizeF item, QSizeF canvas)
{
    // The upper bound is applied last, so it wins when the item is larger than the canvas and the
    // bound is negative. std::clamp is undefined for such crossed bounds and can't stand in here.
    auto clamp = [](qreal value, qreal upper) { return std::min(std::max(value, 0.0), upper); };
    const QPointF moved = origin + translation;
    return {clamp(moved.x(), canvas.width() - item.width()), clamp(moved.y(), canvas.height() - item.height())};
}

// Both ends count: an extent of exactly two spacings gives three lines. The spacing has to be
// positive for the loop to end.
QList<qreal> gridLines(qreal extent)
{
    QList<qreal> lines;
    for (qreal at = 0; at <= extent; at += kGridSpacing)
        lines.append(at);
    return lines;
}

// Height that shows the lowest item in full with 16 below it, and at least 136 as soon as there is
// an item. An item at y = 100 with height 90 gives 190 + 16 = 206; no items give 0.
qreal previewHeight(const QList<CanvasItem> &items)
{
    if (items.isEmpty())
        return 0;
    qreal bottom = 120;
    for (const CanvasItem &item : items)
        bottom = std::max(bottom, item.y + item.h);
    return bottom + 16;
}

QSizeF canvasSize(QSizeF available)
{
    return {std::max(kMinimumCanvas.width(), available.width()), std::max(kMinimumCanvas.height(), available.height())};
}

} // namespace NotesCanvasGeometry

namespace {

QColor stickyFill()
{
    return QColor(255, 214, 10, int(0.35 * 255));
}

QColor stickyBorder()
{
    return QColor(255, 214, 10, int(0.55 * 255));
}

void paintGrid(QPainter &painter, const QSizeF &size, const QPalette &palette)
{
    QColor background = palette.color(QPalette::Base);
    background.setAlphaF(0.4F);
    painter.fillRect(QRectF(QPointF(), size), background);
    QColor line = palette.color(QPalette::PlaceholderText);
    line.setAlphaF(0.12F);
    QPainterPath path;
    for (qreal x : NotesCanvasGeometry::gridLines(size.width())) {
        path.moveTo(x, 0);
        path.lineTo(x, size.height());
    }
    for (qreal y : NotesCanvasGeometry::gridLines(size.height())) {
        path.moveTo(0, y);
        path.lineTo(size.width(), y);
    }
    painter.strokePath(path, QPen(line, 0.5));
}

// Fills the frame without distorting the picture: it is scaled until it covers both sides,
// centred, and cut by the rounded clip. A 400 x 200 picture in a 100 x 100 frame becomes 200 x 100
// and loses 50 on the left and right. Callers check for a null image first.
void paintImage(QPainter &painter, const QRectF &frame, const QImage &image)
{
    QPainterPath clip;
    clip.addRoundedRect(frame, 8, 8);
    // The preview paints several items with one painter, so the clip has to be undone or it would
    // cut the items painted next.
    painter.save();
    painter.setClipPath(clip);
    const QSizeF scaled = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(frame.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace

// One item on the board: a picture or a sticky's text, with its delete button; pressing it
// anywhere but inside the text starts a drag.
class NotesCanvasItemWidget final : public QWidget
{
public:
    // Whether the item is a picture or a text box is settled here for the widget's lifetime, so a
    // picture that arrives later needs a new widget. An image item with no picture to show gets
    // the text box too. The image pointer is read only during construction.
    NotesCanvasItemWidget(NotesCanvasView &view, const CanvasItem &item, const QImage *image, QWidget *parent)
        : QWidget(parent)
        , m_view(view)
        , m_id(item.id)
    {
        setObjectName(QStringLiteral("notes.canvas.item"));
        setProperty("itemID", item.id);
        if (image && !image->isNull()) {
            m_image = *image;
        } else {
            m_text = new QPlainTextEdit(this);
            m_text->setObjectName(QStringLiteral("notes.canvas.sticky"));
            m_text->setFrameShape(QFrame::NoFrame);
            m_text->viewport()->setAutoFillBackground(false);
            m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
            m_text->setPlainText(item.text.value_or(QString()));
            // Connected after the text is filled in, so that showing stored text isn't taken for
            // an edit.
            QObject::connect(m_text, &QPlainTextEdit::textChanged, this,
                [this] { m_view.setItemText(m_id, m_text->toPlainText()); });
        }
        m_delete = new QToolButton(this);
        m_delete->setObjectName(QStringLiteral("notes.canvas.delete"));
        m_delete->setAutoRaise(true);
        m_delete->setText(QStringLiteral("\u2715"));
        m_delete->setFixedSize(18, 18);
        QObject::connect(m_delete, &QToolButton::clicked, this, [this] {
            // The widget goes with the rebuild the removal causes.
            const QString id = m_id;
            NotesCanvasView &view = m_view;
            view.removeItem(id);
        });
        place(item);
    }

    // Needs m_delete, hence its call at the end of the constructor. The 8 pixel margin around the
    // text box is where a sticky can be grabbed, since presses inside the text don't get here. The
    // delete button is created after the text box and so lies above it.
    void place(const CanvasItem &item)
    {
        setGeometry(QRectF(item.x, item.y, item.w, item.h).toRect());
        if (m_text)
            m_text->setGeometry(rect().adjusted(8, 8, -8, -8));
        m_delete->move(width() - m_delete->width() - 4, 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards centres the one pixel border on the pixel grid and keeps it inside
        // the widget.
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (!m_image.isNull()) {
            paintImage(painter, frame, m_image);
            return;
        }
        painter.setPen(QPen(stickyBorder(), 1));
        painter.setBrush(stickyFill());
        painter.drawRoundedRect(frame, 8, 8);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // Global coordinates, because the widget itself moves under the pointer during a drag and
        // local ones would shift with it.
        m_press = event->globalPosition();
        m_view.pressItem(m_id);
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return QWidget::mouseMoveEvent(event);
        // The distance is measured from the press, not from the last move; moveItem() relies on
        // this when it adds it to the saved origin.
        m_view.moveItem(m_id, event->globalPosition() - m_press);
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mouseReleaseEvent(event);
        m_view.releaseItem(m_id);
        event->accept();
    }

private:
    NotesCanvasView &m_view;
    QString m_id;
    QImage m_image;
    QPlainTextEdit *m_text = nullptr;
    QToolButton *m_delete = nullptr;
    QPointF m_press;
};

// The grid with the item widgets on it, keyed by item id.
class NotesCanvasBoard final : public QWidget
{
public:
    explicit NotesCanvasBoard(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("notes.canvas.board"));
        setMinimumSize(NotesCanvasGeometry::kMinimumCanvas.toSize());
    }

    // Deletes and remakes every widget, which loses text focus and cursor and ends a drag in
    // progress. Later items in the list are created later and lie on top. The image pointers refer
    // into `images` and are not kept past the constructor call.
    void rebuild(NotesCanvasView &view, const QList<CanvasItem> &items, const QHash<QString, QImage> &images)
    {
        qDeleteAll(m_widgets);
        m_widgets.clear();
        for (const CanvasItem &item : items) {
            const QImage *image = nullptr;
            if (item.kind == u"image" && item.attachment_id) {
                const auto found = images.constFind(*item.attachment_id);
                if (found != images.cend())
                    image = &found.value();
            }
            auto *widget = new NotesCanvasItemWidget(view, item, image, this);
            // A child added to a parent that is already visible stays hidden until it is shown.
            widget->show();
            m_widgets.insert(item.id, widget);
        }
    }

    // Moves the existing widget, so the one receiving the mouse events of a drag survives it. An
    // unknown id does nothing.
    void place(const CanvasItem &item)
    {
        if (NotesCanvasItemWidget *widget = m_widgets.value(item.id))
            widget->place(item);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintGrid(painter, size(), palette());
        QColor border = palette().color(QPalette::PlaceholderText);
        border.setAlphaF(0.25F);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

private:
    QHash<QString, NotesCanvasItemWidget *> m_widgets;
};

NotesCanvasView::NotesCanvasView(Items &items, QWidget *parent)
    : QWidget(parent)
    , m_items(items)
{
    setObjectName(QStringLiteral("notes.canvas"));
    const AppLanguageStore &l10n = AppLanguageStore::shared();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    auto *addSticky = new QToolButton(this);
    addSticky->setObjectName(QStringLiteral("notes.canvas.addSticky"));
    addSticky->setText(l10n.t(u"notes.canvasAddSticky"));
    addSticky->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(addSticky, &QToolButton::clicked, this, &NotesCanvasView::addSticky);
    m_addImage = new InstantMenuButton(this);
    m_addImage->setObjectName(QStringLiteral("notes.canvas.addImage"));
    m_addImage->setText(l10n.t(u"notes.canvasAddImage"));
    m_addImage->setPopupMode(QToolButton::InstantPopup);
    m_addImage->setAutoRaise(true);
    m_addImage->setMenu(new QMenu(m_addImage));
    auto *hint = plainLabel(l10n.t(u"notes.canvasHint"), this);
    hint->setObjectName(QStringLiteral("notes.canvas.hint"));
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    hint->setForegroundRole(QPalette::PlaceholderText);
    toolbar->addWidget(addSticky);
    toolbar->addWidget(m_addImage);
    toolbar->addStretch(1);
    toolbar->addWidget(hint);
    layout->addLayout(toolbar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("notes.canvas.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The board grows with the viewport but not below its minimum size, where scrolling takes
    // over. Drags are bounded by the size it gets this way.
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(int(NotesCanvasGeometry::kMinimumCanvas.height()));
    m_board = new NotesCanvasBoard(scroll);
    scroll->setWidget(m_board);
    layout->addWidget(scroll, 1);
    // Both calls come last, as they use the menu and the board made above.
    rebuildMenu();
    reload();
}

NotesCanvasView::~NotesCanvasView() = default;

// A full rebuild, because an item widget picks between picture and text box only when it is made.
void NotesCanvasView::setAttachmentImages(const QHash<QString, QImage> &images)
{
    m_images = images;
    reload();
}

void NotesCanvasView::setAvailableAttachmentIDs(const QStringList &ids)
{
    m_available = ids;
    rebuildMenu();
}

// Drag state goes with the widgets it belonged to. An origin left behind would make the item's
// next drag start from an old corner and skip the threshold.
void NotesCanvasView::reload()
{
    m_dragOrigin.clear();
    m_pressed.clear();
    m_board->rebuild(*this, m_items, m_images);
}

QString NotesCanvasView::newItemID() const
{
    return UUIDv7::generate(QDateTime::currentDateTimeUtc());
}

// The board is rebuilt before changed() is sent, so its receivers find the new item already shown.
void NotesCanvasView::appendItem(const QString &kind, QPointF corner, QSizeF size, const std::optional<QString> &text,
    const std::optional<QString> &attachmentID)
{
    CanvasItem item;
    item.id = newItemID();
    item.kind = kind;
    item.x = corner.x();
    item.y = corner.y();
    item.w = size.width();
    item.h = size.height();
    item.text = text;
    item.attachment_id = attachmentID;
    m_items.append(item);
    reload();
    Q_EMIT changed();
}

// The corner depends on the count of all items, pictures included: with one picture on the canvas,
// the first sticky goes to (48, 24).
void NotesCanvasView::addSticky()
{
    appendItem(QStringLiteral("sticky"), NotesCanvasGeometry::nextStickyCorner(m_items.size()),
        NotesCanvasGeometry::kStickySize, QString(), std::nullopt);
}

void NotesCanvasView::addImage(const QString &attachmentID)
{
    appendItem(QStringLiteral("image"), NotesCanvasGeometry::nextImageCorner(m_items.size()),
        NotesCanvasGeometry::kImageSize, std::nullopt, attachmentID);
}

// The item leaves the list at once, its widget only on a later turn of the event loop, after
// changed() was sent. Until then the old widget may still call in with the removed id, which
// setItemText() and moveItem() ignore.
void NotesCanvasView::removeItem(const QString &id)
{
    m_items.removeIf([&id](const CanvasItem &item) { return item.id == id; });
    // The pressed button's widget is among those rebuilt: let it finish its click first.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this)] {
            if (self)
                self->reload();
        },
        Qt::QueuedConnection);
    Q_EMIT changed();
}

// Doesn't reload, since that would destroy the text box being typed in. Text equal to the stored
// one is not reported.
void NotesCanvasView::setItemText(const QString &id, const QString &text)
{
    const auto found
        = std::find_if(m_items.begin(), m_items.end(), [&id](const CanvasItem &item) { return item.id == id; });
    if (found == m_items.end() || found->text == text)
        return;
    found->text = text;
    Q_EMIT textEdited();
}

// Empty both for an item without text and for an unknown id.
QString NotesCanvasView::itemText(const QString &id) const
{
    for (const CanvasItem &item : m_items) {
        if (item.id == id)
            return item.text.value_or(QString());
    }
    return {};
}

void NotesCanvasView::pressItem(const QString &id)
{
    m_pressed.insert(id, true);
}

// `translation` is the whole way from the press. Each position is computed anew from the saved
// origin, so being held at an edge adds no drift. An item from (24, 24) moved by (30, -40) lands
// at (54, 0) if the canvas has the room to its right.
void NotesCanvasView::moveItem(const QString &id, QPointF translation)
{
    const auto found
        = std::find_if(m_items.begin(), m_items.end(), [&id](const CanvasItem &item) { return item.id == id; });
    if (found == m_items.end())
        return;
    // The threshold counts only until the drag has begun; afterwards small distances are followed
    // too, so the item can be brought back to where it started.
    if (!m_dragOrigin.contains(id)) {
        if (std::hypot(translation.x(), translation.y()) < NotesCanvasGeometry::kDragThreshold)
            return;
        m_dragOrigin.insert(id, QPointF(found->x, found->y));
    }
    const QPointF corner = NotesCanvasGeometry::draggedCorner(
        m_dragOrigin.value(id), translation, QSizeF(found->w, found->h), canvasSize());
    found->x = corner.x();
    found->y = corner.y();
    m_board->place(*found);
}

// An origin exists only if the pointer passed the threshold, so a plain click sends no changed().
void NotesCanvasView::releaseItem(const QString &id)
{
    m_pressed.remove(id);
    if (m_dragOrigin.remove(id) > 0)
        Q_EMIT changed();
}

QSizeF NotesCanvasView::canvasSize() const
{
    return NotesCanvasGeometry::canvasSize(QSizeF(m_board->size()));
}

QStringList NotesCanvasView::imageMenuLabels() const
{
    QStringList labels;
    for (const QAction *action : m_addImage->menu()->actions())
        labels.append(action->text());
    return labels;
}

// Clearing deletes the old actions, which the menu owns, along with their connections. With no
// attachments a disabled entry explains the empty menu.
void NotesCanvasView::rebuildMenu()
{
    QMenu *menu = m_addImage->menu();
    menu->clear();
    if (m_available.isEmpty()) {
        menu->addAction(notesUiText(u"notes.attachmentsEmpty"))->setEnabled(false);
        return;
    }
    for (const QString &id : m_available) {
        QAction *action = menu->addAction(id.left(8) + QStringLiteral("\u2026"));
        connect(action, &QAction::triggered, this, [this, id] { addImage(id); });
    }
}

NotesCanvasPreview::NotesCanvasPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notes.canvasPreview"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Hidden and of zero height without items. The explicit update() is needed because new content of
// the same height would cause no repaint by itself.
void NotesCanvasPreview::setItems(const QList<CanvasItem> &items, const QHash<QString, QImage> &images)
{
    m_items = items;
    m_images = images;
    setVisible(!m_items.isEmpty());
    setFixedHeight(int(NotesCanvasGeometry::previewHeight(m_items)));
    update();
}

QSize NotesCanvasPreview::sizeHint() const
{
    return {0, int(NotesCanvasGeometry::previewHeight(m_items))};
}

// Items are drawn at their stored coordinates without scaling, so what lies beyond the preview's
// width is not seen.
void NotesCanvasPreview::paintEvent(QPaintEvent *)
{
    if (m_items.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGrid(painter, size(), palette());
    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    painter.setFont(caption);
    for (const CanvasItem &item : m_items) {
        const QRectF frame(item.x, item.y, item.w, item.h);
        if (item.kind == u"image" && item.attachment_id) {
            // An image item whose picture isn't there falls through to the sticky drawing below,
            // with an ellipsis if it has no text.
            const QImage image = m_images.value(*item.attachment_id);
            if (!image.isNull()) {
                paintImage(painter, frame, image);
                continue;
            }
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(stickyFill());
        painter.drawRoundedRect(frame, 8, 8);
        // The fill above was drawn without a pen, and text drawn without one would not appear.
        painter.setPen(palette().color(QPalette::Text));
        const QString text = item.text.value_or(QString());
        painter.drawText(frame.adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
            text.isEmpty() ? QStringLiteral("\u2026") : text);
    }
}

} // namespace murmela

#include "moc_NotesCanvasView.cpp"
