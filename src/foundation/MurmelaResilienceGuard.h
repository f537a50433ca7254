#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "base/JsonCodec.h"
#include "base/RawValues.h"
#include "foundation/CrashReportScanner.h"

namespace murmela {

// What the guard needs of the account side to report a crash. The account subsystem installs
// the real client; until then nothing is sent.
class CrashTelemetry
{
public:
    virtual ~CrashTelemetry() = default;
    // The stored access token, not refreshed; none when signed out.
    virtual std::optional<QString> storedAccessToken() = 0;
    // Starts sending one crash to the service and returns at once; never throws.
    virtual void reportCrash(
        const CrashReportScanner::Signature &crash, const QString &baseURL, const std::optional<QString> &accessToken)
        = 0;
};

// The workers the guard keeps a circuit breaker for; the raw text is the breaker's key.
enum class ResilienceSubsystem { clipboardDatabase, clipboardClassify, clipboardSpotlight };
MURMELA_RAW_VALUES(ResilienceSubsystem, {ResilienceSubsystem::clipboardDatabase, "clipboardDatabase"},
    {ResilienceSubsystem::clipboardClassify, "clipboardClassify"},
    {ResilienceSubsystem::clipboardSpotlight, "clipboardSpotlight"})

// Repairs known faults without the user: remediations for recent crashes, circuit breakers for
// the clipboard workers, a 90-second log scan, a check of the whole shared SQLite file when there
// is a reason for one (off the main thread), and the restore of a damaged file from its backup.
// State lives in ~/.murmela/resilience-state.json.
class MurmelaResilienceGuard final
{
public:
    MurmelaResilienceGuard() = delete;

    using Subsystem = ResilienceSubsystem;

