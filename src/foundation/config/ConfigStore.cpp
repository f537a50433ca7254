#include "foundation/config/ConfigStore.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QVariant>

#include "base/AtomicFile.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "base/SettingsWriteWatch.h"
#include "base/MurmelaLog.h"
#include "foundation/config/ConfigMigration.h"

namespace murmela {

ConfigStore::ConfigStore()
    : m_configDirectory(Paths::dataDir())
    , m_config(ConfigMigration::load(m_configDirectory, &m_loadReport))
{
}

bool ConfigStore::persist()
{
    // A newer version's schema number stays: its reader must not take this file for an old one.
    m_config.configSchemaVersion = std::max(m_config.configSchemaVersion, AppConfig::kCurrentSchemaVersion);
    ConfigMigration::dropAPIBaseExtras(m_config);
    const QByteArray encoded = ConfigMigration::encode(m_config);
    const QDir folder(m_configDirectory);
    Paths::ensureDir(m_configDirectory);

    // An undecodable primary must not replace a good backup: with both broken, nothing loads.
    // It is kept aside instead, since it may hold settings a newer version wrote.
    const QString path = folder.filePath(ConfigMigration::kConfigFileName);
    const SettingsFiles::ReadResult previous = SettingsFiles::read(path);
    if (previous.status == SettingsFiles::ReadStatus::ok
        && ConfigMigration::keepAsideBeforeReplacing(m_configDirectory, previous.bytes))
        ConfigMigration::writeFile(folder.filePath(ConfigMigration::kBackupFileName), previous.bytes);
    // One too large to read is kept as it is, or not written over at all.
    if (previous.status == SettingsFiles::ReadStatus::tooLarge
        && ConfigMigration::keepAsideUnread(m_configDirectory).isEmpty()) {
        SettingsWriteWatch::record(path, false);
        return false;
    }
    int error = 0;
    if (!ConfigMigration::writeFile(path, encoded, &error)) {
        MurmelaLog::error(QStringLiteral("Config: config.json not written; it keeps the earlier settings"));
        SettingsWriteWatch::record(path, false, error);
        return false;
    }
    SettingsWriteWatch::record(path, true);
    return true;
}

void ConfigStore::saveMicrophoneDeviceID(const std::optional<QString> &deviceID)
{
    m_config.microphoneDeviceID = deviceID && !deviceID->isEmpty() ? deviceID : std::nullopt;
    persist();
}

void ConfigStore::saveHudConfig(const HudConfig &hudConfig)
{
    m_config.hudConfig = hudConfig;
    persist();
    NotificationCenter::shared().post(
        kHudConfigChangedNotification, {{kHudConfigUserInfoKey, QVariant::fromValue(hudConfig)}});
}

} // namespace murmela
