#pragma once

#include <QColor>
#include <QList>

namespace murmela {

// WCAG 2 contrast of text colours over the Mind chrome's backgrounds.
namespace MindColorContrast {

// Relative luminance of an opaque sRGB colour (alpha is ignored), 0 for black to 1 for white.
double relativeLuminance(const QColor &color);
// (L1 + 0.05) / (L2 + 0.05) of two opaque colours, lighter over darker: 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);

// `requested` when its worst contrast over `backgrounds` (those of opacity 0.5 or more; a
// translucent text colour is first laid over each) reaches `minimum`; otherwise the requested
// colour pushed towards white or black until it does, or, when even that falls short, whichever
// of white and black reads best. Never fails; with no background to measure it answers `requested`.
QColor readable(const QList<QColor> &backgrounds, const QColor &requested, double minimum);

} // namespace MindColorContrast

} // namespace murmela
