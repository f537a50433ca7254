#pragma once

#include <QString>

#include "app/capture/CaptureRequests.h"

namespace murmela {

// The notifications by which a note capture reaches the application delegate, which observes
// them on the main thread (setupNotesCaptureObservers).
inline const QString kNotesOpenNotification = QStringLiteral("murmela.openNotes");
inline const QString kNotesQuickCaptureNotification = QStringLiteral("murmela.notesQuickCapture");
inline const QString kNotesSaveTextNotification = QStringLiteral("murmela.saveNoteText");
inline const QString kNotesAppendToLastNotification = QStringLiteral("murmela.appendToLastNote");

// Turns a capture request into its notification, so that whoever asks for a capture needs none
// of the code that performs it.
class NotesCapturePipeline final
{
public:
    NotesCapturePipeline() = delete;

    /// Posts the request's notification on the calling thread before returning: openNotes with
    /// "noteID" when one is given (else no user info), recordVoice with the folder as "object",
    /// saveText with "text" and "folderID" (null without a folder), appendToLast with "text". A
    /// save or an append without text posts nothing; the text is not trimmed here.
    static void dispatch(const NotesCaptureRequest &request);
};

} // namespace murmela
