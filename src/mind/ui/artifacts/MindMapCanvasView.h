#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include "mind/records/ArtifactBodyJSON.h"

class QLabel;
class QPushButton;

namespace murmela {

// A generated mind map as a top-down tree of chips joined by curves, in a viewport of bounded
// height: zoom with the buttons, pan by dragging, and a click on a chip focuses it (it moves to
// a fixed point and its full label shows under the map).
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
    QList<LaidOut> layoutTree() const { return layoutTree(m_nodes); }
    static QSizeF bounds(const QList<LaidOut> &laidOut);
    // The label cut to 17 characters and "…" when it has more than 18.
    static QString chipText(const QString &label);

    qreal scale() const { return m_scale; }
    QSizeF pan() const { return m_pan; }
    std::optional<QString> focusID() const { return m_focusID; }
    QString rootID() const { return m_rootID; }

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

    QList<MindClient::MindMapNode> m_nodes;
    QString m_rootID;
    qreal m_scale = 1;
    QSizeF m_pan;
    QSizeF m_drag;
    std::optional<QString> m_focusID;
    QWidget *m_viewport = nullptr;
    QLabel *m_banner = nullptr;
};

} // namespace murmela
