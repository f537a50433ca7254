/*
 * Splits tall blits and fills into short horizontal bands drawn one after another. mindBandRows
 * gives the band height in logical rows, and 0 there sends either drawing function to a single
 * plain call.
 */
#include "foundation/ui/MindBandedPainting.h"

#include <algorithm>
#include <cmath>

#include <QBrush>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>

namespace murmela {

namespace {

// The painter splits a call of 96 spans or more between its threads.
constexpr int kBandDeviceRows = 64;

} // namespace

int mindBandRows(qreal ratio, int deviceRows)
{
    if (ratio < 1 || ratio != std::floor(ratio))
        return 0;
    // At ratio 2 a band is 32 logical rows; at 3 it is 21, or 63 device rows. At least one row
    // keeps the loops moving.
    return std::max(1, int((deviceRows > 0 ? deviceRows : kBandDeviceRows) / ratio));
}

void mindDrawInBands(QPainter *painter, const QPoint &at, const QPixmap &pixmap)
{
    mindDrawInBands(painter, QPointF(at), pixmap, pixmap.rect());
}

void mindDrawInBands(QPainter *painter, const QPointF &at, const QPixmap &pixmap, const QRect &source)
{
    const qreal ratio = pixmap.devicePixelRatio();
    // In device rows: a band of whole logical rows.
    const int band = mindBandRows(ratio) * int(ratio);
    // A pixmap whose ratio differs from the device's is scaled when drawn, so it goes in one call.
    if (band == 0 || ratio != painter->device()->devicePixelRatio() || source.height() <= band) {
        painter->drawPixmap(at, pixmap, QRectF(source));
        return;
    }
    for (int top = source.top(); top <= source.bottom(); top += band) {
        const int rows = std::min(band, source.bottom() + 1 - top);
        // Source rows are device pixels, the target logical: at ratio 2, 150 rows go as 64, 64 and
        // 22, drawn 0, 32 and 64 below `at`.
        painter->drawPixmap(QPointF(at.x(), at.y() + (top - source.top()) / ratio), pixmap,
            QRectF(source.left(), top, source.width(), rows));
    }
}

void mindFillInBands(QPainter *painter, const QRect &rect, const QBrush &brush)
{
    const int rows = mindBandRows(painter->device()->devicePixelRatio());
    if (rows == 0 || rect.height() <= rows) {
        painter->fillRect(rect, brush);
        return;
    }
    // QRect's bottom is its last row, hence the + 1 for the final, shorter band.
    for (int y = rect.top(); y <= rect.bottom(); y += rows)
        painter->fillRect(QRect(rect.left(), y, rect.width(), std::min(rows, rect.bottom() + 1 - y)), brush);
}

} // namespace murmela
