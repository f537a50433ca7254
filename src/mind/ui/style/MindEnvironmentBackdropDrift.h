#pragma once

#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QSize>

// The drift's geometry shared by the backdrop's paint and its frames: where a glow lies, and where
// it changes anything.
namespace murmela::backdrop_detail {

// Where a glow of `glow` pixels lies at `offset` from the middle of the backdrop, on whole pixels.
QPoint glowTopLeft(QSize size, QSize glow, QPointF offset);

struct GlowRims
{
    QRegion outer, inner;
};

// Where a tinted glow adds anything at all, and where it adds what its middle adds, in bands of
// rows: for each band, the columns where any row adds anything and those where every
// row adds what the middle adds. Read from the tinted glow, not its coverage: a faint glow rounds
// the coverage's outer and inner edges away.
GlowRims glowRims(const QPixmap &glow);

} // namespace murmela::backdrop_detail
