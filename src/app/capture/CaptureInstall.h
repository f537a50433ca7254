#pragma once

#include <functional>

namespace murmela {

class AppDelegate;

// The capture entry points' launch steps. Main thread.

/// The launch step "capture observers": the notes, Self and Mind capture requests reach the shell.
void installCaptureObservers(AppDelegate &app);
/// While the stores open beside the start (a new version's backup copy being made), the captures
/// and openings sent from outside are kept; the function returned posts them again, once their
/// observers are installed, and stops keeping.
std::function<void()> keepCapturesUntilObserved(AppDelegate &app);
/// Part of the launch step "start-up migration", before it runs: once the notes database is open,
/// voice-note recordings are registered until their note is saved, and those a crash left are
/// recovered on the device after the outbox replay, or once the on-device model is ready. A
/// recording that gives no note is kept in the failed recordings and the user told.
void installCaptureRecovery(AppDelegate &app);
/// The launch step "notes hotkeys and indexers": the notes hotkeys start, the notes' system search
/// indexer is installed over the desktop's index, and the permissions as they are now are recorded.
void installNotesHotkeys(AppDelegate &app);

} // namespace murmela
