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
    return std::max(1, int((deviceRows > 0 ? deviceRows : kBandDeviceRows) / ratio));
}

void mindDrawInBands(QPainter *painter, const QPoint &at, const QPixmap &pixmap)
{
    const qreal ratio = pixmap.devicePixelRatio();
    const int rows = mindBandRows(ratio);
    const int height = int(pixmap.height() / ratio);
    if (rows == 0 || ratio != painter->device()->devicePixelRatio() || height <= rows) {
        painter->drawPixmap(at, pixmap);
        return;
    }
    for (int y = 0; y < height; y += rows) {
        const int band = std::min(rows, height - y);
        painter->drawPixmap(QPointF(at.x(), at.y() + y), pixmap, QRectF(0, y * ratio, pixmap.width(), band * ratio));
    }
}

void mindFillInBands(QPainter *painter, const QRect &rect, const QBrush &brush)
{
    const int rows = mindBandRows(painter->device()->devicePixelRatio());
    if (rows == 0 || rect.height() <= rows) {
        painter->fillRect(rect, brush);
        return;
    }
    for (int y = rect.top(); y <= rect.bottom(); y += rows)
        painter->fillRect(QRect(rect.left(), y, rect.width(), std::min(rows, rect.bottom() + 1 - y)), brush);
}

} // namespace murmela
