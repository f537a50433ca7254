/*
 * Forwards startup to the database object it holds, and drains the capture outbox before that
 * object's own reliability bootstrap runs.
 */
#include "notes/NotesCaptureStartup.h"

#include "base/MurmelaLog.h"
#include "notes/NotesCaptureIngest.h"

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
    const int drained = NotesCaptureIngest(NotesDatabase::shared()).drainOutbox();
    // A drain that moved nothing stays out of the log.
    if (drained > 0)
        MurmelaLog::info(QStringLiteral("Notes reliability: drained %1 outbox capture(s)").arg(drained));
    m_database.runReliabilityBootstrap();
}

} // namespace murmela
