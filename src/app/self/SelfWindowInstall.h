#pragma once

namespace murmela {

class AppDelegate;
class SelfPersonaStore;

// Makes the Self view the content of the Self window (the Self tab, Ctrl+6, the tray's sections
// menu, the dashboard, murmela://self), on the account's session and the process's microphone,
// live mode and speech.
void installSelfWindow(AppDelegate &app);
// The process's personas, which the window and the chat's requests share.
SelfPersonaStore &selfPersonaStore();

} // namespace murmela
