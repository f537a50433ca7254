#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "foundation/config/AppConfig.h"

// Loading of config.json with its backup, schema raise and repairs. Nothing here throws; a
// failed write is ignored and the record in memory stays as it is.
namespace murmela::ConfigMigration {

inline const QString kConfigFileName = QStringLiteral("config.json");
inline const QString kBackupFileName = QStringLiteral("config.json.bak");
// Where persisting puts an undecodable config.json before replacing it.
inline const QString kUnreadableFileName = QStringLiteral("config.json.unreadable");

inline const QString kNewerFileName = QStringLiteral("config.json.newer");

// What loading found that the user should hear of at start.
struct LoadReport
{
    // Keys whose values could not be read and took their defaults ("engine_mode").
    QStringList resetFields;
    // config.json was empty and no backup could stand in: started on the defaults.
    bool startedOnDefaults = false;
    // Where the file as it was is kept; empty when nothing was kept.
    QString keptCopy;
    // config.json could not be read at all: the backup's settings stand in for it.
    bool restoredFromBackup = false;
    // config.json could not be read at all and neither could the backup: the defaults stand in.
    bool unreadableOnDefaults = false;

    bool isEmpty() const
    {
        return resetFields.isEmpty() && !startedOnDefaults && !restoredFromBackup && !unreadableOnDefaults;
    }
};

// The record from `directory`: config.json, else config.json.bak, else the defaults. Creates the
// folder; a missing config.json is restored from a backup that decodes, and written from the
// defaults only when there is none. A config.json whose text is JSON is used with the keys that
// do not decode at their defaults: those are named in `report` and the log, the file as it was is
// kept once as config.json.unreadable and config.json is rewritten. Refreshes the backup after a
// clean read, and rewrites the file when its schema was raised or its API base repaired. Only a
// regular file of at most 16 MB is read; anything else counts as unreadable.
AppConfig load(const QString &directory, LoadReport *report = nullptr);

// Drops the former port 8443 from a production API base; true when `config` changed.
bool normalizeProdAPIBaseURL(AppConfig &config);

// Drops a user name and password, a query and a fragment from the API base (no password is kept,
// and a path joined after it stays a path); true when `config` changed.
bool dropAPIBaseExtras(AppConfig &config);

// True when config.json exists and neither it nor its backup can be read and decoded.
bool isCriticallyCorrupt(const QString &directory);

// The file form: pretty-printed with two-space indentation, "key" : value and sorted keys.
QByteArray encode(const AppConfig &config);
// The reading of file bytes, for the loader and for anything that feeds it raw input.
struct Decoded
{
    // Empty when the text is not a JSON object (nothing in it can be read).
    std::optional<AppConfig> config;
    // Keys present but unreadable, which took their defaults.
    QStringList unreadable;
    // HUD keys that were absent.
    QStringList hudMissing;
    // Why there is no record.
    QString error;

    // A record with every present key read.
    bool isClean() const { return config && unreadable.isEmpty(); }
};
Decoded decodeFile(const QByteArray &bytes);
// The record from file bytes (unreadable keys at their defaults); empty when they are not a JSON
// object.
std::optional<AppConfig> decode(const QByteArray &bytes);

// Keeps a copy of the previous file before it is replaced when it holds something this version
// would lose: an unreadable file as config.json.unreadable, a newer schema as
// config.json.newer. Answers whether `bytes` decode cleanly (then they may become the backup).
bool keepAsideBeforeReplacing(const QString &directory, const QByteArray &bytes);

// Moves a config.json too large to be read aside as config.json.unreadable (with a time stamp
// when that name is taken), so that nothing written later replaces it. The name it got; empty,
// logged, when it could not be moved.
QString keepAsideUnread(const QString &directory);

// Replaces `path` with `bytes` through a temporary file, so that an interrupted write leaves the
// previous file whole; false when it could not be written.
bool writeFile(const QString &path, const QByteArray &bytes, int *errorNumber = nullptr);

} // namespace murmela::ConfigMigration
