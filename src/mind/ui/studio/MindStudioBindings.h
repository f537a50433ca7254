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
    std::optional<QString> currentError() const { return error ? error() : std::nullopt; }
    // After a load went well: the message it found when it began goes; one told meanwhile (another
    // pane's failure) is newer than the load's answer and stays.
    void clearErrorFoundAtStart(const std::optional<QString> &found) const
    {
        if (currentError() == found)
            errorTo(std::nullopt);
    }
};

// The configured hub and API base addresses, from the running application when there is one.
std::optional<QString> mindConfiguredHub();
QString mindConfiguredApiBase();

} // namespace murmela
