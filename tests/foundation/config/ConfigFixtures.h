#pragma once

#include "foundation/config/AppConfig.h"

namespace murmela::test {

using namespace Qt::StringLiterals;

// A record with every field away from its default, every optional set.
inline AppConfig populatedConfig()
{
    AppConfig c;
    c.hotkey = HotkeyMode::ControlSpace;
    c.dictationHotkey = HotkeyBinding {HotkeyHoldKind::Chord, 40, 0x100000 | 0x20000, HotkeyTrigger::Hold};
    c.engineMode = EngineMode::Local;
    c.apiBaseURL = u"http://127.0.0.1:8080/v1"_s;
    c.showRecordingHUD = false;
    c.pasteMethod = PasteMethod::Clipboard;
    c.cloudHistorySync = true;
    c.uiLanguage = u"zh-Hans"_s;
    c.uiTheme = UiTheme::Paper;
    c.hubURL = u"https://hub.example"_s;
    c.polishMode = PolishMode::Code;
    c.notesStorage = NotesStorage::CloudSync;
    c.writingStyles = {
        WritingStyleTone::Excited, WritingStyleTone::VeryCasual, WritingStyleTone::Casual, WritingStyleTone::Excited};
    c.autoCleanupLevel = AutoCleanupLevel::Aggressive;
    c.autoPolishEnabled = false;
    c.punctEngine = PunctEngine::Full;
    c.whisperModeEnabled = true;
    c.mindE2EEncryption = true;
    c.cloudSyncEnabled = false; // differs from what the two keys above would derive
    c.privacyMode = PrivacyMode::Private;
    c.historyRetention = HistoryRetention::Forever;
    CustomTransform t {u"ID-1"_s, u"summarise"_s, u"Summarise it."_s,
        HotkeyBinding {HotkeyHoldKind::Chord, 1, 0x100000, HotkeyTrigger::Tap}, false, u"2025-03-01T09:15:42Z"_s};
    c.customTransforms.items = {t, CustomTransform {u"ID-2"_s, u"Ü"_s, u"p"_s, std::nullopt, true, std::nullopt}};
    c.customTransformsVersion = 1234567890123;
    c.dictationLanguages = {false, {u"de"_s, u"fr-CA"_s}};
    c.microphoneDeviceID = u"usb-mic"_s;
    c.notificationPreferences.selfCat = false;
    c.notificationPreferences.tips = false;
    c.recordingHUDOriginX = 12.5;
    c.recordingHUDOriginY = -3.25;
    c.hudConfig.micScale = 1.4;
    c.hudConfig.opacity = 0.55;
    c.hudConfig.menuActivation = HudMenuActivation::LongPress;
    c.hudConfig.micClickAction = HudMicClickAction::StartDictation;
    c.hudConfig.menuTriggerDelayMs = 2000;
    c.hudConfig.quickMenuActions.meetings = true;
    c.hudConfig.quickMenuActions.dictate = false;
    c.hudConfig.surfaceTheme = HudSurfaceTheme::Auto;
    c.hudConfig.micStyle = HudMicStyle::Hairline;
    c.hudConfig.equalizerMode = HudEqualizerMode::Grid;
    c.hudConfig.accentColor = {false, 0.1, 0.2, 0.30000000000000004};
    c.hudConfig.showLevelMeter = true;
    c.hudConfig.anchorPreset = HudAnchorPreset::Custom;
    c.handsFreeEnabled = true;
    c.handsFreeHotkey = HotkeyBinding {HotkeyHoldKind::ModifierOnly, 54, 0, HotkeyTrigger::Hold};
    c.pasteLastHotkey = HotkeyBinding {HotkeyHoldKind::Chord, 9, 0x140000, HotkeyTrigger::Hold};
    c.cancelHotkey = HotkeyBinding {HotkeyHoldKind::Chord, 36, 0, HotkeyTrigger::Tap};
    c.voiceNoteHotkey = HotkeyBinding {HotkeyHoldKind::Chord, 45, 0, HotkeyTrigger::Tap};
    c.clipboardEnabled = false;
    c.clipboardMaxItems = 42;
    c.clipboardRetention = HistoryRetention::Days7;
    c.clipboardExcludePasswordManagers = false;
    c.clipboardLibraryHotkey = HotkeyBinding {HotkeyHoldKind::Chord, 11, 0x800000, HotkeyTrigger::Tap};
    c.configSchemaVersion = 1;
    return c;
}

} // namespace murmela::test
