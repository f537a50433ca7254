#pragma once

#include <optional>

#include <QString>

#include "base/UserDefaults.h"
#include "notes/reminders/ReminderTarget.h"

// Where reminders are delivered and whether dictated reminders are scheduled at all, read from
// and written to the user defaults on every call (nothing is cached).
namespace murmela::ReminderPreferencesStore {

inline constexpr const char *targetKey = "murmela.reminders_target";
inline constexpr const char *autoFromVoiceKey = "murmela.reminders_auto_from_voice";

inline constexpr ReminderTarget defaultTarget = ReminderTarget::systemReminders;

// The stored target; `defaultTarget` when nothing or an unknown text is stored.
ReminderTarget target(const UserDefaults &defaults = UserDefaults::shared());
void setTarget(ReminderTarget target, UserDefaults &defaults = UserDefaults::shared());

// Whether a dictation recognised as a reminder becomes a scheduled reminder; true until
// something is stored.
bool autoFromVoice(const UserDefaults &defaults = UserDefaults::shared());

// Values from the preferences sync: an unknown target text stores `defaultTarget`; an absent value
// leaves its key alone.
void applyRemote(const std::optional<QString> &target, std::optional<bool> autoFromVoice,
    UserDefaults &defaults = UserDefaults::shared());

} // namespace murmela::ReminderPreferencesStore
