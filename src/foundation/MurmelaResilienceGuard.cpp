#include "foundation/MurmelaResilienceGuard.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>
#include <QTimer>

#include "base/AtomicFile.h"
#include "base/Paths.h"
#include "base/MurmelaLog.h"
#include "foundation/MurmelaSQLiteSalvage.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

namespace {

using Guard = MurmelaResilienceGuard;
using Subsystem = Guard::Subsystem;
using Breaker = Guard::CircuitBreakerState;
using Remediation = Guard::Remediation;

constexpr int kMonitorIntervalMs = 90 * 1000;
constexpr qint64 kLogTailBytes = 24000;
constexpr int kLogErrorLines = 12;
constexpr int kMaxProcessedIncidents = 40;
constexpr int kQuickCheckBusyTimeoutMs = 250;
// How many virtual machine steps pass between two looks at the cancel flag.
constexpr int kCancelPollSteps = 10000;

// The persisted state and the hooks; every access holds the one lock.
struct Shared
{
    std::recursive_mutex mutex;
    std::optional<Guard::PersistedState> state;
    // Set once bootstrap has finished: from then on the stores may hold the file open.
    bool storesMayBeOpen = false;
    std::function<void()> rebuildClipboardFTS;
    std::shared_ptr<CrashTelemetry> telemetry;
    QTimer *monitor = nullptr;
    QTimer *periodicCheck = nullptr;
    std::optional<Guard::RestoreReport> lastRestore;
    // A check of the whole file the start wanted (the last run did not end cleanly, a crash).
    bool checkWanted = false;
    std::optional<Guard::Health> startHealth;
    QThread *checkThread = nullptr;
    std::atomic_bool cancelCheck = false;
    std::function<void()> checkGate;
    Guard::StoreControl control;
    std::function<void()> repairListener;
    // A damaged file met while the stores were open, its repair queued.
    bool repairRequested = false;
    qint64 checkedAtStartBytes = Guard::kCheckedAtStartBytes;
    std::function<void(Guard::RepairStep)> stepHook;
    // The repair made while the stores run, on a thread of its own; told as it starts.
    QThread *repairThread = nullptr;
    std::function<void()> repairStartListener;
    // This start found no live file: it creates the store, and renews no backup.
    bool storeCreated = false;
};

Shared &shared()
{
    static Shared instance;
    return instance;
}

// Waits for the repair made while the stores run, if one runs.
void joinRepairThread();

QString dataFolder()
{
    return Paths::dataDir();
}
QString databasePath()
{
    return dataFolder() + QStringLiteral("/murmela.sqlite");
}
// Only a copy found sound bears this name: a new one waits beside it, as .bak.unchecked, for
// its check, and a restore never reads it.
QString backupPath()
{
    return dataFolder() + QStringLiteral("/murmela.sqlite.bak");
}

Guard::PersistedState loadState()
{
    QFile file(Guard::stateFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto object = json::parseObject(file.readAll());
    if (!object)
        return {};
    return json::decode<Guard::PersistedState>(*object).value_or(Guard::PersistedState {});
}

// Callers hold the lock.
Guard::PersistedState &loaded()
{
    Shared &s = shared();
    if (!s.state)
        s.state = loadState();
    return *s.state;
}

void saveState()
{
    QString error;
    if (!AtomicFile::replace(
            Guard::stateFilePath(), QJsonDocument(json::encode(loaded())).toJson(QJsonDocument::Compact), 0600, &error))
        MurmelaLog::error(QStringLiteral("Resilience state not written: ") + error);
}

QString wholeSeconds(double seconds)
{
    return QString::number(qint64(std::llround(seconds)));
}

void openCircuit(Subsystem subsystem, double seconds)
{
    {
        std::lock_guard lock(shared().mutex);
        Breaker breaker = loaded().circuitBreakers.value(toRaw(subsystem));
        breaker.openUntil = QDateTime::currentDateTimeUtc().addMSecs(qint64(seconds * 1000.0));
        breaker.failureCount = std::max<qint64>(breaker.failureCount, 3);
        loaded().circuitBreakers.insert(toRaw(subsystem), breaker);
        saveState();
    }
    MurmelaLog::info(QStringLiteral("Resilience: paused %1 for %2s").arg(toRaw(subsystem), wholeSeconds(seconds)));
}

void rebuildClipboardFTS()
{
    std::function<void()> rebuild;
    {
        std::lock_guard lock(shared().mutex);
        rebuild = shared().rebuildClipboardFTS;
    }
    if (rebuild)
        rebuild();
}

bool storesMayBeOpen()
{
    std::lock_guard lock(shared().mutex);
    return shared().storesMayBeOpen;
}

void setRepairPending(bool pending)
{
    std::lock_guard lock(shared().mutex);
    if (loaded().sqliteRepairPending.value_or(false) == pending)
        return;
    loaded().sqliteRepairPending = pending ? std::optional(true) : std::nullopt;
    saveState();
}

QString tableList(const QStringList &tables)
{
    return tables.isEmpty() ? QStringLiteral("none") : tables.join(QStringLiteral(", "));
}

// "notes 18, history 1"; "none" for none.
QString rowCounts(const QMap<QString, int> &counts)
{
    QStringList each;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        each.append(it.key() + QLatin1Char(' ') + QString::number(it.value()));
    return tableList(each);
}

QString restoringPath()
{
    return databasePath() + QStringLiteral(".restoring");
}

void reached(Guard::RepairStep step)
{
    std::function<void(Guard::RepairStep)> hook;
    {
        std::lock_guard lock(shared().mutex);
        hook = shared().stepHook;
    }
    if (hook)
        hook(step);
}

// On the disk before the next step: a rename is only kept once its folder is synced.
bool syncPath(const QString &path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The copies kept aside, newest first.
QStringList keptCopies()
{
    const QStringList names = QDir(dataFolder())
                                  .entryList({QStringLiteral("murmela.sqlite.corrupt-*")}, QDir::Files | QDir::Hidden,
                                      QDir::Name | QDir::Reversed);
    QStringList kept;
    for (const QString &name : names) {
        if (!name.endsWith(QLatin1String("-wal")) && !name.endsWith(QLatin1String("-shm")))
            kept.append(dataFolder() + QLatin1Char('/') + name);
    }
    return kept;
}

// The copy kept aside that is the live file by a second name (a swap cut short linked it).
QString keptAs(const QString &live)
{
    struct stat of
    {
    };
    if (::stat(QFile::encodeName(live).constData(), &of) != 0)
        return {};
    for (const QString &kept : keptCopies()) {
        struct stat other
        {
        };
        if (::stat(QFile::encodeName(kept).constData(), &other) == 0 && other.st_dev == of.st_dev
            && other.st_ino == of.st_ino)
            return kept;
    }
    return {};
}

// A second name for `from`: a link, or a copy where the filesystem has none.
bool keepAside(const QString &from, const QString &to, QString &why)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (errno == EEXIST || !QFile::copy(from, to) || !syncPath(to, false)) {
        why = QStringLiteral("%1 could not be kept as %2").arg(QFileInfo(from).fileName(), QFileInfo(to).fileName());
        return false;
    }
    return true;
}

// Puts the finished rebuilt file in place of the live one so that a complete murmela.sqlite is
// there at every instant: the damaged file and its log first take a second name (nothing is
// deleted: the log may hold the only copy of recent writes), its logs leave the live name (the
// rebuilt file would read them as its own), and the rebuilt file is renamed over it. Sets
// where the damaged file is kept; false, with `why` set, when the swap could not be made.
bool swapInRestored(QString &quarantine, QString &why)
{
    const QString database = databasePath();
    if (QFileInfo::exists(database)) {
        quarantine = keptAs(database);
        if (quarantine.isEmpty()) {
            quarantine = database + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentSecsSinceEpoch());
            for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                if (QFileInfo::exists(quarantine + suffix)) {
                    why = QStringLiteral("%1 already exists").arg(quarantine + suffix);
                    return false;
                }
            }
        }
        // A swap cut short may have kept the file and not yet its logs.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (QFileInfo::exists(database + suffix) && !QFileInfo::exists(quarantine + suffix)
                && !keepAside(database + suffix, quarantine + suffix, why))
                return false;
        }
        syncPath(dataFolder(), true);
        reached(Guard::RepairStep::damagedKept);
        for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile log(database + suffix);
            if (log.exists() && !log.remove()) {
                why = log.errorString();
                return false;
            }
        }
    } else {
        quarantine = keptCopies().value(0);
        // Logs a lost file left behind belong to no file now: the restored one would read them
        // as its own. They are kept aside, not deleted.
        const QString orphan
            = database + QStringLiteral(".orphaned-") + QString::number(QDateTime::currentSecsSinceEpoch());
        for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (QFileInfo::exists(database + suffix) && !QFile::rename(database + suffix, orphan + suffix)) {
                why = QStringLiteral("%1 could not be moved aside").arg(QFileInfo(database + suffix).fileName());
                return false;
            }
        }
    }
    if (::rename(QFile::encodeName(restoringPath()).constData(), QFile::encodeName(database).constData()) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    syncPath(dataFolder(), true);
    reached(Guard::RepairStep::swapped);
    return true;
}

