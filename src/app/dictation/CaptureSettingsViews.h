#pragma once

#include <optional>

#include <QString>

#include "foundation/config/HotkeyBinding.h"

class QWidget;

namespace murmela {

class AppDelegate;
class ConfigStore;
struct AppConfig;
struct SettingsActions;

// The capture side's settings views, built for the settings window and the tray's windows.

/// The input device picker with the live meter, bound to the configured device.
QWidget *createMicrophoneSettingsSection(
    const SettingsActions &actions, const AppConfig &config, QWidget *parent = nullptr);
/// The on-device model's panel over the shared model manager.
QWidget *createOfflineModelView(QWidget *parent = nullptr);

/// Stores the chosen input device (empty or none: the system default) and saves the configuration.
void saveMicrophoneDevice(ConfigStore &store, const std::optional<QString> &deviceID);
/// Makes `binding` the dictation hotkey: saved, capture restarted, menus rebuilt.
void applyDictationHotkey(AppDelegate &app, const HotkeyBinding &binding);

/// Gives the on-device model window its panel.
void installCaptureSettingsWindows(AppDelegate &app);
/// Opens the settings window on its Shortcuts tab: the hotkeys, their health and the repair.
void showCaptureSettings(AppDelegate &app);

} // namespace murmela
