#pragma once

#include "notes/database/NotesDatabase.h"
#include "startup/StartupMigration.h"

namespace murmela {

// The notes side of the start-up migration: opens the process-wide notes database with its
// schema and seeds on the main thread, and leaves the work that grows with the store (index
// rebuilds when out of date, the trash purge, statistics) to the gate's own thread once the first
// window is up.
class NotesDatabaseStartup final : public NotesStartup
{
public:
    explicit NotesDatabaseStartup(NotesDatabase::Hooks hooks = {});

    bool openNotesDatabase() override;
    void runReliabilityBootstrap() override;

private:
    NotesDatabase::Hooks m_hooks;
};

} // namespace murmela
