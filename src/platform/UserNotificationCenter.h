#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QVariantMap>

namespace murmela {

// A button on a notification; `invoked` runs on the main thread when the user presses it.
struct UserNotificationAction
{
    QString key;
    QString title;
    std::function<void()> invoked;
};

// One desktop notification, shown at once.
struct UserNotificationRequest
{
    QString identifier; // fresh for every request, or the feature's own name for it (a reminder's)
    QString title;
    QString body; // plain text
    QVariantMap userInfo;
    bool playsDefaultSound = true;
    QList<UserNotificationAction> actions; // shown where the desktop shows buttons, else left out
};

// The desktop's notification service.
class UserNotificationCenter
{
public:
    virtual ~UserNotificationCenter();

    /// Shows `request` at once. Callable from any thread; never waits and never throws. When the
    /// desktop does not take it, the failure is logged and the notification dropped.
    virtual void add(const UserNotificationRequest &request) = 0;
};

} // namespace murmela
