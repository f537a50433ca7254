#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace murmela::test {

// One call the fault library counted: its number, the call, the file, and whether it failed.
struct CountedCall
{
    quint64 number = 0;
    QString call;
    QString path;
    bool failed = false;
};

// A scripted user action the walker runs again and again, each time in a fresh home: started,
// what was there before put in place, the action done with the library counting (or failing one
// call), the application ended, then started again without the library and judged.
class FaultAction
{
public:
    virtual ~FaultAction() = default;

    virtual QString name() const = 0;
    // A fresh home with the application started there, `environment` set over its own; then
    // what the action must not lose put in place. Empty, or why not.
    virtual QString start(const QMap<QString, QString> &environment) = 0;
    // The action itself. Empty, or why it did not go through.
    virtual QString perform() = 0;
    // Ends the application as a session does: its exit code, none when it crashed or hung.
    virtual std::optional<int> end() = 0;
    // The application started again in the same home, without the library. Empty, or why not.
    virtual QString restart() = 0;
    // The texts of the notices the application posted since start(), "summary — body". Those a
    // run without a fault posts too (a start's "Ready") tell nothing of a failed write.
    virtual QStringList notices() const = 0;
    // In the restarted application: what was there before the action, and the action's work;
    // workKept() is asked once before the application ends too.
    virtual bool beforeKept() = 0;
    virtual bool workKept() = 0;
    // The same action again in the restarted application, judged by its own work. Empty when
    // that was kept, else what went wrong.
    virtual QString again() = 0;
    // Where the action's files are: the library counts only below it.
    virtual QString home() const = 0;
    // Folders below the home whose writes do not count (its log, caches), relative to it.
    virtual QStringList excluded() const { return {}; }
};

// What one failed call led to: empty findings when the work was kept or the user told.
struct FaultPoint
{
    quint64 number = 0;
    QString call;
    QString path;
    // False when the run that was to fail it made fewer calls.
    bool reached = false;
    // "kept", or "told: " and the first notice when the work was not kept.
    QString outcome;
    QStringList findings;
};

struct FaultWalkResult
{
    QString action;
    // The calls the action made in the run that only counted.
    quint64 calls = 0;
    QList<FaultPoint> points;
    // Why the walk could not be made (the action failed without a fault); empty when it was.
    QString error;

    qsizetype findings() const;
};

// Walks one action: counts its calls, then fails every `every`-th of them in turn (the first,
// then each `every` on), with `error` ("ENOSPC" or "EIO").
class FaultWalk final
{
public:
    // `library`: the built preload library.
    explicit FaultWalk(const QString &library);

    // Called with a line for each run as it ends.
    void setProgress(const std::function<void(const QString &)> &progress) { m_progress = progress; }

    FaultWalkResult walk(FaultAction &action, quint64 every = 1, const QString &error = QStringLiteral("ENOSPC"),
        const std::optional<quint64> &only = std::nullopt);

    // The calls the library logged in `ledger`, by number.
    static QList<CountedCall> readLedger(const QString &ledger);
    // The environment that loads `library` failing call `failAt` (0: none) below `prefix` (empty:
    // the home of the process), counting only once `arm` exists (empty: from the start).
    static QMap<QString, QString> environment(const QString &library, const QString &ledger, quint64 failAt,
        const QString &error, const QString &arm = {}, const QString &prefix = {}, const QStringList &excluded = {});
    // A table of the results: action, calls, points failed and each point with a finding.
    static QString table(const QList<FaultWalkResult> &results);

private:
    // One run of the action with `failAt` failed (0: counted only); its calls, and what went
    // wrong in `findings`.
    QList<CountedCall> run(
        FaultAction &action, quint64 failAt, const QString &error, QStringList &findings, QString *outcome = nullptr);
    QStringList judge(FaultAction &action, const QList<CountedCall> &calls, bool keptWhileRunning, QString *outcome);

    QString m_library;
    QTemporaryDir m_work;
    int m_runs = 0;
    // The notices of the run without a fault, each as often as it came.
    QStringList m_usualNotices;
    std::function<void(const QString &)> m_progress;
};

// Whether a notice's text says that something was not kept: only such a notice tells of a lost work.
bool saysNotKept(const QString &notice);

// Whether the 16-bit PCM WAV at `path` holds the whole of a sound played into it followed by
// silence: its last loud sample has at least `silenceMs` of the file after it. A recording that a
// failed write cut short ends within the sound or before it.
bool holdsWholeSound(const QString &path, int silenceMs);

// Whether the file at `path` is whole for its kind: a JSON file parses, an SQLite database
// passes its integrity check. Empty when it is (or is of no kind checked), else what is wrong.
QString fileDamage(const QString &path);

} // namespace murmela::test
