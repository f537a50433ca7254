#include "dictation/hud/ui/HudChromePalette.h"

#include <algorithm>
#include <cmath>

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
    // A shadow cut off by the edge of what is painted on would end in a hard line: it reaches no
    // farther than the room around the shape.
    double radius = style.radius;
    const QRectF area = painter.worldTransform().inverted().mapRect(QRectF(painter.window()));
    const QRectF box = shape.boundingRect().translated(0, style.y);
    if (area.isValid() && area.contains(shape.boundingRect())) {
        const double room = std::min({box.left() - area.left(), area.right() - box.right(), box.top() - area.top(),
            area.bottom() - box.bottom()});
        radius = std::min(radius, room);
    }
    if (radius < 1)
        return;
    painter.save();
    painter.translate(0, style.y);
    painter.setBrush(Qt::NoBrush);
    // Rings of growing width approximate a blur of the shape's edge. Each ring adds just enough
    // over the wider ones for the strength to fall off as a smooth curve that reaches nothing at
    // the outer edge: even strengths would end in a visible step there.
    const int steps = std::max(4, int(std::ceil(radius * 2)));
    const double strongest = std::clamp(style.color.alphaF() * 0.8, 0.0, 0.99);
    const auto strength = [&](int band) {
        const double outside = 1.0 - (band - 0.5) / steps; // 1 at the shape, 0 at the outer edge
        return strongest * outside * outside * outside;
    };
    double beneath = 0; // the strength the wider rings already give
    for (int band = steps; band >= 1; --band) {
        const double wanted = strength(band);
        const double alpha = beneath >= 1 ? 0 : 1 - (1 - wanted) / (1 - beneath);
        beneath = wanted;
        if (alpha <= 0)
            continue;
        QColor ring = style.color;
        ring.setAlphaF(float(alpha));
        const double width = radius * 2 * band / steps;
        painter.setPen(QPen(ring, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(shape);
    }
    painter.fillPath(shape, withOpacity(style.color, 0.6));
    painter.restore();
}

} // namespace murmela
