#include "mind/ui/chat/MindChatChartImage.h"

#include <algorithm>

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

namespace murmela::MindChatChartImage {

namespace {

constexpr QSizeF kFrame(360, 200);
constexpr qreal kScale = 2;

QColor seriesColor(qsizetype index)
{
    static const QColor colors[] = {QColor(0x4c, 0x7d, 0xf0), QColor(0xf2, 0xa5, 0x3a), QColor(0x4c, 0xb8, 0x7a),
        QColor(0xd9, 0x5c, 0x5c), QColor(0x8e, 0x6c, 0xd9), QColor(0x3a, 0xb4, 0xc8)};
    return colors[index % std::size(colors)];
}

void paintBars(
    QPainter &painter, const QRectF &plot, const QList<MindArtifactParse::ChartPoint> &points, double low, double high)
{
    const qreal slot = plot.width() / qreal(points.size());
    const double span = high - low;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const qreal top = plot.bottom() - plot.height() * (std::max(points.at(i).value, 0.0) - low) / span;
        const qreal zero = plot.bottom() - plot.height() * (0 - low) / span;
        QRectF bar(plot.left() + slot * qreal(i) + slot * 0.15, std::min(top, zero), slot * 0.7, std::abs(zero - top));
        painter.fillRect(bar, seriesColor(0));
        painter.drawText(QRectF(plot.left() + slot * qreal(i), plot.bottom() + 2, slot, 14),
            Qt::AlignHCenter | Qt::AlignTop,
            painter.fontMetrics().elidedText(points.at(i).label, Qt::ElideRight, int(slot)));
    }
}

void paintLine(
    QPainter &painter, const QRectF &plot, const QList<MindArtifactParse::ChartPoint> &points, double low, double high)
{
    const qreal step = points.size() > 1 ? plot.width() / qreal(points.size() - 1) : 0;
    QPainterPath path;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF at(plot.left() + step * qreal(i) + (points.size() > 1 ? 0 : plot.width() / 2),
            plot.bottom() - plot.height() * (points.at(i).value - low) / (high - low));
        if (i == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
        painter.setBrush(seriesColor(0));
        painter.drawEllipse(at, 2.5, 2.5);
        painter.drawText(QRectF(at.x() - 30, plot.bottom() + 2, 60, 14), Qt::AlignHCenter | Qt::AlignTop,
            painter.fontMetrics().elidedText(points.at(i).label, Qt::ElideRight, 60));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(seriesColor(0), 2));
    painter.drawPath(path);
}

void paintPie(QPainter &painter, const QRectF &plot, const QList<MindArtifactParse::ChartPoint> &points)
{
    double total = 0;
    for (const auto &point : points)
        total += std::max(point.value, 0.0);
    const qreal side = std::min(plot.height(), plot.width() / 2);
    const QRectF pie(plot.left(), plot.top(), side, side);
    int start = 90 * 16;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const int span = total > 0 ? int(-360.0 * 16 * std::max(points.at(i).value, 0.0) / total) : 0;
        painter.setBrush(seriesColor(i));
        painter.setPen(Qt::NoPen);
        painter.drawPie(pie, start, span);
        start += span;
        const QRectF key(pie.right() + 12, plot.top() + 16 * qreal(i), plot.width() - side - 12, 14);
        painter.fillRect(QRectF(key.left(), key.top() + 3, 8, 8), seriesColor(i));
        painter.setPen(Qt::black);
        painter.drawText(key.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            points.at(i).label + QStringLiteral(": ") + QString::number(points.at(i).value));
    }
}

} // namespace

void paint(QPainter &painter, const QRectF &frame, const MindArtifactParse::ChartSpec &chart)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    painter.setPen(Qt::black);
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
    if (!chart.points.isEmpty()) {
        if (chart.kind == u"pie") {
            paintPie(painter, plot, chart.points);
        } else {
            plot.setBottom(plot.bottom() - 16);
            double low = 0;
            double high = 0;
            for (const auto &point : chart.points) {
                low = std::min(low, point.value);
                high = std::max(high, point.value);
            }
            if (high <= low)
                high = low + 1;
            painter.setPen(QColor(0, 0, 0, 60));
            painter.drawLine(plot.bottomLeft(), plot.bottomRight());
            painter.setPen(Qt::black);
            if (chart.kind == u"line")
                paintLine(painter, plot, chart.points, low, high);
            else
                paintBars(painter, plot, chart.points, low, high);
        }
    }
    painter.restore();
}

QImage render(const MindArtifactParse::ChartSpec &chart)
{
    QImage image((kFrame * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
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
    if (!render(chart).save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace murmela::MindChatChartImage
