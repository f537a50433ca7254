/*
 * Runs one studio generation as a coroutine: it starts a job, polls it, fetches the finished
 * artifact and reports each step through the sink's callbacks. The shared cancel flag is looked at
 * after each await of that path, and its wake callback cuts the wait between two polls short. Jobs
 * the service still works on when a run lets go of them enter a process-wide list, which later
 * panes can read and ask about duplicates. A 503 leaves the polling path for a single direct
 * request, made after the try block has ended.
 */
#include "mind/studio/MindStudioRun.h"

#include <QElapsedTimer>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

void MindStudioCancel::cancel(MindStudioStopReason reason)
{
    // The first reason stays. A pane that goes away after the user's cancel does not turn the
    // reason into PaneGone, so that job is not kept as pending.
    if (m_reason)
        return;
    m_reason = reason;
    // The callback is taken out of the member before it runs, so it runs at most once and may
    // itself call onCancel().
    if (auto wake = std::exchange(m_wake, {}))
        wake();
}

void MindStudioCancel::onCancel(std::function<void()> wake)
{
    // With the flag already set, cancel() would return early and never call a stored callback, so
    // it runs here. An empty `wake` falls through and clears the stored one.
    if (m_reason && wake) {
        wake();
        return;
    }
    m_wake = std::move(wake);
}

namespace {

class SystemStudioClock final : public MindStudioClock
{
public:
    SystemStudioClock() { m_started.start(); }
    qint64 nowMs() const override { return m_started.elapsed(); }
    QCoro::Task<void> sleep(qint64 ms, std::shared_ptr<MindStudioCancel> cancel) override
    {
        if (cancel && cancel->isCancelled())
            co_return;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setInterval(int(ms));
        timer.start();
        // A cancel does not resume the coroutine from inside cancel(): it restarts the timer with
        // 0 ms, and the timeout comes from the event loop.
        if (cancel)
            cancel->onCancel([&timer] { timer.start(0); });
        co_await timer;
        // The callback refers to the local timer, so it must be gone before the timer is;
        // otherwise a later cancel would start a destroyed object.
        if (cancel)
            cancel->onCancel({});
    }

private:
    QElapsedTimer m_started;
};

// Sink members may be unset, and calling an empty std::function throws std::bad_function_call.
template <typename F, typename... A> void call(const F &function, A &&...arguments)
{
    if (function)
        function(std::forward<A>(arguments)...);
}

bool isServiceBusy(const std::exception &error)
{
    // The pointer form of dynamic_cast gives null for other exception types, which then count as
    // not busy. The domain is compared too, because 503 means this only among the client's own
    // errors.
    const auto *own = dynamic_cast<const Error *>(&error);
    return own && own->domain() == QLatin1String(MindClient::kErrorDomain) && own->code() == 503;
}

// Leaves a job that the service goes on with to the notebook's later panes.
void keepPending(const MindStudioRunRequest &request, const std::optional<MindClient::ArtifactJob> &job)
{
    if (job && MindStudioKinds::isActive(*job))
        MindStudioPendingJobs::shared().add({request.notebookID, request.type, request.opts, *job});
}

// Thrown by checkCancel in generate() to leave the polling path from any depth. It does not derive
// from std::exception, so the general handler cannot report it as a failure.
struct Cancelled
{
};

// The parameters are references into the frame of generate(), which awaits this task to its end,
// so they stay valid across the suspension. Errors are caught here because the call lies outside
// the try block of generate().
QCoro::Task<void> direct(const MindStudioRunRequest &request, const MindStudioRunSink &sink,
    const std::shared_ptr<MindStudioCancel> &cancel, const MindHostSession &session, const QByteArray &body)
{
    call(sink.setActiveJob, std::nullopt);
    call(sink.setGeneratingLabel, MindStudioKinds::generatingText(request.type));
    call(sink.setBusy, true);
    try {
        auto pendingGenerateArtifact
            = MindClient::generateArtifact(session.baseURL, session.token, request.notebookID, body);
        const MindClient::Artifact artifact = co_await std::move(pendingGenerateArtifact);
        if (!cancel->isCancelled())
            call(sink.artifactArrived, artifact);
    } catch (const std::exception &error) {
        if (!cancel->isCancelled())
            call(sink.setError, mindFailureText(error, QStringLiteral("Mind studio run")));
    }
}

} // namespace

