#pragma once

namespace murmela {

class AppDelegate;
struct ShellHooks;

// Once the migration opened the notes store: the scratchpad panel's content (voice notes through
// the delegate, quick notes into the Inbox, the recent notes with a preview). Leaves the notice
// that notes are missing in place when no store was opened.
void installScratchpad(ShellHooks &hooks, AppDelegate &app);

} // namespace murmela
