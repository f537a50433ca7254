#pragma once

#include <functional>
#include <memory>

namespace murmela {

class AppDelegate;
class ApplicationWorkspace;
class CalendarEventSource;
class SelfView;
struct SelfWindowHooks;

// At launch: the assistant's context sources over the desktop's calendar (none: no busy time),
// the mail layer and the keychain, and the app-focus tracker over `makeWorkspace`'s frontmost
// application (none: nothing tracked).
void installSelfContext(AppDelegate &app, const std::function<std::unique_ptr<CalendarEventSource>()> &makeCalendar,
    const std::function<std::shared_ptr<ApplicationWorkspace>()> &makeWorkspace);

// The Self window's commands (the voice library's), its suggested actions and its bounded context
// refresh before each message.
SelfWindowHooks withSelfContext(SelfWindowHooks hooks);

// The permissions, context panel and co-pilot sections in `view`'s setup column, on the window's
// session provider; the column shows them while signed in.
void placeSelfContextSections(SelfView &view);

} // namespace murmela
