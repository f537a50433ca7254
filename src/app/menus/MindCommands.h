#pragma once

class QMenu;
class QMenuBar;

namespace murmela {

class NavigationOrchestrator;

// The Mind menu: New notebook (Ctrl+Shift+M) and Add sources (Ctrl+Shift+U), in every window's bar.
// An item brings the Mind section forward and then posts its command, which the Mind window acts
// on. Main thread.
namespace MindCommands {

inline constexpr const char *kNewNotebookCommand = "murmela.mind.command.newNotebook";
inline constexpr const char *kAddSourcesCommand = "murmela.mind.command.addSources";

// Appends the Mind menu, its titles read now; its items navigate through `orchestrator`.
QMenu *append(QMenuBar &bar, NavigationOrchestrator &orchestrator);
// Navigates to the Mind section, then posts `name` with no object on a later turn of the event
// loop, whatever the navigation did.
void dispatch(const char *name, NavigationOrchestrator &orchestrator);

} // namespace MindCommands

} // namespace murmela
