/*
 * Holds the one process-wide environment and resolves its database and online state, preferring
 * the installed value over the shared object.
 */
#include "notes/services/NotesAssistEnvironment.h"

#include "foundation/NetworkMonitor.h"
#include "notes/database/NotesDatabase.h"
#include "notes/database/NotesSyncRunner.h"

namespace murmela {

namespace {

NotesAssistEnvironment &installed()
{
    static NotesAssistEnvironment environment;
    return environment;
}

} // namespace

NotesDatabase *NotesAssistEnvironment::notes() const
{
    if (database)
        return database;
    return NotesDatabase::hasShared() ? &NotesDatabase::shared() : nullptr;
}

bool NotesAssistEnvironment::online() const
{
    return isOnline ? isOnline() : NetworkMonitor::shared().isOnline();
}

const NotesAssistEnvironment &NotesAssistEnvironment::current()
{
    return installed();
}

// Overwrites the environment in place, so a reference obtained earlier from current() shows the
// new values too.
void NotesAssistEnvironment::install(NotesAssistEnvironment environment)
{
    installed() = std::move(environment);
}

} // namespace murmela
