/*
 * Registers the factory that builds the content of the Insights window: three screens, handed over
 * as functions, and the tools that lead back into the shell. Each screen function makes a fresh
 * model from an environment filled here and puts a new view over it. What runs later, on a click,
 * holds the delegate through a QPointer or goes through a helper such as onApp. The factories take
 * the delegate by reference instead, so they may run only while it lives.
 */
#include "app/insights/InsightsInstall.h"

#include "app/AppDelegate.h"
#include "app/DelegateAction.h"
#include "app/account/AccountSessionProvider.h"
#include "app/dictation/DictationService.h"
#include "app/links/HubLinkActions.h"
#include "app/shell/WindowSlots.h"
#include "account/AuthStore.h"
#include "foundation/config/ConfigStore.h"
#include "insights/model/InsightsLeaderboardModel.h"
#include "insights/model/InsightsViewModel.h"
#include "insights/model/InsightsYourVoiceViewModel.h"
#include "insights/ui/InsightsDashboardView.h"
#include "insights/ui/InsightsLeaderboardView.h"
#include "insights/ui/InsightsShareSheet.h"
#include "insights/ui/InsightsShellView.h"
#include "insights/ui/InsightsYourVoiceView.h"

namespace murmela {

namespace {

QWidget *usageScreen(AppDelegate &app)
{
    InsightsViewModel::Environment environment;
    environment.session = accountSessionProvider<InsightsSession>(app);
    auto *view = new InsightsDashboardView(new InsightsViewModel(std::move(environment)));
    QPointer<AppDelegate> self(&app);
    // Runs at each share, perhaps long after the view was built, so the delegate is checked again;
    // without one the share does nothing.
    view->setShareAction([self](QWidget *parent, const InsightsSummary &summary) {
        if (!self)
            return;
        InsightsShareSheet::Environment environment;
        // May be null: a dictation service without a desktop has no clipboard to offer.
        environment.pasteboard = self->coordinator().pasteboard();
        // A function, not a value: the address is read from the configuration when the sheet asks,
        // and is empty once the delegate is gone.
        environment.apiBase = [self] { return self ? self->configStore().config().apiBaseURL : QString(); };
        auto *sheet = new InsightsShareSheet(summary, std::move(environment), parent);
        // Each share makes a new sheet, which therefore deletes itself on closing.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->open();
    });
    return view;
}

} // namespace

void installInsightsWindow(AppDelegate &app)
{
    app.windows().setRootFactory(WindowSlot::Insights, [&app]() -> QWidget * {
        InsightsShellView::Screens screens;
        screens.usage = [&app] { return usageScreen(app); };
        screens.voice = [&app] {
            InsightsYourVoiceViewModel::Environment environment;
            // Answers for the moment of the call, as the user may sign in or out while the screen
            // stands; no delegate counts as signed out.
            environment.signedIn
                = [self = QPointer<AppDelegate>(&app)] { return self && self->authStore().isLoggedIn(); };
            environment.session = accountSessionProvider<InsightsSession>(app);
            return new InsightsYourVoiceView(
                new InsightsYourVoiceViewModel(std::move(environment)), InsightsYourVoiceView::defaultAccent());
        };
        screens.leaderboard = [&app] {
            InsightsLeaderboardModel::Environment environment;
            environment.session = accountSessionProvider<InsightsSession>(app);
            return new InsightsLeaderboardView(new InsightsLeaderboardModel(std::move(environment)));
        };
        InsightsShellView::Tools tools;
        tools.showDictionary = navigateOnApp(app, NavigationSection::Dictionary);
        tools.showSnippets = navigateOnApp(app, NavigationSection::Snippets);
        // The shared orchestrator is reached without the delegate; the check keeps a late click
        // from navigating once the delegate is gone.
        tools.navigate = [self = QPointer<AppDelegate>(&app)](NavigationSection section) {
            if (self)
                NavigationOrchestrator::shared().navigate(section, std::nullopt);
        };
        tools.showHistory = onApp(app, [](AppDelegate &delegate) { delegate.showHistory(); });
        tools.openHub = onApp(app, [](AppDelegate &delegate) { HubLinkActions::openHub(delegate.configStore()); });
        return new InsightsShellView(std::move(screens), std::move(tools), InsightsTab::Usage);
    });
}

} // namespace murmela
