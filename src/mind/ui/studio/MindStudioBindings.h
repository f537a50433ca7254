#pragma once

#include <functional>
#include <optional>

#include <QString>

namespace murmela {

// The busy flag and error text that the studio shares with its host (the workspace shows them).
struct MindStudioBindings
{
    std::function<bool()> busy;
    std::function<void(bool)> setBusy;
    std::function<std::optional<QString>()> error;
    std::function<void(const std::optional<QString> &)> setError;

    bool isBusy() const { return busy && busy(); }
    void busyTo(bool value) const
    {
        if (setBusy)
            setBusy(value);
    }
    void errorTo(const std::optional<QString> &message) const
    {
        if (setError)
            setError(message);
    }
};

// The configured hub and API base addresses, from the running application when there is one.
std::optional<QString> mindConfiguredHub();
QString mindConfiguredApiBase();

} // namespace murmela
