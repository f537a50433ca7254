#pragma once

#include <functional>

#include "foundation/config/HudConfig.h"

namespace murmela {

class AppDelegate;
class ConfigStore;
class DictationCoordinator;
struct SettingsActions;

// The HUD's share of the settings window's callbacks: each stores the change and applies it to
// the running HUD at once. Main thread.
namespace HudSettingsActions {

/// Fills the six HUD callbacks of `actions`. They store through `store` and move the HUD of the
/// coordinator `coordinator()` answers; with none, only the stored configuration changes.
void fill(SettingsActions &actions, ConfigStore &store, std::function<DictationCoordinator *()> coordinator);
/// The same callbacks over the application delegate's store and coordinator, inert once it is gone.
void fill(SettingsActions &actions, AppDelegate &app);

/// Stores `preset`; a custom one takes the saved origin back, the others forget the saved origins.
void applyHudAnchorPreset(ConfigStore &store, DictationCoordinator *coordinator, HudAnchorPreset preset);
/// Forgets the saved origins and anchors the HUD at the bottom centre.
void resetHudPosition(ConfigStore &store, DictationCoordinator *coordinator);

} // namespace HudSettingsActions

} // namespace murmela
