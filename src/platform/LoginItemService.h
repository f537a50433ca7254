#pragma once

namespace murmela {

// The session's list of applications started at login, for this application.
class LoginItemService
{
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItemService();

    /// The current registration of this application.
    virtual Status status() const = 0;
    /// Starts this application at every login from now on. Throws murmela::Error on failure.
    virtual void registerApp() = 0;
    /// Stops starting this application at login. Throws murmela::Error on failure.
    virtual void unregisterApp() = 0;
};

} // namespace murmela
