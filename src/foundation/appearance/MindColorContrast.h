#pragma once

#include <QColor>
#include <QList>

namespace murmela {

// WCAG 2.0 contrast of text colours over the Mind chrome's backgrounds.
namespace MindColorContrast {

// Relative luminance of the sRGB components (alpha is ignored), 0 for black to 1 for white.
double relativeLuminance(const QColor &color);
// (L1 + 0.05) / (L2 + 0.05) of two colours, lighter over darker: 1 to 21; alpha is ignored.
double contrastRatio(const QColor &a, const QColor &b);

// `requested` when its ratio over every background of opacity 0.5 or more reaches `minimum`
// (colours are never blended; a requested colour below opacity 0.5, or no such background,
// answers `requested`); otherwise the near-white or near-black fallback that reads better, when it
// reaches `minimum`; otherwise pure white or pure black, whichever reads better (white on a tie),
// even when that misses too. Never fails.
QColor readable(const QList<QColor> &backgrounds, const QColor &requested, double minimum);

} // namespace MindColorContrast

} // namespace murmela
