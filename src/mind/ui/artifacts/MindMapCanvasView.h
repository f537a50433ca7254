#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include "mind/records/ArtifactBodyJSON.h"

class QLabel;
class QPushButton;

namespace murmela {

// A generated mind map as a top-down tree of chips joined by curves, in a viewport as tall as
// its window gives: zoom about the view's centre with the buttons, pan by dragging, and a click on a chip focuses it
// (it moves to a fixed point and its full label shows under the map). The tree is laid out once; a map wider than the
// viewport opens scaled down to fit, or, when even that is too small to read, with its root at the top centre.
class MindMapCanvasView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal nodeW = 120;
    static constexpr qreal nodeH = 32;
    static constexpr qreal hGap = 24;
    static constexpr qreal vGap = 48;

    struct LaidOut
    {
        QString id;
        QString label;
        std::optional<QString> parent;
        int depth = 0;
        qreal x = 0;
        qreal y = 0;
    };

    MindMapCanvasView(QList<MindClient::MindMapNode> nodes, QString rootID, QWidget *parent = nullptr);

    // Each node once, depth first from the top nodes, every level centred on the widest; parent
    // links that loop end the walk where it comes back, and nodes it never reached follow as
    // top nodes of their own.
    static QList<LaidOut> layoutTree(const QList<MindClient::MindMapNode> &nodes);
    const QList<LaidOut> &layoutTree() const { return m_laidOut; }
    static QSizeF bounds(const QList<LaidOut> &laidOut);
    // The label cut to 17 characters and "…" when it has more than 18.
    static QString chipText(const QString &label);

    qreal scale() const { return m_scale; }
    QSizeF pan() const { return m_pan; }
    std::optional<QString> focusID() const { return m_focusID; }
    QString rootID() const { return m_rootID; }

    // The scale and pan the map opens with in a viewport of `size` (the root at `rootX`).
    static std::pair<qreal, QSizeF> fitted(const QSizeF &content, const QSizeF &size, qreal rootX);

    // The pan after a zoom from scale `from` to `to` about the centre of a view of `view`.
    static QSizeF zoomedPan(const QSizeF &pan, qreal from, qreal to, const QSizeF &view);

    // By one step, about the view's centre.
    void zoomIn();
    void zoomOut();
    void reset();
    void focus(const LaidOut &node);
    // A drag over the viewport by `translation`, in viewport points, from start to end.
    void dragBy(const QSizeF &translation);

    QWidget *viewport() const { return m_viewport; }
    QLabel *focusBanner() const { return m_banner; }
    // The node whose chip is under `point` of the viewport, when one is.
    std::optional<LaidOut> nodeAt(const QPointF &point) const;

private:
    friend class MindMapViewport;
    void refreshBanner();
    void zoomTo(qreal scale);
    // Fits the map to the viewport until the user moves it.
    void fitToViewport();

    QList<MindClient::MindMapNode> m_nodes;
    QString m_rootID;
    QList<LaidOut> m_laidOut;
    // Of each laid-out node, the index of its parent in m_laidOut (-1 for a top node).
    QList<qsizetype> m_parentAt;
    QSizeF m_content;
    qreal m_homeScale = 1;
    QSizeF m_homePan;
    bool m_moved = false;
    qreal m_scale = 1;
    QSizeF m_pan;
    QSizeF m_drag;
    std::optional<QString> m_focusID;
    QWidget *m_viewport = nullptr;
    QLabel *m_banner = nullptr;
};

} // namespace murmela