void logRestore(const Guard::RestoreReport &report)
{
    MurmelaLog::info(QStringLiteral("Resilience: restored murmela.sqlite from backup — kept from the damaged file: %1; "
                                    "its rows that still read over the backup: %2; from the backup of %3: %4; "
                                    "rows read back from damaged pages: %5, unreadable: %6; "
                                    "rows from the backup: %7, unreadable pages: %8, lost in: %9; "
                                    "the damaged file is kept as %10; rows lost by the indexes' count: %11; "
                                    "losses not counted in: %12")
                         .arg(tableList(report.keptTables), tableList(report.partlyKeptTables),
                             report.backupTime.toString(Qt::ISODate), tableList(report.backupTables))
                         .arg(report.recoveredRows)
                         .arg(report.unreadableRows)
                         .arg(report.backupRows)
                         .arg(report.unreadablePages)
                         .arg(tableList(report.lostTables))
                         .arg(QFileInfo(report.damagedCopy).fileName())
                         .arg(rowCounts(report.lostRows), tableList(report.uncountedTables)));
}

// The swap of a finished rebuilt file, once it is in place: announced, and the backup kept from
// copies of fewer rows.
bool finishSwap(Guard::RestoreReport report, QString &why)
{
    if (!swapInRestored(report.damagedCopy, why))
        return false;
    {
        std::lock_guard lock(shared().mutex);
        shared().lastRestore = report;
        loaded().sqliteRestore.reset();
        loaded().backupGuarded = true;
        saveState();
    }
    logRestore(report);
    return true;
}

