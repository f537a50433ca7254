#pragma once

#include <array>
#include <optional>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStaticText>
#include <QWidget>

#include "mind/records/GraphRecords.h"
#include "mind/records/SourceRecords.h"

class QPainter;

namespace murmela {

// The edge kinds the graph draws, in the order of its filter row.
namespace MindGraphKinds {
inline constexpr int kCount = 4;
// "related", "cites", "duplicate", "derived".
QString raw(int index);
// The index of a drawn kind; none for any other text.
std::optional<int> indexOf(const QString &kind);
} // namespace MindGraphKinds

// What the graph's one drawing surface shows, in the layout's reference frame.
struct MindGraphScene
{
    struct Node
    {
        QString id;
        QPointF centre;
        QString title; // already cut to the label's width
        QStaticText label; // the title laid out once in the label font
        qreal titleWidth = 0;
        bool ready = false;
    };
    struct Line
    {
        QPointF from;
        QPointF to;
        int kind = 0;
        qreal width = 1;
    };

    QList<Node> nodes;
    QList<Line> lines;
    std::optional<QString> selectedID;
};

// The colours the graph is drawn in: a line colour per kind, the node fills and the label ink.
struct MindGraphColors
{
    std::array<QColor, MindGraphKinds::kCount> kinds;
    QColor ready;
    QColor other;
    QColor label;

    // The colours of the theme in force now, opaque as they look on the graph's background.
    static MindGraphColors current();
    friend bool operator==(const MindGraphColors &, const MindGraphColors &) = default;
};

// The sources graph's drawing surface: every line and every node painted by one widget, so that a
// notebook of a thousand sources costs one paint, not a thousand widgets. A press on a node's
// circle or label reports that node.
class MindGraphCanvas final : public QWidget
{
    Q_OBJECT

public:
    // The layout's reference frame, scaled to the widget in each axis.
    static constexpr qreal kFrameWidth = 280;
    static constexpr qreal kFrameHeight = 320;
    static constexpr qreal kNodeDiameter = 12;
    static constexpr qreal kSelectedDiameter = 16;
    static constexpr qreal kLabelWidth = 72;
    static constexpr qreal kLabelGap = 2;
    static constexpr qreal kLineOpacity = 0.65;

    explicit MindGraphCanvas(QWidget *parent = nullptr);

    // The nodes of the sources that have a position, in list order, and the lines of the edges
    // whose two ends have one.
    void setGraph(const QList<MindClient::Source> &sources, const QHash<QString, QPointF> &positions,
        const QList<MindClient::SourceEdge> &edges);
    void setSelectedSourceID(const std::optional<QString> &id);
    const MindGraphScene &scene() const { return m_scene; }
    // The label font: the system font at 9 points of the Mind views.
    static QFont labelFont();

    // The lines of `scene` scaled to `size`, opaque on a transparent picture at `scale`.
    static QImage paintLines(
        const MindGraphScene &scene, const QSizeF &size, qreal scale, const MindGraphColors &colors);
    // Paints `scene` scaled from the reference frame to `size` at the painter's origin: the lines
    // (`lineLayer` when given, else drawn now) at 0.65 opacity beneath the nodes; nodes outside
    // `exposed` (in painter coordinates) are skipped.
    static void paintScene(QPainter &painter, const MindGraphScene &scene, const QSizeF &size,
        const MindGraphColors &colors, const QFont &font, const QRectF &exposed = {},
        const QImage *lineLayer = nullptr);
    // The node under `point` of a surface of `size`; the one drawn last when nodes overlap.
    static std::optional<QString> nodeAt(
        const MindGraphScene &scene, const QSizeF &size, const QFont &font, const QPointF &point);

Q_SIGNALS:
    void nodePressed(const QString &id);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildNodes();

    QList<MindClient::Source> m_sources;
    QHash<QString, QPointF> m_positions;
    MindGraphScene m_scene;
    QFont m_font;
    // The lines as last drawn, kept until the lines, the size or the colours change.
    QImage m_lineLayer;
    MindGraphColors m_lineColors;
    bool m_lineLayerValid = false;
};

} // namespace murmela
