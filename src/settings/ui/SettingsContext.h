#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>
#include <QString>

#include "foundation/ui/HotkeyRecorderView.h"
#include "settings/SettingsActions.h"

class QObject;

namespace murmela {

class AuthStore;
class ConfigStore;
class NotificationAuthorization;

// What the Advanced tab shows of the application's update check.
struct SettingsUpdateState
{
    bool isUpdateAvailable = false;
    bool isBelowMinSupported = false;
    std::optional<QString> latestVersion;
    QString currentVersion = QStringLiteral("0");
    // The last check got no answer from the service.
    bool lastCheckFailed = false;
};

// The application's services the tabs use beyond the callback record. Every entry may be empty;
// a tab then offers less, and never claims what it could not do.
struct SettingsServices
{
    // A recorder's check against the keys held outside the six hotkeys (menus, notes keys);
    // `own` gives the recorder's own current binding.
    std::function<HotkeyRecorderView::Validator(std::function<std::optional<HotkeyBinding>()> own)> heldKeyCheck;
    // The same for a custom transform's shortcut.
    std::function<HotkeyRecorderView::Validator(const CustomTransform &edited)> transformShortcutCheck;
    std::function<void()> openMicrophoneSettings;
    // Runs the voice library's retention pass off the main thread.
    std::function<void()> applyVoiceRetention;
    std::shared_ptr<NotificationAuthorization> notificationAuthorization;
    // When the desktop has no notification settings program.
    std::function<void()> showNotificationSettingsHelp;
    std::function<SettingsUpdateState()> updateState;
    // A forced check against the reachable base; joins one in flight.
    std::function<QCoro::Task<void>()> checkForUpdatesNow;
    std::function<void()> openReleaseNotes;
    // Calls `changed` (with `receiver` as context) whenever the update state changes.
    std::function<void(QObject *receiver, std::function<void()> changed)> watchUpdates;
    // Marks the synced preferences as changed before a tab's own push, so that a pull meanwhile
    // keeps them.
    std::function<void()> markPreferencesChanged;
    std::function<void(const QString &category, const QString &slug)> openHelpArticle;
};

// Everything a tab is built from. The stores outlive the window.
struct SettingsContext
{
    ConfigStore *configStore = nullptr;
    AuthStore *authStore = nullptr;
    SettingsActions actions;
    SettingsServices services;
};

} // namespace murmela