// Rebuilds the file from its backup and from every table of `damaged` (the live file, or the copy
// a swap cut short kept aside) that still reads, into murmela.sqlite.restoring, which bears that
// name only once finished; restoreSQLiteFromBackupIfNeeded() then swaps it in. The damaged file
// stays where it is until the rebuilt one is complete.
std::optional<Guard::RestoreReport> rebuildRestoring(const QString &damaged)
{
    const QString backup = backupPath();
    if (!QFileInfo::exists(backup)) {
        MurmelaLog::info(QStringLiteral("Resilience: no murmela.sqlite.bak to restore"));
        return std::nullopt;
    }
    const QString partial = restoringPath() + QStringLiteral(".part");
    const auto fail = [&](const QString &description) -> std::optional<Guard::RestoreReport> {
        QFile::remove(partial);
        MurmelaLog::error(QStringLiteral("Resilience: SQLite restore failed: ") + description);
        return std::nullopt;
    };
    // A stop from here on leaves the repair to the next start, before any store opens.
    setRepairPending(true);
    QString why;
    const std::optional<MurmelaSQLiteSalvage::Report> salvaged
        = MurmelaSQLiteSalvage::rebuild(damaged, backup, partial, &why);
    if (!salvaged)
        return fail(why);
    Guard::RestoreReport report;
    report.keptTables = salvaged->kept;
    report.partlyKeptTables = salvaged->partly;
    report.backupTables = salvaged->fromBackup;
    report.backupTime = salvaged->backupTime;
    report.recoveredRows = salvaged->recoveredRows;
    report.backupRows = salvaged->backupRows;
    report.unreadableRows = salvaged->unreadableRows;
    report.unreadablePages = salvaged->unreadablePages;
    report.lostTables = salvaged->lost;
    report.lostRows = salvaged->lostRows;
    report.uncountedTables = salvaged->uncounted;
    if (!syncPath(partial, false))
        return fail(QStringLiteral("the rebuilt file could not be synced"));
    {
        std::lock_guard lock(shared().mutex);
        loaded().sqliteRestore = report;
        saveState();
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(restoringPath()).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    syncPath(dataFolder(), true);
    reached(Guard::RepairStep::rebuilt);
    return report;
}

bool swapRebuilt(const Guard::RestoreReport &report)
{
    QString why;
    if (finishSwap(report, why))
        return true;
    MurmelaLog::error(QStringLiteral("Resilience: SQLite restore failed: ") + why);
    return false;
}

bool restoreSQLiteFromBackupIfNeeded(const QString &damaged = databasePath())
{
    const std::optional<Guard::RestoreReport> report = rebuildRestoring(damaged);
    return report && swapRebuilt(*report);
}

// A repair a stop cut short, finished before any store opens: a rebuilt file that is finished
// takes the live name (a live file is only ever replaced where a repair was pending for it), and
// where the live file is gone with its rebuilt one the copy kept aside is rebuilt again.
void finishInterruptedRepair()
{
    const bool live = QFileInfo::exists(databasePath());
    bool pending;
    std::optional<Guard::RestoreReport> finished;
    {
        std::lock_guard lock(shared().mutex);
        pending = loaded().sqliteRepairPending.value_or(false);
        finished = loaded().sqliteRestore;
    }
    if (live && !pending)
        return;
    // Beside a live file, only a rebuilt file recorded as finished replaces it.
    const Guard::RestoreReport report = finished.value_or(Guard::RestoreReport {});
    if (QFileInfo::exists(restoringPath()) && (finished || !live)) {
        if (Guard::checkDatabase(restoringPath()) == Guard::Health::healthy) {
            MurmelaLog::info(QStringLiteral("Resilience: finishing the repair the last run left part way"));
            QString why;
            if (finishSwap(report, why)) {
                setRepairPending(false);
                return;
            }
            MurmelaLog::error(QStringLiteral("Resilience: SQLite restore failed: ") + why);
        }
    }
    if (live)
        return;
    const QString kept = keptCopies().value(0);
    if (kept.isEmpty()) {
        // The file itself is gone: its backup is all that is left of the user's data.
        if (!QFileInfo::exists(backupPath()))
            return;
        MurmelaLog::info(QStringLiteral("Resilience: no murmela.sqlite — restoring it from the backup"));
        if (restoreSQLiteFromBackupIfNeeded(databasePath()))
            setRepairPending(false);
        return;
    }
    MurmelaLog::info(QStringLiteral("Resilience: no murmela.sqlite — rebuilding it from %1 and the backup")
                         .arg(QFileInfo(kept).fileName()));
    if (restoreSQLiteFromBackupIfNeeded(kept))
        setRepairPending(false);
}

// The stores hold the file open: every writer stops at once, and the repair runs on the main
// thread's next turn with their connections closed around it (the start runs it itself).
void requestRepairWhileOpen(const QString &line)
{
    Guard::StoreControl control;
    {
        std::lock_guard lock(shared().mutex);
        if (shared().repairRequested)
            return;
        // Known damaged and not restored: the writers stay stopped, and the next start tries again.
        if (shared().startHealth == Guard::Health::damaged) {
            if (!loaded().sqliteRepairPending.value_or(false)) {
                loaded().sqliteRepairPending = true;
                saveState();
            }
            return;
        }
        shared().repairRequested = true;
        control = shared().control;
    }
    if (control.stopWriters)
        control.stopWriters(true);
    MurmelaLog::error(line);
    setRepairPending(true);
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] { Guard::repairInBackground(); }, Qt::QueuedConnection);
}

