#pragma once

#include <QRect>

class QBrush;
class QPainter;
class QPixmap;

namespace murmela {

// Blits and fills in bands of at most 64 device rows, with the same pixels as in one go. The
// painter hands a blit under a clip of several rectangles, or a gradient's fill, of more rows to
// its thread pool and waits for it: a wait that grows with the machine's load, longer than the
// work itself. Only at a whole device pixel ratio, where the bands meet on whole pixels; at
// another the painter gets one call as before.
void mindDrawInBands(QPainter *painter, const QPoint &at, const QPixmap &pixmap);
// The part `source` (in the pixmap's device pixels) with its top left at `at`, in bands from the
// part's top.
void mindDrawInBands(QPainter *painter, const QPointF &at, const QPixmap &pixmap, const QRect &source);
void mindFillInBands(QPainter *painter, const QRect &rect, const QBrush &brush);
// The logical rows of a band of at most `deviceRows` (64 when not given) at `ratio`; 0 at a ratio
// where bands would not meet on whole pixels.
int mindBandRows(qreal ratio, int deviceRows = 0);

} // namespace murmela