MindStudioClock &MindStudioClock::system()
{
    // Created at first use, which is also when its time starts at 0; only differences between two
    // nowMs() values have a meaning.
    static SystemStudioClock clock;
    return clock;
}

MindStudioPendingJobs &MindStudioPendingJobs::shared()
{
    static MindStudioPendingJobs jobs;
    return jobs;
}

QList<MindStudioPendingJobs::Entry> MindStudioPendingJobs::entries(const QString &notebookID) const
{
    QList<Entry> found;
    for (const Entry &entry : m_entries)
        if (entry.notebookID == notebookID)
            found.append(entry);
    return found;
}

void MindStudioPendingJobs::add(Entry entry)
{
    // Copied first, since the entry is moved into the list before the signal needs the notebook's
    // id.
    const QString notebook = entry.notebookID;
    // Adding a job that is already listed replaces its entry, so an id occurs once per notebook.
    remove(notebook, entry.job.id);
    m_entries.append(std::move(entry));
    Q_EMIT changed(notebook);
}

void MindStudioPendingJobs::remove(const QString &notebookID, const QString &jobID)
{
    const auto removed = m_entries.removeIf(
        [&](const Entry &entry) { return entry.notebookID == notebookID && entry.job.id == jobID; });
    if (removed > 0)
        Q_EMIT changed(notebookID);
}

bool MindStudioPendingJobs::blocks(
    const QString &notebookID, const QString &type, const MindStudioGenerateOpts &opts) const
{
    for (const Entry &entry : m_entries)
        if (entry.notebookID == notebookID && entry.type == type && entry.opts.sendsSameAs(opts))
            return true;
    return false;
}

void MindStudioPendingJobs::clear()
{
    m_entries.clear();
}