void applyRemediations(const QList<Remediation> &remediations, const CrashReportScanner::Signature &crash)
{
    MurmelaLog::error(
        QStringLiteral("Resilience: auto-heal after crash %1 (%2)").arg(crash.incidentID, crash.exceptionType));
    for (const Remediation &remediation : remediations) {
        switch (remediation.kind) {
        case Remediation::Kind::pauseClipboardClassify:
            openCircuit(Subsystem::clipboardClassify, remediation.seconds);
            break;
        case Remediation::Kind::pauseClipboardSpotlight:
            openCircuit(Subsystem::clipboardSpotlight, remediation.seconds);
            break;
        case Remediation::Kind::logOnly:
            MurmelaLog::info(QStringLiteral("Resilience: ") + remediation.text);
            break;
        case Remediation::Kind::rebuildClipboardFTS:
            rebuildClipboardFTS();
            MurmelaLog::info(QStringLiteral("Resilience: clipboard FTS rebuilt"));
            break;
        case Remediation::Kind::restoreSQLiteFromBackup:
            // Only a damaged file is replaced, and only while no store holds it open.
            if (Guard::checkDatabase(databasePath()) == Guard::Health::damaged) {
                if (storesMayBeOpen())
                    requestRepairWhileOpen(QStringLiteral("Resilience: SQLite quick_check failed — writes stopped, "
                                                          "repairing now"));
                else
                    restoreSQLiteFromBackupIfNeeded();
            }
            break;
        case Remediation::Kind::runSQLiteQuickCheck: {
            // The start looks at the header and schema itself; the whole file waits for the
            // windows and goes to the background.
            std::lock_guard lock(shared().mutex);
            shared().checkWanted = true;
            break;
        }
        }
    }
}

