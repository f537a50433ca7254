/*
 * Keeps the stored launch-at-login preference and the system's login-item registration in step.
 * setEnabled() stores the wish and pushes it out through apply(); syncFromSystem() reads the
 * system's state back and calls apply() only to restore a registration that is not enabled.
 */
#include "foundation/LaunchAtLogin.h"

#include <mutex>

#include "base/Error.h"
#include "base/UserDefaults.h"
#include "base/MurmelaLog.h"
#include "platform/LoginItemService.h"

namespace murmela {

namespace {

// Held only while the pointer is copied or replaced, so calls into the service run without the
// lock.
std::mutex serviceMutex;
std::shared_ptr<LoginItemService> installedService;

} // namespace

const QString LaunchAtLogin::preferenceKey = QStringLiteral("murmela.launchAtLogin");

bool LaunchAtLogin::isEnabled()
{
    return UserDefaults::shared().boolValue(preferenceKey, false);
}

void LaunchAtLogin::setEnabled(bool enabled)
{
    // Stored first, so the wish outlasts a failed registration and syncFromSystem() can try again.
    UserDefaults::shared().setValue(preferenceKey, enabled);
    apply(enabled);
}

void LaunchAtLogin::apply(bool wanted)
{
    const std::shared_ptr<LoginItemService> loginItems = service();
    if (!loginItems)
        return;
    // A registration still waiting for approval is not enabled: apply(true) registers again and
    // apply(false) leaves it alone.
    const bool registered = loginItems->status() == LoginItemService::Status::enabled;
    // Only an enabled registration is removed; any other state already counts as off.
    if (wanted == registered)
        return;
    try {
        if (wanted)
            loginItems->registerApp();
        else
            loginItems->unregisterApp();
    } catch (const Error &error) {
        MurmelaLog::error(QStringLiteral("Launch at login: ") + error.message());
    } catch (const std::exception &error) {
        MurmelaLog::error(QStringLiteral("Launch at login: ") + QString::fromUtf8(error.what()));
    }
}

void LaunchAtLogin::syncFromSystem()
{
    const std::shared_ptr<LoginItemService> loginItems = service();
    if (!loginItems)
        return;
    switch (loginItems->status()) {
    case LoginItemService::Status::enabled:
        // The system wins in this direction: an enabled registration overwrites even a stored
        // false.
        UserDefaults::shared().setValue(preferenceKey, true);
        break;
    case LoginItemService::Status::notRegistered:
    case LoginItemService::Status::requiresApproval:
    case LoginItemService::Status::notFound:
        if (isEnabled())
            apply(true);
        break;
    }
}

void LaunchAtLogin::setService(std::shared_ptr<LoginItemService> service)
{
    std::lock_guard lock(serviceMutex);
    installedService = std::move(service);
}

std::shared_ptr<LoginItemService> LaunchAtLogin::service()
{
    std::lock_guard lock(serviceMutex);
    return installedService;
}

} // namespace murmela
