/*
 * Computes where the HUD panel goes, as plain arithmetic on rectangles without any state. A panel
 * is placed either by an anchor, which `anchoredOrigin` turns into a top-left corner, or by a
 * custom origin, which `customClamp` keeps on the screen. `presetPlacement` fills in one of these
 * two forms, and `snapToEdge` finishes a drag with the custom clamp. The screen lookups share
 * `contains`, so they agree on which edges belong to a screen.
 */
#include "dictation/hud/HUDPlacement.h"

#include <algorithm>
#include <cmath>

namespace murmela::HUDPlacement {

namespace {

constexpr double kCustomMargin = 2;
constexpr double kAnchoredMargin = 8;
constexpr double kSnapDistance = 20;
constexpr double kSnapInset = 4;
constexpr double kProbeAboveBottom = 14;
constexpr double kPresetSideInset = 12;

} // namespace

bool contains(const QRectF &rect, QPointF point)
{
    // `QRectF::contains` accepts points on the right and bottom edges too, hence the comparison by
    // hand.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

std::optional<HUDScreen> screenContaining(const QList<HUDScreen> &screens, QPointF point)
{
    // Where screen frames overlap, the order of the list decides.
    for (const HUDScreen &screen : screens)
        if (contains(screen.frame, point))
            return screen;
    return std::nullopt;
}

double defaultAnchorCenterX(const QRectF &visible)
{
    return visible.center().x() - 24;
}

double defaultAnchorBottomY(const QRectF &visible)
{
    return visible.bottom();
}

QPointF customClamp(QPointF origin, QSizeF size, const QRectF &visible)
{
    // Lower bound first, so that an oversized panel ends at the right edge; in y the top edge
    // wins, which keeps the panel's top on the screen.
    const double x = std::min(
        std::max(origin.x(), visible.left() + kCustomMargin), visible.right() - size.width() - kCustomMargin);
    // With a visible height of 0 to 1080 and a panel 44 high, y 1060 becomes 1034, which leaves
    // the 2 point margin.
    const double y = std::max(
        std::min(origin.y(), visible.bottom() - size.height() - kCustomMargin), visible.top() + kCustomMargin);
    return {x, y};
}

QPointF anchoredOrigin(double centerX, double bottomY, QSizeF size, const QRectF &visible)
{
    // Only x is clamped; `bottomY` is taken as given. On a visible width of 0 to 1920 the default
    // centre is 936, so a 76 wide panel starts at 898.
    const double x = std::min(std::max(centerX - size.width() / 2, visible.left() + kAnchoredMargin),
        visible.right() - size.width() - kAnchoredMargin);
    return {x, bottomY - size.height()};
}

QPointF snapToEdge(const QRectF &frame, const QRectF &visible)
{
    double x = frame.left();
    // The distance counts on both sides of the edge and must be below 20: a left edge at 15 or -15
    // snaps to 4, one at 20 stays. The left edge wins when both are near.
    if (std::abs(frame.left() - visible.left()) < kSnapDistance)
        x = visible.left() + kSnapInset;
    else if (std::abs(frame.right() - visible.right()) < kSnapDistance)
        x = visible.right() - frame.width() - kSnapInset;
    double y = frame.top();
    if (std::abs(frame.bottom() - visible.bottom()) < kSnapDistance)
        y = visible.bottom() - frame.height() - kSnapInset;
    else if (std::abs(frame.top() - visible.top()) < kSnapDistance)
        y = visible.top() + kSnapInset;
    // The clamp also runs when nothing snapped, so a frame dropped far outside comes back in.
    return customClamp({x, y}, frame.size(), visible);
}

QPointF visibilityProbe(const QRectF &frame)
{
    // The bottom edge itself would fail `contains` for a panel resting on the visible frame's
    // bottom, so the probe sits inside the panel.
    return {frame.center().x(), frame.bottom() - kProbeAboveBottom};
}

bool isOnSomeVisibleFrame(const QList<HUDScreen> &screens, QPointF point)
{
    return std::any_of(
        screens.cbegin(), screens.cend(), [&](const HUDScreen &screen) { return contains(screen.visible, point); });
}

PresetPlacement presetPlacement(HudAnchorPreset preset, const QRectF &visible)
{
    // Presets are worked out for the idle size. `BottomLeft` on a frame starting at 0 gives a
    // centre of 38 + 12 = 50, so the idle panel's left edge is at 12.
    const double halfIdle = kIdleSize.width() / 2;
    PresetPlacement placement;
    switch (preset) {
    case HudAnchorPreset::BottomCenter:
        placement.anchorCenterX = defaultAnchorCenterX(visible);
        placement.anchorBottomY = defaultAnchorBottomY(visible);
        break;
    case HudAnchorPreset::BottomLeft:
        placement.anchorCenterX = visible.left() + halfIdle + kPresetSideInset;
        placement.anchorBottomY = defaultAnchorBottomY(visible);
        break;
    case HudAnchorPreset::BottomRight:
        placement.anchorCenterX = visible.right() - halfIdle - kPresetSideInset;
        placement.anchorBottomY = defaultAnchorBottomY(visible);
        break;
    case HudAnchorPreset::TopCenter:
        // The 24 matches the shift of the default anchor, so top and bottom centre share the same
        // x for the idle panel. The clamp then lowers y by 2.
        placement.customOrigin = customClamp({visible.center().x() - halfIdle - 24, visible.top()}, kIdleSize, visible);
        break;
    case HudAnchorPreset::Custom:
        break;
    }
    return placement;
}

QPointF resizedCustomOrigin(QPointF origin, QSizeF previous, QSizeF size)
{
    // Going from 76 x 44 to 116 x 34 moves the origin by -20 and +10. A previous side of zero or
    // less means there is nothing to keep, so that axis stays. The result is not clamped here.
    QPointF moved = origin;
    if (previous.width() > 0 && previous.width() != size.width())
        moved.rx() += (previous.width() - size.width()) / 2;
    if (previous.height() > 0)
        moved.ry() += previous.height() - size.height();
    return moved;
}

} // namespace murmela::HUDPlacement