bool isCorruption(int code)
{
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace

QString Guard::stateFilePath()
{
    return dataFolder() + QStringLiteral("/resilience-state.json");
}

void Guard::bootstrap()
{
    bool unclean;
    {
        std::lock_guard lock(shared().mutex);
        shared().storesMayBeOpen = false;
        shared().checkWanted = false;
        shared().startHealth.reset();
        unclean = loaded().runInProgress.value_or(false);
        loaded().runInProgress = true;
        saveState();
    }
    MurmelaLog::info(QStringLiteral("Resilience: guard bootstrap"));
    if (unclean)
        MurmelaLog::info(QStringLiteral("Resilience: the last run did not end cleanly — the database is checked "
                                        "in the background"));
    // Before anything reads the file: a repair a stop cut short is finished first.
    finishInterruptedRepair();
    const bool created = !QFileInfo::exists(databasePath());
    {
        std::lock_guard lock(shared().mutex);
        shared().storeCreated = created;
        // The backup may be all that is left of the user's data: a new store replaces it only
        // once it holds as many rows.
        if (created && QFileInfo::exists(backupPath()) && !loaded().backupGuarded) {
            loaded().backupGuarded = true;
            saveState();
        }
    }
    processRecentCrashReports();
    bool pending;
    {
        std::lock_guard lock(shared().mutex);
        pending = loaded().sqliteRepairPending.value_or(false);
        if (unclean)
            shared().checkWanted = true;
    }
    // A repair left over from the last run is done even while the database breaker is open; it
    // needs the whole file checked before the stores hold it. Without one, the header and schema
    // tell a file that no store could open.
    // A file small enough is checked whole, so that no store writes into damage the header and
    // schema do not show; a larger one for a cut end, and whole in the background.
    const QString database = databasePath();
    Health health = Health::unknown;
    if (pending) {
        health = runSQLiteHealthCheck(true);
    } else if (QFileInfo::exists(database) && !isCircuitOpen(Subsystem::clipboardDatabase)) {
        health = probeDatabase(database);
        const qint64 size = QFileInfo(database).size() + QFileInfo(database + QStringLiteral("-wal")).size();
        bool whole = false;
        {
            std::lock_guard lock(shared().mutex);
            whole = size <= shared().checkedAtStartBytes;
        }
        if (health == Health::healthy)
            health = whole ? checkDatabase(database) : checkLength(database);
        // Checked whole now: the background has nothing left to find.
        if (whole && health != Health::unknown) {
            std::lock_guard lock(shared().mutex);
            shared().checkWanted = false;
        }
        if (health == Health::damaged)
            health = runSQLiteHealthCheck(true);
    }
    std::lock_guard lock(shared().mutex);
    shared().startHealth = health;
    shared().storesMayBeOpen = true;
}

namespace {

// Waits for the thread `member` names to end, `cancel` set meanwhile where it has one.
void joinThread(QThread *Shared::*member, std::atomic_bool *cancel = nullptr)
{
    QThread *thread;
    {
        std::lock_guard lock(shared().mutex);
        thread = std::exchange(shared().*member, nullptr);
    }
    if (!thread)
        return;
    if (cancel)
        *cancel = true;
    thread->wait();
    delete thread;
    if (cancel)
        *cancel = false;
}

void joinCheckThread()
{
    joinThread(&Shared::checkThread, &shared().cancelCheck);
}

void startBackgroundCheck()
{
    std::lock_guard lock(shared().mutex);
    if (shared().checkThread && !shared().checkThread->isFinished())
        return;
    if (shared().checkThread) {
        shared().checkThread->wait();
        delete std::exchange(shared().checkThread, nullptr);
    }
    shared().checkWanted = false;
    shared().cancelCheck = false;
    QThread *thread = QThread::create([gate = shared().checkGate] {
        if (gate)
            gate();
        Guard::runSQLiteHealthCheck(false, &shared().cancelCheck);
    });
    thread->setObjectName(QStringLiteral("murmela-dbcheck"));
    shared().checkThread = thread;
    // The check reads the whole file: the dictation and the windows go first.
    thread->start(QThread::LowestPriority);
}

} // namespace

void Guard::startPeriodicMonitoring()
{
    stopPeriodicMonitoring();
    auto *timer = new QTimer;
    timer->setInterval(kMonitorIntervalMs);
    QObject::connect(timer, &QTimer::timeout, [] { scanRecentLogErrors(); });
    timer->start();
    auto *check = new QTimer;
    check->setInterval(qint64(kPeriodicCheckHours) * 3600 * 1000);
    QObject::connect(check, &QTimer::timeout, [] { startBackgroundCheck(); });
    check->start();
    bool wanted;
    {
        std::lock_guard lock(shared().mutex);
        shared().monitor = timer;
        shared().periodicCheck = check;
        wanted = shared().checkWanted;
    }
    if (wanted)
        startBackgroundCheck();
}

void Guard::stopPeriodicMonitoring()
{
    QTimer *timer;
    QTimer *check;
    {
        std::lock_guard lock(shared().mutex);
        timer = std::exchange(shared().monitor, nullptr);
        check = std::exchange(shared().periodicCheck, nullptr);
    }
    delete timer;
    delete check;
    joinCheckThread();
}

void Guard::endRun()
{
    stopPeriodicMonitoring();
    // A repair under way ends first; its swap is left to the next start.
    joinRepairThread();
    std::lock_guard lock(shared().mutex);
    if (!loaded().runInProgress)
        return;
    loaded().runInProgress.reset();
    saveState();
}

bool Guard::backgroundCheckWanted()
{
    std::lock_guard lock(shared().mutex);
    return shared().checkWanted;
}

bool Guard::backgroundCheckRunning()
{
    std::lock_guard lock(shared().mutex);
    return shared().checkThread && !shared().checkThread->isFinished();
}

void Guard::noteCorruption()
{
    if (storesMayBeOpen()) {
        requestRepairWhileOpen(
            QStringLiteral("Resilience: a statement found the SQLite file damaged — writes stopped, repairing now"));
        return;
    }
    {
        std::lock_guard lock(shared().mutex);
        if (loaded().sqliteRepairPending.value_or(false))
            return;
    }
    MurmelaLog::error(
        QStringLiteral("Resilience: a statement found the SQLite file damaged — repaired before the stores open"));
    setRepairPending(true);
}

bool Guard::repairRequested()
{
    std::lock_guard lock(shared().mutex);
    return shared().repairRequested;
}

namespace {

// What the check and the rebuild of a repair found, before its swap.
struct Rebuilt
{
    Guard::Health health = Guard::Health::unknown;
    std::optional<Guard::RestoreReport> report;
};

// The check of the whole file and, where it is damaged, the rebuilt file finished beside it. The
// stores may hold the file open meanwhile: their writers are stopped, so what the rebuild read
// stays the file's last state until the swap.
Rebuilt checkAndRebuild()
{
    Rebuilt rebuilt;
    rebuilt.health = Guard::checkDatabase(databasePath());
    if (rebuilt.health == Guard::Health::damaged) {
        MurmelaLog::error(QStringLiteral("Resilience: SQLite quick_check failed — attempting repair"));
        rebuilt.report = rebuildRestoring(databasePath());
    }
    return rebuilt;
}

// The swap with the stores' connections closed around it (short: links and a rename), the
// writers let go where the file is sound after it, and the restore told.
bool finishRepair(const Rebuilt &rebuilt)
{
    Guard::StoreControl control;
    {
        std::lock_guard lock(shared().mutex);
        control = shared().control;
    }
    bool restored = false;
    const std::function<bool()> swap = [&] {
        if (rebuilt.report)
            restored = swapRebuilt(*rebuilt.report);
        // Settled before the stores open again: a file left damaged stays refused to them.
        const bool damaged = rebuilt.health == Guard::Health::damaged && !restored;
        {
            std::lock_guard lock(shared().mutex);
            shared().repairRequested = false;
            shared().startHealth = damaged ? Guard::Health::damaged : Guard::Health::healthy;
        }
        if (!damaged && control.stopWriters)
            control.stopWriters(false);
        return !damaged;
    };
    const bool sound = control.withStoresClosed ? control.withStoresClosed(swap) : swap();
    if (rebuilt.health == Guard::Health::damaged) {
        rebuildClipboardFTS();
        Guard::recordFailure(Guard::Subsystem::clipboardDatabase, QStringLiteral("quick_check failed"));
    }
    // Busy or unreadable for now: the next start checks it again.
    if (rebuilt.health != Guard::Health::unknown)
        setRepairPending(false);
    std::function<void()> listener;
    {
        std::lock_guard lock(shared().mutex);
        listener = shared().repairListener;
    }
    // Also where nothing needed restoring: what waited for the writers to come back goes now.
    if ((restored || sound) && listener)
        listener();
    return sound;
}

void joinRepairThread()
{
    joinThread(&Shared::repairThread);
}

} // namespace

bool Guard::repairNow()
{
    {
        std::lock_guard lock(shared().mutex);
        if (!shared().repairRequested || shared().repairThread)
            return shared().startHealth != Health::damaged;
    }
    return finishRepair(checkAndRebuild());
}

void Guard::repairInBackground()
{
    std::function<void()> starting;
    StoreControl control;
    {
        std::lock_guard lock(shared().mutex);
        if (!shared().repairRequested || shared().repairThread)
            return;
        starting = shared().repairStartListener;
        control = shared().control;
    }
    if (starting)
        starting();
    QThread *thread = QThread::create([control] {
        // A statement that began before the writers stopped ends first.
        if (control.settle)
            control.settle();
        const Rebuilt rebuilt = checkAndRebuild();
        QCoreApplication *application = QCoreApplication::instance();
        if (!application)
            return;
        // The swap on the main thread's next turn; a run that ends first leaves it to the next
        // start, which finds the rebuilt file finished.
        QMetaObject::invokeMethod(
            application,
            [rebuilt] {
                joinRepairThread();
                finishRepair(rebuilt);
            },
            Qt::QueuedConnection);
    });
    thread->setObjectName(QStringLiteral("murmela-repair"));
    {
        std::lock_guard lock(shared().mutex);
        shared().repairThread = thread;
    }
    thread->start(QThread::LowPriority);
}

bool Guard::repairRunning()
{
    std::lock_guard lock(shared().mutex);
    return shared().repairThread != nullptr;
}

void Guard::setRepairStartListener(std::function<void()> listener)
{
    std::lock_guard lock(shared().mutex);
    shared().repairStartListener = std::move(listener);
}

void Guard::setStoreControl(StoreControl control)
{
    std::lock_guard lock(shared().mutex);
    shared().control = std::move(control);
}

void Guard::setRepairListener(std::function<void()> listener)
{
    std::lock_guard lock(shared().mutex);
    shared().repairListener = std::move(listener);
}

bool Guard::knownDamaged(const QString &path)
{
    std::lock_guard lock(shared().mutex);
    return shared().startHealth == Health::damaged && knownPath(path);
}

bool Guard::knownPath(const QString &path)
{
    return QFileInfo(path) == QFileInfo(databasePath());
}

bool Guard::backupRenewalAllowed()
{
    std::lock_guard lock(shared().mutex);
    return !shared().storeCreated;
}

bool Guard::backupGuarded()
{
    std::lock_guard lock(shared().mutex);
    return loaded().backupGuarded.value_or(false);
}

void Guard::releaseBackupGuard()
{
    std::lock_guard lock(shared().mutex);
    if (!loaded().backupGuarded)
        return;
    loaded().backupGuarded.reset();
    saveState();
}

void Guard::setRepairStepHookForTesting(std::function<void(RepairStep)> hook)
{
    std::lock_guard lock(shared().mutex);
    shared().stepHook = std::move(hook);
}

void Guard::setBackgroundCheckGateForTesting(std::function<void()> gate)
{
    std::lock_guard lock(shared().mutex);
    shared().checkGate = std::move(gate);
}

bool Guard::isCircuitOpen(Subsystem subsystem)
{
    std::lock_guard lock(shared().mutex);
    auto &breakers = loaded().circuitBreakers;
    const auto it = breakers.find(toRaw(subsystem));
    if (it == breakers.end() || !it->openUntil)
        return false;
    if (*it->openUntil <= QDateTime::currentDateTimeUtc()) {
        it->openUntil.reset();
        saveState();
        return false;
    }
    return true;
}

void Guard::recordFailure(Subsystem subsystem, const std::optional<QString> &error)
{
    std::optional<double> backoff;
    {
        std::lock_guard lock(shared().mutex);
        Breaker breaker = loaded().circuitBreakers.value(toRaw(subsystem));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        breaker.failureCount += 1;
        breaker.lastFailureAt = now;
        if (breaker.failureCount >= 3) {
            const qint64 exponent = std::min<qint64>(breaker.failureCount, 7) - 3;
            backoff = std::min(120.0 * double(qint64(1) << exponent), 900.0);
            breaker.openUntil = now.addMSecs(qint64(*backoff * 1000.0));
        }
        loaded().circuitBreakers.insert(toRaw(subsystem), breaker);
        saveState();
    }
    if (backoff) {
        QString line
            = QStringLiteral("Resilience: circuit open for %1 %2s").arg(toRaw(subsystem), wholeSeconds(*backoff));
        if (error)
            line += QStringLiteral(" — ") + *error;
        MurmelaLog::error(line);
    }
}

void Guard::recordSuccess(Subsystem subsystem)
{
    std::lock_guard lock(shared().mutex);
    loaded().circuitBreakers.insert(toRaw(subsystem), Breaker {});
    saveState();
}

namespace {

// Runs `sql` on a read-only connection of its own; its first row "ok" (or any row, for a
// statement that is no check) means healthy.
Guard::Health examine(const QString &path, const char *sql, bool check, const std::atomic_bool *cancel)
{
    using Health = Guard::Health;
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        const Health health = isCorruption(rc) ? Health::damaged : Health::unknown;
        sqlite3_close(db);
        return health;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kQuickCheckBusyTimeoutMs);
    if (cancel) {
        sqlite3_progress_handler(
            db, kCancelPollSteps,
            [](void *flag) { return static_cast<const std::atomic_bool *>(flag)->load() ? 1 : 0; },
            const_cast<std::atomic_bool *>(cancel));
    }
    Health health = Health::unknown;
    sqlite3_stmt *statement = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK && statement) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            // Any row but "ok" is the first problem the check found.
            health = !check || (text && qstrcmp(text, "ok") == 0) ? Health::healthy : Health::damaged;
        } else if (isCorruption(rc)) {
            health = Health::damaged;
        }
    } else if (isCorruption(rc)) {
        health = Health::damaged;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // A cancelled check found nothing either way.
    return cancel && cancel->load() ? Health::unknown : health;
}

} // namespace

