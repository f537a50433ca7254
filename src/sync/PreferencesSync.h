#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "account/PreferenceDomainsClient.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

class ConfigStore;

// The user's settings as the account service's flat preference record, both ways. Main thread;
// nothing is logged.
namespace SyncService {

// Pulls the record and lets every present field overwrite its local setting (the configuration,
// the notification, reminder and smart-notes settings, the Mind reading style and environment),
// except what a push has not had confirmed: those domains are pushed again first and, while still
// unconfirmed, keep their local values. Throws on a transport failure or a record that does not
// decode (then nothing changes); another status than 200 ends quietly.
QCoro::Task<void> syncPreferences(QString baseURL, QString token, ConfigStore &configStore);

// Writes the six preference domains of `config` (and the reading-style, reminder and smart-notes
// stores) at once, marking each until the service accepts it. Throws UrlError::badServerResponse
// once all have answered when any was refused.
QCoro::Task<void> pushPreferences(QString baseURL, QString token, AppConfig config);

// Marks the six domains as changed here before their push can start (a push may wait for an
// earlier one), so that no pull meanwhile takes the change back.
void markPreferencesChanged();

// The patch a push writes to `domain`; empty when there is nothing to write there.
QJsonObject preferencesPatch(PreferenceDomain domain, const AppConfig &config);

} // namespace SyncService

} // namespace murmela
