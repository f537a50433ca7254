#pragma once

#include <memory>

#include "platform/PanelWindowSupport.h"

namespace murmela {

// The X11 side of floating panels: the input region through the SHAPE extension's input kind
// (the drawn shape stays whole), the compositor from the owner of _NET_WM_CM_S<screen>, and
// _NET_WM_DESKTOP for every desktop, _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER. Uses a display connection of its own.
class X11PanelWindowSupport final : public PanelWindowSupport
{
public:
    X11PanelWindowSupport();
    ~X11PanelWindowSupport() override;

    bool hasCompositor() override;
    void setInputRegion(quintptr windowId, const QList<QRect> &rects) override;
    void showOnAllDesktops(quintptr windowId) override;
    void skipTaskbarAndPager(quintptr windowId) override;
    void markAsNotification(quintptr windowId) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace murmela