Guard::Health Guard::checkDatabase(const QString &path, const std::atomic_bool *cancel)
{
    return examine(path, "PRAGMA quick_check(1);", true, cancel);
}

Guard::Health Guard::checkLength(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Health::unknown;
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return Health::damaged;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    const auto be32 = [bytes](int at) { return qFromBigEndian<quint32>(bytes + at); };
    const int sizeField = qFromBigEndian<quint16>(bytes + 16);
    const qint64 pageSize = sizeField == 1 ? 65536 : sizeField;
    // The page count holds only where its version matches the change counter (a file written by
    // an old version of SQLite may not keep it).
    const qint64 pages = be32(24) == be32(92) ? be32(28) : 0;
    return pages > 0 && file.size() < pages * pageSize ? Health::damaged : Health::healthy;
}

Guard::Health Guard::probeDatabase(const QString &path)
{
    // Reads the header and every page of the schema, as any store's first statement does.
    return examine(path, "SELECT count(*) FROM sqlite_master;", false, nullptr);
}

Guard::Health Guard::runSQLiteHealthCheck(bool forceRepair, const std::atomic_bool *cancel)
{
    if (!forceRepair && isCircuitOpen(Subsystem::clipboardDatabase))
        return Health::unknown;
    const QString database = databasePath();
    if (!QFileInfo::exists(database))
        return Health::unknown;
    const Health health = checkDatabase(database, cancel);
    if (health == Health::unknown)
        return health; // busy, locked, unreadable for now or cancelled: not damage
    if (health == Health::healthy) {
        setRepairPending(false);
        return health;
    }
    bool restored = false;
    if (storesMayBeOpen()) {
        // The stores hold the file open: replacing it under them would lose their committed
        // writes and leave them writing into the moved file. They stop writing at once, and the
        // repair closes them around it.
        requestRepairWhileOpen(QStringLiteral("Resilience: SQLite quick_check failed — writes stopped, repairing now"));
    } else {
        MurmelaLog::error(QStringLiteral("Resilience: SQLite quick_check failed — attempting repair"));
        restored = restoreSQLiteFromBackupIfNeeded();
        rebuildClipboardFTS();
        setRepairPending(false);
    }
    recordFailure(Subsystem::clipboardDatabase, QStringLiteral("quick_check failed"));
    return restored ? Health::healthy : Health::damaged;
}

