#pragma once

#include <optional>

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "dictation/hud/HUDScreens.h"
#include "foundation/config/HudConfig.h"

namespace murmela {

// The HUD's geometry, all of it in Qt's coordinates: y grows downwards and a panel's origin is
// its top-left corner. Anchors hold the panel's horizontal centre and its bottom edge.
namespace HUDPlacement {

inline constexpr QSizeF kIdleSize {76, 44};

/// Whether `point` lies in `rect`, right and bottom edges excluded, so that two screens that
/// touch never both claim the point on their seam.
bool contains(const QRectF &rect, QPointF point);
/// The first screen whose frame contains `point`.
std::optional<HUDScreen> screenContaining(const QList<HUDScreen> &screens, QPointF point);

/// The default anchor of a visible frame: 24 left of its centre, on its bottom edge.
double defaultAnchorCenterX(const QRectF &visible);
double defaultAnchorBottomY(const QRectF &visible);

/// A custom origin kept 2 points inside `visible`; too large a panel ends at the right and top.
QPointF customClamp(QPointF origin, QSizeF size, const QRectF &visible);
/// The origin of a panel centred on `centerX` (8 points from the sides) resting on `bottomY`.
QPointF anchoredOrigin(double centerX, double bottomY, QSizeF size, const QRectF &visible);
/// A dropped frame pulled to the edges of `visible` it came within 20 points of, then clamped.
QPointF snapToEdge(const QRectF &frame, const QRectF &visible);
/// The point that must lie on some visible frame for the panel to count as visible.
QPointF visibilityProbe(const QRectF &frame);
bool isOnSomeVisibleFrame(const QList<HUDScreen> &screens, QPointF point);

// What an anchor preset sets: the anchor of the anchored mode, or a custom origin.
struct PresetPlacement
{
    std::optional<double> anchorCenterX;
    std::optional<double> anchorBottomY;
    std::optional<QPointF> customOrigin;
};
/// The placement of a preset on `visible`; nothing for `Custom`.
PresetPlacement presetPlacement(HudAnchorPreset preset, const QRectF &visible);

/// Where a custom origin goes when the panel changes from `previous` to `size`: it keeps its
/// horizontal centre and its bottom edge.
QPointF resizedCustomOrigin(QPointF origin, QSizeF previous, QSizeF size);

} // namespace HUDPlacement

} // namespace murmela
