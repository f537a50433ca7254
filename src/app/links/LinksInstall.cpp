#include "app/links/LinksInstall.h"

#include "app/AppDelegate.h"
#include "app/account/SignInShell.h"
#include "app/compose/ComposeInstall.h"
#include "app/self/GraphInstall.h"
#include "app/links/AppLinks.h"
#include "app/dictation/DictationService.h"
#include "base/NotificationCenter.h"
#include "foundation/SingleInstance.h"

namespace murmela {

namespace {

const QString kShowMainWindowName = QStringLiteral("murmela.showMainWindow");

} // namespace

void installLinks(AppDelegate &app, const std::function<void()> &registerLinkHandler)
{
    app.links();
    // The compose window serves the "compose" service entry as well as the menus.
    installCompose(app);
    // The knowledge graph window, opened by the menus, Ctrl+8 and its links.
    installGraph(app);
    if (registerLinkHandler)
        registerLinkHandler();
}

void installHandOverObservers(AppDelegate &app)
{
    app.links().observeHandOver([&app] { app.showPrimaryWindow(); });
    NotificationCenter::shared().observe(kShowMainWindowName, &app, [&app](const QVariantMap &) {
        if (AppDelegate::welcomeDone())
            app.presentMainWindow(true);
        else
            app.showOnboarding();
    });
    // "murmela --toggle-dictation", where the desktop runs it for a shortcut of its own: the
    // hands-free dictation, started or finished as a tap on the HUD's orb does.
    NotificationCenter::shared().observe(SingleInstance::toggleDictationName, &app,
        [&app](const QVariantMap &) { app.coordinator().startDictationFromHUD(); });
}

void installSignInObserver(AppDelegate &app, const QStringList &launchArguments)
{
    app.signInShell();
    app.links().openLaunchArguments(launchArguments);
}

} // namespace murmela
