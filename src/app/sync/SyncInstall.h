#pragma once

namespace murmela {

class AppDelegate;

/// The launch step "background work": a first sync pass and the periodic ones, then the account
/// session's validation, after which a signed-in account renews the menus and syncs again and
/// the companion pairing follows the sign-in state. The capture outboxes drain at launch, once the
/// session is confirmed, at each sign-in and when the network comes back. Main thread.
void startBackgroundWork(AppDelegate &app);

} // namespace murmela
