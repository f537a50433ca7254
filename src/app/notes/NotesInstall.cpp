#include "app/notes/NotesInstall.h"

#include <memory>

#include "app/runtime/ShellRuntime.h"
#include "notes/NotesDatabaseStartup.h"
#include "notes/NotesDraftController.h"
#include "notes/NotesVersionHistory.h"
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
    NotesDatabase::Hooks hooks = NotesDatabase::withWikiLinks();
    // Every save of a stored note keeps the content it overwrites in the version history.
    NotesVersionHistory::install(hooks);
    StartupMigration::setNotesStartup(std::make_shared<NotesDatabaseStartup>(std::move(hooks)));
}

void installVoiceDestinations(ShellHooks &hooks)
{
    if (!NotesDatabase::hasShared())
        return;
    hooks.folderIDForVoiceSlot = [](int slot) { return NotesDatabase::shared().folderIDForVoiceSlot(slot); };
    hooks.voiceDestinations = [] { return NotesDatabase::shared().voiceDestinations(); };
}

} // namespace murmela
