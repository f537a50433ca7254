#include "app/notes/NotesInstall.h"

#include <memory>

#include "account/AuthStore.h"
#include "app/AppDelegate.h"
#include "app/runtime/ShellRuntime.h"
#include "foundation/config/ConfigStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "notes/NotesDatabaseStartup.h"
#include "notes/NotesDraftController.h"
#include "notes/NotesVersionHistory.h"
#include "notes/NotesStore.h"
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

void installNotesWindowStore(ShellRuntimeState &runtime, AppDelegate &app)
{
    if (!NotesDatabase::hasShared())
        return;
    NotesStore::Services services;
    services.baseURL = [&app] { return std::optional<QString>(app.configStore().config().apiBaseURL); };
    services.accessToken = [&app](QString baseURL) { return app.authStore().validAccessToken(std::move(baseURL)); };
    runtime.notesStore = std::make_unique<NotesStore>(NotesDatabase::shared(), std::move(services));

    std::function<void(const std::optional<QString> &)> previous = runtime.hooks.openNotes;
    runtime.hooks.openNotes = [previous](const std::optional<QString> &noteID) {
        if (noteID)
            NotesNavigation::setPendingNoteID(noteID);
        if (previous)
            previous(noteID);
        else
            NavigationOrchestrator::shared().navigate(NavigationSection::Notes, std::nullopt);
    };
}

NotesStore *AppDelegate::notesStore()
{
    return m_runtime->notesStore.get();
}

} // namespace murmela
