#pragma once

#include <optional>

#include <QString>

#include "foundation/config/AppConfig.h"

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

    // Marks the record as the current schema and writes it, keeping the previous file as the
    // backup when it still decodes, and as config.json.unreadable when it does not.
    void persist();
    // None or the empty text mean the system's default input.
    void saveMicrophoneDeviceID(const std::optional<QString> &deviceID);
    // Stores and writes the HUD record, then posts "murmela.hud.configChanged" with it.
    void saveHudConfig(const HudConfig &hudConfig);

private:
    QString m_configDirectory;
    AppConfig m_config;
};

} // namespace murmela
