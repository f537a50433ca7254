#pragma once

namespace murmela {

class AppDelegate;

// The capture entry points' launch steps. Main thread.

/// The launch step "capture observers": the notes, Self and Mind capture requests reach the shell.
void installCaptureObservers(AppDelegate &app);
/// The launch step "notes hotkeys and indexers": the notes hotkeys start, the notes' system search
/// indexer is installed over the desktop's index, and the permissions as they are now are recorded.
void installNotesHotkeys(AppDelegate &app);

} // namespace murmela
