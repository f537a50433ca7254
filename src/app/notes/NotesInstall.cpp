#include "app/notes/NotesInstall.h"

#include <memory>

#include "notes/NotesDatabaseStartup.h"
#include "startup/StartupMigration.h"

namespace murmela {

void installNotesStore()
{
    StartupMigration::setNotesStartup(std::make_shared<NotesDatabaseStartup>());
}

} // namespace murmela
