#pragma once

#include <memory>

#include <QString>

namespace murmela {

class LoginItemService;

// Starting the application at login. The user's wish is the preference "murmela.launchAtLogin"
// (false when absent); the session's login-item registration is the fact, kept in step with it.
// Main thread.
class LaunchAtLogin final
{
public:
    LaunchAtLogin() = delete;

    static const QString preferenceKey; // "murmela.launchAtLogin"

    // The preference.
    static bool isEnabled();
    // Stores the preference, then brings the registration to it.
    static void setEnabled(bool enabled);
    // Brings the registration to `wanted`; a failure is logged and the preference left as it is.
    static void apply(bool wanted);
    // Takes an enabled registration into the preference, and registers again while the preference
    // is on but the registration is not. Never turns the preference off.
    static void syncFromSystem();

    // The registration service, installed by the application at start. Without one only the
    // preference is kept.
    static void setService(std::shared_ptr<LoginItemService> service);
    static std::shared_ptr<LoginItemService> service();
};

} // namespace murmela
