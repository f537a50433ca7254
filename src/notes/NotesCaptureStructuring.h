#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// What happens to a capture once it is saved as a note, in the background: its title, paragraphs,
// checklist and reminders, its folder and tags (filed or proposed by the auto-folder mode), then
// a notes sync pass where the notes live in the cloud; and the summary the editor asks for.
// Neither reports back: failures fall back to local heuristics and reach only the log.
class NotesCaptureStructuring
{
public:
    // `text` is the captured text the note was made of.
    static QCoro::Task<void> structureCapturedNote(QString noteID, QString text);
    // Writes a summary at the top of the note.
    static QCoro::Task<void> summarizeNote(QString noteID);
};

} // namespace murmela
