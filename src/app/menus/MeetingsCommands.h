#pragma once

class QMenu;
class QMenuBar;

namespace murmela {

class NavigationOrchestrator;

// The Meetings menu: Start recording (Ctrl+Shift+R), in every window's bar. The item brings the
// Meetings section forward and then posts the start command, which the Meetings window acts on.
// Main thread.
namespace MeetingsCommands {

// Appends the Meetings menu, its titles read now; its item navigates through `orchestrator`.
QMenu *append(QMenuBar &bar, NavigationOrchestrator &orchestrator);
// Navigates to the Meetings section, then posts "murmela.meetings.command.start" with no object
// on a later turn of the event loop, whatever the navigation did.
void dispatch(NavigationOrchestrator &orchestrator);

} // namespace MeetingsCommands

} // namespace murmela
