#pragma once

#include <functional>

#include <QPointer>

#include "app/AppDelegate.h"
#include "foundation/navigation/NavigationOrchestrator.h"

namespace murmela {

// A menu callback that runs `action` on the delegate, or nothing once the delegate is gone.
inline std::function<void()> onApp(AppDelegate &app, std::function<void(AppDelegate &)> action)
{
    return [self = QPointer<AppDelegate>(&app), action = std::move(action)] {
        if (self)
            action(*self);
    };
}

// A callback that opens `section`, with no section left, or nothing once the delegate is gone.
inline std::function<void()> navigateOnApp(AppDelegate &app, NavigationSection section)
{
    return onApp(app, [section](AppDelegate &) { NavigationOrchestrator::shared().navigate(section, std::nullopt); });
}

} // namespace murmela
