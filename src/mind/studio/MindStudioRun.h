#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "mind/records/ArtifactJob.h"
#include "mind/records/ArtifactRecords.h"
#include "mind/studio/MindStudioKinds.h"

namespace murmela {

// Why a run was told to stop: the user cancelled it (or started another), or its pane went away.
enum class MindStudioStopReason { User, PaneGone };

// The cancel flag of one run. Setting it wakes a run that sleeps between polls.
class MindStudioCancel
{
public:
    bool isCancelled() const { return m_reason.has_value(); }
    std::optional<MindStudioStopReason> reason() const { return m_reason; }
    void cancel(MindStudioStopReason reason = MindStudioStopReason::User);
    // Runs `wake` once when the flag is set (at once when it already is); replaces an earlier one.
    void onCancel(std::function<void()> wake);

private:
    std::optional<MindStudioStopReason> m_reason;
    std::function<void()> m_wake;
};

// The time a run counts its deadline in and the way it waits, so that a test can pass two
// minutes at once.
class MindStudioClock
{
public:
    virtual ~MindStudioClock() = default;
    // A monotonic time in milliseconds.
    virtual qint64 nowMs() const = 0;
    // Waits `ms`, or less when `cancel` is set meanwhile.
    virtual QCoro::Task<void> sleep(qint64 ms, std::shared_ptr<MindStudioCancel> cancel) = 0;
    static MindStudioClock &system();
};

// Where a run puts what it learns: the pane's state. Each call may be empty; the pane's own
// calls check that the pane and this run are still current.
struct MindStudioRunSink
{
    std::function<void(bool)> setBusy;
    std::function<void(const std::optional<QString> &)> setGeneratingLabel;
    std::function<void(const std::optional<MindClient::ArtifactJob> &)> setActiveJob;
    std::function<void(const std::optional<QString> &)> setError;
    // The finished artifact: inserted first, selected and previewed; the error is cleared.
    std::function<void(const MindClient::Artifact &)> artifactArrived;
};

struct MindStudioRunRequest
{
    QString notebookID;
    QString type;
    MindStudioGenerateOpts opts;
};

// Jobs that outlasted the time a run follows them, or the pane that started them: the service
// still works on them. A notebook's pane shows them as still generating and starts no duplicate
// of one; a reload that finds them ended forgets them.
class MindStudioPendingJobs final : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        QString notebookID;
        QString type;
        MindStudioGenerateOpts opts;
        MindClient::ArtifactJob job;
    };

    static MindStudioPendingJobs &shared();

    QList<Entry> entries(const QString &notebookID) const;
    void add(Entry entry);
    void remove(const QString &notebookID, const QString &jobID);
    // A pending job of the notebook with the same kind and sent options.
    bool blocks(const QString &notebookID, const QString &type, const MindStudioGenerateOpts &opts) const;
    void clear();

Q_SIGNALS:
    void changed(const QString &notebookID);

private:
    QList<Entry> m_entries;
};

namespace MindStudioRun {

inline constexpr qint64 kPollIntervalMs = 2000;
inline constexpr qint64 kDeadlineMs = 120000;

// One generation from start to end: starts the job, polls it every 2 s for at most 120 s and
// fetches the artifact; a 503 switches to one direct generation. Throws nothing; every outcome
// ends in `sink`. A job still queued or running at the deadline is not an error: it goes to
// MindStudioPendingJobs, as does a job whose pane went away.
QCoro::Task<void> generate(MindStudioRunRequest request, MindStudioRunSink sink,
    std::shared_ptr<MindStudioCancel> cancel, MindStudioClock *clock = nullptr);
// How many runs have not ended yet, those whose pane went away included.
int inFlight();

} // namespace MindStudioRun

} // namespace murmela
