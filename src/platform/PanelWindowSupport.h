#pragma once

#include <QList>
#include <QRect>
#include <QtGlobal>

namespace murmela {

// What a floating panel needs from the display server beyond Qt: where it takes the pointer,
// whether translucency is composited, staying on every desktop and out of the taskbar. Window ids are native ones
// (an X11 window). Main thread.
class PanelWindowSupport
{
public:
    virtual ~PanelWindowSupport();

    /// Whether a compositing manager runs, so that transparent pixels show what lies behind.
    virtual bool hasCompositor() = 0;
    /// Only `rects` (window coordinates, device pixels) take pointer input; elsewhere clicks go to
    /// the windows behind. An empty list lets every click through.
    virtual void setInputRegion(quintptr windowId, const QList<QRect> &rects) = 0;
    /// Asks for the window on every virtual desktop.
    virtual void showOnAllDesktops(quintptr windowId) = 0;
    /// Keeps the window out of taskbars and pagers: before it is mapped by writing its state, once
    /// mapped by asking the window manager. A window manager drops that state when the window is
    /// withdrawn, so call it on every show.
    virtual void skipTaskbarAndPager(quintptr windowId) = 0;
    /// Gives the window, before it is mapped, the type of a notification: window managers keep
    /// those above other windows and shown whichever application is active (KWin hides utility
    /// windows of inactive applications).
    virtual void markAsNotification(quintptr windowId) { Q_UNUSED(windowId); }
};

} // namespace murmela
