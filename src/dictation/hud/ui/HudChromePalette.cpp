#include "dictation/hud/ui/HudChromePalette.h"

#include <algorithm>

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include "foundation/appearance/AppearanceStore.h"

namespace murmela {

namespace {

QColor grey(double value, double alpha = 1.0)
{
    return QColor::fromRgbF(float(value), float(value), float(value), float(alpha));
}

} // namespace

HudChromePalette HudChromePalette::resolve(HudSurfaceTheme theme, HudColorScheme colorScheme)
{
    const bool dark
        = theme == HudSurfaceTheme::Dark || (theme == HudSurfaceTheme::Auto && colorScheme == HudColorScheme::Dark);
    if (dark)
        return {grey(0), grey(1, 0.92), grey(1, 0.58), grey(1), grey(1, 0.38), {grey(0, 0.55), 6, 2}};
    return {grey(1), grey(0.12), grey(0, 0.14), grey(0.18), grey(0.45), {grey(0, 0.18), 8, 2}};
}

namespace DesignTokens {

QColor recordingActive()
{
    // Read at each use, so a changed desktop accent shows without a restart.
    if (const auto accent = AppearanceStore::shared().systemAccentColor())
        return *accent;
    return QGuiApplication::palette().color(QPalette::Highlight);
}

QColor transcribingAccent()
{
    return QColor::fromRgbF(0.72f, 0.55f, 1.0f, 1.0f);
}

QColor meterInactive()
{
    return withOpacity(QGuiApplication::palette().color(QPalette::PlaceholderText), 0.25);
}

QColor meterWarm()
{
    return QColor(255, 204, 0);
}

QColor meterHot()
{
    return QColor(255, 149, 0);
}

} // namespace DesignTokens

HudColorScheme currentHudColorScheme()
{
    return AppearanceStore::shared().systemIsDark() ? HudColorScheme::Dark : HudColorScheme::Light;
}

QColor withOpacity(QColor color, double factor)
{
    color.setAlphaF(float(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return color;
}

QColor resolvedHudAccent(const QColor &configured)
{
    return configured.isValid() ? configured : DesignTokens::recordingActive();
}

void hudShadow(QPainter &painter, const QPainterPath &shape, const ShadowStyle &style)
{
    if (style.radius <= 0 || style.color.alphaF() <= 0)
        return;
    painter.save();
    painter.translate(0, style.y);
    painter.setBrush(Qt::NoBrush);
    // Rings of growing width and falling strength approximate a Gaussian blur of the shape's edge.
    const int steps = std::max(2, int(style.radius));
    for (int i = steps; i >= 1; --i) {
        const double width = style.radius * 2 * i / steps;
        QColor ring = style.color;
        ring.setAlphaF(float(style.color.alphaF() / steps * 0.9));
        painter.setPen(QPen(ring, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(shape);
    }
    painter.fillPath(shape, withOpacity(style.color, 0.6));
    painter.restore();
}

} // namespace murmela