    // What a restore of the damaged shared file kept, for the user.
    struct RestoreReport
    {
        QStringList keptTables; // read whole from the damaged file
        QStringList partlyKeptTables; // the backup's rows, with those of the damaged file that read
        QStringList backupTables; // as the backup has them
        QDateTime backupTime;
        QString damagedCopy; // where the damaged file is kept
        // Of the tables not read whole: rows read back from their damaged pages, rows as the
        // backup has them, rows that could not be read, and pages of which nothing read.
        int recoveredRows = 0;
        int backupRows = 0;
        int unreadableRows = 0;
        int unreadablePages = 0;
        // The tables of which something was lost (later changes, rows that did not read).
        QStringList lostTables;
        // By table: rows the damaged file's indexes list that neither file gave back.
        QMap<QString, int> lostRows;
        // Tables partly read whose losses could not be counted.
        QStringList uncountedTables;

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("keptTables", &RestoreReport::keptTables),
                field("partlyKeptTables", &RestoreReport::partlyKeptTables),
                field("backupTables", &RestoreReport::backupTables),
                field("backupTime", &RestoreReport::backupTime, DateCoding::ReferenceSeconds),
                field("damagedCopy", &RestoreReport::damagedCopy),
                field("recoveredRows", &RestoreReport::recoveredRows), field("backupRows", &RestoreReport::backupRows),
                field("unreadableRows", &RestoreReport::unreadableRows),
                field("unreadablePages", &RestoreReport::unreadablePages),
                field("lostTables", &RestoreReport::lostTables),
                // Absent from a report an older version kept.
                fieldOr("lostRows", &RestoreReport::lostRows),
                fieldOr("uncountedTables", &RestoreReport::uncountedTables)};
        }
    };

    struct CircuitBreakerState
    {
        qint64 failureCount = 0;
        std::optional<QDateTime> openUntil;
        std::optional<QDateTime> lastFailureAt;

        bool operator==(const CircuitBreakerState &) const = default;
        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {field("failureCount", &CircuitBreakerState::failureCount),
                field("openUntil", &CircuitBreakerState::openUntil, DateCoding::ReferenceSeconds),
                field("lastFailureAt", &CircuitBreakerState::lastFailureAt, DateCoding::ReferenceSeconds)};
        }
    };

    struct PersistedState
    {
        std::optional<QDateTime> lastProcessedCrashAt;
        QStringList processedIncidentIDs;
        QMap<QString, CircuitBreakerState> circuitBreakers;
        // Bytes of murmela.log already scanned, so that a line counts once.
        std::optional<qint64> logScanOffset;
        // A damaged file seen while the stores were open, to be repaired at the next start.
        std::optional<bool> sqliteRepairPending;
        // Set while a run goes on; a start that finds it set follows a run that did not end
        // cleanly.
        std::optional<bool> runInProgress;
        // A rebuilt file finished and not yet announced: what it kept, for a start that finishes
        // a swap a stop cut short.
        std::optional<RestoreReport> sqliteRestore;
        // Set after a start that found no live file or repaired one: until a copy holding as many
        // rows as the backup has replaced it, no copy of fewer rows does.
        std::optional<bool> backupGuarded;

        static auto jsonFields()
        {
            using namespace json;
            return std::tuple {
                field("lastProcessedCrashAt", &PersistedState::lastProcessedCrashAt, DateCoding::ReferenceSeconds),
                field("processedIncidentIDs", &PersistedState::processedIncidentIDs),
                field("circuitBreakers", &PersistedState::circuitBreakers),
                field("logScanOffset", &PersistedState::logScanOffset),
                field("sqliteRepairPending", &PersistedState::sqliteRepairPending),
                field("runInProgress", &PersistedState::runInProgress),
                field("sqliteRestore", &PersistedState::sqliteRestore),
                field("backupGuarded", &PersistedState::backupGuarded)};
        }
    };

    struct Remediation
    {
        enum class Kind {
            pauseClipboardClassify,
            pauseClipboardSpotlight,
            logOnly,
            rebuildClipboardFTS,
            restoreSQLiteFromBackup,
            runSQLiteQuickCheck,
        };
        Kind kind;
        double seconds = 0; // the pauses
        QString text; // logOnly

        bool operator==(const Remediation &) const = default;
        static Remediation pauseClipboardClassify(double s) { return {Kind::pauseClipboardClassify, s, {}}; }
        static Remediation pauseClipboardSpotlight(double s) { return {Kind::pauseClipboardSpotlight, s, {}}; }
        static Remediation logOnly(const QString &t) { return {Kind::logOnly, 0, t}; }
        static Remediation rebuildClipboardFTS() { return {Kind::rebuildClipboardFTS, 0, {}}; }
        static Remediation restoreSQLiteFromBackup() { return {Kind::restoreSQLiteFromBackup, 0, {}}; }
        static Remediation runSQLiteQuickCheck() { return {Kind::runSQLiteQuickCheck, 0, {}}; }
    };

    // What the guard needs of the stores of the shared file to repair it while they run: stop
    // every writer of it at once (and let them write again), and close every store's connection
    // around a repair, opening them again after it.
    struct StoreControl
    {
        std::function<void(bool stopped)> stopWriters;
        std::function<bool(const std::function<bool()> &repair)> withStoresClosed;
        // Waits for a statement of the stores under way (any thread).
        std::function<void()> settle;
    };
    static void setStoreControl(StoreControl control);
    // Told on the main thread after a repair made while the stores were open, once the file is
    // restored or takes writes again (takeRestoreReport() says which).
    static void setRepairListener(std::function<void()> listener);

    // What a quick check of the shared file found.
    enum class Health { healthy, damaged, unknown };

    // Start-up, before any store opens the shared file: crash remediations, then a look at the
    // file's header and schema, which may restore it from its backup. The whole file is checked
    // here only when damage was seen before (a repair is pending); after a run that did not end
    // cleanly it is checked in the background once the monitoring starts.
    static void bootstrap();
    // After the windows are up: the log scan every 90 s on the main thread, and the check of the
    // whole file on a thread of its own, at once when the start wanted one and then every
    // kPeriodicCheckHours.
    static void startPeriodicMonitoring();
    // Stops the timers and cancels a check under way, waiting for its thread.
    static void stopPeriodicMonitoring();
    // At quit: monitoring stopped, and the run recorded as ended cleanly.
    static void endRun();
    // Whether a check of the whole file is due at the next start of the monitoring.
    static bool backgroundCheckWanted();
    // True while a background check runs.
    static bool backgroundCheckRunning();
    // A statement reported a damaged file. Before the stores open, the start repairs it; while they
    // are open every writer is stopped at once and the repair is queued on the main thread (and
    // persisted, so that a run that ends first leaves it to the next start).
    static void noteCorruption();
    // Whether a repair waits for repairNow().
    static bool repairRequested();
    // Main thread: the waiting repair, the stores' connections closed around its swap. A file
    // that could not be restored stays refused to every writer. True when the file is sound after it.
    static bool repairNow();
    // The same while the application runs: the check and the rebuild on a thread of their own
    // (the writers stay stopped), the swap on the main thread once the rebuilt file is finished,
    // so that the windows, the hand-over and the dictation go on answering meanwhile.
    static void repairInBackground();
    // True while that repair's thread runs.
    static bool repairRunning();
    // Told on the main thread as a repair made while the stores are open begins.
    static void setRepairStartListener(std::function<void()> listener);
    // Files up to this size are checked whole before the stores open: the check costs a few
    // tenths of a second at most. A larger one is checked for a cut end and then in the background.
    static constexpr qint64 kCheckedAtStartBytes = qint64(64) << 20;
    // Whether the start found `path` (the shared file) damaged and could not restore it: the
    // stores that open after it take it as their own check's verdict.
    static bool knownDamaged(const QString &path);
    // Whether `path` is the shared file the guard looks after.
    static bool knownPath(const QString &path);
    static constexpr int kPeriodicCheckHours = 24;

    // Breakers; safe from any thread.
    static bool isCircuitOpen(Subsystem subsystem);
    static void recordFailure(Subsystem subsystem, const std::optional<QString> &error = std::nullopt);
    static void recordSuccess(Subsystem subsystem);

    // Checks the shared file. Damage found before the stores opened is repaired at once; after
    // that it is logged and repaired at the next start. `forceRepair` runs the check even while
    // the database breaker is open.
    // `cancel`, when set while it runs, ends it without a verdict.
    // Answers what the check found (healthy after a restore).
    static Health runSQLiteHealthCheck(bool forceRepair, const std::atomic_bool *cancel = nullptr);
    // The quick check of one file on a read-only connection of its own. `cancel`, when set
    // while it runs, ends it with the answer unknown.
    static Health checkDatabase(const QString &path, const std::atomic_bool *cancel = nullptr);
    // The header and schema of one file only: what an open reads anyway.
    static Health probeDatabase(const QString &path);
    // Whether the file is shorter than the pages its header counts (a cut end), from its header.
    static Health checkLength(const QString &path);

    static QList<Remediation> diagnose(const CrashReportScanner::Signature &crash);
    static void processRecentCrashReports();
    static void scanRecentLogErrors();

    // What the clipboard subsystem offers for repairs; until it exists the rebuild does nothing.
    static void setClipboardFTSRebuilder(std::function<void()> rebuild);
    static void setCrashTelemetry(std::shared_ptr<CrashTelemetry> telemetry);

    // Whether the backup may be renewed in this run: not in the start that created the store.
    static bool backupRenewalAllowed();
    // Whether a copy of the shared file with fewer rows than the backup must leave the backup as
    // it is (after a start that found no live file or repaired one); released once a copy with
    // as many rows has replaced it.
    static bool backupGuarded();
    static void releaseBackupGuard();

    // The steps of a repair's swap, for tests that stop the process at one of them.
    enum class RepairStep {
        rebuilt, // the rebuilt file is finished as murmela.sqlite.restoring
        damagedKept, // the damaged file (and its log) also bear the name it is kept by
        swapped, // the rebuilt file is the live one
    };
    // Runs after each step of a swap; a test's hook throws to end the process there, as a kill
    // would (nothing after it runs).
    static void setRepairStepHookForTesting(std::function<void(RepairStep)> hook);

    // The restore this start made, once; none when it made none.
    static std::optional<RestoreReport> takeRestoreReport();

    static PersistedState state();
    static std::optional<CircuitBreakerState> breaker(Subsystem subsystem);
    // Runs on the check's thread before each background check (tests hold it there).
    static void setBackgroundCheckGateForTesting(std::function<void()> gate);
    // Files above `bytes` count as large: the start checks them for a cut end only (tests).
    static void setCheckedAtStartBytesForTesting(qint64 bytes);
    // Forgets the loaded state and the start-up phase, so that the next use reads the file again.
    static void resetForTesting();
    static QString stateFilePath();
};

} // namespace murmela
