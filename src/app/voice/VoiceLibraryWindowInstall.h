#pragma once

namespace murmela {

class AppDelegate;

/// The voice library window: each opening shows a new view over a new view model (reached from
/// the tray, the main menu, the navigation bar, the dashboard and the HUD), with the desktop's
/// clipboard, the dictation's reading of the desktop for a new transcription, and the
/// configured UI language.
void installVoiceLibraryWindow(AppDelegate &app);

} // namespace murmela
