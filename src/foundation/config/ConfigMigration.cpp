#include "foundation/config/ConfigMigration.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>

#include "base/JsonCodec.h"
#include "base/Paths.h"
#include "base/PrivateFiles.h"
#include "base/MurmelaLog.h"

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

std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::optional<AppConfig> readAndDecode(const QString &path)
{
    const auto bytes = readFile(path);
    return bytes ? decode(*bytes) : std::nullopt;
}

void logHudFallbacks(const QStringList &defaulted)
{
    if (!defaulted.isEmpty())
        MurmelaLog::info(
            QStringLiteral("Config: hud_config defaults used for ") + defaulted.join(QStringLiteral(", ")));
}

} // namespace

QByteArray encode(const AppConfig &config)
{
    QByteArray out;
    writeValue(out, config.toJson(), 0);
    return out;
}

std::optional<AppConfig> decode(const QByteArray &bytes, QStringList *hudDefaulted)
{
    const auto object = json::parseObject(bytes);
    if (!object)
        return std::nullopt;
    return AppConfig::fromJson(*object, nullptr, hudDefaulted);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!PrivateFiles::openForWriting(file))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

AppConfig load(const QString &directory)
{
    Paths::ensureDir(directory);
    const QString primary = QDir(directory).filePath(kConfigFileName);
    const QString backup = QDir(directory).filePath(kBackupFileName);

    if (!QFile::exists(primary)) {
        // A backup that decodes means config.json was lost, not that this is a first start:
        // writing defaults here would reach the backup on the next start.
        const auto saved = readFile(backup);
        if (!saved || !decode(*saved)) {
            AppConfig config = AppConfig::defaults();
            config.configSchemaVersion = AppConfig::kCurrentSchemaVersion;
            writeFile(primary, encode(config));
            return config;
        }
        MurmelaLog::info(QStringLiteral("Config: config.json missing — restored from config.json.bak"));
        writeFile(primary, *saved);
    }

    const auto bytes = readFile(primary);
    if (!bytes)
        return readAndDecode(backup).value_or(AppConfig::defaults());

    QStringList hudDefaulted;
    auto config = decode(*bytes, &hudDefaulted);
    if (!config) {
        MurmelaLog::info(QStringLiteral("Config decode failed — trying config.json.bak"));
        return readAndDecode(backup).value_or(AppConfig::defaults());
    }
    logHudFallbacks(hudDefaulted);

    writeFile(backup, *bytes);
    bool rewrite = false;
    if (config->configSchemaVersion < AppConfig::kCurrentSchemaVersion) {
        config->configSchemaVersion = AppConfig::kCurrentSchemaVersion;
        rewrite = true;
    }
    if (normalizeProdAPIBaseURL(*config))
        rewrite = true;
    if (rewrite)
        writeFile(primary, encode(*config));
    return *config;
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

bool isCriticallyCorrupt(const QString &directory)
{
    const QDir folder(directory);
    if (!QFile::exists(folder.filePath(kConfigFileName)))
        return false;
    return !readAndDecode(folder.filePath(kConfigFileName)) && !readAndDecode(folder.filePath(kBackupFileName));
}

} // namespace murmela::ConfigMigration
