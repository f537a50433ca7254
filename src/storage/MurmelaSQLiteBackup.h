#pragma once

#include <QString>

namespace murmela {

// The copy of the shared file from which a damaged file is restored: made when an application
// version first starts and at any start when the last one is older than a day.
class MurmelaSQLiteBackup final
{
public:
    MurmelaSQLiteBackup() = delete;

    // User-defaults key holding the application version of the last successful backup.
    static constexpr const char *kVersionKey = "murmela.sqlite.backup_version";
    // A restore loses at most what was written since the backup.
    static constexpr int kMaxAgeHours = 24;
    // How long a backup waits for a file another connection holds before it is skipped.
    static constexpr int kHeldWaitMs = 250;

    // The shared file and its backup in `dataFolder` (default: the data folder ~/.murmela).
    static QString databasePath(const QString &dataFolder = {});
    static QString backupPath(const QString &dataFolder = {});

    // The running application's version, "0" when it has none.
    static QString applicationVersion();

    // Copies the shared file to its backup unless this version already did within the last
    // kMaxAgeHours (the backup's time is its file's). The copy is a consistent snapshot (the
    // write-ahead log included) written beside the backup and renamed over it only once complete
    // and sound, so a failure keeps the old backup. No file: nothing happens. Never throws; a
    // failure is logged and the next call tries again.
    // `newVersionOnly` (the start, on the main thread) leaves a backup this version made, however
    // old, to the renewal that runs off the main thread.
    enum class Renewal { newVersionOrAge, newVersionOnly };
    static void backupIfNeeded(Renewal renewal = Renewal::newVersionOrAge);
    static void backupIfNeeded(
        const QString &dataFolder, const QString &appVersion, Renewal renewal = Renewal::newVersionOrAge);
};

} // namespace murmela
