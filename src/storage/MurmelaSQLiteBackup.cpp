#include "storage/MurmelaSQLiteBackup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>
#include <QUrl>

#include "base/FaultPoints.h"
#include "base/Paths.h"
#include "base/PrivateFiles.h"
#include "base/UserDefaults.h"
#include "base/MurmelaLog.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteMigrations.h"
#include "storage/SQLiteConnection.h"

namespace murmela {

namespace {

QString folderOrDefault(const QString &dataFolder)
{
    return dataFolder.isEmpty() ? Paths::dataDir() : dataFolder;
}

void removeWithCompanions(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

std::mutex g_checksMutex;

QMap<QString, MurmelaSQLiteBackup::LayoutCheck> &layoutChecks()
{
    static QMap<QString, MurmelaSQLiteBackup::LayoutCheck> checks;
    return checks;
}

// Held while a copy is made, checked or put in place: the start, its background check and the
// daily renewal never work on the same files at once.
std::mutex g_backupMutex;

int copyFileRange(int from, int to, qint64 size, const std::atomic_bool &cancel)
{
    // Reflinks where the filesystem can, else copies inside the kernel, in steps, each written out
    // while the next is copied. Left whole to the page cache, a gigabyte would be written back
    // when any small file of the filesystem is synced next (ext4 orders a journal commit behind
    // the data it allocated). Each step's writes wait their turn with everyone else's on the disk
    // (a settings' save on the main thread waited behind steps of 32 MB): small steps, one at a
    // time on its way to the disk. And the disk's cache is flushed every few steps: a flush
    // (any fdatasync, the main thread's saves too) waits until all that was written since the
    // last one is on the disk, up to the whole copy otherwise.
    constexpr qint64 kStep = qint64(4) << 20;
    constexpr qint64 kFlushed = qint64(32) << 20;
    qint64 done = 0;
    qint64 written = 0; // the steps before this offset are on their way to the disk
    qint64 flushed = 0; // and before this one, on it
    while (done < size) {
        // A quit stops the copy between two steps.
        if (cancel.load())
            return ECANCELED;
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, size_t(std::min(size - done, kStep)), 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (copied == 0)
            return EIO; // the file got shorter under the lock
        done += copied;
        if (done - written >= kStep || done == size) {
            // Waits for the step before, then starts this one.
            if (written > 0)
                ::sync_file_range(to, 0, written, SYNC_FILE_RANGE_WAIT_BEFORE);
            ::sync_file_range(to, written, done - written, SYNC_FILE_RANGE_WRITE);
            written = done;
        }
        if (written - flushed >= kFlushed || done == size) {
            if (::fdatasync(to) != 0)
                return errno;
            flushed = written;
        }
    }
    return 0;
}

std::mutex g_kernelCopyMutex;

MurmelaSQLiteBackup::KernelCopy &kernelCopy()
{
    static MurmelaSQLiteBackup::KernelCopy copy = &copyFileRange;
    return copy;
}

struct BackgroundCheck
{
    std::mutex mutex;
    QThread *thread = nullptr;
    std::atomic_bool cancel = false;
    bool quitConnected = false;
};

BackgroundCheck &background()
{
    static BackgroundCheck check;
    return check;
}

// The start's copy made beside the start. `running` is shared with the copy's thread; the rest
// is the main thread's.
struct StartCopy
{
    struct Waiting
    {
        std::function<void()> work;
        bool atQuit = false;
    };
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    // A quit stopped the copy: a store opened after it copies first (`folder`, `version`).
    bool stopped = false;
    QString folder;
    QString version;
    std::atomic_bool pending = false;
    std::atomic_bool cancel = false;
    QThread *thread = nullptr;
    QList<Waiting> waiting;
    bool quitConnected = false;
};

StartCopy &startCopy()
{
    static StartCopy copy;
    return copy;
}

QString errorOf(sqlite3 *db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Writes a snapshot of `source` to `target` through SQLite's online backup, `checked` with a
// quick check of the copy. Empty on success, else the reason.
QString snapshot(const QString &source, const QString &target, bool checked, const std::atomic_bool *cancel)
{
    sqlite3 *from = nullptr;
    sqlite3 *to = nullptr;
    auto finish = [&](QString reason) {
        sqlite3_close_v2(from);
        sqlite3_close_v2(to);
        return reason;
    };
    int rc = sqlite3_open_v2(source.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK)
        return finish(errorOf(from, rc));
    // A file another program holds is backed up at a later start: this one must not wait for it.
    sqlite3_busy_timeout(from, MurmelaSQLiteBackup::kHeldWaitMs);
    if (!PrivateFiles::createFile(target))
        return finish(QStringLiteral("cannot create ") + target);
    rc = sqlite3_open_v2(target.toUtf8().constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return finish(errorOf(to, rc));
    sqlite3_busy_timeout(to, SQLiteConnection::kBusyTimeoutMs);
    sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return finish(errorOf(to, SQLITE_ERROR));
    // All at once unless a quit may stop it; then in steps of 16 MB of 4 KB pages.
    const int pages = cancel ? 4096 : -1;
    do {
        rc = cancel && cancel->load() ? SQLITE_INTERRUPT : sqlite3_backup_step(backup, pages);
    } while (rc == SQLITE_OK);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return finish(QString::fromUtf8(sqlite3_errstr(rc)));
    // A damaged file copies page for page; such a copy must not replace a sound backup.
    if (checked && !MurmelaSQLiteMigrations::isHealthy(to))
        return finish(QStringLiteral("the copy failed its quick check"));
    return finish({});
}

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Copies the main file of `source` to `target` in the kernel while SQLite's write lock keeps every
// other writer out: the log is checkpointed into the main file and emptied first, so the main
// file alone is the whole database. Empty on success, else the reason; `fallBack` is set where
// SQLite's own copy may still succeed (the kernel cannot copy, or the log was written meanwhile),
// not where the file is held (that copy would wait for it as well).
QString kernelSnapshot(const QString &source, const QString &target, bool &fallBack, const std::atomic_bool &cancel)
{
    fallBack = false;
    sqlite3 *db = nullptr;
    const auto finish = [&db](QString reason) {
        if (db && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        return reason;
    };
    int rc = sqlite3_open_v2(source.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // A file this user may only read: SQLite's copy reads it all the same.
        fallBack = true;
        return finish(errorOf(db, rc));
    }
    sqlite3_busy_timeout(db, MurmelaSQLiteBackup::kHeldWaitMs);
    // A read first: a connection learns the file is in WAL mode (the stores keep it so) only from
    // its header, and a checkpoint before that does nothing. A file in rollback mode has no log.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return finish(errorOf(db, rc));
    rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return finish(QStringLiteral("checkpoint: ") + errorOf(db, rc));
    // A write transaction with its read begun: no writer can append to the log or change the
    // main file, and readers see what the copy holds.
    rc = sqlite3_exec(db, "BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return finish(QStringLiteral("lock: ") + errorOf(db, rc));
    // A writer that came between the checkpoint and the lock left frames the copy would miss.
    const QFileInfo log(source + QStringLiteral("-wal"));
    if (log.exists() && log.size() > 0) {
        fallBack = true;
        return finish(QStringLiteral("the log is not empty"));
    }
    if (!PrivateFiles::createFile(target))
        return finish(QStringLiteral("cannot create ") + target);
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    struct stat status
    {
    };
    int error = from < 0 || to < 0 ? errno : 0;
    if (!error && ::fstat(from, &status) != 0)
        error = errno;
    if (!error) {
        std::lock_guard lock(g_kernelCopyMutex);
        error = kernelCopy()(from, to, qint64(status.st_size), cancel);
    }
    if (from >= 0)
        ::close(from);
    if (to >= 0 && ::close(to) != 0 && !error)
        error = errno;
    fallBack = error != 0 && error != ECANCELED;
    return finish(error ? QStringLiteral("kernel copy: ") + reasonOf(error) : QString());
}

// fsync(2) of a file or a folder; 0 or the error.
int syncedOrError(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    const int error = fd < 0 || ::fsync(fd) != 0 ? errno : 0;
    if (fd >= 0)
        ::close(fd);
    return error;
}

// rename(2) replaces `to` in one step; QFile::rename would refuse to. The copy is on the disk
// before it takes the name, and the rename once its folder is synced. A log or journal left
// beside the old file would be replayed into the new one.
QString replace(const QString &from, const QString &to)
{
    if (FaultPoints::writeFails(to))
        return reasonOf(ENOSPC);
    if (const int error = syncedOrError(from, false))
        return reasonOf(error);
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return reasonOf(errno);
    syncedOrError(QFileInfo(to).absolutePath(), true);
    return {};
}

// Frees a large file a few megabytes at a time. Where the filesystem discards what it frees as
// it frees it (ext4 mounted with discard), unlinking a gigabyte at once held the disk for a
// second, and every fdatasync meanwhile (the main thread's saves too) waited behind it.
void freeInSteps(const QString &path)
{
    constexpr off_t kStep = off_t(64) << 20;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat status
    {
    };
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        off_t size = status.st_size;
        while (size > 0) {
            size = std::max(off_t(0), size - kStep);
            if (::ftruncate(fd, size) != 0)
                break;
        }
    }
    if (fd >= 0)
        ::close(fd);
    QFile::remove(path);
}

// A part copy and its journal files gone, its pages freed in steps.
void discardPartCopy(const QString &path)
{
    freeInSteps(path);
    removeWithCompanions(path);
}

// replace() over a large file: it keeps its name until the new file has taken it, and is freed
// in steps after.
QString replaceLarge(const QString &from, const QString &to)
{
    const QString old = to + QStringLiteral(".old");
    QFile::remove(old);
    const bool kept = ::link(QFile::encodeName(to).constData(), QFile::encodeName(old).constData()) == 0;
    const QString failure = replace(from, to);
    if (kept && failure.isEmpty())
        freeInSteps(old);
    else if (kept)
        QFile::remove(old); // the only name it has besides the backup's
    return failure;
}

int cancelled(void *flag)
{
    return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0;
}

// The rows of every ordinary table of the file at `path` (`closed`: no connection writes it);
// -1 when it does not read.
qint64 rowsIn(const QString &path, bool closed)
{
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(closed ? QStringLiteral("immutable=1") : QStringLiteral("mode=ro"));
    sqlite3 *db = nullptr;
    qint64 rows = -1;
    if (sqlite3_open_v2(url.toEncoded().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        == SQLITE_OK) {
        QList<QByteArray> tables;
        sqlite3_stmt *list = nullptr;
        if (sqlite3_prepare_v2(db,
                "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                "AND name NOT LIKE 'sqlite!_%' ESCAPE '!';",
                -1, &list, nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(list) == SQLITE_ROW)
                tables.append(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
        }
        const bool listed = sqlite3_finalize(list) == SQLITE_OK;
        rows = listed ? 0 : -1;
        for (QByteArray table : std::as_const(tables)) {
            table.replace('"', "\"\"");
            sqlite3_stmt *count = nullptr;
            const QByteArray sql = "SELECT count(*) FROM main.\"" + table + "\";";
            if (rows >= 0 && sqlite3_prepare_v2(db, sql.constData(), -1, &count, nullptr) == SQLITE_OK
                && sqlite3_step(count) == SQLITE_ROW)
                rows += sqlite3_column_int64(count, 0);
            else
                rows = -1;
            sqlite3_finalize(count);
        }
    }
    sqlite3_close_v2(db);
    return rows;
}

// Why `copy` must not replace the backup: after a start that found no live file or repaired one,
// a copy holding fewer rows than the backup (the backup may be all that is left of them). Empty
// when it may. `closed`: nothing writes `copy`.
QString shrinksBackup(const QString &copy, const QString &backup, bool closed)
{
    if (!MurmelaResilienceGuard::backupGuarded() || !QFileInfo(backup).isFile())
        return {};
    const qint64 kept = rowsIn(backup, true);
    const qint64 copied = rowsIn(copy, closed);
    if (copied >= 0 && copied >= kept)
        return {};
    return QStringLiteral("the copy holds fewer rows (%1) than the backup (%2) kept since a repair or a lost file")
        .arg(copied)
        .arg(kept);
}

} // namespace

QString MurmelaSQLiteBackup::databasePath(const QString &dataFolder)
{
    return folderOrDefault(dataFolder) + QStringLiteral("/murmela.sqlite");
}

QString MurmelaSQLiteBackup::backupPath(const QString &dataFolder)
{
    return folderOrDefault(dataFolder) + QStringLiteral("/murmela.sqlite.bak");
}

QString MurmelaSQLiteBackup::uncheckedPath(const QString &dataFolder)
{
    return backupPath(dataFolder) + QStringLiteral(".unchecked");
}

QString MurmelaSQLiteBackup::applicationVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

void MurmelaSQLiteBackup::backupIfNeeded(Renewal renewal)
{
    backupIfNeeded(Paths::dataDir(), applicationVersion(), renewal);
}

void MurmelaSQLiteBackup::backupIfNeeded(const QString &dataFolder, const QString &appVersion, Renewal renewal)
{
    const QString version = appVersion.isEmpty() ? QStringLiteral("0") : appVersion;
    // A store's open: the start's copy being made beside it is whole before the store changes the file.
    if (renewal == Renewal::newVersionOnly)
        waitForStartCopy();
    std::unique_lock lock(g_backupMutex, std::defer_lock);
    if (renewal == Renewal::newVersionOrAge)
        lock.lock();
    if (!copyNeeded(dataFolder, version, renewal))
        return;
    if (!lock.owns_lock())
        lock.lock();
    copyNow(dataFolder, version, renewal == Renewal::newVersionOnly);
}

// The renewal's callers hold g_backupMutex.
bool MurmelaSQLiteBackup::copyNeeded(const QString &dataFolder, const QString &version, Renewal renewal)
{
    const QString database = databasePath(dataFolder);
    if (!QFileInfo(database).isFile())
        return false;
    // The start that created the store has nothing to keep yet; the backup may hold all there is.
    if (renewal == Renewal::newVersionOrAge && !MurmelaResilienceGuard::backupRenewalAllowed())
        return false;
    const QString key = QLatin1String(kVersionKey);
    UserDefaults &defaults = UserDefaults::shared();
    if (renewal == Renewal::newVersionOrAge) {
        // A copy still waiting (its check cancelled by a quit, or not begun) may be the one from
        // before a migration: it is checked before the backup's age is looked at.
        checkCopy(dataFolder, nullptr);
    }
    const QFileInfo backedUp(backupPath(dataFolder));
    // The start's own copy counts while it waits for its check: the start copies once.
    const bool recent = renewal == Renewal::newVersionOnly
        ? backedUp.isFile() || QFileInfo(uncheckedPath(dataFolder)).isFile()
        : backedUp.isFile()
            && backedUp.lastModified().msecsTo(QDateTime::currentDateTime()) < qint64(kMaxAgeHours) * 3600 * 1000;
    const bool marked = defaults.contains(key) && defaults.stringValue(key) == version;
    if (recent && marked)
        return false;
    // Nothing is copied while the file holds fewer rows than a backup it must not replace.
    if (renewal == Renewal::newVersionOrAge) {
        if (const QString shrinks = shrinksBackup(database, backupPath(dataFolder), false); !shrinks.isEmpty()) {
            MurmelaLog::info(QStringLiteral("SQLite backup kept: ") + shrinks);
            return false;
        }
    }
    // The start copies only before a migration changes the file. Otherwise the backup kept is of
    // the same layout, and the renewal off the main thread renews it.
    if (renewal == Renewal::newVersionOnly && !layoutWouldChange(database)) {
        if (marked)
            return false;
        // The writer takes it to disk: a mark lost to a crash only costs the next start this check.
        defaults.setValue(key, version);
        MurmelaLog::info(QStringLiteral("SQLite backup kept: app v%1 leaves the layout as it is").arg(version));
        return false;
    }
    return true;
}

// Callers hold g_backupMutex.
void MurmelaSQLiteBackup::copyNow(
    const QString &dataFolder, const QString &version, bool start, const std::atomic_bool *cancel)
{
    static const std::atomic_bool never = false;
    const QString database = databasePath(dataFolder);
    const QString backup = backupPath(dataFolder);
    const QString partial = backup + QStringLiteral(".tmp");
    // A copy a crash left part way.
    discardPartCopy(partial);
    // The start: a copy taken before the migration, its check left to a background thread. The
    // renewal runs off the main thread and checks its own copy.
    bool fallBack = !start;
    QString failure = start ? kernelSnapshot(database, partial, fallBack, cancel ? *cancel : never) : QString();
    if (fallBack) {
        if (start)
            MurmelaLog::info(QStringLiteral("SQLite backup: ") + failure + QStringLiteral(", copying through SQLite"));
        discardPartCopy(partial);
        failure = snapshot(database, partial, !start, cancel);
    }
    if (cancel && cancel->load()) {
        // Only a whole copy takes the waiting name, and the version is not marked: the next start
        // copies again before its migration.
        discardPartCopy(partial);
        MurmelaLog::info(QStringLiteral("SQLite backup: the start's copy was stopped by the quit; the next start "
                                        "makes it again"));
        return;
    }
    if (failure.isEmpty() && !start)
        failure = shrinksBackup(partial, backup, true);
    if (failure.isEmpty()) {
        QFile::setPermissions(partial, QFileInfo(database).permissions());
        // Only a whole copy bears the waiting name; an older one waiting for its check is replaced.
        failure = replace(partial, start ? uncheckedPath(dataFolder) : backup);
        if (failure.isEmpty() && !start)
            MurmelaResilienceGuard::releaseBackupGuard();
    }
    if (!failure.isEmpty()) {
        removeWithCompanions(partial);
        MurmelaLog::info(QStringLiteral("SQLite backup skipped: ") + failure);
        return;
    }
    // The start's copy counts for this version from now: a later call of the start takes none.
    // The start's is written by the main thread's next turn: a sync here would hold the settings'
    // lock, which the main thread reads through, while the disk takes the copy's last steps.
    UserDefaults &defaults = UserDefaults::shared();
    defaults.setValue(QLatin1String(kVersionKey), version);
    if (!start)
        defaults.sync();
    if (start)
        MurmelaLog::info(QStringLiteral("SQLite backup copied, waiting for its check (app v%1)").arg(version));
    else
        MurmelaLog::info(QStringLiteral("SQLite backup → murmela.sqlite.bak (app v%1)").arg(version));
}

bool MurmelaSQLiteBackup::beginStartCopy(const QString &dataFolder, const QString &appVersion)
{
    const QString folder = folderOrDefault(dataFolder);
    const QString version = appVersion.isEmpty() ? applicationVersion() : appVersion;
    StartCopy &copy = startCopy();
    {
        // This start copies again where a quit stopped an earlier one, beside it.
        std::lock_guard lock(copy.mutex);
        copy.stopped = false;
    }
    // One start's copy at a time; what waited for an earlier one runs before this one's.
    waitForStartCopy();
    if (startCopyPending())
        finishStartCopy(false);
    if (!copyNeeded(folder, version, Renewal::newVersionOnly))
        return false;
    {
        std::lock_guard lock(copy.mutex);
        copy.running = true;
        copy.folder = folder;
        copy.version = version;
    }
    copy.pending = true;
    copy.cancel = false;
    if (!copy.quitConnected && QCoreApplication::instance()) {
        copy.quitConnected = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { stopStartCopy(); });
    }
    copy.thread = QThread::create([folder, version, &copy] {
        {
            std::lock_guard lock(g_backupMutex);
            copyNow(folder, version, true, &copy.cancel);
        }
        {
            std::lock_guard lock(copy.mutex);
            copy.running = false;
        }
        copy.ended.notify_all();
        if (QCoreApplication *application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application, [] { finishStartCopy(false); }, Qt::QueuedConnection);
    });
    copy.thread->setObjectName(QStringLiteral("murmela-startcopy"));
    // The kernel's copying is CPU time of this process: the main thread (the hotkey, the first
    // window) goes first, the copy takes what it leaves.
    copy.thread->start(QThread::IdlePriority);
    return true;
}

bool MurmelaSQLiteBackup::startCopyPending()
{
    return startCopy().pending;
}

void MurmelaSQLiteBackup::waitForStartCopy()
{
    StartCopy &copy = startCopy();
    std::unique_lock lock(copy.mutex);
    copy.ended.wait(lock, [&copy] { return !copy.running; });
    if (!copy.stopped)
        return;
    // A store opens after a quit stopped the copy (its work at quit): the copy is made first,
    // here, and any other store's open waits for it as for the start's.
    copy.stopped = false;
    copy.running = true;
    const QString folder = copy.folder;
    const QString version = copy.version;
    lock.unlock();
    {
        std::lock_guard backupLock(g_backupMutex);
        if (copyNeeded(folder, version, Renewal::newVersionOnly))
            copyNow(folder, version, true);
    }
    lock.lock();
    copy.running = false;
    copy.ended.notify_all();
}

void MurmelaSQLiteBackup::stopStartCopy()
{
    StartCopy &copy = startCopy();
    if (!copy.pending)
        return;
    // The copy exists for a migration this process will no longer run, unless work kept for the
    // quit (a dictation's history entry) opens the store: that takes the whole copy first.
    const bool stopping = std::none_of(
        copy.waiting.cbegin(), copy.waiting.cend(), [](const StartCopy::Waiting &each) { return each.atQuit; });
    if (stopping) {
        copy.cancel = true;
        copy.cancel.notify_all();
    }
    finishStartCopy(true);
    if (stopping) {
        std::lock_guard lock(copy.mutex);
        copy.stopped = true;
    }
}

void MurmelaSQLiteBackup::afterStartCopy(std::function<void()> work, bool atQuit)
{
    if (!work)
        return;
    StartCopy &copy = startCopy();
    if (!copy.pending) {
        work();
        return;
    }
    // The queue is the main thread's; a worker's work joins it there.
    QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread()) {
        QMetaObject::invokeMethod(
            application, [work = std::move(work), atQuit] { afterStartCopy(work, atQuit); }, Qt::QueuedConnection);
        return;
    }
    copy.waiting.append({std::move(work), atQuit});
}

// Main thread.
void MurmelaSQLiteBackup::finishStartCopy(bool quitting)
{
    StartCopy &copy = startCopy();
    if (!copy.pending)
        return;
    waitForStartCopy();
    if (QThread *thread = std::exchange(copy.thread, nullptr)) {
        thread->wait();
        delete thread;
    }
    copy.pending = false;
    // Work queued by what runs here runs at once: the copy has ended.
    const QList<StartCopy::Waiting> waiting = std::exchange(copy.waiting, {});
    for (const StartCopy::Waiting &each : waiting) {
        if (!quitting || each.atQuit)
            each.work();
    }
}

MurmelaSQLiteBackup::Check MurmelaSQLiteBackup::checkUncheckedCopy(
    const QString &dataFolder, const std::atomic_bool *cancel)
{
    std::lock_guard lock(g_backupMutex);
    return checkCopy(folderOrDefault(dataFolder), cancel);
}

// Callers hold g_backupMutex.
MurmelaSQLiteBackup::Check MurmelaSQLiteBackup::checkCopy(const QString &dataFolder, const std::atomic_bool *cancel)
{
    const QString copy = uncheckedPath(dataFolder);
    if (!QFileInfo(copy).isFile())
        return Check::nothingPending;
    // A copy left by a quit before its check is whole (it takes this name only once complete)
    // and holds the layout before the migration, which is what the backup is for: it is checked
    // like a new one. Opened immutable: nothing else writes it, and no log is made beside it.
    QUrl url = QUrl::fromLocalFile(copy);
    url.setQuery(QStringLiteral("immutable=1"));
    sqlite3 *db = nullptr;
    MurmelaSQLiteMigrations::Health health = MurmelaSQLiteMigrations::Health::damaged;
    if (sqlite3_open_v2(url.toEncoded().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        == SQLITE_OK) {
        if (cancel)
            sqlite3_progress_handler(db, 1000, &cancelled, const_cast<std::atomic_bool *>(cancel));
        health = MurmelaSQLiteMigrations::check(db);
    }
    sqlite3_close_v2(db);
    if (cancel && cancel->load()) {
        MurmelaLog::info(QStringLiteral("SQLite backup: check of the new copy cancelled, kept for the next start"));
        return Check::interrupted;
    }
    if (health != MurmelaSQLiteMigrations::Health::healthy) {
        // A damaged file copies page for page; such a copy must not replace a sound backup.
        removeWithCompanions(copy);
        MurmelaLog::error(QStringLiteral("SQLite backup: the new copy failed its quick check and was deleted; the "
                                         "previous backup is kept"));
        return Check::discarded;
    }
    // On disk before it replaces the backup; the start did not wait for this.
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_CLOEXEC);
    const int synced = fd >= 0 && ::fsync(fd) == 0 ? 0 : errno;
    if (fd >= 0)
        ::close(fd);
    if (const QString shrinks = shrinksBackup(copy, backupPath(dataFolder), true); !shrinks.isEmpty()) {
        removeWithCompanions(copy);
        MurmelaLog::info(QStringLiteral("SQLite backup: the new copy was deleted, the backup kept: ") + shrinks);
        return Check::discarded;
    }
    const QString failure = synced ? reasonOf(synced) : replaceLarge(copy, backupPath(dataFolder));
    if (failure.isEmpty())
        MurmelaResilienceGuard::releaseBackupGuard();
    if (!failure.isEmpty()) {
        MurmelaLog::info(QStringLiteral("SQLite backup: the checked copy was not put in place: ") + failure);
        return Check::interrupted;
    }
    MurmelaLog::info(QStringLiteral("SQLite backup → murmela.sqlite.bak (checked)"));
    return Check::madeBackup;
}

void MurmelaSQLiteBackup::checkInBackground(const QString &dataFolder)
{
    const QString folder = folderOrDefault(dataFolder);
    if (!QFileInfo::exists(uncheckedPath(folder)))
        return;
    BackgroundCheck &check = background();
    std::lock_guard lock(check.mutex);
    if (check.thread && !check.thread->isFinished())
        return;
    if (check.thread) {
        check.thread->wait();
        delete std::exchange(check.thread, nullptr);
    }
    check.cancel = false;
    if (!check.quitConnected && QCoreApplication::instance()) {
        check.quitConnected = true;
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { stopBackgroundCheck(); });
    }
    check.thread = QThread::create([folder, &check] { checkUncheckedCopy(folder, &check.cancel); });
    check.thread->setObjectName(QStringLiteral("murmela-backupcheck"));
    // The check reads the whole copy: the dictation and the windows go first.
    check.thread->start(QThread::LowestPriority);
}

void MurmelaSQLiteBackup::stopBackgroundCheck()
{
    background().cancel = true;
    waitForBackgroundCheck();
}

void MurmelaSQLiteBackup::waitForBackgroundCheck()
{
    BackgroundCheck &check = background();
    QThread *thread;
    {
        std::lock_guard lock(check.mutex);
        thread = std::exchange(check.thread, nullptr);
    }
    if (thread) {
        thread->wait();
        delete thread;
    }
}

void MurmelaSQLiteBackup::setKernelCopy(KernelCopy copy)
{
    std::lock_guard lock(g_kernelCopyMutex);
    kernelCopy() = copy ? std::move(copy) : KernelCopy(&copyFileRange);
}

void MurmelaSQLiteBackup::setLayoutCheck(const QString &store, LayoutCheck check)
{
    std::lock_guard lock(g_checksMutex);
    if (check)
        layoutChecks().insert(store, std::move(check));
    else
        layoutChecks().remove(store);
}

bool MurmelaSQLiteBackup::schemaChangedBy(SQLiteConnection &db, const std::function<bool()> &steps)
{
    const std::optional<QString> before = db.queryText("PRAGMA schema_version;");
    const bool ran = steps();
    return !ran || !before || db.queryText("PRAGMA schema_version;") != before;
}

bool MurmelaSQLiteBackup::layoutWouldChange(const QString &database)
{
    QList<LayoutCheck> checks {&LocalDatabase::layoutWouldChange};
    {
        std::lock_guard lock(g_checksMutex);
        checks += layoutChecks().values();
    }
    return layoutWouldChange(database, checks);
}

bool MurmelaSQLiteBackup::layoutWouldChange(const QString &database, const QList<LayoutCheck> &checks)
{
    SQLiteConnection db(QStringLiteral("layout check"));
    if (!db.open(database))
        return true;
    // A file another program holds would be skipped by the copy too: no longer wait for it.
    sqlite3_busy_timeout(db.handle(), kHeldWaitMs);
    bool checked = false;
    bool changes = false;
    db.transaction([&] {
        checked = true;
        changes = std::any_of(checks.begin(), checks.end(), [&db](const LayoutCheck &check) { return check(db); });
        // Nothing of the check stays in the file.
        return false;
    });
    return !checked || changes;
}

} // namespace murmela
