#include "notes/reminders/ReminderPreferencesStore.h"

namespace murmela::ReminderPreferencesStore {

ReminderTarget target(const UserDefaults &defaults)
{
    return fromRaw(defaults.stringValue(QString::fromUtf8(targetKey)), defaultTarget);
}

void setTarget(ReminderTarget target, UserDefaults &defaults)
{
    defaults.setValue(QString::fromUtf8(targetKey), toRaw(target));
}

bool autoFromVoice(const UserDefaults &defaults)
{
    const QString key = QString::fromUtf8(autoFromVoiceKey);
    // A stored value wins over the default, whatever it is; one that is no truth value reads false.
    return defaults.contains(key) ? defaults.boolValue(key, false) : true;
}

void applyRemote(const std::optional<QString> &target, std::optional<bool> autoFromVoice, UserDefaults &defaults)
{
    if (target)
        setTarget(fromRaw(*target, defaultTarget), defaults);
    if (autoFromVoice)
        defaults.setValue(QString::fromUtf8(autoFromVoiceKey), *autoFromVoice);
}

} // namespace murmela::ReminderPreferencesStore
