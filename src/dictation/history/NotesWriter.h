#pragma once

#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// What the dictation screens need of the notes store: new notes in the Inbox. Each call answers
// the new note's id, or nothing when no note was made.
class NotesWriter
{
public:
    // The notes Inbox system folder.
    static inline const QString kInboxFolderID = QStringLiteral("01900000-0000-7000-8000-000000000001");

    // What became of a capture: the new note's id, or none; a refused one may wait in the outbox.
    struct Capture
    {
        std::optional<QString> id;
        bool keptForLater = false;
    };

    virtual ~NotesWriter() = default;

    // A note titled from the trimmed text, with that text as body; nothing for blank text. Written
    // on the database's queue: the answer comes once the database has given it.
    virtual QCoro::Task<Capture> appendVoiceCapture(QString text, QString folderID) = 0;
    // A note titled with the trimmed trigger and the trimmed expansion as body; nothing when
    // either is blank. Written on the database's queue like a capture; announces the note with
    // "murmela.notesDidChange".
    virtual QCoro::Task<std::optional<QString>> createNoteFromSnippet(QString trigger, QString expansion) = 0;

    // The installed writer; a writer that makes no note while the notes store is absent.
    static NotesWriter &installed();
    // Installs `writer` (not owned; nullptr goes back to the absent store).
    static void install(NotesWriter *writer);
};

} // namespace murmela
