#pragma once

namespace murmela {

class AppDelegate;

/// The Insights window: each opening shows a new usage dashboard over a new model, which reads
/// the local insight events and, signed in, the Mind counters (reached from the tray, the main
/// menu, the navigation bar, the dashboard and the HUD).
void installInsightsWindow(AppDelegate &app);

} // namespace murmela
