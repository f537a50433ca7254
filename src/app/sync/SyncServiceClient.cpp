#include "app/sync/SyncServiceClient.h"

#include "account/PreferenceDomainsClient.h"

namespace murmela {

namespace {

// Not synced: there is no sync engine for the domain yet.
QCoro::Task<void> notSynced(const char *domain)
{
    throw SyncUnavailable(std::string("not synced: no sync for ") + domain);
    co_return;
}

} // namespace

QCoro::Task<void> AccountPreferencesSync::pushPreferences(
    QString baseURL, QString token, AppConfig config, QString mindReadingStyleID)
{
    co_await PreferenceDomainsClient::pushAllDomains(config, mindReadingStyleID, baseURL, token);
}

QCoro::Task<void> AccountPreferencesSync::syncDictionary(QString, QString)
{
    co_await notSynced("dictionary");
}

QCoro::Task<void> AccountPreferencesSync::syncSnippets(QString, QString)
{
    co_await notSynced("snippets");
}

QCoro::Task<void> AccountPreferencesSync::syncPreferences(QString, QString, ConfigStore &)
{
    co_await notSynced("preferences");
}

QCoro::Task<void> AccountPreferencesSync::syncHistory(QString, QString)
{
    co_await notSynced("history");
}

QCoro::Task<void> AccountPreferencesSync::syncVoice(QString, QString)
{
    co_await notSynced("voice");
}

QCoro::Task<void> AccountPreferencesSync::syncNotes(QString, QString)
{
    co_await notSynced("notes");
}

QCoro::Task<void> AccountPreferencesSync::syncTransforms(QString, QString, ConfigStore &)
{
    co_await notSynced("transforms");
}

QCoro::Task<void> AccountPreferencesSync::syncWorkflows(QString, QString)
{
    co_await notSynced("workflows");
}

QCoro::Task<void> AccountPreferencesSync::syncInsights(QString, QString)
{
    co_await notSynced("insights");
}

} // namespace murmela
