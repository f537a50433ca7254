/*
 * Takes links and service entries from three ways in (launch arguments, a second copy's hand-over,
 * the application's own windows) and passes them to a link router or to the service targets. Both
 * are built in rebuild() from the same stored pipelines, so a link and a service entry that ask
 * for the same thing reach the same receiver. Whenever a pipeline is set, both are built again.
 * Launch arguments and handed-over links count as coming from outside, links from the
 * application's own windows do not, and the router decides by this whether to ask the user.
 */
#include "app/links/AppLinks.h"

#include <map>

#include <QDesktopServices>
#include <QPointer>

#include "app/AppDelegate.h"
#include "app/links/DeepLinkConfirmation.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/SingleInstance.h"
#include "foundation/navigation/NavigationOrchestrator.h"

namespace murmela {

namespace {

enum class Unavailable { AskSelf, SaveToMind };

// The notice that what a link or a service entry asked for cannot be done: the user acted and must
// not be left guessing whether it happened. Self's and Mind's pipelines come with the stores, so a
// second copy's hand-over while they open finds neither; Compose's is there before launch.
void tellUnavailable(Unavailable what)
{
    // Holds the keys of the texts, not the texts: they are looked up at each post, so the notice
    // follows the current language although the table is built once.
    struct Notice
    {
        MurmelaNotificationCategory category;
        const char16_t *title;
        const char16_t *body;
    };
    static const std::map<Unavailable, Notice> notices {
        {Unavailable::AskSelf,
            {MurmelaNotificationCategory::SelfCat, u"deeplink.unavailable.askSelf.title",
                u"deeplink.unavailable.askSelf.body"}},
        {Unavailable::SaveToMind,
            {MurmelaNotificationCategory::Mind, u"deeplink.unavailable.saveToMind.title",
                u"deeplink.unavailable.saveToMind.body"}},
    };
    // at() throws for a value without an entry, so a new Unavailable value needs its row in the
    // table.
    const Notice &notice = notices.at(what);
    const AppLanguageStore &language = AppLanguageStore::shared();
    MurmelaNotifier::post(notice.category, language.t(notice.title), language.t(notice.body));
}

} // namespace

AppLinks::AppLinks(AppDelegate &app, QObject *parent)
    : QObject(parent)
    , m_app(app)
{
    // Must come before the URL handler is set: openFromOwnWindow uses the router without checking
    // that there is one.
    rebuild();
    QDesktopServices::setUrlHandler(QLatin1String(DeepLinks::scheme), this, "openFromOwnWindow");
}

// Undoes the registration made in the constructor, so that Qt no longer sends links of this scheme
// here.
AppLinks::~AppLinks()
{
    QDesktopServices::unsetUrlHandler(QLatin1String(DeepLinks::scheme));
}

// Qt finds this method by the name given as a string in the constructor. Renaming it, changing its
// parameter or dropping Q_INVOKABLE still compiles, but links opened inside the application would
// no longer arrive.
void AppLinks::openFromOwnWindow(const QUrl &url)
{
    m_router->open({url}, LinkOrigin::OwnWindow);
}

// Replaces all three pipelines: a member left empty in `pipelines` closes one that was set before.
// The setters below change one and keep the others.
void AppLinks::setPipelines(Pipelines pipelines)
{
    m_pipelines = std::move(pipelines);
    rebuild();
}

void AppLinks::setDispatchMind(std::function<void(const MindCaptureRequest &)> dispatch)
{
    m_pipelines.dispatchMind = std::move(dispatch);
    rebuild();
}

void AppLinks::setDispatchSelf(std::function<void(const SelfCaptureRequest &)> dispatch)
{
    m_pipelines.dispatchSelf = std::move(dispatch);
    rebuild();
}

void AppLinks::setShowCompose(std::function<void(const QString &text)> show)
{
    m_pipelines.showCompose = std::move(show);
    rebuild();
}

// The router takes its targets at construction, so a changed pipeline means a new router. A
// reference obtained from router() is valid only until the next setter call and should not be
// stored.
void AppLinks::rebuild()
{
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
    // Copied even when empty: the router tests for an empty function to learn that a pipeline is
    // not open yet.
    targets.dispatchSelf = m_pipelines.dispatchSelf;
    targets.dispatchMind = m_pipelines.dispatchMind;
    targets.confirm = [](const DeepLinkAction &action, std::function<void(bool)> answered) {
        confirmDeepLink(action, std::move(answered));
    };
    // Other kinds get no notice; the router calls this for these two alone, as the others have a
    // fallback or need no pipeline.
    targets.tellUnavailable = [](DeepLinkAction::Kind kind) {
        if (kind == DeepLinkAction::Kind::AskSelf)
            tellUnavailable(Unavailable::AskSelf);
        else if (kind == DeepLinkAction::Kind::SaveToMind)
            tellUnavailable(Unavailable::SaveToMind);
    };
    m_router = std::make_unique<DeepLinkRouter>(std::move(targets));
    // The order follows the members of ServiceTargets: Self, Mind, Compose, then the notice for an
    // entry that cannot run. Compose appears here and not among the link targets, since no link
    // leads to it.
    m_serviceTargets
        = {m_pipelines.dispatchSelf, m_pipelines.dispatchMind, m_pipelines.showCompose, [](ServiceEntry entry) {
               switch (entry) {
               case ServiceEntry::AskSelf:
                   return tellUnavailable(Unavailable::AskSelf);
               case ServiceEntry::SaveToMind:
                   return tellUnavailable(Unavailable::SaveToMind);
               case ServiceEntry::Compose:
                   // Installed before launch: only a delegate never launched lacks it.
                   return;
               }
           }};
}

void AppLinks::openLaunchArguments(const QStringList &arguments)
{
    // The first argument is the program's own name. The router picks the links out of the rest by
    // their scheme, so options and the service entry may stand among them.
    m_router->openTexts(arguments.mid(1), LinkOrigin::Outside);
    if (const auto entry = ServiceEntries::fromArguments(arguments))
        ServiceEntries::run(*entry, m_serviceTargets);
}

void AppLinks::runService(const QString &name)
{
    const auto entry = ServiceEntries::fromName(name);
    if (!entry) {
        // The name can come from another process; the log says that it was refused without
        // repeating it.
        MurmelaLog::error(QStringLiteral("Service refused: unknown entry"));
        return;
    }
    ServiceEntries::run(*entry, m_serviceTargets);
}

void AppLinks::observeHandOver(std::function<void()> showPrimary)
{
    NotificationCenter::shared().observe(SingleInstance::showPrimaryWindowName, this,
        [this, showPrimary = std::move(showPrimary)](const QVariantMap &userInfo) {
            // A missing key reads as an empty list or an empty string, so a hand-over with neither
            // key counts as a plain second start.
            const QStringList urls = userInfo.value(QStringLiteral("urls")).toStringList();
            const QString service = userInfo.value(QStringLiteral("service")).toString();
            // A link or a service acts where it leads; only a plain second start shows a window.
            if (urls.isEmpty() && service.isEmpty()) {
                if (showPrimary)
                    showPrimary();
                return;
            }
            // Links go first, then the service; one hand-over may carry both. With no links this
            // call adds nothing.
            m_router->openTexts(urls, LinkOrigin::Outside);
            if (!service.isEmpty())
                runService(service);
        });
    // A second copy's link too long to hand over: its text reached nothing, which the user must learn.
    NotificationCenter::shared().observe(SingleInstance::tooLongName, this, [](const QVariantMap &userInfo) {
        const AppLanguageStore &language = AppLanguageStore::shared();
        // Both counts are written the way the chosen language writes numbers: 12000 becomes
        // "12,000" in English. The length of the link fills the first placeholder, the length that
        // would have fitted the second.
        const QLocale locale(toRaw(language.current()));
        MurmelaNotifier::post(MurmelaNotificationCategory::Critical, language.t(u"deeplink.tooLong.title"),
            AppLanguageStore::fillPlaceholders(language.t(u"deeplink.tooLong.body"),
                {locale.toString(userInfo.value(QStringLiteral("characters")).toLongLong()),
                    locale.toString(userInfo.value(QStringLiteral("fitting")).toLongLong())}));
    });
}

} // namespace murmela

#include "moc_AppLinks.cpp"
