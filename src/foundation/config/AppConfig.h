#pragma once

#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "foundation/config/AppLanguage.h"
#include "foundation/config/ConfigEnums.h"
#include "foundation/config/DictationLanguagePreferences.h"
#include "foundation/config/HistoryRetention.h"
#include "foundation/config/HotkeyBinding.h"
#include "foundation/config/HudConfig.h"
#include "foundation/config/NotificationPreferences.h"
#include "foundation/config/UiTheme.h"
#include "foundation/config/WritingStylePreferences.h"
#include "foundation/transforms/CustomTransformsCollection.h"

namespace murmela {

// The one configuration record, stored as ~/.murmela/config.json with snake_case keys.
// A default-constructed record holds what decoding gives for an empty JSON object, except
// `uiLanguage`, which decoding takes from the system; `AppConfig::defaults()` is the default
// record of a fresh installation, whose dictation languages are the device's and the desktop's.
struct AppConfig
{
    // The account service's production API base and the web hub's origin.
    static inline const QString kProductionApiBase = QStringLiteral("https://api.murmela.app/v1");
    static inline const QString kHubOrigin = QStringLiteral("https://murmela.app");
    // A host containing this followed by a dot belongs to the production service.
    static inline const QString kProductionDomain = QStringLiteral("murmela");
    static constexpr qint64 kCurrentSchemaVersion = 1;

    HotkeyMode hotkey = HotkeyMode::Fn;
    std::optional<HotkeyBinding> dictationHotkey = HotkeyBinding::fromLegacy(HotkeyMode::Fn);
    EngineMode engineMode = EngineMode::Auto;
    QString apiBaseURL = kProductionApiBase;
    bool showRecordingHUD = true;
    PasteMethod pasteMethod = PasteMethod::Auto;
    bool cloudHistorySync = false;
    QString uiLanguage;
    UiTheme uiTheme = UiTheme::Light;
    std::optional<QString> hubURL;
    PolishMode polishMode = PolishMode::Auto;
    NotesStorage notesStorage = NotesStorage::LocalOnly;
    WritingStylePreferences writingStyles;
    AutoCleanupLevel autoCleanupLevel = AutoCleanupLevel::Standard;
    bool autoPolishEnabled = true;
    PunctEngine punctEngine = PunctEngine::RulesPause;
    bool whisperModeEnabled = false;
    bool mindE2EEncryption = false;
    bool cloudSyncEnabled = false;
    PrivacyMode privacyMode = PrivacyMode::Standard;
    HistoryRetention historyRetention = HistoryRetention::Days30;
    CustomTransformsCollection customTransforms;
    qint64 customTransformsVersion = 0;
    DictationLanguagePreferences dictationLanguages;
    std::optional<QString> microphoneDeviceID; // none: the system's default input
    NotificationPreferences notificationPreferences;
    std::optional<double> recordingHUDOriginX;
    std::optional<double> recordingHUDOriginY;
    HudConfig hudConfig;
    bool handsFreeEnabled = false;
    std::optional<HotkeyBinding> handsFreeHotkey = defaultHandsFreeHotkey();
    std::optional<HotkeyBinding> pasteLastHotkey = defaultPasteLastHotkey();
    std::optional<HotkeyBinding> cancelHotkey = defaultCancelHotkey();
    std::optional<HotkeyBinding> voiceNoteHotkey = defaultVoiceNoteHotkey();
    bool clipboardEnabled = true;
    qint64 clipboardMaxItems = 500;
    HistoryRetention clipboardRetention = HistoryRetention::Days30;
    bool clipboardExcludePasswordManagers = true;
    std::optional<HotkeyBinding> clipboardLibraryHotkey = defaultClipboardLibraryHotkey();
    qint64 configSchemaVersion = 0; // 0: the file predates the versioned schema; never lowered
    // Keys of a newer version, carried through so that going back and forth loses nothing.
    QJsonObject unknownKeys;

    bool operator==(const AppConfig &) const = default;

    // The default record, built once; its `uiLanguage` comes from the system at that moment.
    static const AppConfig &defaults();
    // The default record for a given list of the system's preferred languages.
    static AppConfig makeDefaults(const QStringList &preferredLanguages);

    static HotkeyBinding defaultHandsFreeHotkey();
    static HotkeyBinding defaultPasteLastHotkey();
    static HotkeyBinding defaultCancelHotkey();
    static HotkeyBinding defaultVoiceNoteHotkey();
    static HotkeyBinding defaultClipboardLibraryHotkey();

    // Never fails. Absent or null keys take their defaults; so does a present key whose value
    // does not decode (wrong type, unknown enumeration text, out of range), which is named in
    // `unreadable` ("engine_mode", "hud_config.micStyle"), while every other key is still read.
    // The theme is normalised. HUD keys that were absent are named in `hudMissing`. Keys this
    // version does not know are kept in `unknownKeys`.
    static AppConfig fromJson(
        const QJsonObject &object, QStringList *unreadable = nullptr, QStringList *hudMissing = nullptr);
    // Every key except the four optional texts and coordinates is always written; an empty
    // hotkey slot is written as its default binding. `unknownKeys` are written unchanged.
    QJsonObject toJson() const;
};

} // namespace murmela
