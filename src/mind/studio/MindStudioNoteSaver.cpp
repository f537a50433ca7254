/*
 * Sends a note's latest text to the service through a single loop, pump(), which the debounce
 * timer, flush() and saveNow() start only when none is running. m_dirty says that text is still to
 * be sent, m_inFlight that a loop is running, and idle() wakes those waiting for it to end. The
 * coroutines hold a QPointer to the saver and test it after each wait, since the object may be
 * destroyed meanwhile.
 */
#include "mind/studio/MindStudioNoteSaver.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

#include "base/Coro.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

MindStudioNoteSaver::MindStudioNoteSaver(QString artifactID, QString untitled, QObject *parent)
    : QObject(parent)
    , m_id(std::move(artifactID))
    , m_untitled(std::move(untitled))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDebounceMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // When a loop is already running, nothing needs starting: it sees m_dirty and sends the
        // new text itself.
        if (!m_inFlight)
            detach(pump(), QStringLiteral("Mind note autosave"));
    });
}

void MindStudioNoteSaver::edit(const QString &title, const QString &body)
{
    m_title = title;
    m_body = body;
    m_dirty = true;
    // Starting a running timer restarts it: edits at 0 and 500 ms lead to one save at 1300 ms.
    m_timer.start();
}

QCoro::Task<void> MindStudioNoteSaver::waitIdle()
{
    QPointer<MindStudioNoteSaver> self(this);
    // Checked again after each signal, as another caller woken by the same idle() may already have
    // started a new loop.
    while (self && m_inFlight) {
        auto pendingQCoro = qCoro(this, &MindStudioNoteSaver::idle);
        co_await std::move(pendingQCoro);
    }
}

QCoro::Task<void> MindStudioNoteSaver::flush()
{
    m_timer.stop();
    QPointer<MindStudioNoteSaver> self(this);
    if (m_inFlight) {
        auto pendingWaitIdle = waitIdle();
        co_await std::move(pendingWaitIdle);
    }
    // The loop just waited for may have sent the edit already, so both flags are read anew.
    if (self && m_dirty && !m_inFlight) {
        auto pendingPump = pump();
        co_await std::move(pendingPump);
    }
}

QCoro::Task<bool> MindStudioNoteSaver::saveNow()
{
    m_timer.stop();
    // Forces a request even when nothing was edited since the last save.
    m_dirty = true;
    QPointer<MindStudioNoteSaver> self(this);
    if (m_inFlight) {
        auto pendingWaitIdle = waitIdle();
        co_await std::move(pendingWaitIdle);
    }
    if (!self)
        co_return false;
    if (m_dirty && !m_inFlight) {
        auto pendingPump = pump();
        co_await std::move(pendingPump);
    }
    // Without a session, or after a failure, m_dirty is still set, so the answer is false.
    co_return self &&m_lastOk && !m_dirty;
}

QCoro::Task<void> MindStudioNoteSaver::pump()
{
    QPointer<MindStudioNoteSaver> self(this);
    // Set before the first suspension, so that a call arriving while the session is being fetched
    // starts no second loop.
    m_inFlight = true;
    while (self && m_dirty) {
        auto pendingMindHostSession = mindHostSession();
        const std::optional<MindHostSession> session = co_await std::move(pendingMindHostSession);
        if (!self)
            co_return;
        // Leaves m_dirty set and emits no failed(); the text waits for the next edit, flush() or
        // saveNow().
        if (!session)
            break;
        const QString title = m_title.trimmed().isEmpty() ? m_untitled : m_title;
        MindClient::ArtifactPatch patch {title, m_body, std::nullopt};
        // Cleared before the request, not after: an edit made while it is under way sets it again,
        // and the loop then sends that text too.
        m_dirty = false;
        try {
            auto pendingPatchArtifact = MindClient::patchArtifact(session->baseURL, session->token, m_id, patch);
            const MindClient::Artifact reply = co_await std::move(pendingPatchArtifact);
            if (!self)
                co_return;
            m_lastOk = true;
            Q_EMIT saved(reply);
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            m_lastOk = false;
            // Kept unsaved so that the next edit or the close sends it again.
            m_dirty = true;
            Q_EMIT failed(mindFailureText(error, QStringLiteral("Mind note autosave")));
            break;
        }
    }
    if (!self)
        co_return;
    // Must come before idle(), because waiters test this flag when they wake and would otherwise
    // go on waiting.
    m_inFlight = false;
    Q_EMIT idle();
}

} // namespace murmela

#include "moc_MindStudioNoteSaver.cpp"
