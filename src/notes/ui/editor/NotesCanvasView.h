#pragma once

#include <functional>

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include "notes/records/NotesBlocksCodec.h"

class QToolButton;

namespace murmela {

// The placement and movement rules of the canvas, apart from any drawing. Pure functions.
namespace NotesCanvasGeometry {

inline constexpr qreal kGridSpacing = 24;
inline constexpr qreal kDragThreshold = 10;
inline constexpr QSizeF kMinimumCanvas {480, 320};
inline constexpr QSizeF kStickySize {180, 120};
inline constexpr QSizeF kImageSize {160, 120};

// Top-left corner of the next sticky or image when the canvas holds `count` items.
QPointF nextStickyCorner(qsizetype count);
QPointF nextImageCorner(qsizetype count);
// The corner a drag gives: `origin` moved by `translation`, kept inside the canvas (the upper
// bound last, so an item larger than the canvas ends at a negative coordinate).
QPointF draggedCorner(QPointF origin, QPointF translation, QSizeF item, QSizeF canvas);
// Grid line positions 0, 24, 48, ... not beyond `extent`.
QList<qreal> gridLines(qreal extent);
// Height of the read-only rendering; 0 without items.
qreal previewHeight(const QList<NotesBlocksCodec::CanvasItem> &items);
// The canvas size for the space given.
QSizeF canvasSize(QSizeF available);

} // namespace NotesCanvasGeometry

class NotesCanvasBoard;

// The free-form canvas of a note: stickies and pictures that can be added, moved, typed into
// and deleted. It edits the host's list in place; `changed` follows each add, delete and
// finished drag, `textEdited` each keystroke in a sticky. Main thread.
class NotesCanvasView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesCanvasView)

public:
    using Items = QList<NotesBlocksCodec::CanvasItem>;

    // `items` outlives the view.
    explicit NotesCanvasView(Items &items, QWidget *parent = nullptr);
    ~NotesCanvasView() override;

    void setAttachmentImages(const QHash<QString, QImage> &images);
    void setAvailableAttachmentIDs(const QStringList &ids);
    // Shows the list again after the host replaced it.
    void reload();

    void addSticky();
    void addImage(const QString &attachmentID);
    void removeItem(const QString &id);
    // Ignored for an id no longer in the list; never `changed`.
    void setItemText(const QString &id, const QString &text);
    QString itemText(const QString &id) const;

    // Drags by the pointer's movement since the press: nothing happens until it reaches the
    // threshold; the end of a drag that moved announces `changed` once.
    void pressItem(const QString &id);
    void moveItem(const QString &id, QPointF translation);
    void releaseItem(const QString &id);

    QSizeF canvasSize() const;
    const Items &items() const { return m_items; }
    // The add-image menu's labels (or its empty text).
    QStringList imageMenuLabels() const;

Q_SIGNALS:
    void changed();
    void textEdited();

private:
    void rebuildMenu();
    QString newItemID() const;
    void appendItem(const QString &kind, QPointF corner, QSizeF size, const std::optional<QString> &text,
        const std::optional<QString> &attachmentID);

    Items &m_items;
    QHash<QString, QImage> m_images;
    QStringList m_available;
    // Corner of each item whose drag is under way, as it was when the drag began.
    QHash<QString, QPointF> m_dragOrigin;
    // Items pressed but not yet moved past the threshold.
    QHash<QString, bool> m_pressed;
    QToolButton *m_addImage = nullptr;
    NotesCanvasBoard *m_board = nullptr;
};

// The read-only rendering of canvas items: no toolbar, no gestures; no space without items.
class NotesCanvasPreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesCanvasPreview)

public:
    explicit NotesCanvasPreview(QWidget *parent = nullptr);

    void setItems(const QList<NotesBlocksCodec::CanvasItem> &items, const QHash<QString, QImage> &images = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<NotesBlocksCodec::CanvasItem> m_items;
    QHash<QString, QImage> m_images;
};

} // namespace murmela
