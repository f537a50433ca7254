/*
 * Decides whether a notification may be shown and hands it to the installed notification center.
 * The short post() builds a request and passes it to the other overload, which asks
 * shouldDeliver() before it looks for a center. The provider and the center are shared state: each
 * is copied under stateMutex and called after its release, so either may call back into this class
 * without a deadlock.
 */
#include "foundation/MurmelaNotifier.h"

#include <mutex>

#include <QUuid>

#include "base/MurmelaLog.h"
#include "foundation/NotifyPressureGate.h"
#include "foundation/NotifySettingsStore.h"
#include "platform/UserNotificationCenter.h"

namespace murmela {

namespace {

std::mutex stateMutex;
MurmelaNotifier::PreferencesProvider installedProvider;
std::shared_ptr<UserNotificationCenter> installedCenter;

NotificationPreferences allOn()
{
    return {};
}

} // namespace

MurmelaNotifier::PreferencesProvider MurmelaNotifier::preferencesProvider()
{
    std::lock_guard lock(stateMutex);
    return installedProvider ? installedProvider : PreferencesProvider(allOn);
}

void MurmelaNotifier::setPreferencesProvider(PreferencesProvider provider)
{
    std::lock_guard lock(stateMutex);
    installedProvider = std::move(provider);
}

bool MurmelaNotifier::shouldDeliver(MurmelaNotificationCategory category, const QDateTime &now)
{
    // Tested before the provider is called, so neither the switches nor the quiet settings can
    // hold it back.
    if (category == MurmelaNotificationCategory::Critical)
        return true;
    if (!isSwitchedOn(preferencesProvider()(), category))
        return false;
    // A switched-off DictationIssues has already returned above, so quiet hours let it through
    // only while its switch is on.
    if (NotifyPressureGate::inQuietHours(NotifySettingsStore::quietStart(), NotifySettingsStore::quietEnd(), now))
        return category == MurmelaNotificationCategory::DictationIssues;
    if (NotifySettingsStore::pressure() == NotifyPressure::Quiet)
        return category == MurmelaNotificationCategory::DictationIssues;
    return true;
}

bool MurmelaNotifier::post(
    MurmelaNotificationCategory category, const QString &title, const QString &body, const QVariantMap &userInfo)
{
    return post(category, {QUuid::createUuid().toString(QUuid::WithoutBraces), title, body, userInfo, true, {}});
}

bool MurmelaNotifier::post(
    MurmelaNotificationCategory category, const UserNotificationRequest &request, const QDateTime &now)
{
    if (!shouldDeliver(category, now))
        return false;
    std::shared_ptr<UserNotificationCenter> center;
    {
        // The copy keeps the center alive through add(), even when setCenter() replaces it
        // meanwhile.
        std::lock_guard lock(stateMutex);
        center = installedCenter;
    }
    if (!center) {
        MurmelaLog::error(QStringLiteral("Notification not shown: no notification service"));
        return false;
    }
    center->add(request);
    return true;
}

void MurmelaNotifier::setCenter(std::shared_ptr<UserNotificationCenter> center)
{
    std::lock_guard lock(stateMutex);
    installedCenter = std::move(center);
}

} // namespace murmela
