#pragma once

#include <functional>

namespace murmela {

// Whether the desktop shows this application's notifications. Freedesktop desktops keep no
// per-application permission: a notification server that answers means notices are shown, so
// the answer is only ever authorised or denied, never "not asked yet". Main thread.
class NotificationAuthorization
{
public:
    enum class Status { authorized, denied };

    virtual ~NotificationAuthorization();

    /// Asks without blocking; `done` runs once on the main thread with the answer.
    virtual void requestStatus(std::function<void(Status)> done) = 0;
    /// Opens the desktop's notification settings; false when it has no settings program.
    virtual bool openSettings() = 0;
};

} // namespace murmela
