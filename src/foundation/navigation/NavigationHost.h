#pragma once

#include "foundation/navigation/NavigationSection.h"

namespace murmela {

// What the navigation orchestrator needs of the application delegate, which owns the windows.
class NavigationHost
{
public:
    virtual ~NavigationHost() = default;

    // Whether the section has a window in its slot and that window is visible.
    virtual bool isSectionWindowVisible(NavigationSection section) const = 0;
    // Makes the section's visible window key and front and activates the application.
    virtual void raiseSectionWindow(NavigationSection section) = 0;
    // Sets the orchestrator's active section, then creates or raises what belongs to the section
    // (window, settings tab or browser page). Never fails.
    virtual void openSection(NavigationSection section) = 0;
};

// Shows a modal warning to the user; the caller waits until it is dismissed.
class NavigationAlerts
{
public:
    virtual ~NavigationAlerts() = default;

    virtual void showWarning(const QString &title, const QString &informativeText, const QString &buttonTitle) = 0;
};

} // namespace murmela
