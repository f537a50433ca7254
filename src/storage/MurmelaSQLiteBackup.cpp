#include "storage/MurmelaSQLiteBackup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "base/Paths.h"
#include "base/PrivateFiles.h"
#include "base/UserDefaults.h"
#include "base/MurmelaLog.h"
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

QString errorOf(sqlite3 *db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Writes a snapshot of `source` to `target` through SQLite's online backup. Empty on success,
// else the reason.
QString snapshot(const QString &source, const QString &target)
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
    rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        return finish(QString::fromUtf8(sqlite3_errstr(rc)));
    // A damaged file copies page for page; such a copy must not replace a sound backup.
    if (!MurmelaSQLiteMigrations::isHealthy(to))
        return finish(QStringLiteral("the copy failed its quick check"));
    return finish({});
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
    const QString database = databasePath(dataFolder);
    if (!QFileInfo(database).isFile())
        return;
    const QString version = appVersion.isEmpty() ? QStringLiteral("0") : appVersion;
    const QString key = QLatin1String(kVersionKey);
    UserDefaults &defaults = UserDefaults::shared();
    const QString backup = backupPath(dataFolder);
    const QFileInfo backedUp(backup);
    const bool recent = backedUp.isFile()
        && (renewal == Renewal::newVersionOnly
            || backedUp.lastModified().msecsTo(QDateTime::currentDateTime()) < qint64(kMaxAgeHours) * 3600 * 1000);
    const bool marked = defaults.contains(key) && defaults.stringValue(key) == version;
    if (recent && marked)
        return;
    // The start waits for its copy: it copies only before a migration changes the file. Otherwise
    // the backup kept is of the same layout, and the renewal off the main thread renews it.
    if (renewal == Renewal::newVersionOnly && !layoutWouldChange(database)) {
        if (marked)
            return;
        defaults.setValue(key, version);
        defaults.sync();
        MurmelaLog::info(QStringLiteral("SQLite backup kept: app v%1 leaves the layout as it is").arg(version));
        return;
    }

    const QString partial = backup + QStringLiteral(".tmp");
    removeWithCompanions(partial);
    QString failure = snapshot(database, partial);
    if (failure.isEmpty()) {
        QFile::setPermissions(partial, QFileInfo(database).permissions());
        // A log or journal left beside the old backup would be replayed into the new one.
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(backup + QLatin1String(suffix));
        // rename(2) replaces the old backup in one step; QFile::rename would refuse to.
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(backup).constData()) != 0)
            failure = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!failure.isEmpty()) {
        removeWithCompanions(partial);
        MurmelaLog::info(QStringLiteral("SQLite backup skipped: ") + failure);
        return;
    }
    defaults.setValue(key, version);
    defaults.sync();
    MurmelaLog::info(QStringLiteral("SQLite backup → murmela.sqlite.bak (app v%1)").arg(version));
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
