#pragma once

#include <optional>

#include <QString>

namespace murmela {

// The crash-recovery register of voice-note recordings: a recording handed in here survives
// until the note it belongs to is saved or discarded. Main thread.
class NotesCaptureRecovery
{
public:
    virtual ~NotesCaptureRecovery();

    /// Copies the WAV at `sourceWav` into the recovery folder and records it as pending for
    /// `folderId`; its id, or none when the copy failed (logged).
    virtual std::optional<QString> registerCapture(const QString &sourceWav, const QString &folderId) = 0;
    /// Forgets the pending capture `id` and its copy; never fails.
    virtual void clear(const QString &id) = 0;

    // The installed register; without one nothing is registered (and nothing said to be).
    static NotesCaptureRecovery *shared();
    static void setShared(NotesCaptureRecovery *recovery);
};

} // namespace murmela
