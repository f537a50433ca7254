#pragma once

namespace murmela {

class AppDelegate;

/// The Mind window: each opening shows a new view over a new model of the shared Mind stores,
/// in the Mind section's window (navigation bar, tray, menus, dashboard, murmela://mind links).
void installMindWindow(AppDelegate &app);

} // namespace murmela
