#pragma once

#include <functional>

#include <QStringList>

namespace murmela {

class AppDelegate;

// The links' ways into the delegate. Main thread.

/// The launch step "services provider": the "--service" entries and murmela:// links, before the
/// status item, with the compose window they and the menus open; `registerLinkHandler` (may be
/// empty) tells the desktop where to send them.
void installLinks(AppDelegate &app, const std::function<void()> &registerLinkHandler);
/// The launch step "hand-over observers": what a second copy hands over opens its links or a
/// window, as does the request to show the main window.
void installHandOverObservers(AppDelegate &app);
/// The launch step "sign-in observer": the sign-in state is followed (pairing while signed out),
/// then the links and the service entry among `launchArguments` are opened.
void installSignInObserver(AppDelegate &app, const QStringList &launchArguments);

} // namespace murmela
