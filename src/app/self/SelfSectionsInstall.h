#pragma once

class QMenu;

namespace murmela {

class AppDelegate;
class SelfView;

// The brief reminders (re-armed now), the tray glances' refresh hook, called now too.
void installSelfSections(AppDelegate &app);
// Puts the insight, episodes, life, life scripts, persona and brief sections into `view`'s setup
// column, each asking the account for a token per request.
void placeSelfSections(AppDelegate &app, SelfView &view);
// The brief's glance and then the weekly insight's, signed in and once each has a summary.
void appendSelfGlanceItems(QMenu &menu, AppDelegate &app);

} // namespace murmela
