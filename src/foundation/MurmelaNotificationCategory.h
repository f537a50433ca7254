#pragma once

#include "base/RawValues.h"
#include "foundation/config/NotificationPreferences.h"

namespace murmela {

// What a user notification is about; each but Critical has a switch in NotificationPreferences.
enum class MurmelaNotificationCategory {
    Critical,
    DictationIssues,
    Tips,
    Insights,
    Sync,
    Notes,
    Mind,
    SelfCat,
    Updates
};
MURMELA_RAW_VALUES(MurmelaNotificationCategory, {MurmelaNotificationCategory::Critical, "critical"},
    {MurmelaNotificationCategory::DictationIssues, "dictationIssues"}, {MurmelaNotificationCategory::Tips, "tips"},
    {MurmelaNotificationCategory::Insights, "insights"}, {MurmelaNotificationCategory::Sync, "sync"},
    {MurmelaNotificationCategory::Notes, "notes"}, {MurmelaNotificationCategory::Mind, "mind"},
    {MurmelaNotificationCategory::SelfCat, "self"}, {MurmelaNotificationCategory::Updates, "updates"})

// Whether the user lets notifications of `category` through; Critical has no switch and is always on.
bool isSwitchedOn(const NotificationPreferences &preferences, MurmelaNotificationCategory category);

} // namespace murmela
