/*
 * Turns the configuration into JSON and back, replacing what cannot be read instead of giving up.
 * One table, plainFields(), drives the reading, the writing and the list of known keys; five
 * further keys have rules of their own. fromJson() must decode the table first, because the
 * fallbacks for the dictation hotkey and for cloud sync use members it fills. Keys nobody here
 * knows are carried along and written out again.
 */
#include "foundation/config/AppConfig.h"

#include <tuple>

#include <QLocale>

namespace murmela {

namespace {

// Reads each of `fields` on its own: one that fails keeps the member's default and its key goes
// to `failed`, the others are still read.
template <typename Fields>
void decodeEachField(const QJsonObject &object, AppConfig &record, const Fields &fields, QStringList &failed)
{
    // Folds over the fields from left to right. When decodeField() answers false, the right side
    // of the || records the key and yields true, and the comma goes on to the next field.
    std::apply(
        [&](const auto &...each) {
            ((json::detail::decodeField(object, record, each, nullptr)
                 || (failed.append(QLatin1String(each.key)), true)),
                ...);
        },
        fields);
}

template <typename Fields> QStringList fieldKeys(const Fields &fields)
{
    // Takes the names from the same table that reads and writes them, so the lists cannot drift
    // apart.
    return std::apply([](const auto &...each) { return QStringList {QLatin1String(each.key)...}; }, fields);
}

// The keys that follow the common rule: absent or null takes the field's default, a present
// value must decode. The others are read and written by hand below.
auto plainFields()
{
    using namespace json;
    using C = AppConfig;
    // An entry here makes its key read, written and known at once. A key handled by hand must not
    // be listed here but in knownKeys().
    return std::tuple {
        fieldDefault("hotkey", &C::hotkey),
        fieldDefault("engine_mode", &C::engineMode),
        fieldDefault("api_base_url", &C::apiBaseURL),
        fieldDefault("show_recording_hud", &C::showRecordingHUD),
        fieldDefault("paste_method", &C::pasteMethod),
        fieldDefault("cloud_history_sync", &C::cloudHistorySync),
        field("hub_url", &C::hubURL),
        fieldDefault("polish_mode", &C::polishMode),
        fieldDefault("notes_storage", &C::notesStorage),
        fieldDefault("writing_styles", &C::writingStyles),
        fieldDefault("auto_cleanup_level", &C::autoCleanupLevel),
        fieldDefault("auto_polish_enabled", &C::autoPolishEnabled),
        fieldDefault("punct_engine", &C::punctEngine),
        fieldDefault("whisper_mode_enabled", &C::whisperModeEnabled),
        fieldDefault("mind_e2e_encryption", &C::mindE2EEncryption),
        fieldDefault("privacy_mode", &C::privacyMode),
        fieldDefault("history_retention", &C::historyRetention),
        fieldDefault("custom_transforms", &C::customTransforms),
        fieldDefault("custom_transforms_version", &C::customTransformsVersion),
        fieldDefault("dictation_languages", &C::dictationLanguages),
        field("microphone_device_id", &C::microphoneDeviceID),
        fieldDefault("notification_preferences", &C::notificationPreferences),
        field("recording_hud_origin_x", &C::recordingHUDOriginX),
        field("recording_hud_origin_y", &C::recordingHUDOriginY),
        fieldDefault("hands_free_enabled", &C::handsFreeEnabled),
        fieldDefault("hands_free_hotkey", &C::handsFreeHotkey),
        fieldDefault("paste_last_hotkey", &C::pasteLastHotkey),
        fieldDefault("cancel_hotkey", &C::cancelHotkey),
        fieldDefault("voice_note_hotkey", &C::voiceNoteHotkey),
        fieldDefault("clipboard_enabled", &C::clipboardEnabled),
        fieldDefault("clipboard_max_items", &C::clipboardMaxItems),
        fieldDefault("clipboard_retention", &C::clipboardRetention),
        fieldDefault("clipboard_exclude_password_managers", &C::clipboardExcludePasswordManagers),
        fieldDefault("clipboard_library_hotkey", &C::clipboardLibraryHotkey),
        fieldDefault("config_schema_version", &C::configSchemaVersion),
    };
}

// Each of these names is used for reading, for writing and in knownKeys(). Left out of that list,
// a key would also be collected as unknown.
const QString kDictationHotkey = QStringLiteral("dictation_hotkey");
const QString kUiLanguage = QStringLiteral("ui_language");
const QString kUiTheme = QStringLiteral("ui_theme");
const QString kHudConfig = QStringLiteral("hud_config");
const QString kCloudSyncEnabled = QStringLiteral("cloud_sync_enabled");

bool isAbsent(const QJsonValue &value)
{
    // A missing key reads as undefined and a stored null as null. Both mean "not set", so neither
    // is reported as unreadable.
    return value.isUndefined() || value.isNull();
}

const QStringList &knownKeys()
{
    static const QStringList keys = fieldKeys(plainFields())
        + QStringList {kDictationHotkey, kUiLanguage, kUiTheme, kHudConfig, kCloudSyncEnabled};
    return keys;
}

} // namespace

HotkeyBinding AppConfig::defaultHandsFreeHotkey()
{
    return {HotkeyHoldKind::Chord, 49, HotkeyModifier::Function, HotkeyTrigger::Tap};
}

HotkeyBinding AppConfig::defaultPasteLastHotkey()
{
    return {HotkeyHoldKind::Chord, 9, HotkeyModifier::Command | HotkeyModifier::Control, HotkeyTrigger::Tap};
}

HotkeyBinding AppConfig::defaultCancelHotkey()
{
    return {HotkeyHoldKind::Chord, 53, 0, HotkeyTrigger::Tap};
}

HotkeyBinding AppConfig::defaultVoiceNoteHotkey()
{
    // The one default binding here that is held instead of tapped.
    return {HotkeyHoldKind::Chord, 45, HotkeyModifier::Control | HotkeyModifier::Option, HotkeyTrigger::Hold};
}

HotkeyBinding AppConfig::defaultClipboardLibraryHotkey()
{
    // Shares the key value 9 with the paste-last default; only the modifiers tell the two apart.
    return {HotkeyHoldKind::Chord, 9, HotkeyModifier::Control | HotkeyModifier::Option | HotkeyModifier::Shift,
        HotkeyTrigger::Tap};
}

// Starts from the member defaults and replaces those that depend on the languages, the hub address
// and the schema version. The same language list decides both the interface language and the
// dictation languages.
AppConfig AppConfig::makeDefaults(const QStringList &preferredLanguages)
{
    AppConfig config;
    config.uiLanguage = toRaw(appLanguageFromSystem(preferredLanguages));
    // What the device transcribes, and the desktop's own language, which the service transcribes.
    config.dictationLanguages.languages = DictationLanguagePreferences::firstStartLanguages(preferredLanguages);
    config.hubURL = kHubOrigin;
    config.configSchemaVersion = kCurrentSchemaVersion;
    return config;
}

const AppConfig &AppConfig::defaults()
{
    // Worked out at the first call and then fixed: a later change of the system's languages does
    // not reach it.
    static const AppConfig config = makeDefaults(QLocale::system().uiLanguages());
    return config;
}

// Always gives a complete configuration. A value that is present but unreadable falls back like a
// missing one, but its key is also added to `unreadable`.
AppConfig AppConfig::fromJson(const QJsonObject &object, QStringList *unreadable, QStringList *hudMissing)
{
    AppConfig config;
    QStringList failed;
    decodeEachField(object, config, plainFields(), failed);

    const QJsonValue dictation = object.value(kDictationHotkey);
    // An absent binding and one that does not decode both end as nullopt; the next check tells
    // them apart, so that only the second is reported.
    const auto binding = isAbsent(dictation) ? std::nullopt : json::decodeValue<HotkeyBinding>(dictation);
    if (!isAbsent(dictation) && !binding)
        failed.append(kDictationHotkey);
    // Needs `config.hotkey` as read from the table above. If that key is missing too, the binding
    // follows the default mode.
    config.dictationHotkey = binding ? *binding : HotkeyBinding::fromLegacy(config.hotkey);

    // A present language is taken unchanged; the language store checks it when applying it.
    const QJsonValue language = object.value(kUiLanguage);
    // Missing or null follows the system's language silently; a number, say, follows it too but is
    // reported.
    if (language.isString())
        config.uiLanguage = language.toString();
    else
        config.uiLanguage = toRaw(appLanguageFromSystem());
    if (!isAbsent(language) && !language.isString())
        failed.append(kUiLanguage);

    // Read as text so that a theme this version does not know falls back instead of failing.
    const QJsonValue theme = object.value(kUiTheme);
    config.uiTheme = theme.isString() ? UiThemes::normalize(theme.toString()) : UiTheme::Light;
    if (!isAbsent(theme) && !theme.isString())
        failed.append(kUiTheme);

    const QJsonValue hud = object.value(kHudConfig);
    if (hud.isObject()) {
        QStringList hudUnreadable;
        // Run beside the real decoding below just to collect names. A field `x` that cannot be
        // read is reported as "hud_config.x".
        json::findFallbacks<HudConfig>(hud.toObject(), hudMissing, &hudUnreadable);
        for (const QString &key : std::as_const(hudUnreadable))
            failed.append(kHudConfig + QLatin1Char('.') + key);
        config.hudConfig = HudConfig::fromJson(hud.toObject());
    } else if (!isAbsent(hud)) {
        // The HUD settings keep their defaults here, as they do for an absent key, which is not
        // reported.
        failed.append(kHudConfig);
    }

    const QJsonValue cloudSync = object.value(kCloudSyncEnabled);
    // A stored boolean wins, even false. Without one the answer comes from two other settings:
    // notes kept in CloudSync with history sync on gives true, any other pair false. toJson()
    // always writes the key, so a saved configuration no longer needs this.
    if (cloudSync.isBool())
        config.cloudSyncEnabled = cloudSync.toBool();
    else
        config.cloudSyncEnabled = config.notesStorage == NotesStorage::CloudSync && config.cloudHistorySync;
    if (!isAbsent(cloudSync) && !cloudSync.isBool())
        failed.append(kCloudSyncEnabled);

    // Kept with their values so that toJson() can write them back, and a round trip does not lose
    // them.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!knownKeys().contains(it.key()))
            config.unknownKeys.insert(it.key(), it.value());
    }
    // Appended, so entries already in the caller's list stay. The pointer may be null.
    if (unreadable)
        *unreadable += failed;
    return config;
}

