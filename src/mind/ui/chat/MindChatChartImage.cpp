/*
 * Draws a chart with its title and caption through a QPainter, and turns it into an image or PNG
 * bytes. The PNG path renders the image first, and rendering prepares a scaled canvas and calls
 * the shared paint routine, so the layout is worked out in one place and in unscaled units.
 */
#include "mind/ui/chat/MindChatChartImage.h"

#include <algorithm>

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include "mind/ui/artifacts/MindArtifactStyle.h"
#include "mind/ui/artifacts/MindChartView.h"

namespace murmela::MindChatChartImage {

namespace {

constexpr QSizeF kFrame(360, 200);
constexpr qreal kScale = 2;

} // namespace

void paint(QPainter &painter, const QRectF &frame, const MindArtifactParse::ChartSpec &chart)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // In a 360 × 200 frame the plot runs from y 8 to 192; a title moves its top to 28 and a
    // caption its bottom to 174, which leaves 146 for the chart.
    QRectF plot = frame.adjusted(8, 8, -8, -8);
    if (chart.title) {
        QFont bold = font;
        bold.setBold(true);
        bold.setPixelSize(12);
        painter.setFont(bold);
        painter.drawText(
            QRectF(plot.left(), plot.top(), plot.width(), 16), Qt::AlignLeft | Qt::AlignVCenter, *chart.title);
        painter.setFont(font);
        plot.setTop(plot.top() + 20);
    }
    if (chart.caption) {
        painter.drawText(QRectF(plot.left(), plot.bottom() - 14, plot.width(), 14), Qt::AlignLeft | Qt::AlignVCenter,
            *chart.caption);
        plot.setBottom(plot.bottom() - 18);
    }
    if (!chart.points.isEmpty())
        MindChartView::paintChart(
            painter, plot, chart, {MindArtifactStyle::teal(), QColor(0x59, 0x59, 0x59), Qt::black});
    painter.restore();
}

QImage render(const MindArtifactParse::ChartSpec &chart)
{
    QImage image((kFrame * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill must come before any drawing.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(kScale, kScale);
    paint(painter, QRectF(QPointF(0, 0), kFrame), chart);
    return image;
}

QByteArray png(const MindArtifactParse::ChartSpec &chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may leave part of the data in the buffer, so an empty array is returned
    // instead.
    if (!render(chart).save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace murmela::MindChatChartImage
