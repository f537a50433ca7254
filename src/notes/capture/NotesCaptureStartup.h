#pragma once

#include "notes/database/NotesDatabaseStartup.h"

namespace murmela {

// The notes side of the start-up migration with the captures' part of its last step: the
// notes database opens as NotesDatabaseStartup opens it; once both databases are open, the
// drafts a quit could not save are saved, then the capture outbox is replayed.
class NotesCaptureStartup final : public NotesStartup
{
public:
    explicit NotesCaptureStartup(NotesDatabase::Hooks hooks = {});

    bool openNotesDatabase() override;
    void runReliabilityBootstrap() override;

private:
    NotesDatabaseStartup m_database;
};

} // namespace murmela
