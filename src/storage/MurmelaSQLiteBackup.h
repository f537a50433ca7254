#pragma once

#include <functional>

#include <QList>
#include <QString>

namespace murmela {

class SQLiteConnection;

// The copy of the shared file from which a damaged file is restored: made when an application
// version first starts and is about to change the file's layout, and once the last copy is older
// than a day.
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
    // old, to the renewal that runs off the main thread; and a new version whose stores leave the
    // file's layout as it is takes no copy there either: it records its version, and the file is
    // copied before a start only when a migration is about to change it.
    enum class Renewal { newVersionOrAge, newVersionOnly };
    static void backupIfNeeded(Renewal renewal = Renewal::newVersionOrAge);
    static void backupIfNeeded(
        const QString &dataFolder, const QString &appVersion, Renewal renewal = Renewal::newVersionOrAge);

    // Whether a store's open would change the layout of the file `db` is connected to (a table,
    // column, index or trigger made, a table remade in a new layout). It may run the store's
    // schema steps on `db`: they run inside a transaction that is always rolled back.
    using LayoutCheck = std::function<bool(SQLiteConnection &db)>;
    // The other stores of the file add their check before the start's backup (the dictation
    // store's own always runs); an empty check removes the store's.
    static void setLayoutCheck(const QString &store, LayoutCheck check);
    // True when `steps` fail or change the schema of `db` (SQLite's schema cookie moves).
    static bool schemaChangedBy(SQLiteConnection &db, const std::function<bool()> &steps);
    // True when this version's stores would change the layout of `database` as they open it, and
    // when that cannot be told (the file is held by another program, or cannot be opened or written).
    static bool layoutWouldChange(const QString &database);
    // The same for the given checks alone.
    static bool layoutWouldChange(const QString &database, const QList<LayoutCheck> &checks);
};

} // namespace murmela
