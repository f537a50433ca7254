#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QWidget>

#include "mind/chat/MindArtifactParse.h"

class QLabel;
class QPainter;

namespace murmela {

// A chart record, read-only: its title, a 160-high chart (pie for "pie", line for "line", bars
// for every other kind) and its caption. The chart draws the same into an image off screen.
class MindChartView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal kChartHeight = 160;

    struct Slice
    {
        // Degrees from the positive x axis, clockwise on screen.
        double start = 0;
        double end = 0;
        double opacity = 0;
    };
    struct Bar
    {
        // The bar itself, and the value text above it and the label under it.
        QRectF rect;
        QRectF valueText;
        QRectF labelText;
    };
    // The colours the chart is painted in.
    struct Colors
    {
        QColor teal;
        QColor secondary;
        QColor primary;
    };

    explicit MindChartView(MindArtifactParse::ChartSpec spec, QWidget *parent = nullptr);

    const MindArtifactParse::ChartSpec &spec() const { return m_spec; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *captionLabel() const { return m_caption; }
    QWidget *chartArea() const { return m_area; }
    QString chartAccessibilityLabel() const { return accessibilityLabel(m_spec); }

    // The chart as it draws at `width` points and `scale` pixels a point, title and caption
    // included, on the window colour; it needs no window.
    QImage renderImage(int width, qreal scale = 2);

    // The largest value, at least 0.001; 1 without points.
    static double maxValue(const MindArtifactParse::ChartSpec &spec);
    // A whole value as a whole number, any other with one decimal ("%.1f").
    static QString format(double value);
    // Whether any point is above zero: a pie without one shows that there is nothing to show.
    static bool hasPositive(const MindArtifactParse::ChartSpec &spec);
    static QString accessibilityLabel(const MindArtifactParse::ChartSpec &spec);
    // The sum of the values, at least 0.001.
    static double pieTotal(const MindArtifactParse::ChartSpec &spec);
    static QList<Slice> pieSlices(const MindArtifactParse::ChartSpec &spec, double total);
    // The wedge from `start` to `end` degrees around the centre of `rect`, radius half its
    // smaller side.
    static QPainterPath pieSlicePath(const QRectF &rect, double start, double end);
    static QList<Bar> bars(const MindArtifactParse::ChartSpec &spec, const QSizeF &area);
    static QList<QPointF> linePoints(const MindArtifactParse::ChartSpec &spec, const QSizeF &area);
    // Paints the chart body (no title or caption) into `area`.
    static void paintChart(
        QPainter &painter, const QRectF &area, const MindArtifactParse::ChartSpec &spec, const Colors &colors);

private:
    MindArtifactParse::ChartSpec m_spec;
    QLabel *m_title = nullptr;
    QLabel *m_caption = nullptr;
    QWidget *m_area = nullptr;
};

} // namespace murmela