QList<Remediation> Guard::diagnose(const CrashReportScanner::Signature &crash)
{
    const QString symbols = crash.faultingSymbols.join(QLatin1Char(' '));
    const auto containsAny = [&](std::initializer_list<const char *> needles) {
        return std::any_of(needles.begin(), needles.end(),
            [&](const char *needle) { return symbols.contains(QLatin1String(needle)); });
    };
    QList<Remediation> result;
    if (containsAny({"RecordingHUD", "bringRecordingHUDToFront", "_NSWindowConstructShadowParameters"}))
        result.append(Remediation::logOnly(QStringLiteral("HUD window ordering — reduced shadow reorder")));
    if (containsAny(
            {"ClipboardDatabase", "ClipboardClassifyWorker", "ClipboardSpotlightIndexer", "ClipboardMonitor"})) {
        result.append(Remediation::rebuildClipboardFTS());
        result.append(Remediation::pauseClipboardClassify(300));
        result.append(Remediation::pauseClipboardSpotlight(180));
        result.append(Remediation::logOnly(QStringLiteral("Clipboard SQLite race — serialized gate + FTS rebuild")));
    }
    if (crash.exceptionType == QLatin1String("EXC_BAD_ACCESS") && symbols.contains(QLatin1String("sqlite3")))
        result.append(Remediation::runSQLiteQuickCheck());
    if (result.isEmpty())
        result.append(Remediation::logOnly(QStringLiteral("Unhandled crash signature: ") + symbols.left(180)));
    return result;
}

