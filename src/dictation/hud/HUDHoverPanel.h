#pragma once

#include <QRectF>
#include <QSizeF>

namespace murmela {

// The quick menu's own floating panel, shown just above the HUD panel: frameless, never focused
// nor activating. Frames are in global coordinates. Main thread.
class HUDHoverPanel
{
public:
    virtual ~HUDHoverPanel() = default;

    virtual QRectF frame() const = 0;
    /// Moves and resizes the panel and its menu, redrawing at once.
    virtual void setFrame(const QRectF &frame) = 0;
    virtual void setOpacity(double opacity) = 0;
    /// The size the menu's face wants (a recording's or a transcription's panel), the menu first
    /// brought up to date with the model; empty for the bar of orbs, which takes the frame the
    /// HUD lays out for it.
    virtual QSizeF fittingSize() { return {}; }
    virtual bool isVisible() const = 0;
    /// Shows the panel above others without taking the focus.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
};

} // namespace murmela
