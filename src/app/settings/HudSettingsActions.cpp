/*
 * Stores changes to the recording HUD's switch, look and place, and passes them to the running HUD
 * if there is one. The callbacks ask for the coordinator when they fire, not when they are filled
 * in, so a session that starts or ends while the window is open is taken into account. They hold
 * the store by reference, so it must outlive every call to them. The delegate's overload merely
 * supplies the store and the lookup.
 */
#include "app/settings/HudSettingsActions.h"

#include <QPointer>

#include "app/AppDelegate.h"
#include "app/dictation/CoordinatorDictation.h"
#include "dictation/session/DictationCoordinator.h"
#include "dictation/session/RecordingHUD.h"
#include "foundation/config/ConfigStore.h"
#include "settings/SettingsActions.h"

namespace murmela {

namespace {

// Moving the HUD while it is switched off switches it on.
void switchOnForPositioning(ConfigStore &store, DictationCoordinator *coordinator)
{
    // A HUD that is already on costs no write: repeated nudges persist the switch once at most.
    if (!store.config().showRecordingHUD) {
        store.config().showRecordingHUD = true;
        store.persist();
        if (coordinator)
            coordinator->hud().setHudEnabled(true);
    }
    if (coordinator)
        coordinator->refreshRecordingHUDIdleMode();
}

} // namespace

void HudSettingsActions::applyHudAnchorPreset(
    ConfigStore &store, DictationCoordinator *coordinator, HudAnchorPreset preset)
{
    // The coordinator stores the preset and moves its HUD; without one, the static function does
    // the storing alone.
    if (coordinator)
        coordinator->applyHudAnchorPreset(preset);
    else
        DictationCoordinator::storeHudAnchorPreset(store, preset);
}

void HudSettingsActions::resetHudPosition(ConfigStore &store, DictationCoordinator *coordinator)
{
    // The saved origins are forgotten because this preset is not the custom one.
    applyHudAnchorPreset(store, coordinator, HudAnchorPreset::BottomCenter);
}

void HudSettingsActions::fill(
    SettingsActions &actions, ConfigStore &store, std::function<DictationCoordinator *()> coordinator)
{
    actions.onShowRecordingHUDChange = [&store, coordinator](bool on) {
        store.config().showRecordingHUD = on;
        store.persist();
        if (DictationCoordinator *running = coordinator()) {
            running->refreshRecordingHUDIdleMode();
            running->restartActionShortcuts();
        }
    };
    actions.onHudConfigChange = [&store, coordinator](const HudConfig &config) {
        store.saveHudConfig(config);
        if (DictationCoordinator *running = coordinator())
            running->hud().applyHudConfig(config);
    };
    actions.onHudAnchorPresetChange
        = [&store, coordinator](HudAnchorPreset preset) { applyHudAnchorPreset(store, coordinator(), preset); };
    actions.onHudResetPosition = [&store, coordinator] { resetHudPosition(store, coordinator()); };
    actions.onHudRevealForPositioning = [&store, coordinator] {
        // Looked up once, so the switch and the reveal act on the same coordinator. Switching on
        // comes first, as the HUD may be off.
        DictationCoordinator *running = coordinator();
        switchOnForPositioning(store, running);
        if (running)
            running->hud().revealForPositioning();
    };
    actions.onHudNudgePosition = [&store, coordinator](double dx, double dy) {
        DictationCoordinator *running = coordinator();
        switchOnForPositioning(store, running);
        if (running)
            running->hud().nudgePosition(dx, dy);
    };
}

void HudSettingsActions::fill(SettingsActions &actions, AppDelegate &app)
{
    const QPointer<AppDelegate> self(&app);
    fill(actions, app.configStore(), [self]() -> DictationCoordinator * {
        if (!self)
            return nullptr;
        return CoordinatorDictation::sessionOf(self->coordinator());
    });
}

} // namespace murmela
