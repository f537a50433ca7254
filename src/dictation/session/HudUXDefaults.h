#pragma once

namespace murmela {

class ConfigStore;
class UserDefaults;

// The HUD's look and hover behaviour of this version (dark surfaces, opening on hover, a short
// hover delay, no enlarged anchor), given once to a stored record that predates them. The user
// defaults remember that it ran, so that a later choice in the HUD settings is never undone.
namespace HudUXDefaults {

inline constexpr const char *kAppliedKey = "murmela.hud.uxDefaultsApplied";

/// Saves the adjusted record through the store (which tells the HUD) when it needs adjusting
/// and this has not run before. True when it saved.
bool ensureOnce(ConfigStore &store, UserDefaults &defaults);

} // namespace HudUXDefaults

} // namespace murmela
