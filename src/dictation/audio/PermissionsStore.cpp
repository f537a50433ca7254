#include "dictation/audio/PermissionsStore.h"

#include <QCoreApplication>

#include "account/AppCodeSignature.h"
#include "base/UserDefaults.h"
#include "dictation/audio/MicrophonePermission.h"

namespace murmela {

namespace {

std::function<bool()> &accessibilityCheck()
{
    static std::function<bool()> check;
    return check;
}

bool accessibilityTrusted()
{
    const auto &check = accessibilityCheck();
    return check && check();
}

} // namespace

const QString PermissionsStore::micEverGrantedKey = QStringLiteral("murmela.permissions.micEverGranted");
const QString PermissionsStore::axEverGrantedKey = QStringLiteral("murmela.permissions.axEverGranted");
const QString PermissionsStore::boundExecutableHashKey = QStringLiteral("murmela.permissions.boundExecutableHash");
const QString PermissionsStore::dismissedAdhocGuideHashKey
    = QStringLiteral("murmela.permissions.dismissedAdhocGuideHash");
const QString PermissionsStore::onboardingCompletedKey = QStringLiteral("murmela.onboarding.completed");

void PermissionsStore::setAccessibilityTrustedCheck(std::function<bool()> check)
{
    accessibilityCheck() = std::move(check);
}

bool PermissionsStore::isAccessibilityTrusted()
{
    return accessibilityTrusted();
}

QString PermissionsStore::runningBuildIdentity()
{
    if (const auto hash = AppCodeSignature::executableCDHash())
        return *hash;
    return QCoreApplication::applicationFilePath();
}

void PermissionsStore::recordCurrentState()
{
    UserDefaults &defaults = UserDefaults::shared();
    // Every re-probe records; only a reading that is new is written (each write syncs the file on
    // the main thread).
    const auto remember = [&defaults](const QString &key, const QVariant &value) {
        if (defaults.value(key) != value)
            defaults.setValue(key, value);
    };
    const bool microphone = MicrophonePermission::isAuthorized();
    const bool accessibility = accessibilityTrusted();
    if (microphone)
        remember(micEverGrantedKey, true);
    if (accessibility)
        remember(axEverGrantedKey, true);
    if (microphone && accessibility) {
        remember(boundExecutableHashKey, runningBuildIdentity());
        defaults.remove(dismissedAdhocGuideHashKey);
    }
}

bool PermissionsStore::needsMicRetoggle()
{
    // Only an ad hoc signed build loses its microphone grant with an update; Linux grants none to
    // lose, so a microphone that fails to open is the device's error, not a grant to renew.
    if (!AppCodeSignature::isAdHoc())
        return false;
    const UserDefaults &defaults = UserDefaults::shared();
    const bool grantedBefore = defaults.boolValue(micEverGrantedKey) || defaults.boolValue(onboardingCompletedKey);
    if (!grantedBefore || MicrophonePermission::isAuthorized())
        return false;
    return defaults.stringValue(dismissedAdhocGuideHashKey) != runningBuildIdentity();
}

bool PermissionsStore::needsAccessibilityRetoggle()
{
    const UserDefaults &defaults = UserDefaults::shared();
    const bool grantedBefore = defaults.boolValue(axEverGrantedKey) || defaults.boolValue(onboardingCompletedKey);
    if (!grantedBefore || accessibilityTrusted())
        return false;
    return defaults.stringValue(dismissedAdhocGuideHashKey) != runningBuildIdentity();
}

bool PermissionsStore::needsEventTapRetoggle()
{
    // Only an ad hoc signed build loses the key capture that way; Linux has no such build.
    return false;
}

bool PermissionsStore::shouldShowAdhocPermissionGuide()
{
    const UserDefaults &defaults = UserDefaults::shared();
    if (!AppCodeSignature::isAdHoc() || !defaults.boolValue(onboardingCompletedKey))
        return false;
    if (needsEventTapRetoggle())
        return true;
    if (accessibilityTrusted() && MicrophonePermission::isAuthorized())
        return false;
    const QString build = runningBuildIdentity();
    if (defaults.stringValue(dismissedAdhocGuideHashKey) == build)
        return false;
    // Missing for the very build they were bound to is no rebuild's fault.
    return !defaults.contains(boundExecutableHashKey) || defaults.stringValue(boundExecutableHashKey) != build;
}

void PermissionsStore::dismissAdhocPermissionGuide()
{
    UserDefaults::shared().setValue(dismissedAdhocGuideHashKey, runningBuildIdentity());
}

} // namespace murmela
