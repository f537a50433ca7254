#pragma once

#include "self/window/SelfWindowHooks.h"

namespace murmela {

class AppDelegate;
class SelfPersonaStore;

// Makes the Self view the content of the Self window (the Self tab, Ctrl+6, the tray's sections
// menu, the dashboard, murmela://self), on the account's session and the process's microphone,
// live mode and speech.
void installSelfWindow(AppDelegate &app);
// The process's personas, which the window and the chat's requests share.
SelfPersonaStore &selfPersonaStore();
// The account's address and a token asked for at each call, so a long-open window or a
// long-running tracker never sends an expired one; none when no token can be had.
std::function<QCoro::Task<std::optional<SelfSession>>()> selfAccountSession(AppDelegate &app);

} // namespace murmela
