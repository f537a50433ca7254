#pragma once

#include <functional>

#include <QPointer>

#include "app/AppDelegate.h"

namespace murmela {

// A menu callback that runs `action` on the delegate, or nothing once the delegate is gone.
inline std::function<void()> onApp(AppDelegate &app, std::function<void(AppDelegate &)> action)
{
    return [self = QPointer<AppDelegate>(&app), action = std::move(action)] {
        if (self)
            action(*self);
    };
}

} // namespace murmela
