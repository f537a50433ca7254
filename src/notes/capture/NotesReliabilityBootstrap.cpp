/*
 * Wraps another start-up step and adds crash recovery of recordings: opening installs the shared
 * register, and the last step starts the recovery as a detached coroutine.
 */
#include "notes/capture/NotesReliabilityBootstrap.h"

#include "base/Coro.h"
#include "base/MurmelaLog.h"

namespace murmela {

NotesReliabilityBootstrap::NotesReliabilityBootstrap(
    std::shared_ptr<NotesStartup> notes, std::function<LocalEngine &()> engine)
    : m_notes(std::move(notes))
    , m_engine(std::move(engine))
{
}

NotesReliabilityBootstrap::~NotesReliabilityBootstrap()
{
    // The shared pointer is cleared only while it still names this register, so a different one
    // installed since is left in place.
    if (m_recovery && NotesCaptureRecovery::shared() == m_recovery.get())
        NotesCaptureRecovery::setShared(nullptr);
}

bool NotesReliabilityBootstrap::openNotesDatabase()
{
    if (!m_notes->openNotesDatabase())
        return false;
    if (!m_recovery) {
        m_recovery = std::make_unique<NotesCaptureRecoveryStore>();
        // Copied at this point, so the callback must be set before the database is opened.
        m_recovery->onRecordingsKept = onRecordingsKept;
        NotesCaptureRecovery::setShared(m_recovery.get());
    }
    return true;
}

void NotesReliabilityBootstrap::runReliabilityBootstrap()
{
    m_notes->runReliabilityBootstrap();
    if (voiceLibraryPasses)
        voiceLibraryPasses();
    startRecovery();
}

void NotesReliabilityBootstrap::startRecovery()
{
    // The detached coroutine goes on using this object after the call returns, so the object must
    // outlive it.
    detach(recoverInBackground(), QStringLiteral("voice-note recovery"));
}

QCoro::Task<void> NotesReliabilityBootstrap::recoverInBackground()
{
    QCoro::Task<int> recovery = recover();
    co_await std::move(recovery);
}

QCoro::Task<int> NotesReliabilityBootstrap::recover()
{
    if (!m_recovery)
        co_return 0;
    QCoro::Task<int> recovery = m_recovery->recoverOrphanWAVs(m_engine());
    const int recovered = co_await std::move(recovery);
    if (recovered > 0)
        MurmelaLog::info(QStringLiteral("Notes reliability: recovered %1 voice note(s) from crash").arg(recovered));
    co_return recovered;
}

} // namespace murmela
