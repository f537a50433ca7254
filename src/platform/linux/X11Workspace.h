#pragma once

#include <memory>

#include "platform/ApplicationWorkspace.h"

namespace murmela {

// The applications of an X11 desktop through the window manager's EWMH properties: the frontmost
// application is the owner of _NET_ACTIVE_WINDOW (its WM_CLASS class as the application id, its
// _NET_WM_PID, its title), changes come from PropertyNotify on the root window, and activation
// asks the window manager with a _NET_ACTIVE_WINDOW client message (raising and focusing the
// window directly where no window manager runs). Queries use a connection of their own behind a
// lock, so any thread may ask; events are read on the thread that owns the object.
class X11Workspace final : public ApplicationWorkspace
{
    Q_OBJECT

public:
    explicit X11Workspace(QObject *parent = nullptr);
    ~X11Workspace() override;

    /// Whether the display could be opened.
    bool isValid() const;

    std::optional<RunningApplication> frontmost() override;
    /// The process of the active window alone: two requests where frontmost() makes five.
    std::optional<qint64> frontmostProcessId();
    QList<RunningApplication> runningApplications(const QString &appId) override;
    bool activate(const RunningApplication &app) override;
    /// The window's geometry on the root window, widened by the decoration the window manager
    /// reports in _NET_FRAME_EXTENTS.
    std::optional<QRect> windowFrame(const RunningApplication &app) override;
    // _GTK_APPLICATION_ID (GTK, which names the desktop file so), else _KDE_NET_WM_DESKTOP_FILE.
    QString desktopFileId(const RunningApplication &app) override;

private:
    struct Private;

    void onDisplayEvents();

    std::unique_ptr<Private> d;
};

} // namespace murmela
