#include "app/AppLinks.h"

#include <QDesktopServices>
#include <QPointer>

#include "app/AppDelegate.h"
#include "app/DeepLinkConfirmation.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "foundation/SingleInstance.h"
#include "foundation/navigation/NavigationOrchestrator.h"

namespace murmela {

AppLinks::AppLinks(AppDelegate &app, QObject *parent)
    : QObject(parent)
    , m_app(app)
{
    // The router must exist before the handler is registered, since openFromOwnWindow() uses it
    // unchecked.
    rebuild();
    // Qt looks the slot up by this string at run time, so renaming openFromOwnWindow() alone still
    // compiles but breaks the links.
    QDesktopServices::setUrlHandler(QLatin1String(DeepLinks::scheme), this, "openFromOwnWindow");
}

AppLinks::~AppLinks()
{
    QDesktopServices::unsetUrlHandler(QLatin1String(DeepLinks::scheme));
}

void AppLinks::openFromOwnWindow(const QUrl &url)
{
    m_router->open({url}, LinkOrigin::OwnWindow);
}

void AppLinks::setPipelines(Pipelines pipelines)
{
    m_pipelines = std::move(pipelines);
    rebuild();
}

void AppLinks::rebuild()
{
    // Guards the callbacks below: once the delegate is gone they do nothing instead of using a
    // dead reference.
    QPointer<AppDelegate> app(&m_app);
    DeepLinkTargets targets;
    targets.showLogin = [app] {
        if (app)
            app->showLogin();
    };
    targets.showGraph = [app] {
        if (app)
            app->windows().open(WindowSlot::Graph);
    };
    targets.navigate = [app](NavigationSection section) {
        if (app)
            NavigationOrchestrator::shared().navigate(section, std::nullopt);
    };
    targets.dispatchSelf = m_pipelines.dispatchSelf;
    targets.dispatchMind = m_pipelines.dispatchMind;
    targets.confirm = [](const DeepLinkAction &action, std::function<void(bool)> answered) {
        confirmDeepLink(action, std::move(answered));
    };
    m_router = std::make_unique<DeepLinkRouter>(std::move(targets));
    m_serviceTargets = {m_pipelines.dispatchSelf, m_pipelines.dispatchMind, m_pipelines.showCompose};
}

void AppLinks::openLaunchArguments(const QStringList &arguments)
{
    m_router->openTexts(arguments.mid(1), LinkOrigin::Outside);
    if (const auto entry = ServiceEntries::fromArguments(arguments))
        ServiceEntries::run(*entry, m_serviceTargets);
}

void AppLinks::runService(const QString &name)
{
    const auto entry = ServiceEntries::fromName(name);
    if (!entry) {
        MurmelaLog::error(QStringLiteral("Service refused: unknown entry"));
        return;
    }
    ServiceEntries::run(*entry, m_serviceTargets);
}

void AppLinks::observeHandOver(std::function<void()> showPrimary)
{
    NotificationCenter::shared().observe(SingleInstance::showPrimaryWindowName, this,
        [this, showPrimary = std::move(showPrimary)](const QVariantMap &userInfo) {
            const QStringList urls = userInfo.value(QStringLiteral("urls")).toStringList();
            const QString service = userInfo.value(QStringLiteral("service")).toString();
            // A link or a service acts where it leads; only a plain second start shows a window.
            if (urls.isEmpty() && service.isEmpty()) {
                if (showPrimary)
                    showPrimary();
                return;
            }
            // Links are opened before the service runs when a second start brings both.
            m_router->openTexts(urls, LinkOrigin::Outside);
            if (!service.isEmpty())
                runService(service);
        });
}

} // namespace murmela
