/*
 * Holds one process-wide environment, built empty on first use, so a read before install() finds
 * no services and falls back to the system time and the shared database.
 */
#include "notes/reminders/ReminderEnvironment.h"

#include "notes/database/NotesDatabase.h"
#include "platform/Clock.h"

namespace murmela {

namespace {

ReminderEnvironment &installed()
{
    static ReminderEnvironment environment;
    return environment;
}

} // namespace

QDateTime ReminderEnvironment::now() const
{
    return clock ? clock->now() : QDateTime::currentDateTime();
}

NotesDatabase *ReminderEnvironment::notes() const
{
    if (database)
        return database;
    return NotesDatabase::hasShared() ? &NotesDatabase::shared() : nullptr;
}

// The reference outlives install(), which assigns over the same object.
const ReminderEnvironment &ReminderEnvironment::current()
{
    return installed();
}

void ReminderEnvironment::install(ReminderEnvironment environment)
{
    installed() = std::move(environment);
}

} // namespace murmela
