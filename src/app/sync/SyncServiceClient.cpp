#include "app/sync/SyncServiceClient.h"

#include "foundation/L10n/AppLanguageStore.h"
#include "sync/InsightsSync.h"
#include "sync/NotesSync.h"
#include "sync/PreferencesSync.h"
#include "sync/SyncService.h"
#include "sync/VoiceSync.h"
#include "sync/WholeListSync.h"

namespace murmela {

namespace {

// Not synced: there is no sync for the domain yet.
QCoro::Task<void> notSynced()
{
    throw SyncUnavailable(AppLanguageStore::shared().t(u"sync.unavailable").toStdString());
    co_return;
}

} // namespace

QCoro::Task<void> CloudSyncClient::pushPreferences(QString baseURL, QString token, AppConfig config, QString)
{
    // The reading style comes from the Mind appearance, which the preferences sync reads itself.
    co_await SyncService::pushPreferences(baseURL, token, config);
}

void CloudSyncClient::notePreferencesChanged()
{
    SyncService::markPreferencesChanged();
}

QCoro::Task<void> CloudSyncClient::syncDictionary(QString baseURL, QString token)
{
    co_await SyncService::syncDictionary(baseURL, token);
}

QCoro::Task<void> CloudSyncClient::syncSnippets(QString baseURL, QString token)
{
    co_await SyncService::syncSnippets(baseURL, token);
}

QCoro::Task<void> CloudSyncClient::syncPreferences(QString baseURL, QString token, ConfigStore &configStore)
{
    co_await SyncService::syncPreferences(baseURL, token, configStore);
}

QCoro::Task<void> CloudSyncClient::syncHistory(QString baseURL, QString token)
{
    co_await SyncService::syncHistory(baseURL, token);
}

QCoro::Task<void> CloudSyncClient::syncVoice(QString baseURL, QString token)
{
    // Without the voice library's store there is nothing to merge into.
    if (!VoiceSyncStore::installed())
        co_await notSynced();
    co_await SyncService::syncVoice(baseURL, token);
}

QCoro::Task<void> CloudSyncClient::syncNotes(QString baseURL, QString token)
{
    co_await SyncService::syncNotes(baseURL, token);
}

QCoro::Task<void> CloudSyncClient::syncTransforms(QString baseURL, QString token, ConfigStore &configStore)
{
    co_await SyncService::syncTransforms(baseURL, token, &configStore);
}

QCoro::Task<void> CloudSyncClient::syncWorkflows(QString baseURL, QString token)
{
    if (!VoiceWorkflowStore::installed())
        co_await notSynced();
    co_await SyncService::syncWorkflows(baseURL, token);
}

QCoro::Task<void> CloudSyncClient::syncInsights(QString baseURL, QString token)
{
    co_await SyncService::syncInsights(baseURL, token);
}

} // namespace murmela
