/*
 * Ties the Self panels, the brief reminders and the tray menu to the running application.
 * Installing builds the reminder scheduler once, sets a refresh hook on the delegate and queues a
 * first call of it; the hook fetches two summaries in a coroutine and stores them in two shared
 * glances. A tray menu built later takes its lines from those glances. Installation has to come
 * before any panels are placed, because one of them is handed the shared scheduler. Callbacks hold
 * the delegate through a QPointer, since a request or a menu action may complete after it is gone.
 */
#include "app/self/SelfSectionsInstall.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSessionProvider.h"
#include "app/menus/MenuBarIA.h"
#include "app/self/SelfWindowInstall.h"
#include "app/shell/WindowSlots.h"
#include "base/Coro.h"
#include "base/TurnPacer.h"
#include "base/Paths.h"
#include "dictation/session/AudioFeedback.h"
#include "foundation/L10n/UiText.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "platform/Clock.h"
#include "platform/UserNotificationCenter.h"
#include "self/briefs/SelfBriefScheduler.h"
#include "self/briefs/SelfMenuGlance.h"
#include "self/client/SelfClient.h"
#include "self/personas/SelfPersonaStore.h"
#include "self/ui/sections/SelfBriefTemplateView.h"
#include "self/ui/sections/SelfEpisodesSection.h"
#include "self/ui/sections/SelfInsightSection.h"
#include "self/ui/sections/SelfLifeScriptsSection.h"
#include "self/ui/sections/SelfLifeSection.h"
#include "self/ui/sections/SelfPersonaView.h"
#include "self/ui/window/SelfSetupColumn.h"
#include "self/ui/window/SelfView.h"
#include "self/window/SelfWindowModel.h"

