#pragma once

#include <QString>
#include <QVariantMap>

namespace murmela {

// One desktop notification, shown at once.
struct UserNotificationRequest
{
    QString identifier; // fresh for every request, or the feature's own name for it (a reminder's)
    QString title;
    QString body; // plain text
    QVariantMap userInfo;
    bool playsDefaultSound = true;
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
