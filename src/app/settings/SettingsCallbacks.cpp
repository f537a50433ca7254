/*
 * Turns a set of effects into the settings window's callbacks. A typical callback writes its field
 * into the live configuration, persists it, and then runs the effects that depend on it; that
 * order matters because an effect such as the preference push reads the configuration again. Some
 * changes go wholly to an effect that does its own storing, and plain actions are the effect
 * itself. The callbacks point to the store, so it must outlive their use; guarded can wrap a
 * finished record so that it falls silent once its owner is gone.
 */
#include "app/settings/SettingsCallbacks.h"

#include <memory>

#include "foundation/config/ConfigStore.h"

namespace murmela {

namespace {

// Skips an effect that was left empty; calling an empty std::function would throw
// std::bad_function_call. This is what lets the caller fill in just the effects it has.
template <typename Effect, typename... Args> void call(const Effect &effect, const Args &...arguments)
{
    if (effect)
        effect(arguments...);
}

// Replaces `callback` with one that asks `alive` at every call, not once at wrapping. An empty
// callback stays empty, so whoever tests for its presence still gets the right answer.
template <typename... Args> void guardOne(std::function<void(Args...)> &callback, const std::function<bool()> &alive)
{
    if (!callback)
        return;
    callback = [inner = std::move(callback), alive](Args... arguments) {
        if (alive())
            inner(arguments...);
    };
}

// Takes pointers to members, so callbacks with different signatures can share one list; the fold
// expression calls guardOne for them one by one.
template <typename... Fields>
void guardEach(SettingsActions &actions, const std::function<bool()> &alive, Fields SettingsActions::*...fields)
{
    (guardOne(actions.*fields, alive), ...);
}

} // namespace

// The list is written out by hand: a callback added to SettingsActions must be added here too, or
// it will still run after `alive` has turned false.
SettingsActions SettingsCallbacks::guarded(SettingsActions actions, std::function<bool()> alive)
{
    guardEach(actions, alive, &SettingsActions::onHotkeyChange, &SettingsActions::onHandsFreeEnabledChange,
        &SettingsActions::onHandsFreeHotkeyChange, &SettingsActions::onPasteLastHotkeyChange,
        &SettingsActions::onCancelHotkeyChange, &SettingsActions::onVoiceNoteHotkeyChange,
        &SettingsActions::onEngineModeChange, &SettingsActions::onLanguageChange, &SettingsActions::onUiThemeChange,
        &SettingsActions::onDictationLanguagesChange, &SettingsActions::onPolishModeChange,
        &SettingsActions::onAutoPolishEnabledChange, &SettingsActions::onWhisperModeEnabledChange,
        &SettingsActions::onMindE2EEncryptionChange, &SettingsActions::onAutoCleanupLevelChange,
        &SettingsActions::onWritingStylesChange, &SettingsActions::onCustomTransformsChange,
        &SettingsActions::onCloudHistorySyncChange, &SettingsActions::onCloudSyncEnabledChange,
        &SettingsActions::onPrivacyModeChange, &SettingsActions::onHistoryRetentionChange,
        &SettingsActions::onClipboardSettingsChange, &SettingsActions::onClipboardLibraryHotkeyChange,
        &SettingsActions::onNotificationPreferencesChange, &SettingsActions::onMicrophoneDeviceChange,
        &SettingsActions::onNotesStorageChange, &SettingsActions::onShowRecordingHUDChange,
        &SettingsActions::onHudConfigChange, &SettingsActions::onHudAnchorPresetChange,
        &SettingsActions::onHudResetPosition, &SettingsActions::onHudRevealForPositioning,
        &SettingsActions::onHudNudgePosition, &SettingsActions::onPasteMethodChange,
        &SettingsActions::onRepairHotkeyCapture, &SettingsActions::onShowLogin, &SettingsActions::onSignInBrowser,
        &SettingsActions::onSignOut, &SettingsActions::onOpenHub, &SettingsActions::onOpenHubSecurity,
        &SettingsActions::onOpenNotificationsCenter, &SettingsActions::onOpenHelp, &SettingsActions::onSyncNow,
        &SettingsActions::onOpenOfflineModel, &SettingsActions::onOpenAccessibility,
        &SettingsActions::onOpenConfigFolder, &SettingsActions::onOpenLogs, &SettingsActions::onResetOnboarding,
        &SettingsActions::onShowMainWindow, &SettingsActions::onCheckForUpdates, &SettingsActions::onOpenUpdate);
    return actions;
}

SettingsActions SettingsCallbacks::make(ConfigStore &store, SettingsEffects given)
{
    // One constant copy of the effects, shared by the callbacks that capture it and freed with the
    // last of them, so the caller's record need not live on.
    const auto fx = std::make_shared<const SettingsEffects>(std::move(given));
    ConfigStore *config = &store;
    // Stores one field, persists, then applies what follows.
    const auto write = [config](auto field, auto then) {
        // `field` is a pointer to member: write(&AppConfig::polishMode, push) gives a callback
        // that sets polishMode, persists, and then pushes. The generic parameter lets the same
        // helper serve fields of any type.
        return [config, field, then](const auto &value) {
            config->config().*field = value;
            config->persist();
            then();
        };
    };
    const auto nothing = [] {};
    const auto push = [fx] { call(fx->pushPreferences); };
    const auto shortcuts = [fx] { call(fx->restartActionShortcuts); };
    // A setter of its own when there is one, else the field written as any other.
    const auto setter = [write](const auto &effect, auto field, auto then) {
        using Value = std::remove_cvref_t<decltype(std::declval<AppConfig>().*field)>;
        // `effect` is a copy, tested at each call. When it is set, nothing is stored here: the
        // effect has to write and persist the value and start what follows, since `then` is
        // skipped too.
        return [effect, direct = write(field, then)](const Value &value) {
            if (effect)
                effect(value);
            else
                direct(value);
        };
    };
    // enableHUD runs just on the change from off to on; with the HUD already on, there is neither
    // a write nor a call.
    const auto switchHUDOn = [config, fx] {
        if (config->config().showRecordingHUD)
            return;
        config->config().showRecordingHUD = true;
        config->persist();
        call(fx->enableHUD);
    };

    SettingsActions actions;
    actions.onHotkeyChange = [config, fx](const HotkeyBinding &binding) {
        config->config().dictationHotkey = binding;
        // The older `hotkey` field follows when the binding has a counterpart there; otherwise it
        // keeps its previous value.
        if (const auto legacy = binding.legacyHotkeyMode())
            config->config().hotkey = *legacy;
        config->persist();
        call(fx->refreshRuntime);
        call(fx->rebuildMenu);
    };
    actions.onHandsFreeEnabledChange = write(&AppConfig::handsFreeEnabled, [fx] {
        call(fx->restartActionShortcuts);
        call(fx->rebuildMenu);
    });
    actions.onHandsFreeHotkeyChange = write(&AppConfig::handsFreeHotkey, shortcuts);
    actions.onPasteLastHotkeyChange = write(&AppConfig::pasteLastHotkey, shortcuts);
    // Stored without any follow-up: no shortcut is restarted for it.
    actions.onCancelHotkeyChange = write(&AppConfig::cancelHotkey, nothing);
    actions.onVoiceNoteHotkeyChange = [config, fx](const HotkeyBinding &binding) {
        config->config().voiceNoteHotkey = binding;
        config->persist();
        // The field has just been assigned, so value_or hands on `binding` itself; the default
        // merely satisfies the unwrapping.
        call(
            fx->restartVoiceNoteHotkey, config->config().voiceNoteHotkey.value_or(AppConfig::defaultVoiceNoteHotkey()));
    };
    actions.onEngineModeChange = write(&AppConfig::engineMode, [fx] { call(fx->rebuildMenu); });
    actions.onLanguageChange = [config, fx](AppLanguage language) {
        // The effect stores the language itself; the lines below are the fallback, which writes
        // the raw form.
        if (fx->setUILanguage) {
            fx->setUILanguage(language);
            return;
        }
        config->config().uiLanguage = toRaw(language);
        config->persist();
        call(fx->rebuildMenu);
    };
    actions.onUiThemeChange = [config, fx](UiTheme theme) {
        config->config().uiTheme = theme;
        config->persist();
        call(fx->applyTheme, theme);
        call(fx->pushPreferences);
    };
    actions.onDictationLanguagesChange
        = setter(fx->setDictationLanguages, &AppConfig::dictationLanguages, [fx] { call(fx->pushPreferences); });
    actions.onPolishModeChange = write(&AppConfig::polishMode, push);
    actions.onAutoPolishEnabledChange = write(&AppConfig::autoPolishEnabled, push);
    actions.onWhisperModeEnabledChange = write(&AppConfig::whisperModeEnabled, push);
    actions.onMindE2EEncryptionChange = write(&AppConfig::mindE2EEncryption, push);
    actions.onAutoCleanupLevelChange = write(&AppConfig::autoCleanupLevel, push);
    actions.onWritingStylesChange = write(&AppConfig::writingStyles, push);
    actions.onCustomTransformsChange = setter(fx->setCustomTransforms, &AppConfig::customTransforms, push);
    const auto menusAndSync = [fx] {
        call(fx->rebuildMenu);
        call(fx->syncNow);
    };
    actions.onCloudHistorySyncChange = write(&AppConfig::cloudHistorySync, menusAndSync);
    // The master switch carries both opt-ins with it, in one write.
    actions.onCloudSyncEnabledChange = [config, menusAndSync](bool enabled) {
        // A reference into the live configuration, so the three fields change together before the
        // single persist. With enabled = false, both switches become false and notesStorage
        // becomes LocalOnly.
        AppConfig &c = config->config();
        c.cloudSyncEnabled = enabled;
        c.cloudHistorySync = enabled;
        c.notesStorage = enabled ? NotesStorage::CloudSync : NotesStorage::LocalOnly;
        config->persist();
        menusAndSync();
    };
    actions.onPrivacyModeChange = setter(fx->setPrivacyMode, &AppConfig::privacyMode, push);
    actions.onHistoryRetentionChange = [config, fx](HistoryRetention retention) {
        config->config().historyRetention = retention;
        config->persist();
        call(fx->applyHistoryRetention, days(retention));
        call(fx->pushPreferences);
    };
    actions.onClipboardSettingsChange
        = [config, fx](bool enabled, bool excludePasswordManagers, HistoryRetention retention, int maxItems) {
              AppConfig &c = config->config();
              c.clipboardEnabled = enabled;
              c.clipboardExcludePasswordManagers = excludePasswordManagers;
              c.clipboardRetention = retention;
              c.clipboardMaxItems = maxItems;
              config->persist();
              // The retention goes out as a number of days. The password manager exclusion is
              // stored but not passed along.
              call(fx->restartClipboard, enabled, c.clipboardMaxItems, days(c.clipboardRetention));
          };
    actions.onClipboardLibraryHotkeyChange = write(&AppConfig::clipboardLibraryHotkey, shortcuts);
    actions.onNotificationPreferencesChange = write(&AppConfig::notificationPreferences, nothing);
    actions.onMicrophoneDeviceChange = [config, fx](const std::optional<QString> &device) {
        // As with the language, the effect takes over completely. The fallback uses the store's
        // own save function, not `write`, because that function treats an empty identifier as an
        // absent one.
        if (fx->setMicrophoneDeviceID) {
            fx->setMicrophoneDeviceID(device);
            return;
        }
        config->saveMicrophoneDeviceID(device);
    };
    // Notes in the cloud is cloud sync on; the history opt-in stays as it is.
    actions.onNotesStorageChange = [config, menusAndSync](NotesStorage storage) {
        // With history sync on, choosing LocalOnly sets cloudSyncEnabled to false and leaves
        // cloudHistorySync true, unlike the master switch above.
        AppConfig &c = config->config();
        c.notesStorage = storage;
        c.cloudSyncEnabled = storage == NotesStorage::CloudSync;
        config->persist();
        menusAndSync();
    };
    actions.onShowRecordingHUDChange = write(&AppConfig::showRecordingHUD, [fx] {
        call(fx->refreshHUDIdleMode);
        call(fx->restartActionShortcuts);
    });
    actions.onHudConfigChange = [config, fx](const HudConfig &hud) {
        config->saveHudConfig(hud);
        call(fx->applyHudConfig, hud);
    };
    // Nothing is stored here: the effect has to store the preset as well as move the HUD.
    actions.onHudAnchorPresetChange = [fx](HudAnchorPreset preset) { call(fx->applyHudAnchorPreset, preset); };
    // Copied directly, so an effect left empty gives an empty callback. Callbacks that go through
    // `call` are always set and simply do nothing.
    actions.onHudResetPosition = fx->resetHudPosition;
    // The order counts: the HUD is switched on and its idle mode refreshed before it is revealed,
    // so the reveal does not meet a HUD that is still off.
    actions.onHudRevealForPositioning = [fx, switchHUDOn] {
        switchHUDOn();
        call(fx->refreshHUDIdleMode);
        call(fx->revealHudForPositioning);
    };
    actions.onHudNudgePosition = [fx, switchHUDOn](double dx, double dy) {
        switchHUDOn();
        call(fx->refreshHUDIdleMode);
        call(fx->nudgeHud, dx, dy);
    };
    actions.onPasteMethodChange = write(&AppConfig::pasteMethod, nothing);
    // From here on the callbacks are the effects themselves, with no write to the configuration.
    // Those left empty remain empty, and guarded passes over them.
    actions.onRepairHotkeyCapture = fx->repairHotkey;
    actions.onShowLogin = fx->showLogin;
    actions.onSignInBrowser = fx->signInBrowser;
    actions.onSignOut = fx->signOut;
    actions.onOpenHub = fx->openHub;
    actions.onOpenHubSecurity = fx->openHubSecurity;
    actions.onOpenNotificationsCenter = fx->openNotificationsCenter;
    actions.onOpenHelp = fx->openHelp;
    actions.onSyncNow = fx->syncNow;
    actions.onOpenOfflineModel = fx->showOfflineModel;
    actions.onOpenAccessibility = fx->openAccessibility;
    actions.onOpenConfigFolder = fx->openConfigFolder;
    actions.onOpenLogs = fx->openLogs;
    actions.onResetOnboarding = fx->resetOnboarding;
    actions.onShowMainWindow = fx->showMainWindow;
    actions.onCheckForUpdates = fx->checkForUpdates;
    actions.onOpenUpdate = fx->openUpdate;
    return actions;
}

} // namespace murmela
