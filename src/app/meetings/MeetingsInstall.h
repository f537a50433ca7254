#pragma once

#include <functional>
#include <memory>

namespace murmela {

class AppDelegate;
class ApplicationWorkspace;
class SystemAudioSources;

/// The Meetings window: each opening shows a new view over a new window model, whose recorder
/// records the default input (reached from the navigation bar, tray, menus, dashboard and the
/// Meetings menu's start command). The desktop's applications and sound sources are made from
/// `makeWorkspace` and `makeAudioSources` at the first opening and kept with the application.
void installMeetingsWindow(AppDelegate &app, std::function<std::unique_ptr<ApplicationWorkspace>()> makeWorkspace,
    std::function<std::unique_ptr<SystemAudioSources>()> makeAudioSources);

/// Lists again the meeting recordings an earlier run was cut off in (a kill, a crash, a power
/// loss) and tells the user how many came back. At start, before a recording can begin.
void recoverInterruptedMeetings();

} // namespace murmela
