#include "foundation/appearance/MindColorContrast.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace murmela::MindColorContrast {

namespace {

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)), float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

double worstRatio(const QList<QColor> &backgrounds, const QColor &text)
{
    double worst = std::numeric_limits<double>::infinity();
    for (const QColor &background : backgrounds)
        worst = std::min(worst, contrastRatio(over(text, background), background));
    return worst;
}

QColor mix(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
        float(from.greenF() + (to.greenF() - from.greenF()) * t), float(from.blueF() + (to.blueF() - from.blueF()) * t),
        1.0f);
}

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable(const QList<QColor> &backgrounds, const QColor &requested, double minimum)
{
    QList<QColor> opaque;
    for (const QColor &background : backgrounds) {
        if (background.isValid() && background.alphaF() >= 0.5)
            opaque.append(background.toRgb());
    }
    if (opaque.isEmpty() || !requested.isValid() || worstRatio(opaque, requested) >= minimum)
        return requested;

    // Keep the hue where possible: the first step towards white or black that reads well enough,
    // trying first the end that reads better.
    QColor start = requested.toRgb();
    start.setAlphaF(1.0f);
    const QColor white = Qt::white;
    const QColor black = Qt::black;
    const bool whiteFirst = worstRatio(opaque, white) >= worstRatio(opaque, black);
    for (const QColor &end : whiteFirst ? QList<QColor> {white, black} : QList<QColor> {black, white}) {
        for (int step = 1; step <= 10; ++step) {
            const QColor candidate = mix(start, end, step / 10.0);
            if (worstRatio(opaque, candidate) >= minimum)
                return candidate;
        }
    }
    return whiteFirst ? white : black;
}

} // namespace murmela::MindColorContrast
