#include "app/notes/NotesInstall.h"

#include <memory>

#include "app/runtime/ShellRuntime.h"
#include "notes/NotesDatabaseStartup.h"
#include "notes/NotesDraftController.h"
#include "startup/StartupMigration.h"

namespace murmela {

void installNotesDraft(NavigationOrchestrator &orchestrator)
{
    // Created now, so that the registry knows the section's controller before any editor binds.
    NotesDraftController::shared();
    NotesDraftController::installQuitFlushStep(orchestrator);
}

void installNotesStore()
{
    StartupMigration::setNotesStartup(std::make_shared<NotesDatabaseStartup>(NotesDatabase::withWikiLinks()));
}

void installVoiceDestinations(ShellHooks &hooks)
{
    if (!NotesDatabase::hasShared())
        return;
    hooks.folderIDForVoiceSlot = [](int slot) { return NotesDatabase::shared().folderIDForVoiceSlot(slot); };
    hooks.voiceDestinations = [] { return NotesDatabase::shared().voiceDestinations(); };
}

} // namespace murmela
