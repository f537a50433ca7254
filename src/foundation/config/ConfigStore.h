#pragma once

#include <optional>

#include <QString>

#include "foundation/config/AppConfig.h"
#include "foundation/config/ConfigMigration.h"

namespace murmela {

// Holds the data folder and the live configuration. Not observable: callers change fields of
// config() and then call persist(), which writes the whole record. Each instance loads the file
// anew; another instance's writes are seen after ConfigMigration::load. Runs on its caller's
// thread and never throws.
class ConfigStore final
{
public:
    ConfigStore();

    const QString &configDirectory() const { return m_configDirectory; }
    AppConfig &config() { return m_config; }
    const AppConfig &config() const { return m_config; }
    // What loading the file found that the user should be told at start.
    const ConfigMigration::LoadReport &loadReport() const { return m_loadReport; }

    // Marks the record as the current schema (a newer one stays) and writes it, keeping the
    // previous file as the backup when it decodes cleanly, as config.json.unreadable when it does
    // not, and as config.json.newer once when a newer version wrote it. False when config.json
    // could not be written (it then holds what it held; the failure is logged).
    bool persist();
    // None or the empty text mean the system's default input.
    void saveMicrophoneDeviceID(const std::optional<QString> &deviceID);
    // Stores and writes the HUD record, then posts "murmela.hud.configChanged" with it.
    void saveHudConfig(const HudConfig &hudConfig);

private:
    QString m_configDirectory;
    ConfigMigration::LoadReport m_loadReport;
    AppConfig m_config;
};

} // namespace murmela
