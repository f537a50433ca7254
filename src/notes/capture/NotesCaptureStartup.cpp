/*
 * Forwards opening the notes database to the wrapped start-up step, and in the last step does the
 * capture-side writes before handing over to that step's own bootstrap.
 */
#include "notes/capture/NotesCaptureStartup.h"

#include <QFileInfo>

#include "base/MurmelaLog.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "notes/store/NotesDraftFile.h"

namespace murmela {

NotesCaptureStartup::NotesCaptureStartup(NotesDatabase::Hooks hooks)
    : m_database(std::move(hooks))
{
}

bool NotesCaptureStartup::openNotesDatabase()
{
    return m_database.openNotesDatabase();
}

void NotesCaptureStartup::runReliabilityBootstrap()
{
    // The draft file is looked up in the directory that holds this database's file, and the
    // callback writes a draft back through updateNote().
    NotesDatabase &db = NotesDatabase::shared();
    // The edits a quit could not save come first: they are older than anything captured since.
    NotesDraftFile::replay(NotesDraftFile::path(QFileInfo(db.databasePath()).absolutePath()),
        [&db](const NoteItem &draft) { return db.updateNote(draft); });
    const int drained = NotesCaptureIngest(db).drainOutbox();
    if (drained > 0)
        MurmelaLog::info(QStringLiteral("Notes reliability: drained %1 outbox capture(s)").arg(drained));
    m_database.runReliabilityBootstrap();
}

} // namespace murmela
