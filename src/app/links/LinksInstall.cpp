#include "app/links/LinksInstall.h"

#include "app/AppDelegate.h"
#include "app/account/SignInShell.h"
#include "app/links/AppLinks.h"
#include "base/NotificationCenter.h"

namespace murmela {

namespace {

const QString kShowMainWindowName = QStringLiteral("murmela.showMainWindow");

} // namespace

void installLinks(AppDelegate &app, const std::function<void()> &registerLinkHandler)
{
    app.links();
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
}

void installSignInObserver(AppDelegate &app, const QStringList &launchArguments)
{
    app.signInShell();
    app.links().openLaunchArguments(launchArguments);
}

} // namespace murmela
