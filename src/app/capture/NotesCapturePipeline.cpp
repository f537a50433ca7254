/*
 * Turns a capture request into at most one post on the shared notification centre, chosen by its
 * action. Nothing is returned, so a caller cannot tell a dropped request from a posted one.
 */
#include "app/capture/NotesCapturePipeline.h"

#include <QVariant>

#include "base/NotificationCenter.h"

namespace murmela {

void NotesCapturePipeline::dispatch(const NotesCaptureRequest &request)
{
    NotificationCenter &center = NotificationCenter::shared();
    // Without a default label, a compiler that warns of unhandled enum values points here when an
    // action is added.
    switch (request.action) {
    case NotesCaptureAction::openNotes:
        // An empty note ID counts as none, whereas an empty folder ID below is posted as it
        // stands.
        if (request.noteID && !request.noteID->isEmpty())
            center.post(kNotesOpenNotification, {{QStringLiteral("noteID"), *request.noteID}});
        else
            center.post(kNotesOpenNotification);
        return;
    case NotesCaptureAction::recordVoice:
        // The notification's object: our centre carries it as "object" in the user info.
        if (request.folderID)
            center.post(kNotesQuickCaptureNotification, {{QStringLiteral("object"), *request.folderID}});
        else
            center.post(kNotesQuickCaptureNotification);
        return;
    case NotesCaptureAction::saveText:
        // Text of spaces alone still goes through.
        if (!request.text || request.text->isEmpty())
            return;
        center.post(kNotesSaveTextNotification,
            {{QStringLiteral("text"), *request.text},
                {QStringLiteral("folderID"),
                    request.folderID ? QVariant(*request.folderID) : QVariant::fromValue(nullptr)}});
        return;
    case NotesCaptureAction::appendToLast:
        if (!request.text || request.text->isEmpty())
            return;
        center.post(kNotesAppendToLastNotification, {{QStringLiteral("text"), *request.text}});
        return;
    }
}

} // namespace murmela
