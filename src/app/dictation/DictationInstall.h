#pragma once

namespace murmela {

class AppDelegate;

// The dictation service's ways into the delegate. Main thread.

/// At construction, before any launch step: the shell's hooks into the dictation service, the
/// dashboard's voice-note buttons and capture health, and the windows of the capture settings.
/// A delegate that is never launched (a test's) reaches the service through them too.
void connectDictation(AppDelegate &app);
/// The launch step "dictation coordinator": the tray follows the dictations, the clipboard
/// shortcut and the HUD's destinations lead into the shell.
void installDictation(AppDelegate &app);
/// The launch step "coordinator starts hotkey capture" (the dictation's runtime guard with it).
void startDictation(AppDelegate &app);

} // namespace murmela