namespace MindStudioRun {

namespace {

int g_inFlight = 0;

// Counts a run from its start to its end, whichever way it ends.
struct InFlight
{
    // Copying is deleted because a second object would lower the count twice for one run.
    InFlight() { ++g_inFlight; }
    ~InFlight() { --g_inFlight; }
    InFlight(const InFlight &) = delete;
    InFlight &operator=(const InFlight &) = delete;
};

} // namespace

int inFlight()
{
    return g_inFlight;
}

// Request, sink and cancel flag are taken by value, so the coroutine's frame owns them after the
// caller's arguments are gone. The clock is a bare pointer and must outlive the run.
QCoro::Task<void> generate(MindStudioRunRequest request, MindStudioRunSink sink,
    std::shared_ptr<MindStudioCancel> cancel, MindStudioClock *clock)
{
    const InFlight counted;
    if (!cancel)
        cancel = std::make_shared<MindStudioCancel>();
    if (!clock)
        clock = &MindStudioClock::system();
    auto pendingMindHostSession = mindHostSession();
    const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
    // Nothing has been sent to the sink yet, so this exit has no pane state to undo.
    if (!session || cancel->isCancelled())
        co_return;

    call(sink.setBusy, true);
    call(sink.setGeneratingLabel, std::nullopt);
    call(sink.setActiveJob, std::nullopt);
    call(sink.setError, std::nullopt);
    const QByteArray body = mindStudioGenerateBody(request.type, request.opts);
    // Declared outside the try block so that the Cancelled handler still sees the last state the
    // service reported.
    std::optional<MindClient::ArtifactJob> known;
    // C++ allows no co_await inside a catch handler, so the handler only sets this flag and the
    // direct request follows below.
    bool fallBack = false;
    try {
        const auto checkCancel = [&] {
            if (cancel->isCancelled())
                throw Cancelled {};
        };
        auto pendingStartArtifactJob
            = MindClient::startArtifactJob(session->baseURL, session->token, request.notebookID, body);
        // Stored before the cancel check: if the pane went away during this request, the started
        // job can still be kept as pending.
        known = co_await std::move(pendingStartArtifactJob);
        checkCancel();
        call(sink.setActiveJob, known);
        call(sink.setBusy, false);

        // The first poll goes out at once, so a job that is already done costs no wait.
        const qint64 deadline = clock->nowMs() + kDeadlineMs;
        bool final = false;
        // A copy, because each poll overwrites `known`.
        const QString jobID = known->id;
        // With answers that take no time, polls go out at 0, 2000 and so on up to 118000 ms, 60 in
        // all. Request time counts against the deadline too, so real runs make fewer.
        while (clock->nowMs() < deadline) {
            checkCancel();
            auto pendingFetchArtifactJob
                = MindClient::fetchArtifactJob(session->baseURL, session->token, request.notebookID, jobID);
            known = co_await std::move(pendingFetchArtifactJob);
            checkCancel();
            call(sink.setActiveJob, known);
            if (known->isFinal()) {
                final = true;
                break;
            }
            auto pendingSleep = clock->sleep(kPollIntervalMs, cancel);
            co_await std::move(pendingSleep);
        }
        // The deadline can end the loop right after a sleep that was cancelled. Without this check
        // a job the user cancelled would be added to the pending list.
        checkCancel();
        if (!final) {
            // Still queued or running: the service goes on, so this is no failure. The pane shows
            // the job as still generating and refuses a duplicate until a reload sees it end.
            MindStudioPendingJobs::shared().add({request.notebookID, request.type, request.opts, *known});
            call(sink.setActiveJob, std::nullopt);
        } else if (known->status == u"cancelled") {
            // A job the service reports as cancelled gives neither an artifact nor an error text.
            call(sink.setActiveJob, std::nullopt);
        } else if (const auto failure = known->terminalError()) {
            throw *failure;
        } else {
            auto pendingGetArtifact = MindClient::getArtifact(session->baseURL, session->token, *known->artifact_id);
            const MindClient::Artifact artifact = co_await std::move(pendingGetArtifact);
            checkCancel();
            call(sink.artifactArrived, artifact);
            call(sink.setActiveJob, std::nullopt);
            call(sink.setError, std::nullopt);
        }
    } catch (const Cancelled &) {
        // Only a vanished pane leaves its job to later ones; after a user's cancel the job is not
        // listed.
        if (cancel->reason() == MindStudioStopReason::PaneGone)
            keepPending(request, known);
        call(sink.setActiveJob, std::nullopt);
        call(sink.setGeneratingLabel, std::nullopt);
    } catch (const MindClient::ArtifactJobTerminalError &error) {
        call(sink.setActiveJob, std::nullopt);
        if (error.errorCase() != MindClient::ArtifactJobTerminalError::Case::Cancelled)
            call(sink.setError, mindFailureText(error, QStringLiteral("Mind studio run")));
    } catch (const std::exception &error) {
        // A request that fails after the cancel is not shown as an error and does not start the
        // direct generation.
        if (cancel->isCancelled()) {
            call(sink.setActiveJob, std::nullopt);
        } else if (isServiceBusy(error)) {
            fallBack = true;
        } else {
            call(sink.setActiveJob, std::nullopt);
            call(sink.setError, mindFailureText(error, QStringLiteral("Mind studio run")));
        }
    }
    if (fallBack) {
        auto pendingDirect = direct(request, sink, cancel, *session, body);
        co_await std::move(pendingDirect);
    }
    // Reached after success, after each handler and after the fallback, so the busy state that
    // direct() raises again also ends here.
    call(sink.setBusy, false);
    call(sink.setGeneratingLabel, std::nullopt);
}

} // namespace MindStudioRun

} // namespace murmela

#include "moc_MindStudioRun.cpp"
