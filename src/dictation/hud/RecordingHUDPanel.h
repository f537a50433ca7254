#pragma once

#include <functional>
#include <optional>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "foundation/config/HudConfig.h"

namespace murmela {

// How high the panel floats: above ordinary windows at the anchor, above everything (full-screen
// windows too) while a recording is shown.
enum class HUDWindowLevel { Floating, ScreenSaver };

// The floating panel as the HUD controller drives it: a frameless window that never takes the
// focus, with the hosting view (idle and transcribing chrome), the equalizer pill drawn during a
// capture and the click overlay. Frames are in global coordinates (the panel) or the panel's own
// (its views). Main thread.
class RecordingHUDPanel
{
public:
    virtual ~RecordingHUDPanel();

    virtual QRectF frame() const = 0;
    /// Moves and resizes the panel, redrawing at once.
    virtual void setFrame(const QRectF &frame) = 0;
    virtual void setLevel(HUDWindowLevel level, bool shadow) = 0;
    virtual double opacity() const = 0;
    virtual void setOpacity(double opacity) = 0;
    /// Whether the panel is ordered in (shown), whatever its opacity.
    virtual bool isOrderedIn() const = 0;
    /// Shows the panel above others without activating it or taking the focus.
    virtual void orderFront(bool regardlessOfActiveApplication) = 0;
    virtual void orderOut() = 0;

    virtual void setHostingVisible(bool visible) = 0;
    /// The size the hint the hosting view shows wants, its margins included; empty when it
    /// shows none or does not measure text.
    virtual QSizeF hintFittingSize() const { return {}; }
    /// Shows and animates the pill in `frame`.
    virtual void startEqualizer(const QRectF &frame, HudEqualizerMode mode) = 0;
    virtual void updateEqualizer(const QRectF &frame, HudEqualizerMode mode) = 0;
    /// Stops the animation, zeroes the level and hides the pill.
    virtual void stopEqualizer() = 0;
    virtual bool isEqualizerVisible() const = 0;
    virtual void setEqualizerLevel(double level) = 0;

    /// The whole panel takes the pointer (during a capture), else only the anchor's area.
    virtual void setFullPanelHits(bool full) = 0;
    virtual void setHoverMenuExpanded(bool expanded) = 0;
    /// Places the click overlay above the hosting view; none hides it below.
    virtual void setClickOverlay(const std::optional<QRectF> &frame) = 0;

    // What the click overlay reports; set by the controller.
    std::function<void()> onClick;
    std::function<void()> onRightClick;
    /// The panel origin the drag asks for.
    std::function<void(QPointF)> onDragMove;
    std::function<void()> onDragEnd;
    /// The pointer entered the part of the panel that takes it.
    std::function<void()> onPointerEnter;
};

} // namespace murmela
