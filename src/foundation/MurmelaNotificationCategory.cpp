/*
 * Maps each notification category to its switch in the user's preferences, so that the delivery
 * rule needs a single question for them all.
 */
#include "foundation/MurmelaNotificationCategory.h"

namespace murmela {

bool isSwitchedOn(const NotificationPreferences &preferences, MurmelaNotificationCategory category)
{
    switch (category) {
    case MurmelaNotificationCategory::Critical:
        return true;
    case MurmelaNotificationCategory::DictationIssues:
        return preferences.dictationIssues;
    case MurmelaNotificationCategory::Tips:
        return preferences.tips;
    case MurmelaNotificationCategory::Insights:
        return preferences.insights;
    case MurmelaNotificationCategory::Sync:
        return preferences.sync;
    case MurmelaNotificationCategory::Notes:
        return preferences.notes;
    case MurmelaNotificationCategory::Mind:
        return preferences.mind;
    case MurmelaNotificationCategory::SelfCat:
        return preferences.selfCat;
    case MurmelaNotificationCategory::Updates:
        return preferences.updates;
    }
    // Reached only by a value outside the enumerators. Without a default label, a compiler that
    // checks enum switches can report a category added without a case.
    return true;
}

} // namespace murmela
