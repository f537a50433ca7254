#include "foundation/config/ConfigStore.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QVariant>

#include "base/AtomicFile.h"
#include "base/FaultPoints.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "base/SettingsWriteWatch.h"
#include "base/MurmelaLog.h"
#include "foundation/config/ConfigFileWriter.h"
#include "foundation/config/ConfigMigration.h"

namespace murmela {

namespace {

// On the writer: `encoded` into config.json; false when it could not be written.
bool writeRecord(const QString &directory, const QByteArray &encoded)
{
    // A test's stop between a settings click and its write.
    static const std::atomic<bool> never {false};
    FaultPoints::holdAt("config-write", never);
    const QDir folder(directory);
    Paths::ensureDir(directory);

    // An undecodable primary must not replace a good backup: with both broken, nothing loads.
    // It is kept aside instead, since it may hold settings a newer version wrote.
    const QString path = folder.filePath(ConfigMigration::kConfigFileName);
    const SettingsFiles::ReadResult previous = SettingsFiles::read(path);
    if (previous.status == SettingsFiles::ReadStatus::ok
        && ConfigMigration::keepAsideBeforeReplacing(directory, previous.bytes))
        ConfigMigration::writeFile(folder.filePath(ConfigMigration::kBackupFileName), previous.bytes);
    // One too large to read is kept as it is, or not written over at all.
    if (previous.status == SettingsFiles::ReadStatus::tooLarge
        && ConfigMigration::keepAsideUnread(directory).isEmpty()) {
        SettingsWriteWatch::record(path, false);
        return false;
    }
    ConfigFileWriter::callWriteHook(path);
    int error = 0;
    if (!ConfigMigration::writeFile(path, encoded, &error)) {
        MurmelaLog::error(QStringLiteral("Config: config.json not written; it keeps the earlier settings"));
        SettingsWriteWatch::record(path, false, error);
        return false;
    }
    SettingsWriteWatch::record(path, true);
    return true;
}

} // namespace

// The record waiting for the writer and how the last write went; shared with the writer, which
// may outlive the store.
struct ConfigStore::Writes
{
    std::mutex mutex;
    std::optional<QByteArray> waiting;
    QByteArray latest; // the last record handed to the writer
    int unfinished = 0;
    bool lastWritten = true;
};

ConfigStore::ConfigStore()
    : m_writes(std::make_shared<Writes>())
    , m_configDirectory(Paths::dataDir())
    , m_config(ConfigMigration::load(m_configDirectory, &m_loadReport))
{
}

ConfigStore::~ConfigStore()
{
    if (hasPendingWrite())
        flush();
}

void ConfigStore::persist()
{
    // A newer version's schema number stays: its reader must not take this file for an old one.
    m_config.configSchemaVersion = std::max(m_config.configSchemaVersion, AppConfig::kCurrentSchemaVersion);
    ConfigMigration::dropAPIBaseExtras(m_config);
    QByteArray encoded = ConfigMigration::encode(m_config);
    {
        std::lock_guard lock(m_writes->mutex);
        // A write not yet begun takes the newest record: a burst of clicks costs one write.
        const bool queued = m_writes->waiting.has_value();
        m_writes->latest = encoded;
        m_writes->waiting = std::move(encoded);
        if (queued)
            return;
        ++m_writes->unfinished;
    }
    ConfigFileWriter::queue([writes = m_writes, directory = m_configDirectory] {
        QByteArray bytes;
        {
            std::lock_guard lock(writes->mutex);
            bytes = std::move(*writes->waiting);
            writes->waiting.reset();
        }
        const bool written = writeRecord(directory, bytes);
        std::lock_guard lock(writes->mutex);
        writes->lastWritten = written;
        --writes->unfinished;
    });
}

bool ConfigStore::flush(int timeoutMs)
{
    if (!ConfigFileWriter::wait(timeoutMs))
        return false;
    std::lock_guard lock(m_writes->mutex);
    return m_writes->unfinished == 0 && m_writes->lastWritten;
}

bool ConfigStore::hasPendingWrite() const
{
    std::lock_guard lock(m_writes->mutex);
    return m_writes->unfinished > 0;
}

void ConfigStore::reload()
{
    std::optional<AppConfig> onItsWay;
    {
        std::lock_guard lock(m_writes->mutex);
        if (m_writes->unfinished > 0)
            onItsWay = ConfigMigration::decode(m_writes->latest);
    }
    // What the file holds once the write lands, without waiting for it.
    m_config = onItsWay ? *onItsWay : ConfigMigration::load(m_configDirectory);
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
