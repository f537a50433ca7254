#include "app/self/SelfContextInstall.h"

#include <QPointer>
#include <QStandardPaths>

#include "app/AppDelegate.h"
#include "app/account/AccountSessionProvider.h"
#include "platform/ApplicationWorkspace.h"
#include "platform/CalendarEventSource.h"
#include "platform/Clock.h"
#include "platform/MailUnreadSource.h"
#include "self/actions/SelfActionExecutor.h"
#include "self/context/SelfAppFocusTracker.h"
#include "self/context/SelfCalendarService.h"
#include "self/context/SelfContextKeychain.h"
#include "self/context/SelfContextSync.h"
#include "self/context/SelfGitHubService.h"
#include "self/context/SelfMailService.h"
#include "self/context/SelfSlackService.h"
#include "self/ui/sections/SelfCoPilotView.h"
#include "self/ui/sections/SelfContextPanel.h"
#include "self/ui/sections/SelfPermissionsView.h"
#include "self/ui/window/SelfSetupColumn.h"
#include "self/ui/window/SelfView.h"
#include "self/window/SelfWindowModel.h"
#include "voice/shortcuts/VoiceShortcutHandler.h"

namespace murmela {

namespace {

// The sources and what they read, for the life of the process.
struct ContextServices
{
    std::unique_ptr<CalendarEventSource> calendarStore;
    std::unique_ptr<MailUnreadSource> mailClient;
    std::unique_ptr<SelfCalendarService> calendar;
    std::unique_ptr<SelfMailService> mail;
    std::unique_ptr<SelfSlackService> slack;
    std::unique_ptr<SelfGitHubService> github;
    std::shared_ptr<ApplicationWorkspace> workspace;
    std::unique_ptr<SystemClock> clock;
    std::unique_ptr<SelfAppFocusTracker> tracker;
};

ContextServices &services()
{
    static ContextServices *kept = new ContextServices();
    return *kept;
}

QCoro::Task<std::optional<QString>> executeAction(SelfAction action)
{
    SelfActionExecutor executor;
    auto executing = executor.execute(std::move(action));
    co_return co_await executing;
}

QCoro::Task<void> refreshBeforeMessage(SelfSession session)
{
    auto refreshing = SelfContextSync::refreshWithin(SelfContextSources::installed(), session.baseURL, session.token);
    co_await refreshing;
}

} // namespace

void installSelfContext(AppDelegate &app, const std::function<std::unique_ptr<CalendarEventSource>()> &makeCalendar,
    const std::function<std::shared_ptr<ApplicationWorkspace>()> &makeWorkspace)
{
    ContextServices &kept = services();
    if (kept.calendar)
        return;
    kept.calendarStore = makeCalendar ? makeCalendar() : nullptr;
    if (!kept.calendarStore)
        kept.calendarStore = std::make_unique<NoCalendarEventSource>();
    // No Linux mail client lists its unread messages to other programs.
    kept.mailClient = std::make_unique<NoMailUnreadSource>();
    kept.calendar = std::make_unique<SelfCalendarService>(*kept.calendarStore);
    kept.mail = std::make_unique<SelfMailService>(*kept.mailClient);
    kept.slack = std::make_unique<SelfSlackService>(SelfContextKeychain::shared());
    kept.github = std::make_unique<SelfGitHubService>(SelfContextKeychain::shared());
    SelfContextSources::install({kept.calendar.get(), kept.mail.get(), kept.slack.get(), kept.github.get()});

    kept.workspace = makeWorkspace ? makeWorkspace() : nullptr;
    if (!kept.workspace)
        return;
    kept.clock = std::make_unique<SystemClock>();
    const QStringList applicationDirs = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("applications"), QStandardPaths::LocateDirectory);
    kept.tracker = std::make_unique<SelfAppFocusTracker>(
        *kept.workspace, *kept.clock, accountSessionProvider<SelfSession>(app), applicationDirs);
    kept.tracker->start();
}

SelfWindowHooks withSelfContext(SelfWindowHooks hooks)
{
    hooks.parseCommand = [](const QString &message) { return VoiceShortcutHandler().parseLocal(message); };
    hooks.executeAction = &executeAction;
    hooks.refreshContext = &refreshBeforeMessage;
    return hooks;
}

void placeSelfContextSections(SelfView &view)
{
    const auto session = view.model()->hooks().session;
    SelfSetupColumn *column = view.setupColumn();
    const SelfContextSources sources = SelfContextSources::installed();
    column->placeSection(
        SelfSetupSlot::permissions, new SelfPermissionsView(session, sources, SelfContextKeychain::shared()));
    column->placeSection(SelfSetupSlot::contextPanel, new SelfContextPanel(session, sources));
    column->placeSection(SelfSetupSlot::coPilot, new SelfCoPilotView(session));
}

} // namespace murmela
