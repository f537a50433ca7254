/*
 * Judges text colours by their WCAG contrast. readable() drops the backgrounds that do not count,
 * then rates the requested colour and each replacement by the background on which it reads worst.
 * It moves from the request to the tinted fallbacks and last to pure white or black.
 */
#include "foundation/appearance/MindColorContrast.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace murmela::MindColorContrast {

namespace {

// The WCAG 2.0 figure, not the sRGB standard's 0.04045.
double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// A colour that counts: valid, convertible to sRGB and at least half opaque.
std::optional<QColor> counted(const QColor &color)
{
    if (!color.isValid())
        return std::nullopt;
    const QColor rgb = color.toRgb();
    if (rgb.alphaF() < 0.5)
        return std::nullopt;
    return rgb;
}

const QColor &lightFallback()
{
    static const QColor color = QColor::fromRgbF(0.973f, 0.980f, 0.988f);
    return color;
}

const QColor &darkFallback()
{
    static const QColor color = QColor::fromRgbF(0.067f, 0.094f, 0.153f);
    return color;
}

} // namespace

double relativeLuminance(const QColor &color)
{
    // The weights add up to 1, so white gives 1 and black 0.
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21, in either
    // argument order.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable(const QList<QColor> &backgrounds, const QColor &requested, double minimum)
{
    const std::optional<QColor> text = counted(requested);
    QList<QColor> retained;
    bool allPass = true;
    if (text) {
        for (const QColor &background : backgrounds) {
            if (const std::optional<QColor> ground = counted(background)) {
                retained.append(*ground);
                allPass = allPass && contrastRatio(*ground, *text) >= minimum;
            }
        }
    }
    // A requested colour that does not count also ends here, since no background was retained for
    // it.
    if (retained.isEmpty() || allPass)
        return requested;

    const auto worstContrast = [&retained](const QColor &candidate) {
        // Starts at infinity so that the first ground replaces it; `retained` is not empty here.
        double worst = std::numeric_limits<double>::infinity();
        for (const QColor &ground : retained)
            worst = std::min(worst, contrastRatio(ground, candidate));
        return worst;
    };
    const double light = worstContrast(lightFallback());
    const double dark = worstContrast(darkFallback());
    const bool lightWins = light >= dark;
    if ((lightWins ? light : dark) >= minimum)
        return lightWins ? lightFallback() : darkFallback();
    const QColor white = Qt::white;
    const QColor black = Qt::black;
    // With white and black backgrounds and a minimum of 4.5, each fallback stays near 1 on one of
    // them; white and black both score 1 at worst, and the tie gives white.
    return worstContrast(white) >= worstContrast(black) ? white : black;
}

} // namespace murmela::MindColorContrast
