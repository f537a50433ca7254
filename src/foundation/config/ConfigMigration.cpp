#include "foundation/config/ConfigMigration.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include "base/JsonCodec.h"
#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "base/MurmelaLog.h"
#include "foundation/config/ConfigFileWriter.h"

namespace murmela::ConfigMigration {

namespace {

void writeScalar(QByteArray &out, const QJsonValue &value)
{
    // Qt's own writer escapes strings and formats numbers; only the layout is ours.
    const QByteArray wrapped = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    out += wrapped.mid(1, wrapped.size() - 2);
}

void writeValue(QByteArray &out, const QJsonValue &value, int depth)
{
    const QByteArray indent((depth + 1) * 2, ' ');
    const QByteArray closing(depth * 2, ' ');
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            return;
        }
        QStringList keys = object.keys();
        std::sort(keys.begin(), keys.end());
        out += "{\n";
        for (qsizetype i = 0; i < keys.size(); ++i) {
            out += indent;
            writeScalar(out, keys[i]);
            out += " : ";
            writeValue(out, object.value(keys[i]), depth + 1);
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += closing + '}';
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        if (array.isEmpty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += indent;
            writeValue(out, array.at(i), depth + 1);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        out += closing + ']';
    } else {
        writeScalar(out, value);
    }
}

// The record of a file whose text is a JSON object, unreadable keys at their defaults.
std::optional<AppConfig> readConfig(const QString &path)
{
    const SettingsFiles::ReadResult file = SettingsFiles::read(path);
    return file.status == SettingsFiles::ReadStatus::ok ? decode(file.bytes) : std::nullopt;
}

void logHudMissing(const QStringList &missing)
{
    if (!missing.isEmpty())
        MurmelaLog::info(
            QStringLiteral("Config: hud_config defaults used for missing ") + missing.join(QStringLiteral(", ")));
}

// A copy of a newer version's file is made once, before this version first writes over it.
void keepNewerCopy(const QString &directory, const QByteArray &bytes, qint64 schema)
{
    if (schema <= AppConfig::kCurrentSchemaVersion)
        return;
    const QString copy = QDir(directory).filePath(kNewerFileName);
    if (QFileInfo::exists(copy) || !writeFile(copy, bytes))
        return;
    MurmelaLog::info(QStringLiteral("Config: schema %1 is newer than this version's; file kept as %2")
                         .arg(schema)
                         .arg(kNewerFileName));
}

QString keepUnreadableCopy(const QString &directory, const QByteArray &bytes)
{
    return SettingsFiles::keepCopy(
        QDir(directory).filePath(kConfigFileName), kUnreadableFileName.mid(kConfigFileName.size()), bytes);
}

} // namespace

QByteArray encode(const AppConfig &config)
{
    QByteArray out;
    writeValue(out, config.toJson(), 0);
    return out;
}

Decoded decodeFile(const QByteArray &bytes)
{
    Decoded decoded;
    const auto object = json::parseObject(bytes, &decoded.error);
    if (object)
        decoded.config = AppConfig::fromJson(*object, &decoded.unreadable, &decoded.hudMissing);
    return decoded;
}

std::optional<AppConfig> decode(const QByteArray &bytes)
{
    return decodeFile(bytes).config;
}

bool keepAsideBeforeReplacing(const QString &directory, const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        return false;
    const Decoded decoded = decodeFile(bytes);
    if (!decoded.isClean()) {
        const QString kept = keepUnreadableCopy(directory, bytes);
        if (!kept.isEmpty())
            MurmelaLog::info(QStringLiteral("Config: unreadable config.json kept as ") + QFileInfo(kept).fileName());
        return false;
    }
    keepNewerCopy(directory, bytes, decoded.config->configSchemaVersion);
    return true;
}

QString keepAsideUnread(const QString &directory)
{
    const QString primary = QDir(directory).filePath(kConfigFileName);
    QString target = QDir(directory).filePath(kUnreadableFileName);
    if (QFileInfo::exists(target))
        target += QLatin1Char('-') + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
    // Moved, not copied: it is too large to be read, and nothing of it is lost by a rename.
    if (QFileInfo::exists(target) || !QFile::rename(primary, target)) {
        MurmelaLog::error(QStringLiteral("Config: config.json over the size cap could not be kept aside"));
        return {};
    }
    MurmelaLog::info(QStringLiteral("Config: config.json over the size cap kept as ") + QFileInfo(target).fileName());
    return target;
}

bool writeFile(const QString &path, const QByteArray &bytes, int *errorNumber)
{
    // The write goes through a link: one to a device or to nothing is left alone.
    const QFileInfo info(path);
    if (info.isSymLink() && !QFileInfo(info.symLinkTarget()).isFile()) {
        MurmelaLog::error(QStringLiteral("Config: not written through the link ") + info.fileName());
        return false;
    }
    return SettingsFiles::writePrivate(path, bytes, errorNumber);
}

AppConfig load(const QString &directory, LoadReport *report)
{
    LoadReport unused;
    LoadReport &found = report ? *report : unused;
    // A write on its way is read back, and the repairs below never cross it.
    ConfigFileWriter::wait(ConfigFileWriter::kQuitWaitMs);
    Paths::ensureDir(directory);
    const QString primary = QDir(directory).filePath(kConfigFileName);
    const QString backup = QDir(directory).filePath(kBackupFileName);
    // A primary that cannot be read at all: the backup or the defaults, and the user is told.
    const auto fromBackup = [&] {
        if (std::optional<AppConfig> saved = readConfig(backup)) {
            found.restoredFromBackup = true;
            return *saved;
        }
        found.unreadableOnDefaults = true;
        return AppConfig::defaults();
    };
    const auto startOnDefaults = [&] {
        AppConfig config = AppConfig::defaults();
        config.configSchemaVersion = AppConfig::kCurrentSchemaVersion;
        writeFile(primary, encode(config));
        return config;
    };

    SettingsFiles::ReadResult file = SettingsFiles::read(primary);
    if (file.status == SettingsFiles::ReadStatus::missing) {
        // A backup that decodes means config.json was lost, not that this is a first start:
        // writing defaults here would reach the backup on the next start.
        const SettingsFiles::ReadResult saved = SettingsFiles::read(backup);
        if (saved.status != SettingsFiles::ReadStatus::ok || !decode(saved.bytes))
            return startOnDefaults();
        MurmelaLog::info(QStringLiteral("Config: config.json missing — restored from config.json.bak"));
        writeFile(primary, saved.bytes);
        file = saved;
    }
    if (file.status != SettingsFiles::ReadStatus::ok) {
        MurmelaLog::info(
            QStringLiteral("Config: config.json unreadable (%1) — trying config.json.bak").arg(file.reason));
        return fromBackup();
    }
    if (file.bytes.trimmed().isEmpty()) {
        // Left empty by a write that did not complete, or by hand.
        if (auto saved = readConfig(backup)) {
            MurmelaLog::info(QStringLiteral("Config: config.json empty — using config.json.bak"));
            found.restoredFromBackup = true;
            return *saved;
        }
        MurmelaLog::info(QStringLiteral("Config: config.json empty and no backup — started on the defaults"));
        found.startedOnDefaults = true;
        return startOnDefaults();
    }

    const Decoded decoded = decodeFile(file.bytes);
    if (!decoded.config) {
        // Valid JSON may still be refused by the reader (a number of 400 digits, deep nesting).
        MurmelaLog::info(QStringLiteral("Config: config.json unreadable (%1)").arg(decoded.error));
        MurmelaLog::info(QStringLiteral("Config decode failed — trying config.json.bak"));
        return fromBackup();
    }
    AppConfig config = *decoded.config;
    logHudMissing(decoded.hudMissing);

    bool rewrite = false;
    // A password in the address leaves both files at once.
    const bool droppedExtras = dropAPIBaseExtras(config);
    if (droppedExtras && decoded.unreadable.isEmpty()) {
        file.bytes = encode(config);
        rewrite = true;
    }
    if (!decoded.unreadable.isEmpty()) {
        // The rest of the file stands; the bad values are replaced once, with the file kept.
        found.resetFields = decoded.unreadable;
        found.keptCopy = keepUnreadableCopy(directory, file.bytes);
        MurmelaLog::error(QStringLiteral("Config: unreadable values set to their defaults: %1 (file kept as %2)")
                              .arg(decoded.unreadable.join(QStringLiteral(", ")),
                                  found.keptCopy.isEmpty() ? QStringLiteral("nothing: the copy failed")
                                                           : QFileInfo(found.keptCopy).fileName()));
        rewrite = !found.keptCopy.isEmpty();
    } else if (SettingsFiles::read(backup).bytes != file.bytes) {
        // Every reload (each hotkey restart reads the file) would otherwise write and sync a copy
        // that is already there, on the main thread.
        writeFile(backup, file.bytes);
    }
    if (config.configSchemaVersion < AppConfig::kCurrentSchemaVersion) {
        config.configSchemaVersion = AppConfig::kCurrentSchemaVersion;
        rewrite = true;
    }
    if (normalizeProdAPIBaseURL(config))
        rewrite = true;
    if (rewrite) {
        keepNewerCopy(directory, file.bytes, decoded.config->configSchemaVersion);
        writeFile(primary, encode(config));
    }
    return config;
}

bool normalizeProdAPIBaseURL(AppConfig &config)
{
    const QString trimmed = config.apiBaseURL.trimmed();
    QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.port() != 8443 || !url.host().contains(AppConfig::kProductionDomain + QLatin1Char('.')))
        return false;
    url.setPort(-1);
    const QString rebuilt = url.toString();
    if (rebuilt.isEmpty() || rebuilt == trimmed)
        return false;
    MurmelaLog::info(QStringLiteral("Config: API base ") + trimmed + QStringLiteral(" → ") + rebuilt
        + QStringLiteral(" (drop :8443)"));
    config.apiBaseURL = rebuilt;
    return true;
}

bool dropAPIBaseExtras(AppConfig &config)
{
    QUrl url(config.apiBaseURL.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment()))
        return false;
    url.setUserInfo({});
    url.setQuery(QString());
    url.setFragment(QString());
    config.apiBaseURL = url.toString();
    MurmelaLog::info(QStringLiteral("Config: API base kept without user info, query or fragment"));
    return true;
}

bool isCriticallyCorrupt(const QString &directory)
{
    const QDir folder(directory);
    const SettingsFiles::ReadResult file = SettingsFiles::read(folder.filePath(kConfigFileName));
    if (file.status == SettingsFiles::ReadStatus::missing)
        return false;
    // An empty file starts on the defaults; a JSON object is read key by key.
    if (file.status == SettingsFiles::ReadStatus::ok && (file.bytes.trimmed().isEmpty() || decode(file.bytes)))
        return false;
    return !readConfig(folder.filePath(kBackupFileName));
}

} // namespace murmela::ConfigMigration
