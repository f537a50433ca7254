#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "foundation/config/AppConfig.h"

// Loading of config.json with its backup, schema raise and repairs. Nothing here throws; a
// failed write is ignored and the record in memory stays as it is.
namespace murmela::ConfigMigration {

inline const QString kConfigFileName = QStringLiteral("config.json");
inline const QString kBackupFileName = QStringLiteral("config.json.bak");
// Where persisting puts an undecodable config.json before replacing it.
inline const QString kUnreadableFileName = QStringLiteral("config.json.unreadable");

// The record from `directory`: config.json, else config.json.bak, else the defaults. Creates the
// folder; a missing config.json is restored from a backup that decodes, and written from the
// defaults only when there is none. Refreshes the backup after a good read, and rewrites the file
// when its schema was raised or its API base repaired.
AppConfig load(const QString &directory);

// Drops the former port 8443 from a production API base; true when `config` changed.
bool normalizeProdAPIBaseURL(AppConfig &config);

// True when config.json exists and neither it nor its backup can be read and decoded.
bool isCriticallyCorrupt(const QString &directory);

// The file form: pretty-printed with two-space indentation, "key" : value and sorted keys.
QByteArray encode(const AppConfig &config);
// The record from file bytes; empty when they are not a decodable configuration. HUD fields that
// fell back to defaults are named in `hudDefaulted`.
std::optional<AppConfig> decode(const QByteArray &bytes, QStringList *hudDefaulted = nullptr);

// Replaces `path` with `bytes` through a temporary file, so that an interrupted write leaves the
// previous file whole; false when it could not be written.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace murmela::ConfigMigration
