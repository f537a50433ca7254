#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// What happens to a capture once it is saved as a note, in the background: its title, paragraphs,
// checklist and reminders, its folder and tags (filed or proposed by the auto-folder mode), then
// a notes sync pass where the notes live in the cloud; and the summary the editor asks for.
// Neither reports back: failures fall back to local heuristics and reach only the log. What they
// reach of the application is the installed NotesAssistEnvironment.
class NotesCaptureStructuring
{
public:
    // `text` is the captured text the note was made of. The structure replaces the note's text
    // only while the note is still as the capture saved it; once the user changed it, the
    // structure waits in NotesStructurePending for the editor to offer. The filing likewise
    // applies only while the note is in the folder and has the tags the capture gave it, and is
    // proposed otherwise.
    static QCoro::Task<void> structureCapturedNote(QString noteID, QString text);
    // Writes a summary at the top of the note.
    static QCoro::Task<void> summarizeNote(QString noteID);
};

} // namespace murmela
