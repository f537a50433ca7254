#pragma once

namespace murmela {

class AppDelegate;

/// The Mind window: each opening shows a new view over a new model of the shared Mind stores,
/// in the Mind section's window (navigation bar, tray, menus, dashboard, murmela://mind links).
void installMindWindow(AppDelegate &app);

/// Save-to-Mind: the capture road with the account, the network monitor and the clipboard for a
/// capture the outbox cannot take; the links and service entries that save into Mind; the outbox
/// drain on activation (the launch drain is started with the background work).
void installMindCapture(AppDelegate &app);

} // namespace murmela
