/*
 * Brings a stored HUD record to the new defaults once: a flag in the user defaults gates the run,
 * and a record that differs is copied, adjusted and saved through the store.
 */
#include "dictation/session/HudUXDefaults.h"

#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "foundation/config/ConfigStore.h"

namespace murmela::HudUXDefaults {

bool ensureOnce(ConfigStore &store, UserDefaults &defaults)
{
    const QString key = QString::fromLatin1(kAppliedKey);
    if (defaults.boolValue(key))
        return false;
    // Set before the record is compared, so one that already fits also counts as done.
    defaults.setValue(key, true);
    const HudConfig &stored = store.config().hudConfig;
    if (stored.surfaceTheme == HudSurfaceTheme::Dark && stored.showMenuOnHover && stored.menuTriggerDelayMs <= 450
        && stored.micScale <= 1.0)
        return false;
    HudConfig adjusted = stored;
    adjusted.surfaceTheme = HudSurfaceTheme::Dark;
    adjusted.showMenuOnHover = true;
    // A delay of 450 stays as it is; 600 becomes 350.
    if (adjusted.menuTriggerDelayMs > 450)
        adjusted.menuTriggerDelayMs = 350;
    if (adjusted.micScale > 1.0)
        adjusted.micScale = 1.0;
    MurmelaLog::info(QStringLiteral("HUD settings brought to this version's defaults (once)"));
    store.saveHudConfig(adjusted);
    return true;
}

} // namespace murmela::HudUXDefaults
