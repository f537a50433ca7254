#pragma once

#include <atomic>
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
    // A new version's copy waiting for its check beside the backup; only a sound one becomes it.
    static QString uncheckedPath(const QString &dataFolder = {});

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
    // copied before a start only when a migration is about to change it. That copy is made by the
    // kernel while SQLite's write lock is held and is kept as uncheckedPath() until
    // checkUncheckedCopy() finds it sound; the start leaves that check to checkInBackground().
    enum class Renewal { newVersionOrAge, newVersionOnly };
    static void backupIfNeeded(Renewal renewal = Renewal::newVersionOrAge);
    static void backupIfNeeded(
        const QString &dataFolder, const QString &appVersion, Renewal renewal = Renewal::newVersionOrAge);

    // The start's copy on a thread of its own: decides as backupIfNeeded(newVersionOnly) does and,
    // where a copy is to be made, starts it and answers true. Until it has ended no store may open
    // the file (a store's open waits in waitForStartCopy()); afterStartCopy() queues what needs one.
    static bool beginStartCopy(const QString &dataFolder = {}, const QString &appVersion = {});
    // True from a beginStartCopy() that started a copy until what waited for it has run.
    static bool startCopyPending();
    // Blocks until the start's copy being made, if any, has ended; where a quit stopped it (a store
    // opened by work at the quit), makes the copy first. Any thread.
    static void waitForStartCopy();
    // Runs `work` on the main thread once the start's copy has ended, in the order given; at once
    // (on the caller's thread) when none is being made. `atQuit`: run as well when the application quits first (the
    // quit then waits for the copy), else dropped then.
    static void afterStartCopy(std::function<void()> work, bool atQuit = false);
    // The quit (main thread): stops the start's copy between two of its steps and deletes what it
    // wrote, the version left unmarked so that the next start copies again; then runs the work
    // kept for the quit. A copy that such work waits for is finished instead.
    static void stopStartCopy();

    // What became of the copy waiting for its check.
    enum class Check { nothingPending, madeBackup, discarded, interrupted };
    // Checks the waiting copy and, when it is sound, puts it in place of the backup; a damaged one
    // is deleted and the backup kept. `cancel` set stops the check and leaves the copy for the next.
    static Check checkUncheckedCopy(const QString &dataFolder = {}, const std::atomic_bool *cancel = nullptr);
    // The same on a thread of the lowest priority, cancelled when the application quits or
    // stopBackgroundCheck() is called; nothing when no copy waits.
    static void checkInBackground(const QString &dataFolder = {});
    // Cancels the background check and waits for its thread.
    static void stopBackgroundCheck();
    // Waits for the background check to end by itself (tests).
    static void waitForBackgroundCheck();

    // Copies the whole of `from` into `to` (both open, `to` empty); 0, else an errno, ECANCELED
    // when `cancel` was set (a quit) before the copy ended. Replaceable so that the fall-back to
    // SQLite's own copy can be shown; empty restores copy_file_range(2).
    using KernelCopy = std::function<int(int from, int to, qint64 size, const std::atomic_bool &cancel)>;
    static void setKernelCopy(KernelCopy copy);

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

private:
    static Check checkCopy(const QString &dataFolder, const std::atomic_bool *cancel);
    static bool copyNeeded(const QString &dataFolder, const QString &version, Renewal renewal);
    static void copyNow(
        const QString &dataFolder, const QString &version, bool start, const std::atomic_bool *cancel = nullptr);
    static void finishStartCopy(bool quitting);
};

} // namespace murmela
