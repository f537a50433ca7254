#pragma once

#include <functional>
#include <memory>

class QObject;

namespace murmela {

class NavigationOrchestrator;

// The note editor's draft controller: registered as the notes section's save coordinator, and
// flushed by the quit step of the notes. Called from the "shared delegate" step.
void installNotesDraft(NavigationOrchestrator &orchestrator);

// Hands the notes store, with its wiki-link index and version history, to the start-up
// migration, which opens it on the shared database file before any window needs it and, as its
// last step, replays the captures waiting in the notes outbox. Called from the "start-up
// migration" step, before the migration runs.
void installNotesStore();

struct ShellHooks;
// Once the migration opened the store: the voice slots for the menu and for the captures started
// for a slot. Leaves the hooks alone when no store was opened.
void installVoiceDestinations(ShellHooks &hooks);

// Once the migration opened the store: the notes writer of the dictation screens (a history
// entry saved as a note, a snippet made a note) over the notes store. Leaves the absent writer in
// place when no store was opened.
void installNotesWriter();

class AppDelegate;
struct ShellRuntimeState;
// Once the migration opened the store: the notes window's model in the runtime (its team calls
// go to the configured service with the session's token), and opening the notes for a note
// leaves that note to be selected. Leaves the runtime alone when no store was opened.
void installNotesWindowStore(ShellRuntimeState &runtime, AppDelegate &app);

// Once the migration opened the store: a voice note's transcript, a typed text, a text for the
// last note and a dictation that asked for a note or a reminder go to the capture results
// (`NotesCaptureResults`). Leaves the hooks alone when no store was opened.
void installNoteCaptures(ShellHooks &hooks);

// Once the migration opened the store: what the assistance for captured notes reads of the
// application (the API base, the UI language, the session and its token, where the notes live
// and the notes sync pass through the cloud sync). Leaves the
// assistance signed out and local when no store was opened.
void installNotesAssist(AppDelegate &app);

class LocationSource;
class SystemCalendar;
// Once the migration opened the store: the scheduler of reminder notifications with what an
// earlier run left pending (the missed ones shown at once, marked late), the system store, the
// places watched again, the current place for the reminder form (each from a location source of
// its own, made by `makePlaces`; none without it), and the hooks by which completing or deleting
// a reminder disarms it. Leaves everything alone when no store was opened (none then). The
// delivery belongs to the application object; deleting it uninstalls it.
QObject *installReminderDelivery(AppDelegate &delegate, std::shared_ptr<SystemCalendar> calendar,
    const std::function<std::unique_ptr<LocationSource>()> &makePlaces);

} // namespace murmela
