#pragma once

#include <functional>

namespace murmela {

class MindEnvironmentPreferencesStore;
class MindReadingStyleStore;

// Joins the environment preferences to the reading style's views: the look the backdrop and
// panels draw (overrides, strengths, own picture, font), the favourites and notebook styles of
// the gallery, the day and night or notebook rule that picks the style, and the reading style's
// part in the preference sync. Changes of either store are announced to the views. Main thread.
namespace MindEnvironmentLookBridge {

// Installs `prefs` as the look's provider, favourites and style rule of `styles`, and `styles`
// as the sync's reading style. `styleChosen` runs when the user chose a style (not when a pull
// applied one): the caller pushes the preferences then.
void install(
    MindEnvironmentPreferencesStore &prefs, MindReadingStyleStore &styles, std::function<void()> styleChosen = {});

} // namespace MindEnvironmentLookBridge

} // namespace murmela