QJsonObject AppConfig::toJson() const
{
    // Hotkey slots are never stored empty: an empty one is written as its default.
    AppConfig written = *this;
    // An empty slot is rebuilt from the three-way mode, as fromJson() does for a missing binding.
    // The changes go into the copy; this object keeps its empty slots.
    written.dictationHotkey = dictationHotkey.value_or(HotkeyBinding::fromLegacy(hotkey));
    written.handsFreeHotkey = handsFreeHotkey.value_or(defaultHandsFreeHotkey());
    written.pasteLastHotkey = pasteLastHotkey.value_or(defaultPasteLastHotkey());
    written.cancelHotkey = cancelHotkey.value_or(defaultCancelHotkey());
    written.voiceNoteHotkey = voiceNoteHotkey.value_or(defaultVoiceNoteHotkey());
    written.clipboardLibraryHotkey = clipboardLibraryHotkey.value_or(defaultClipboardLibraryHotkey());
    // Older readers know only the three-way mode; keep it in step with the binding.
    written.hotkey = written.dictationHotkey->legacyHotkeyMode().value_or(hotkey);

    // The unknown keys go in first, so that a field written below wins if both use one name.
    QJsonObject object = unknownKeys;
    // Encodes the copy, not this object; otherwise the filled hotkey slots and the adjusted mode
    // would be lost.
    json::encodeFields(object, written, plainFields());
    object.insert(kDictationHotkey, json::encode(*written.dictationHotkey));
    object.insert(kUiLanguage, uiLanguage);
    object.insert(kUiTheme, toRaw(uiTheme));
    object.insert(kHudConfig, hudConfig.toJson());
    object.insert(kCloudSyncEnabled, cloudSyncEnabled);
    return object;
}

} // namespace murmela
