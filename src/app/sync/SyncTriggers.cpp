// When a signed-in user's data are synchronised, in which order the domains go and which
// switches gate them; the periodic sync and the service-health refresh.
#include <vector>

#include <QPointer>
#include <QTimer>

#include "account/APIHealth.h"
#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/runtime/ShellRuntime.h"
#include "app/sync/SyncServiceClient.h"
#include "base/Coro.h"
#include "base/MurmelaLog.h"

namespace murmela {

namespace {

// 300 * 1000 ms, which is five minutes.
constexpr int kPeriodicSyncMs = 300 * 1000;

// Runs passes until none is queued. If three requests come and the second and third arrive during
// the first pass, both set the same flag and a single further pass serves them: two passes in all.
QCoro::Task<void> syncPass(QPointer<AppDelegate> self, ShellRuntimeState *runtime)
{
    // Passes that overlapped pushed the same whole lists twice; later requests join one queued pass.
    runtime->syncRunning = true;
    do {
        // Cleared before the pass starts, so that a request made while it runs is still seen by
        // the loop's condition.
        runtime->syncQueued = false;
        if (!self)
            co_return;
        auto pendingSyncIfLoggedIn = self->syncIfLoggedIn();
        co_await std::move(pendingSyncIfLoggedIn);
    } while (self && runtime->syncQueued);
    // `runtime` is a raw pointer taken from the delegate, so after an await `self` is tested
    // before it is touched, here and in the loop's condition.
    if (self)
        runtime->syncRunning = false;
}

} // namespace

// Created on first use and then kept in the runtime state. CloudSyncClient steps in both when no
// factory is set and when the factory returns null.
SyncServiceClient &AppDelegate::syncService()
{
    if (!m_runtime->syncService) {
        if (m_services.makeSyncService)
            m_runtime->syncService = m_services.makeSyncService();
        if (!m_runtime->syncService)
            m_runtime->syncService = std::make_shared<CloudSyncClient>();
    }
    return *m_runtime->syncService;
}

ShellHooks &AppDelegate::shellHooks()
{
    return m_runtime->hooks;
}

// One pass over the domains. It builds the list of steps from the switches first, then runs them
// one after the other, so a switch changed in mid-pass counts from the next pass on.
QCoro::Task<void> AppDelegate::syncIfLoggedIn()
{
    QPointer<AppDelegate> self(this);
    if (!authStore().isLoggedIn())
        co_return;
    // Read once, at the start of the pass.
    const AppConfig &config = configStore().config();
    // The address and the switches are copied before the first await; the configuration may change
    // while the pass is suspended.
    const QString base = config.apiBaseURL;
    if (!authStore().accessTokenFor(base))
        co_return;
    const bool cloudSync = config.cloudSyncEnabled;
    const bool historySync = config.cloudHistorySync;
    const bool notesInCloud = config.notesStorage == NotesStorage::CloudSync;
    // Refreshed first when it has expired: an expired token is never sent to find that out.
    QString token;
    try {
        auto pendingValidAccessToken = authStore().validAccessToken(base);
        token = co_await std::move(pendingValidAccessToken);
    } catch (const std::exception &error) {
        MurmelaLog::error(QStringLiteral("Sync: no valid access token: %1").arg(describe(error)));
        co_return;
    }
    // The delegate can be destroyed during the await above, so nothing of it may be used before
    // this test.
    if (!self || token.isEmpty())
        co_return;
    // Called for its effect: it makes sure the client exists. The shared pointer copied next keeps
    // that client alive for the steps even if the delegate goes away.
    syncService();
    const std::shared_ptr<SyncServiceClient> service = m_runtime->syncService;
    ConfigStore *store = &configStore();

    using Step = std::function<QCoro::Task<void>()>;
    // The closures start nothing yet; a step's request begins when the loop below calls it. With
    // all switches on and the notes in the cloud there are ten steps, with both cloud and history
    // sync off three: preferences, insights and leaderboard.
    std::vector<Step> steps;
    if (cloudSync) {
        steps.push_back([service, base, token] { return service->syncDictionary(base, token); });
        steps.push_back([service, base, token] { return service->syncSnippets(base, token); });
    }
    // Outside the switches, as are the insights and the leaderboard: these go in any pass that
    // gets this far.
    steps.push_back([service, base, token, store] { return service->syncPreferences(base, token, *store); });
    if (historySync) {
        steps.push_back([service, base, token] { return service->syncHistory(base, token); });
        steps.push_back([service, base, token] { return service->syncVoice(base, token); });
    }
    if (cloudSync) {
        // The notes need both cloud sync and the cloud storage choice.
        if (notesInCloud)
            steps.push_back([service, base, token] { return service->syncNotes(base, token); });
        steps.push_back([service, base, token, store] { return service->syncTransforms(base, token, *store); });
        steps.push_back([service, base, token] { return service->syncWorkflows(base, token); });
    }
    steps.push_back([service, base, token] { return service->syncInsights(base, token); });
    // Once a week, the user's place on the team's leaderboard: in every pass, the periodic one too.
    steps.push_back([service, base, token] { return service->checkLeaderboard(base, token); });

    for (const Step &step : steps) {
        // The configuration store lives with the delegate.
        if (!self)
            co_return;
        try {
            auto pendingStep = step();
            co_await std::move(pendingStep);
        } catch (const std::exception &error) {
            // A domain that failed is tried again by the next pass; the others still go.
            MurmelaLog::error(QStringLiteral("Sync: a domain failed: %1").arg(describe(error)));
        } catch (...) {
            MurmelaLog::error(QStringLiteral("Sync: a domain failed"));
        }
    }
    if (!self)
        co_return;
    // Reached even when domains failed, since the loop swallows their errors. Both hooks are
    // optional.
    if (m_runtime->hooks.refreshSelfBriefMenuGlance)
        m_runtime->hooks.refreshSelfBriefMenuGlance();
    if (m_runtime->hooks.restartActionShortcuts)
        m_runtime->hooks.restartActionShortcuts();
}

// Uploads the usage events outside the full pass: it neither reads nor sets syncRunning, and no
// sync switch gates it.
QCoro::Task<void> AppDelegate::syncInsightsIfLoggedIn()
{
    QPointer<AppDelegate> self(this);
    if (!authStore().isLoggedIn())
        co_return;
    const QString base = configStore().config().apiBaseURL;
    syncService();
    const std::shared_ptr<SyncServiceClient> service = m_runtime->syncService;
    QString token;
    try {
        auto pendingValidAccessToken = authStore().validAccessToken(base);
        token = co_await std::move(pendingValidAccessToken);
    } catch (...) {
        // Without a token the call ends quietly, before the leaderboard is asked.
        co_return;
    }
    if (!self)
        co_return;
    try {
        auto pendingSyncInsights = service->syncInsights(base, token);
        co_await std::move(pendingSyncInsights);
    } catch (...) {
        // The events stay unmarked and go with the next upload.
    }
    // A failed upload does not stop the leaderboard check; a destroyed delegate does.
    if (!self)
        co_return;
    // Once a week, the user's place on the team's leaderboard.
    auto pendingLeaderboardNotice = service->checkLeaderboard(base, token);
    co_await std::move(pendingLeaderboardNotice);
}

// Calling it again restarts the wait from zero. The first tick comes a full interval later, so
// startBackgroundWork calls syncNow itself for the immediate pass.
void AppDelegate::startPeriodicSync()
{
    m_runtime->syncTimer.stop();
    m_runtime->syncTimer.setInterval(kPeriodicSyncMs);
    m_runtime->syncTimer.start();
}

void AppDelegate::syncNow()
{
    // A plain flag is enough because this runs on the main thread: the running pass yields only at
    // its awaits.
    if (m_runtime->syncRunning) {
        m_runtime->syncQueued = true;
        return;
    }
    QPointer<AppDelegate> self(this);
    detach(syncPass(self, m_runtime.get()), QStringLiteral("Sync pass"));
}

QCoro::Task<void> AppDelegate::refreshAPIHealth()
{
    QPointer<AppDelegate> self(this);
    const QString base = configStore().config().apiBaseURL;
    // The change of address is put off to a later turn of the event loop, so the configuration and
    // the menus do not change inside the refresh. The delegate is tested twice, as it may go
    // between the two moments.
    const APIHealth::Persist persist = [self](const QString &alternate) {
        if (!self)
            return;
        QTimer::singleShot(0, self.data(), [self, alternate] {
            if (self)
                self->persistAPIFallback(alternate);
        });
    };
    auto pendingRefresh = APIHealth::shared().refresh(base, persist);
    const bool reachable = co_await std::move(pendingRefresh);
    if (!self)
        co_return;
    // Taken after the answer, so a failure's wait counts from its end, not from when the request
    // was sent.
    m_runtime->lastAPIHealthRefresh = QDateTime::currentDateTimeUtc();
    if (reachable)
        m_runtime->healthBackoff.answered();
    else
        m_runtime->healthBackoff.failed(m_runtime->lastAPIHealthRefresh);
    // Asked whether or not the service was reachable; the checker applies its own cache and wait.
    if (m_runtime->hooks.checkForAppUpdate)
        m_runtime->hooks.checkForAppUpdate();
}

void AppDelegate::persistAPIFallback(const QString &base)
{
    AppConfig &config = configStore().config();
    // Both sides are normalised, so a mere difference in spelling causes no write and no menu
    // rebuild.
    if (APIHealth::normalizeAPIBase(config.apiBaseURL) == APIHealth::normalizeAPIBase(base))
        return;
    config.apiBaseURL = base;
    configStore().persist();
    rebuildMenu();
}

} // namespace murmela