namespace murmela {

namespace {

using namespace Qt::StringLiterals;

// The reminders go out as the assistant's notices, under the user's switches for them.
class SelfNoticeCenter final : public UserNotificationCenter
{
public:
    void add(const UserNotificationRequest &request) override
    {
        MurmelaNotifier::post(MurmelaNotificationCategory::SelfCat, request);
    }
};

// The clock handed to the scheduler lives beside it and, being declared first, would be destroyed
// after it, so the scheduler can use it for its whole life.
struct Reminders
{
    SystemClock clock;
    std::unique_ptr<SelfBriefScheduler> scheduler;
};

// The returned callback does nothing once the delegate is gone, so it can be given to code that
// runs it much later.
std::function<void()> menuBump(QPointer<AppDelegate> app)
{
    return [app] {
        if (app)
            app->bumpStatusMenuIfNeeded(true);
    };
}

// `app` is taken by value so that the coroutine's frame keeps its own copy after the caller has
// returned, and it is tested again after each wait before it is used.
QCoro::Task<void> refreshGlances(QPointer<AppDelegate> app)
{
    if (!app)
        co_return;
    // The refresh at start-up waits for the stored tokens to be read.
    auto restoring = app->authStore().restored();
    co_await restoring;
    if (!app)
        co_return;
    const std::function<void()> bump = menuBump(app);
    // Asked only after the wait: with the tokens still unread, a signed-in user could look signed
    // out and lose both glances.
    if (!app->authStore().isLoggedIn()) {
        SelfMenuGlance::brief().clear(bump);
        SelfMenuGlance::insight().clear(bump);
        co_return;
    }
    auto asking = accountSessionOf<SelfSession>(app);
    const std::optional<SelfSession> session = co_await asking;
    // A refused refresh is a failed fetch: the glances stay as they were.
    if (!app || !session)
        co_return;
    const QString base = session->baseURL;
    const QString token = session->token;
    try {
        auto fetching = SelfClient::brief(base, token);
        const SelfClient::Brief brief = co_await fetching;
        if (app)
            SelfMenuGlance::brief().adoptSummary(brief.summary, bump);
    } catch (const std::exception &) {
        // Offline or refused: the last glance stays.
    }
    // A try of its own, so that a brief that failed does not keep the insight from being fetched.
    try {
        auto fetching = SelfClient::weeklyInsight(base, token);
        const SelfClient::WeeklyInsight insight = co_await fetching;
        if (app)
            SelfMenuGlance::insight().adoptSummary(insight.summary, bump);
    } catch (const std::exception &) {
    }
}

// Adds a title, the snippet and an item that opens the Self section, or nothing at all. A missing
// snippet and an empty one count alike, so a title never stands above a blank line. `title` and
// `open` are text keys, not the wording itself.
void appendGlance(QMenu &menu, AppDelegate &app, const SelfMenuGlance &glance, QStringView title, QStringView open)
{
    const std::optional<QString> snippet = glance.snippet();
    if (!snippet || snippet->isEmpty())
        return;
    MenuBarIA::disabledItem(menu, uitext::t(title));
    MenuBarIA::disabledItem(menu, *snippet);
    QPointer<AppDelegate> self(&app);
    MenuBarIA::actionItem(menu, uitext::t(open), [self] {
        if (self)
            NavigationOrchestrator::shared().navigate(NavigationSection::SelfSection, std::nullopt);
    });
}

} // namespace

void installSelfSections(AppDelegate &app)
{
    // Never deleted, so the pointer given to setShared stays valid until the process ends. A
    // second call keeps this scheduler and its reminders, but sets the hook again and posts
    // another refresh.
    static Reminders *reminders = nullptr;
    if (!reminders) {
        reminders = new Reminders;
        reminders->scheduler
            = std::make_unique<SelfBriefScheduler>(reminders->clock, Paths::dataDir() + u"/self-brief-reminders.json"_s,
                std::make_shared<SelfNoticeCenter>(), app.notificationAuthorization());
        SelfBriefScheduler::setShared(reminders->scheduler.get());
        reminders->scheduler->restore();
    }
    QPointer<AppDelegate> self(&app);
    app.shellHooks().refreshSelfBriefMenuGlance = [self] { detach(refreshGlances(self), u"tray glances"_s); };
    // At start-up, once the launch has run, in the start's line.
    TurnPacer::shared().post(&app, [self] {
        // Goes through the hook, so one replaced before this turn comes is respected; calling an
        // empty std::function would throw.
        if (self && self->shellHooks().refreshSelfBriefMenuGlance)
            self->shellHooks().refreshSelfBriefMenuGlance();
    });
}

void placeSelfSections(AppDelegate &app, SelfView &view)
{
    QPointer<AppDelegate> self(&app);
    SelfWindowModel *model = view.model();
    // Each section gets a copy of this one provider, so the panels ask for the account in the same
    // way as the window's model.
    const SelfSessionProvider session = model->hooks().session;
    SelfSetupColumn *column = view.setupColumn();
    QPointer<SelfWindowModel> weakModel(model);
    column->placeSection(SelfSetupSlot::insight,
        new SelfInsightSection(
            session,
            [weakModel](const QString &message) {
                if (weakModel)
                    weakModel->setChatInput(message);
            },
            menuBump(self)));
    column->placeSection(SelfSetupSlot::episodes, new SelfEpisodesSection(session));
    SelfLifeSection::Actions life;
    life.openGraph = [self] {
        if (self)
            self->windows().open(WindowSlot::Graph);
    };
    life.openMind = [self] {
        if (self)
            NavigationOrchestrator::shared().navigate(NavigationSection::Mind, std::nullopt);
    };
    column->placeSection(SelfSetupSlot::life, new SelfLifeSection(session, std::move(life)));
    column->placeSection(SelfSetupSlot::lifeScripts, new SelfLifeScriptsSection(session));
    column->placeSection(SelfSetupSlot::persona,
        new SelfPersonaView(
            selfPersonaStore(), session, AudioFeedback::shared().speech(), SelfPersonaFiles::desktop()));
    // installSelfWindow registers the window's factory first and installs the scheduler right
    // after. This line runs when the factory builds a view, so the scheduler is there as long as
    // no window is opened in between.
    column->placeSection(
        SelfSetupSlot::briefTemplates, new SelfBriefTemplateView(session, SelfBriefScheduler::shared()));
}

void appendSelfGlanceItems(QMenu &menu, AppDelegate &app)
{
    // Checked on each build of the menu: after a sign-out the glances keep their text until a
    // refresh clears them.
    if (!app.authStore().isLoggedIn())
        return;
    appendGlance(menu, app, SelfMenuGlance::brief(), u"menu.selfBriefGlanceTitle", u"menu.openSelfBrief");
    appendGlance(menu, app, SelfMenuGlance::insight(), u"menu.selfInsightGlanceTitle", u"menu.openSelfInsight");
}

} // namespace murmela
