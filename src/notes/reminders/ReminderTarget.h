#pragma once

#include "base/RawValues.h"

namespace murmela {

// Where a due reminder is delivered. The stored raw values are shared with the settings push and
// the preferences sync, so they never change.
enum class ReminderTarget { murmelaOnly, systemReminders, systemCalendar, both };

MURMELA_RAW_VALUES(ReminderTarget, {ReminderTarget::murmelaOnly, "murmela_only"},
    {ReminderTarget::systemReminders, "system_reminders"}, {ReminderTarget::systemCalendar, "system_calendar"},
    {ReminderTarget::both, "both"})

// The target puts an entry into the system reminders list.
constexpr bool usesSystemReminders(ReminderTarget target)
{
    return target == ReminderTarget::systemReminders || target == ReminderTarget::both;
}

// The target posts the application's own local notification at the due time.
constexpr bool usesMurmelaNotification(ReminderTarget target)
{
    return target == ReminderTarget::murmelaOnly || target == ReminderTarget::both;
}

// The target puts an event into the system calendar.
constexpr bool usesSystemCalendar(ReminderTarget target)
{
    return target == ReminderTarget::systemCalendar;
}

// The target hands the reminder to a system store (reminders list or calendar), which can refuse
// it: without the local notification beside it, such a reminder would reach nobody.
constexpr bool usesSystemItem(ReminderTarget target)
{
    return usesSystemReminders(target) || usesSystemCalendar(target);
}

} // namespace murmela
