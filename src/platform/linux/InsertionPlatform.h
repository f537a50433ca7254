#pragma once

#include <memory>

#include "platform/AccessibilityInterface.h"
#include "platform/ApplicationWorkspace.h"
#include "platform/Pasteboard.h"
#include "platform/SyntheticKeyboard.h"

namespace murmela {

// What text insertion needs of the desktop, chosen for the running session.
struct InsertionPlatform
{
    std::unique_ptr<AccessibilityInterface> accessibility;
    std::unique_ptr<ApplicationWorkspace> workspace;
    // None where no synthetic keys can be sent (no X display, no desktop portal).
    std::unique_ptr<SyntheticKeyboard> keyboard;
    // The clipboard that paste-based insertion writes.
    std::unique_ptr<Pasteboard> pasteboard;
};

// AT-SPI everywhere; EWMH and XTest on an X11 display; in a Wayland session (whose XWayland
// display sees only X clients) the frontmost application comes from the accessibility focus and
// keys go through the desktop portal's remote desktop keyboard; the clipboard is Qt's. Call it on
// the main thread.
InsertionPlatform createInsertionPlatform(const QString &platformName);

// The frontmost application alone, chosen as for insertion, with the accessibility connection
// its Wayland path listens on (none on X11; declared first, so it outlives the workspace).
struct FocusWorkspace
{
    std::unique_ptr<AccessibilityInterface> accessibility;
    std::unique_ptr<ApplicationWorkspace> workspace;
};
FocusWorkspace createFocusWorkspace(const QString &platformName);

} // namespace murmela
