/*
 * Moves a text colour in tenths towards white or black until it reads on its worst background.
 * Translucent text is blended over each background before measuring, while the replacements are
 * opaque.
 */
#include "foundation/appearance/ReadableInk.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/appearance/MindColorContrast.h"

namespace murmela::ReadableInk {

namespace {

QColor inkOver(const QColor &top, const QColor &bottom)
{
    // Ordinary alpha blending, with `bottom` taken as opaque: black at alpha 0.5 over white gives
    // mid grey.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
        float(top.greenF() * a + bottom.greenF() * (1 - a)), float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

double inkWorstRatio(const QList<QColor> &backgrounds, const QColor &text)
{
    double worst = std::numeric_limits<double>::infinity();
    for (const QColor &background : backgrounds)
        worst = std::min(worst, MindColorContrast::contrastRatio(inkOver(text, background), background));
    return worst;
}

QColor inkMix(const QColor &from, const QColor &to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
        float(from.greenF() + (to.greenF() - from.greenF()) * t), float(from.blueF() + (to.blueF() - from.blueF()) * t),
        1.0f);
}

} // namespace

QColor nearest(const QList<QColor> &backgrounds, const QColor &requested, double minimum)
{
    QList<QColor> opaque;
    for (const QColor &background : backgrounds) {
        // A background that passes is measured as if opaque, because its alpha plays no part in
        // the ratio.
        if (background.isValid() && background.alphaF() >= 0.5)
            opaque.append(background.toRgb());
    }
    if (opaque.isEmpty() || !requested.isValid() || inkWorstRatio(opaque, requested) >= minimum)
        return requested;

    // Keep the hue where possible: the first step towards white or black that reads well enough,
    // trying first the end that reads better.
    QColor start = requested.toRgb();
    // The steps mix from the opaque form, so a translucent request that fails loses its
    // translucency.
    start.setAlphaF(1.0f);
    const QColor white = Qt::white;
    const QColor black = Qt::black;
    const bool whiteFirst = inkWorstRatio(opaque, white) >= inkWorstRatio(opaque, black);
    // Red on white with a minimum of 4.5 scores about 4.0. Black reads better there, and the first
    // step, red at 0.9, already scores about 4.8 and is returned. The other end is tried only
    // after all ten steps fail.
    for (const QColor &end : whiteFirst ? QList<QColor> {white, black} : QList<QColor> {black, white}) {
        for (int step = 1; step <= 10; ++step) {
            const QColor candidate = inkMix(start, end, step / 10.0);
            if (inkWorstRatio(opaque, candidate) >= minimum)
                return candidate;
        }
    }
    return whiteFirst ? white : black;
}

} // namespace murmela::ReadableInk
