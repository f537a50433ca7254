#pragma once

#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "notes/capture/NotesCaptureRecoveryStore.h"
#include "startup/StartupMigration.h"

namespace murmela {

class LocalEngine;

// The notes' start-up step around the notes side it is given: once the notes database is open the
// recovery register of voice-note recordings is installed (NotesCaptureRecovery::shared()); at the
// end of the migration the outbox is replayed (by the notes side), the voice library's start-up
// passes are started and the recordings a crash left are recovered in the background. Main
// thread.
class NotesReliabilityBootstrap final : public NotesStartup
{
public:
    // `engine` is asked for the on-device engine when a recovery runs.
    NotesReliabilityBootstrap(std::shared_ptr<NotesStartup> notes, std::function<LocalEngine &()> engine);
    ~NotesReliabilityBootstrap() override;

    bool openNotesDatabase() override;
    void runReliabilityBootstrap() override;

    // The register, once the database is open; null before.
    NotesCaptureRecoveryStore *recovery() const { return m_recovery.get(); }
    /// Runs the recovery now, in the background, and logs what it recovered.
    void startRecovery();
    /// The recovery, awaited; how many notes it saved (or queued).
    QCoro::Task<int> recover();

    // Handed to the register when it is made (NotesCaptureRecoveryStore::onRecordingsKept).
    std::function<void(int count, const QString &folder)> onRecordingsKept;
    // The voice library's passes, started once the outbox has been replayed; none: skipped.
    std::function<void()> voiceLibraryPasses;

private:
    QCoro::Task<void> recoverInBackground();

    std::shared_ptr<NotesStartup> m_notes;
    std::function<LocalEngine &()> m_engine;
    std::unique_ptr<NotesCaptureRecoveryStore> m_recovery;
};

} // namespace murmela
