#pragma once

#include <QString>

#include "notes/store/NotesCommandChannel.h"

class QMenu;
class QMenuBar;

namespace murmela {

class NavigationOrchestrator;

// The Notes menu: new note, search, the inspector and the command palette, reachable from every
// window. An item only brings the notes section forward and then posts its command, which the
// notes window (or its note editor) acts on. Main thread.
namespace NotesCommands {

// The notes window's command channel, posted to the default notification centre.
inline constexpr const char *kNewCommand = NotesCommandChannel::kNew;
inline constexpr const char *kSearchCommand = NotesCommandChannel::kSearch;
inline constexpr const char *kInspectorCommand = NotesCommandChannel::kInspector;
inline constexpr const char *kCommandPalette = NotesCommandChannel::kPalette;
inline constexpr const char *kFocusModeToggle = NotesCommandChannel::kFocusMode;
inline constexpr const char *kFindReplace = NotesCommandChannel::kFindReplace;
inline constexpr const char *kVoiceSlotCommand = NotesCommandChannel::kVoiceSlot;

// Appends the Notes menu, its titles read now; its items navigate through `orchestrator`.
QMenu *append(QMenuBar &bar, NavigationOrchestrator &orchestrator);
// Navigates to the notes section; only when that was taken (the section left did not refuse),
// posts `name` with no object on a later turn of the event loop, once the window is there.
void dispatch(const QString &name, NavigationOrchestrator &orchestrator);

} // namespace NotesCommands

} // namespace murmela
