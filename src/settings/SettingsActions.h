/*
 * Names the settings tabs, gives each a text form, and carries changes made on the settings
 * screens out as plain function calls. Control flows one way: a view calls the callback for the
 * control that changed, with the new value or with nothing for a bare command, and gets no result
 * back. The record holds callbacks and no settings, so a view has to read the current values
 * elsewhere.
 */
#pragma once

#include <functional>
#include <optional>

#include <QString>

#include "base/RawValues.h"
#include "foundation/config/AppConfig.h"

namespace murmela {

// The settings window's tabs, in the order it shows them.
enum class SettingsTab {
    General,
    Appearance,
    Shortcuts,
    Style,
    Dictionary,
    Snippets,
    Privacy,
    Notifications,
    Account,
    MicrophoneHUD,
    Advanced
};
// One pair for each of the eleven tabs. The text does not depend on a tab's place in the enum, so
// reordering the tabs leaves the texts as they are, while a new tab needs a pair here as well.
MURMELA_RAW_VALUES(SettingsTab, {SettingsTab::General, "general"}, {SettingsTab::Appearance, "appearance"},
    {SettingsTab::Shortcuts, "shortcuts"}, {SettingsTab::Style, "style"}, {SettingsTab::Dictionary, "dictionary"},
    {SettingsTab::Snippets, "snippets"}, {SettingsTab::Privacy, "privacy"},
    {SettingsTab::Notifications, "notifications"}, {SettingsTab::Account, "account"},
    {SettingsTab::MicrophoneHUD, "microphoneHUD"}, {SettingsTab::Advanced, "advanced"})

// What the settings views call for every change. The views never write the configuration themselves:
// the application delegate fills this record, and each callback stores the value and applies it at once.
// An empty callback is a change nobody listens to (views must check before calling).
struct SettingsActions
{
    // A value taken by reference is good only while the call runs, so a callback that keeps it for
    // later must copy it. Calling an empty std::function throws std::bad_function_call, hence the
    // check before a call.
    std::function<void(const HotkeyBinding &)> onHotkeyChange;
    std::function<void(bool)> onHandsFreeEnabledChange;
    std::function<void(const HotkeyBinding &)> onHandsFreeHotkeyChange;
    std::function<void(const HotkeyBinding &)> onPasteLastHotkeyChange;
    std::function<void(const HotkeyBinding &)> onCancelHotkeyChange;
    std::function<void(const HotkeyBinding &)> onVoiceNoteHotkeyChange;
    std::function<void(EngineMode)> onEngineModeChange;
    std::function<void(AppLanguage)> onLanguageChange;
    std::function<void(UiTheme)> onUiThemeChange;
    std::function<void(const DictationLanguagePreferences &)> onDictationLanguagesChange;
    std::function<void(PolishMode)> onPolishModeChange;
    std::function<void(bool)> onAutoPolishEnabledChange;
    std::function<void(bool)> onWhisperModeEnabledChange;
    std::function<void(bool)> onMindE2EEncryptionChange;
    std::function<void(AutoCleanupLevel)> onAutoCleanupLevelChange;
    std::function<void(const WritingStylePreferences &)> onWritingStylesChange;
    std::function<void(const CustomTransformsCollection &)> onCustomTransformsChange;
    std::function<void(bool)> onCloudHistorySyncChange;
    std::function<void(bool)> onCloudSyncEnabledChange;
    std::function<void(PrivacyMode)> onPrivacyModeChange;
    std::function<void(HistoryRetention)> onHistoryRetentionChange;
    // enabled, exclude password managers, retention, maximum items
    std::function<void(bool, bool, HistoryRetention, int)> onClipboardSettingsChange;
    std::function<void(const HotkeyBinding &)> onClipboardLibraryHotkeyChange;
    std::function<void(const NotificationPreferences &)> onNotificationPreferencesChange;
    // An optional without a value is distinct from one holding an empty string, so a callback must
    // test it before reading the text.
    std::function<void(const std::optional<QString> &)> onMicrophoneDeviceChange;
    std::function<void(NotesStorage)> onNotesStorageChange;
    std::function<void(bool)> onShowRecordingHUDChange;
    std::function<void(const HudConfig &)> onHudConfigChange;
    std::function<void(HudAnchorPreset)> onHudAnchorPresetChange;
    std::function<void()> onHudResetPosition;
    std::function<void()> onHudRevealForPositioning;
    // Both arguments are doubles, so the compiler does not notice a swap: dx goes first.
    std::function<void(double dx, double dy)> onHudNudgePosition;
    std::function<void(PasteMethod)> onPasteMethodChange;
    // From here to the end the callbacks pass no value: whatever such a command needs must be
    // captured when the record is filled.
    std::function<void()> onRepairHotkeyCapture;
    std::function<void()> onShowLogin;
    std::function<void()> onSignInBrowser;
    std::function<void()> onSignOut;
    std::function<void()> onOpenHub;
    std::function<void()> onOpenHubSecurity;
    std::function<void()> onOpenNotificationsCenter;
    std::function<void()> onOpenHelp;
    std::function<void()> onSyncNow;
    std::function<void()> onOpenOfflineModel;
    std::function<void()> onOpenAccessibility;
    std::function<void()> onOpenConfigFolder;
    std::function<void()> onOpenLogs;
    std::function<void()> onResetOnboarding;
    std::function<void()> onShowMainWindow;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onOpenUpdate;
};

} // namespace murmela