void Guard::processRecentCrashReports()
{
    QDateTime since;
    QStringList processed;
    {
        std::lock_guard lock(shared().mutex);
        since = loaded().lastProcessedCrashAt.value_or(QDateTime::currentDateTimeUtc().addSecs(-172800));
        processed = loaded().processedIncidentIDs;
    }
    QList<CrashReportScanner::Signature> crashes;
    for (const auto &crash : CrashReportScanner::recentMurmelaCrashes(72)) {
        if (crash.timestamp > since && !processed.contains(crash.incidentID))
            crashes.append(crash);
    }
    if (crashes.isEmpty())
        return;

    std::shared_ptr<CrashTelemetry> telemetry;
    {
        std::lock_guard lock(shared().mutex);
        telemetry = shared().telemetry;
    }
    // The address as stored now, read by a store of its own.
    const QString apiBase = ConfigStore().config().apiBaseURL;
    for (const auto &crash : crashes) {
        applyRemediations(diagnose(crash), crash);
        if (telemetry)
            telemetry->reportCrash(crash, apiBase, telemetry->storedAccessToken());
        std::lock_guard lock(shared().mutex);
        PersistedState &s = loaded();
        s.processedIncidentIDs.append(crash.incidentID);
        if (s.processedIncidentIDs.size() > kMaxProcessedIncidents)
            s.processedIncidentIDs = s.processedIncidentIDs.mid(s.processedIncidentIDs.size() - kMaxProcessedIncidents);
        if (!s.lastProcessedCrashAt || *s.lastProcessedCrashAt < crash.timestamp)
            s.lastProcessedCrashAt = crash.timestamp;
    }
    std::lock_guard lock(shared().mutex);
    saveState();
}

void Guard::scanRecentLogErrors()
{
    QFile file(MurmelaLog::logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    qint64 scanned;
    {
        std::lock_guard lock(shared().mutex);
        scanned = loaded().logScanOffset.value_or(-1);
    }
    // A log shorter than what was scanned has been replaced: start over on its tail.
    if (scanned > size)
        scanned = -1;
    const qint64 start = std::max<qint64>(std::max<qint64>(0, size - kLogTailBytes), scanned);
    if (!file.seek(start))
        return;
    QByteArray tail = file.read(size - start);
    // Whole lines only: a cut in the middle of a line (or of a character) drops that piece, and
    // the line still being written is read on the next tick.
    qsizetype begin = 0;
    if (start > 0 && start != scanned) {
        const qsizetype firstBreak = tail.indexOf('\n');
        begin = firstBreak < 0 ? tail.size() : firstBreak + 1;
    }
    const qsizetype end = tail.lastIndexOf('\n') + 1;
    if (end <= begin)
        return;
    const QStringList lines = QString::fromUtf8(tail.mid(begin, end - begin)).split(QLatin1Char('\n'));
    {
        std::lock_guard lock(shared().mutex);
        loaded().logScanOffset = start + end;
        saveState();
    }

    QStringList errors;
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("[ERROR]")))
            errors.append(line);
    }
    if (errors.size() > kLogErrorLines)
        errors = errors.mid(errors.size() - kLogErrorLines);
    for (const QString &line : errors) {
        if (line.contains(QLatin1String("API health failed")))
            continue;
        if (line.contains(QLatin1String("Clipboard classify skipped")))
            recordFailure(Subsystem::clipboardClassify, QStringLiteral("network"));
        if (line.contains(QLatin1String("SQLite")) || line.contains(QLatin1String("quick_check")))
            recordFailure(Subsystem::clipboardDatabase, QStringLiteral("log pattern"));
        if (line.contains(QLatin1String("Dictation processing watchdog")))
            MurmelaLog::info(QStringLiteral("Resilience: dictation watchdog fired — session reset logged"));
    }
}

void Guard::setClipboardFTSRebuilder(std::function<void()> rebuild)
{
    std::lock_guard lock(shared().mutex);
    shared().rebuildClipboardFTS = std::move(rebuild);
}

void Guard::setCrashTelemetry(std::shared_ptr<CrashTelemetry> telemetry)
{
    std::lock_guard lock(shared().mutex);
    shared().telemetry = std::move(telemetry);
}

Guard::PersistedState Guard::state()
{
    std::lock_guard lock(shared().mutex);
    return loaded();
}

std::optional<Breaker> Guard::breaker(Subsystem subsystem)
{
    std::lock_guard lock(shared().mutex);
    const auto &breakers = loaded().circuitBreakers;
    const auto it = breakers.find(toRaw(subsystem));
    return it == breakers.end() ? std::nullopt : std::optional(*it);
}

std::optional<Guard::RestoreReport> Guard::takeRestoreReport()
{
    std::lock_guard lock(shared().mutex);
    return std::exchange(shared().lastRestore, std::nullopt);
}

void Guard::resetForTesting()
{
    stopPeriodicMonitoring();
    joinRepairThread();
    std::lock_guard lock(shared().mutex);
    shared().state.reset();
    shared().storesMayBeOpen = false;
    shared().lastRestore.reset();
    shared().checkWanted = false;
    shared().startHealth.reset();
    shared().checkGate = {};
    shared().repairRequested = false;
    shared().repairListener = {};
    shared().control = {};
    shared().checkedAtStartBytes = kCheckedAtStartBytes;
    shared().stepHook = {};
    shared().storeCreated = false;
    shared().repairStartListener = {};
}

void Guard::setCheckedAtStartBytesForTesting(qint64 bytes)
{
    std::lock_guard lock(shared().mutex);
    shared().checkedAtStartBytes = bytes;
}

} // namespace murmela
