/*
 * Carries the application's sync calls over to SyncService, with the leaderboard notice going to
 * its own notifier. The methods that return a task start the matching one and await it, so an
 * exception from below reaches the caller through the returned task. The voice and workflow
 * methods first ask whether their store is installed and otherwise fail through notSynced(). No
 * state is kept here and no order between the calls is enforced; the caller decides both.
 */
#include "app/sync/SyncServiceClient.h"

#include "foundation/L10n/AppLanguageStore.h"
#include "insights/leaderboard/InsightsLeaderboardNotifier.h"
#include "sync/InsightsSync.h"
#include "sync/NotesSync.h"
#include "sync/PreferencesSync.h"
#include "sync/SyncService.h"
#include "sync/VoiceSync.h"
#include "sync/WholeListSync.h"

namespace murmela {

namespace {

// Not synced: the store the domain merges into is not open.
QCoro::Task<void> notSynced()
{
    throw SyncUnavailable(AppLanguageStore::shared().t(u"sync.unavailable").toStdString());
    // Never reached, but its presence makes this function a coroutine: the exception is kept in
    // the task and rethrown where the caller awaits it, not thrown at the call.
    co_return;
}

} // namespace

QCoro::Task<void> CloudSyncClient::pushPreferences(QString baseURL, QString token, AppConfig config, QString)
{
    // The reading style comes from the Mind appearance, which the preferences sync reads itself.
    auto pendingPushPreferences = SyncService::pushPreferences(baseURL, token, config);
    // The arguments are this coroutine's own by-value parameters, so they stay alive in its frame
    // until the await ends.
    co_await std::move(pendingPushPreferences);
}

void CloudSyncClient::notePreferencesChanged()
{
    SyncService::markPreferencesChanged();
}

QCoro::Task<void> CloudSyncClient::syncDictionary(QString baseURL, QString token)
{
    auto pendingSyncDictionary = SyncService::syncDictionary(baseURL, token);
    co_await std::move(pendingSyncDictionary);
}

QCoro::Task<void> CloudSyncClient::syncSnippets(QString baseURL, QString token)
{
    auto pendingSyncSnippets = SyncService::syncSnippets(baseURL, token);
    co_await std::move(pendingSyncSnippets);
}

// Unlike the two strings, the store is held by reference across the await, so the caller must keep
// it alive until the task finishes.
QCoro::Task<void> CloudSyncClient::syncPreferences(QString baseURL, QString token, ConfigStore &configStore)
{
    auto pendingSyncPreferences = SyncService::syncPreferences(baseURL, token, configStore);
    co_await std::move(pendingSyncPreferences);
}

QCoro::Task<void> CloudSyncClient::syncHistory(QString baseURL, QString token)
{
    auto pendingSyncHistory = SyncService::syncHistory(baseURL, token);
    co_await std::move(pendingSyncHistory);
}

QCoro::Task<void> CloudSyncClient::syncVoice(QString baseURL, QString token)
{
    // Without the voice library's store there is nothing to merge into.
    if (!VoiceSyncStore::installed()) {
        auto pendingNotSynced = notSynced();
        co_await std::move(pendingNotSynced);
    }
    // The store is looked for at each call, so a pass that runs after it was installed goes
    // through without any reset.
    auto pendingSyncVoice = SyncService::syncVoice(baseURL, token);
    co_await std::move(pendingSyncVoice);
}

QCoro::Task<void> CloudSyncClient::syncNotes(QString baseURL, QString token)
{
    auto pendingSyncNotes = SyncService::syncNotes(baseURL, token);
    co_await std::move(pendingSyncNotes);
}

QCoro::Task<void> CloudSyncClient::syncTransforms(QString baseURL, QString token, ConfigStore &configStore)
{
    auto pendingSyncTransforms = SyncService::syncTransforms(baseURL, token, &configStore);
    co_await std::move(pendingSyncTransforms);
}

QCoro::Task<void> CloudSyncClient::syncWorkflows(QString baseURL, QString token)
{
    // The await below rethrows, which leaves the coroutine before the sync is started.
    if (!VoiceWorkflowStore::installed()) {
        auto pendingNotSynced = notSynced();
        co_await std::move(pendingNotSynced);
    }
    auto pendingSyncWorkflows = SyncService::syncWorkflows(baseURL, token);
    co_await std::move(pendingSyncWorkflows);
}

// Defined on the base class, not on CloudSyncClient, so another client gets the same notice unless
// it overrides it.
QCoro::Task<void> SyncServiceClient::checkLeaderboard(QString baseURL, QString token)
{
    auto pendingNotice = InsightsLeaderboardNotifier::checkAndNotify(std::move(baseURL), std::move(token));
    co_await std::move(pendingNotice);
}

QCoro::Task<void> CloudSyncClient::syncInsights(QString baseURL, QString token)
{
    auto pendingSyncInsights = SyncService::syncInsights(baseURL, token);
    co_await std::move(pendingSyncInsights);
}

} // namespace murmela
