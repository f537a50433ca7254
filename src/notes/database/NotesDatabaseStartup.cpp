/*
 * Makes the shared notes database when there is none, reports whether it is usable, and queues its
 * upkeep only if it is.
 */
#include "notes/database/NotesDatabaseStartup.h"

#include "base/Coro.h"

namespace murmela {

NotesDatabaseStartup::NotesDatabaseStartup(NotesDatabase::Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

bool NotesDatabaseStartup::openNotesDatabase()
{
    // An instance already shared is kept, and `m_hooks` then goes unused.
    if (!NotesDatabase::hasShared()) {
        NotesDatabase::replaceShared(
            std::make_unique<NotesDatabase>(QString(), m_hooks, NotesDatabase::OpenMode::startup));
    }
    NotesDatabase &db = NotesDatabase::shared();
    if (db.isAvailable()) {
        StartupMigration::deferMaintenance([] {
            // Runs later, so it captures no reference to `db` and looks the shared instance up
            // afresh: it may be gone or replaced by then.
            if (NotesDatabase::hasShared() && NotesDatabase::shared().isAvailable())
                detach(NotesDatabase::shared().runOpenMaintenanceAsync(), QStringLiteral("notes database maintenance"));
        });
    }
    return db.isAvailable();
}

void NotesDatabaseStartup::runReliabilityBootstrap()
{
    // The capture outbox and the recovery of interrupted captures come with the notes services.
}

} // namespace murmela
