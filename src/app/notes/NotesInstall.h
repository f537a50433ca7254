#pragma once

#include <memory>

class QObject;

namespace murmela {

// Hands the notes store to the start-up migration, which opens it on the shared database file
// before any window needs it. Called from the "start-up migration" step, before the migration runs.
void installNotesStore();

struct ShellHooks;
// Once the migration opened the store: the voice slots for the menu and for the captures started
// for a slot. Leaves the hooks alone when no store was opened.
void installVoiceDestinations(ShellHooks &hooks);

class AppDelegate;
class LocationSource;
class SystemCalendar;
// Once the migration opened the store: the scheduler of reminder notifications with what an
// earlier run left pending (the missed ones shown at once, marked late), the system store, the
// places watched again, and the hooks by which completing or deleting a reminder disarms it.
// Leaves everything alone when no store was opened (none then). The delivery belongs to the
// application object; deleting it uninstalls it.
QObject *installReminderDelivery(
    AppDelegate &delegate, std::shared_ptr<SystemCalendar> calendar, std::unique_ptr<LocationSource> places);

} // namespace murmela
