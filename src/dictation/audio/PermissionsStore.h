#pragma once

#include <functional>

#include <QString>

namespace murmela {

// What the application remembers of its permissions across launches, in the user defaults.
// Main thread.
class PermissionsStore final
{
public:
    PermissionsStore() = delete;

    static const QString micEverGrantedKey; // "murmela.permissions.micEverGranted"
    static const QString axEverGrantedKey; // "murmela.permissions.axEverGranted"
    static const QString boundExecutableHashKey; // "murmela.permissions.boundExecutableHash"
    static const QString dismissedAdhocGuideHashKey; // "murmela.permissions.dismissedAdhocGuideHash"
    static const QString onboardingCompletedKey; // "murmela.onboarding.completed"

    // Notes which permissions are granted now; with both, binds them to the running build.
    static void recordCurrentState();
    // True when the microphone was granted before (or onboarding finished), is not authorised
    // now, and the re-grant guide was not dismissed for this build.
    static bool needsMicRetoggle();
    // The same for accessibility: granted before (or onboarding finished), not trusted now, and
    // the guide not dismissed for this build.
    static bool needsAccessibilityRetoggle();
    // Whether key capture fails for want of a fresh grant; never on Linux.
    static bool needsEventTapRetoggle();
    // Whether the re-grant guide is offered at launch: only to an ad hoc build after onboarding
    // whose grants are missing and were bound to another build, so never on Linux.
    static bool shouldShowAdhocPermissionGuide();
    // The user declined the re-grant guide: the re-grant answers stay quiet for this build.
    static void dismissAdhocPermissionGuide();

    // The running build's identity: its executable hash, else its path.
    static QString runningBuildIdentity();

    // Whether accessibility is trusted now, by the installed check (false without one).
    static bool isAccessibilityTrusted();
    // Answers whether accessibility is trusted; installed by the accessibility layer (until
    // then it counts as not trusted). Empty goes back to that.
    static void setAccessibilityTrustedCheck(std::function<bool()> check);
};

} // namespace murmela
