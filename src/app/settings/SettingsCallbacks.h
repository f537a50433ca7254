#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "settings/SettingsActions.h"

namespace murmela {

class ConfigStore;

// What a settings change applies besides the configuration. The delegate fills it with its own
// operations (each holding the delegate weakly); an empty entry applies nothing.
struct SettingsEffects
{
    std::function<void()> refreshRuntime;
    std::function<void()> rebuildMenu;
    std::function<void()> restartActionShortcuts;
    // The notes hotkey monitor, stopped and started again with this binding.
    std::function<void(const HotkeyBinding &)> restartVoiceNoteHotkey;
    std::function<void()> pushPreferences;
    std::function<void(UiTheme)> applyTheme;
    std::function<void(int days)> applyHistoryRetention;
    // The clipboard poll stopped, started again when enabled, and the history trimmed.
    std::function<void(bool enabled, qint64 maxItems, int retentionDays)> restartClipboard;
    std::function<void()> refreshHUDIdleMode;
    std::function<void(const HudConfig &)> applyHudConfig;
    std::function<void()> enableHUD;
    std::function<void(HudAnchorPreset)> applyHudAnchorPreset;
    std::function<void()> resetHudPosition;
    std::function<void()> revealHudForPositioning;
    std::function<void(double dx, double dy)> nudgeHud;

    // The shared preference setters; each stores, persists and applies its change itself.
    std::function<void(AppLanguage)> setUILanguage;
    std::function<void(const DictationLanguagePreferences &)> setDictationLanguages;
    std::function<void(const CustomTransformsCollection &)> setCustomTransforms;
    std::function<void(PrivacyMode)> setPrivacyMode;
    std::function<void(const std::optional<QString> &)> setMicrophoneDeviceID;

    // The buttons that leave the settings.
    std::function<void()> restartHotkey;
    std::function<void()> repairHotkey;
    std::function<void()> showLogin;
    std::function<void()> signInBrowser;
    std::function<void()> signOut;
    std::function<void()> openHub;
    std::function<void()> openHubSecurity;
    std::function<void()> openNotificationsCenter;
    std::function<void()> openHelp;
    std::function<void()> syncNow;
    std::function<void()> showOfflineModel;
    std::function<void()> openAccessibility;
    std::function<void()> openConfigFolder;
    std::function<void()> openLogs;
    std::function<void()> resetOnboarding;
    std::function<void()> showMainWindow;
    std::function<void()> checkForUpdates;
    std::function<void()> openUpdate;
};

namespace SettingsCallbacks {

// Every callback writes its fields into `config`, persists the whole configuration and applies
// the change through `effects`, in that order. `config` must outlive the record.
SettingsActions make(ConfigStore &config, SettingsEffects effects);
// `actions` with every callback doing nothing once `alive` answers false (its owner is gone).
SettingsActions guarded(SettingsActions actions, std::function<bool()> alive);

} // namespace SettingsCallbacks

} // namespace murmela
