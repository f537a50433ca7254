#pragma once

#include <stdexcept>

#include <QString>

#include <QCoro/QCoroTask>

#include "foundation/config/AppConfig.h"

namespace murmela {

class ConfigStore;

// Thrown by a domain sync that could not run; the sync pass drops it and goes on.
class SyncUnavailable final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Synchronises the signed-in user's data with the account service, one domain per call. Each
// call throws when its domain was not synchronised. Main thread.
class SyncServiceClient
{
public:
    virtual ~SyncServiceClient() = default;

    // Sends the preference domains of `config`, with the Mind reading style `mindReadingStyleID`.
    virtual QCoro::Task<void> pushPreferences(
        QString baseURL, QString token, AppConfig config, QString mindReadingStyleID)
        = 0;

    // A synced setting changed and its push is on its way; nothing to do for a client that keeps
    // no account of it.
    virtual void notePreferencesChanged() { }

    virtual QCoro::Task<void> syncDictionary(QString baseURL, QString token) = 0;
    virtual QCoro::Task<void> syncSnippets(QString baseURL, QString token) = 0;
    virtual QCoro::Task<void> syncPreferences(QString baseURL, QString token, ConfigStore &configStore) = 0;
    virtual QCoro::Task<void> syncHistory(QString baseURL, QString token) = 0;
    virtual QCoro::Task<void> syncVoice(QString baseURL, QString token) = 0;
    virtual QCoro::Task<void> syncNotes(QString baseURL, QString token) = 0;
    virtual QCoro::Task<void> syncTransforms(QString baseURL, QString token, ConfigStore &configStore) = 0;
    virtual QCoro::Task<void> syncWorkflows(QString baseURL, QString token) = 0;
    virtual QCoro::Task<void> syncInsights(QString baseURL, QString token) = 0;
    // The weekly notice of the user's place on the team's leaderboard, after the usage events
    // went up; it posts at most once a week and never throws.
    virtual QCoro::Task<void> checkLeaderboard(QString baseURL, QString token);
};

// The application's sync: the dictionary, the snippets, the dictation history, the notes, the
// preferences, the custom transforms, the voice items, the workflows and the usage events through
// the sync service. The voice items and workflows throw SyncUnavailable while the voice library's
// stores are not open, so nothing counts as synced that was not.
class CloudSyncClient final : public SyncServiceClient
{
public:
    QCoro::Task<void> pushPreferences(
        QString baseURL, QString token, AppConfig config, QString mindReadingStyleID) override;

    void notePreferencesChanged() override;

    QCoro::Task<void> syncDictionary(QString baseURL, QString token) override;
    QCoro::Task<void> syncSnippets(QString baseURL, QString token) override;
    QCoro::Task<void> syncPreferences(QString baseURL, QString token, ConfigStore &configStore) override;
    QCoro::Task<void> syncHistory(QString baseURL, QString token) override;
    QCoro::Task<void> syncVoice(QString baseURL, QString token) override;
    QCoro::Task<void> syncNotes(QString baseURL, QString token) override;
    QCoro::Task<void> syncTransforms(QString baseURL, QString token, ConfigStore &configStore) override;
    QCoro::Task<void> syncWorkflows(QString baseURL, QString token) override;
    QCoro::Task<void> syncInsights(QString baseURL, QString token) override;
};

} // namespace murmela
