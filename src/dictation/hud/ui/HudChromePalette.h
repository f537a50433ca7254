#pragma once

#include <QColor>

#include "foundation/config/HudConfig.h"

class QPainter;
class QPainterPath;

namespace murmela {

enum class HudColorScheme { Light, Dark };

// A drop shadow: colour with its opacity, blur radius and downward offset (no sideways offset).
struct ShadowStyle
{
    QColor color;
    double radius = 0;
    double y = 0;

    bool operator==(const ShadowStyle &) const = default;
};

// The colours and shadow every HUD surface draws with, for one surface theme and colour scheme.
struct HudChromePalette
{
    QColor surface;
    QColor content;
    QColor stroke;
    QColor bar;
    QColor barMuted;
    ShadowStyle shadow;

    bool operator==(const HudChromePalette &) const = default;

    /// Dark for `dark`, or `auto` under a dark scheme; light otherwise.
    static HudChromePalette resolve(HudSurfaceTheme theme, HudColorScheme colorScheme);
};

// The named state colours of the HUD and the level meters.
namespace DesignTokens {
/// The desktop's accent: the portal's accent colour where the desktop has one, else the palette's highlight.
QColor recordingActive();
QColor transcribingAccent();
QColor meterInactive();
QColor meterWarm();
QColor meterHot();
} // namespace DesignTokens

/// The desktop's colour scheme as the appearance store sees it.
HudColorScheme currentHudColorScheme();
/// `color` with its alpha multiplied by `factor`.
QColor withOpacity(QColor color, double factor);
/// The configured accent; an invalid colour stands for the desktop's.
QColor resolvedHudAccent(const QColor &configured);
/// Paints `shape`'s drop shadow under it: blurred rings of the style's colour, offset by `y`.
void hudShadow(QPainter &painter, const QPainterPath &shape, const ShadowStyle &style);

} // namespace murmela
