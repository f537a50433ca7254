#include "notes/NotesCaptureStructuring.h"

namespace murmela {

// Leaves the note as it was captured until the assistance exists.
QCoro::Task<void> NotesCaptureStructuring::structureCapturedNote(QString noteID, QString text)
{
    Q_UNUSED(noteID)
    Q_UNUSED(text)
    co_return;
}

QCoro::Task<void> NotesCaptureStructuring::summarizeNote(QString noteID)
{
    Q_UNUSED(noteID)
    co_return;
}

} // namespace murmela
