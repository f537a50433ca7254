#pragma once

namespace murmela {

class AppDelegate;

/// The launch step "sign-in menu observer": each change of the sign-in state renews the menus and the Self
/// menu glance and starts a sync pass. Main thread.
void installAccountObservers(AppDelegate &app);

} // namespace murmela
