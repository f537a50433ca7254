#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include "foundation/MurmelaNotificationCategory.h"
#include "foundation/config/NotificationPreferences.h"

namespace murmela {

class UserNotificationCenter;
struct UserNotificationRequest;

// User notifications of the whole application: the one delivery rule and the hand-over to the
// desktop. Any thread.
class MurmelaNotifier final
{
public:
    MurmelaNotifier() = delete;

    using PreferencesProvider = std::function<NotificationPreferences()>;

    // The current category switches; until the application installs its own provider, all on.
    static PreferencesProvider preferencesProvider();
    // Replaces the provider; an empty function restores the all-on one.
    static void setPreferencesProvider(PreferencesProvider provider);

    // The delivery rule: Critical always; otherwise not when the category is switched off; in
    // quiet hours, or under quiet pressure, only DictationIssues.
    static bool shouldDeliver(
        MurmelaNotificationCategory category, const QDateTime &now = QDateTime::currentDateTime());

    // Applies the delivery rule and, when it lets the notification through, shows it at once with
    // the default sound and a fresh identifier. True when it was handed to the desktop.
    static bool post(MurmelaNotificationCategory category, const QString &title, const QString &body,
        const QVariantMap &userInfo = {});

    // The same for a request of the caller's own (its identifier, content and sound), tested at
    // `now`, the moment of posting.
    static bool post(MurmelaNotificationCategory category, const UserNotificationRequest &request,
        const QDateTime &now = QDateTime::currentDateTime());

    // The desktop's notification service, installed by the application at start. Without one,
    // delivered notifications are logged and dropped.
    static void setCenter(std::shared_ptr<UserNotificationCenter> center);
};

} // namespace murmela
