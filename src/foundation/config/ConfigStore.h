#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "foundation/config/AppConfig.h"
#include "foundation/config/ConfigMigration.h"

namespace murmela {

// Holds the data folder and the live configuration. Not observable: callers change fields of
// config() and then call persist(), which hands the whole record to the settings' writer thread.
// Each instance loads the file anew (after the writes asked for before); another instance's
// writes are seen after ConfigMigration::load. Runs on its caller's thread and never throws.
class ConfigStore final
{
public:
    ConfigStore();
    // Waits, bounded, for the writes it asked for.
    ~ConfigStore();
    ConfigStore(const ConfigStore &) = delete;
    ConfigStore &operator=(const ConfigStore &) = delete;

    const QString &configDirectory() const { return m_configDirectory; }
    AppConfig &config() { return m_config; }
    const AppConfig &config() const { return m_config; }
    // What loading the file found that the user should be told at start.
    const ConfigMigration::LoadReport &loadReport() const { return m_loadReport; }

    // Marks the record as the current schema (a newer one stays) and has the writer write it,
    // keeping the previous file as the backup when it decodes cleanly, as config.json.unreadable
    // when it does not, and as config.json.newer once when a newer version wrote it. Returns at
    // once; a write that fails leaves config.json as it was, is logged and told as a settings
    // write that failed. Changes made before the writer takes the record go in the same write.
    void persist();
    // Waits at most `timeoutMs` for the writes asked for so far; false when the last of them
    // failed or the time ran out.
    bool flush(int timeoutMs = kQuitWaitMs);
    static constexpr int kQuitWaitMs = 10'000;
    // The record from the file again; while a write of this store is on its way, the record it
    // writes, so that the caller never waits for the disk.
    void reload();
    // None or the empty text mean the system's default input.
    void saveMicrophoneDeviceID(const std::optional<QString> &deviceID);
    // Stores and writes the HUD record, then posts "murmela.hud.configChanged" with it.
    void saveHudConfig(const HudConfig &hudConfig);

private:
    struct Writes;
    bool hasPendingWrite() const;

    std::shared_ptr<Writes> m_writes;
    QString m_configDirectory;
    ConfigMigration::LoadReport m_loadReport;
    AppConfig m_config;
};

} // namespace murmela
