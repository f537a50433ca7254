// The coordinator's side of the recording HUD: what it hands the HUD when it starts and how the
// HUD's controls and placement reach the session and the configuration.
#include "dictation/session/DictationCoordinator.h"

#include <QGuiApplication>
#include <QScreen>

#include "base/UserDefaults.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "dictation/session/HudUXDefaults.h"
#include "foundation/WindowFrameStore.h"
#include "foundation/config/ConfigStore.h"

namespace murmela {

namespace {

// The application sets its callbacks after the HUD is bound: read them at the time of the click.
std::function<void()> forward(std::function<void()> DictationCoordinator::*member, DictationCoordinator *self)
{
    // The lambda keeps the member pointer and the coordinator, not a copy of the callback, so a
    // callback that is set or replaced after binding takes effect at the next click, and a click
    // on one still unset does nothing.
    return [self, member] {
        if (const auto &callback = self->*member)
            callback();
    };
}

} // namespace

// Can run again after a configuration change: each pass hands the HUD its switch, look, place,
// language menu and handlers anew. The handlers capture `this`, which works because the
// coordinator owns the HUD.
void DictationCoordinator::bindHUDPolishHandlers()
{
    AppConfig &config = m_configStore.config();
    m_hud->setHudEnabled(config.showRecordingHUD);
    if (!config.showRecordingHUD)
        m_hud->hideCompletely();
    // Comes before `hudConfig` is read, so a default it writes into the configuration already
    // counts in this pass.
    HudUXDefaults::ensureOnce(m_configStore, UserDefaults::shared());
    m_hud->applyHudConfig(config.hudConfig);
    syncHudPositionFromConfig(config);
    m_hud->setLanguageMenu(MicrophoneDevices::displayName(config.microphoneDeviceID), config.dictationLanguages);
    m_hud->setOnDictationLanguageSelect([this](const QString &code) { selectDictationLanguage(code); });

    // The HUD saved the origin under its own screen's key already; only the configuration's copy
    // is kept here (saving it again under the main screen's key would misfile it).
    m_hud->setPositionHandlers(
        [this](QPointF origin) {
            m_configStore.config().recordingHUDOriginX = origin.x();
            m_configStore.config().recordingHUDOriginY = origin.y();
            m_configStore.persist();
        },
        [this] {
            // Works on a copy and saves it only when the preset really changes; with Custom
            // already set, nothing is written. The saved origins stay untouched here.
            HudConfig hud = m_configStore.config().hudConfig;
            if (hud.anchorPreset == HudAnchorPreset::Custom)
                return;
            hud.anchorPreset = HudAnchorPreset::Custom;
            m_configStore.saveHudConfig(hud);
        });

    RecordingHUD::PolishHandlers handlers;
    // Persisting comes before the callback, so a listener that reads the configuration again finds
    // the new value.
    handlers.onAutoPolishChange = [this](bool enabled) {
        m_configStore.config().autoPolishEnabled = enabled;
        m_configStore.persist();
        if (onPolishPreferencesChanged)
            onPolishPreferencesChanged();
    };
    handlers.onCleanupLevelChange = [this](AutoCleanupLevel level) {
        m_configStore.config().autoCleanupLevel = level;
        m_configStore.persist();
        if (onPolishPreferencesChanged)
            onPolishPreferencesChanged();
    };
    handlers.onOpenStyleSettings = forward(&DictationCoordinator::onOpenStyleSettings, this);
    handlers.onOpenSettings = forward(&DictationCoordinator::onOpenSettings, this);
    handlers.onStartDictation = [this] { startDictationFromHUD(); };
    handlers.onStartVoiceNote = forward(&DictationCoordinator::onStartVoiceNote, this);
    handlers.onOpenScratchpad = forward(&DictationCoordinator::onOpenScratchpad, this);
    handlers.onPasteLastTranscript = [this] { pasteLastTranscript(); };
    handlers.onOpenNotes = forward(&DictationCoordinator::onOpenNotes, this);
    handlers.onOpenClipboardLibrary = forward(&DictationCoordinator::onOpenClipboardLibrary, this);
    handlers.onInsertClipboardText
        = [this](const QString &text, const std::optional<QString> &entryID) { insertClipboardText(text, entryID); };
    handlers.onOpenMind = forward(&DictationCoordinator::onOpenMind, this);
    handlers.onOpenVoiceLibrary = forward(&DictationCoordinator::onOpenVoiceLibrary, this);
    handlers.onOpenInsights = forward(&DictationCoordinator::onOpenInsights, this);
    handlers.onOpenMeetings = forward(&DictationCoordinator::onOpenMeetings, this);
    handlers.onCancelRecording = [this] { cancelRecording(); };
    // Only a running recording is finished: a click on a notice or an error toast starts nothing.
    handlers.onFinishRecording = [this] { finishRecording(); };
    m_hud->bindPolishHandlers(config.autoPolishEnabled, config.autoCleanupLevel, std::move(handlers));
    // Comes last, when look, place and handlers are set, and leaves a HUD that a session holds
    // where it is.
    refreshRecordingHUDIdleMode();
}

// Picks the place in three steps: a saved origin wins over the preset, then a preset other than
// Custom is applied, then Custom without an origin is left to the HUD. With BottomCenter stored
// and an x origin of 100, the preset is rewritten to Custom and the saved position loaded; with no
// x origin and none for the main screen, BottomCenter is applied.
void DictationCoordinator::syncHudPositionFromConfig(const AppConfig &config)
{
    const HudAnchorPreset preset = config.hudConfig.anchorPreset;
    // A saved origin, in the configuration or for the main screen, makes the HUD custom-placed.
    const bool savedOrigin = config.recordingHUDOriginX.has_value()
        || (QGuiApplication::primaryScreen()
            && WindowFrameStore::loadHudOriginsByScreen().contains(
                WindowFrameStore::hudScreenKey(QGuiApplication::primaryScreen())));
    if (savedOrigin) {
        if (preset != HudAnchorPreset::Custom) {
            HudConfig hud = config.hudConfig;
            hud.anchorPreset = HudAnchorPreset::Custom;
            m_configStore.saveHudConfig(hud);
        }
        m_hud->loadSavedPosition(config.recordingHUDOriginX, config.recordingHUDOriginY);
    } else if (preset != HudAnchorPreset::Custom) {
        m_hud->applyAnchorPreset(preset);
    } else {
        // Reached only when the configuration has no x origin, hence the fixed nullopt.
        m_hud->loadSavedPosition(std::nullopt, config.recordingHUDOriginY);
    }
}

// Needs only the store, so it can run without a coordinator; moving a visible HUD is up to the
// caller.
void DictationCoordinator::storeHudAnchorPreset(ConfigStore &store, HudAnchorPreset preset)
{
    HudConfig hud = store.config().hudConfig;
    hud.anchorPreset = preset;
    store.saveHudConfig(hud);
    if (preset == HudAnchorPreset::Custom)
        return;
    AppConfig &config = store.config();
    // Both the configured origin and the per-screen origins must go. If either stayed,
    // syncHudPositionFromConfig could find a saved origin at the next bind and turn the chosen
    // preset back into Custom. Removing the key drops the origins of all screens, not just the
    // main one.
    config.recordingHUDOriginX.reset();
    config.recordingHUDOriginY.reset();
    UserDefaults::shared().remove(WindowFrameStore::hudOriginsKey);
    store.persist();
}

void DictationCoordinator::applyHudAnchorPreset(HudAnchorPreset preset)
{
    // Stored first, because the origins read below must be those left after the preset change.
    storeHudAnchorPreset(m_configStore, preset);
    const AppConfig &config = m_configStore.config();
    if (preset == HudAnchorPreset::Custom)
        m_hud->loadSavedPosition(config.recordingHUDOriginX, config.recordingHUDOriginY);
    else
        m_hud->applyAnchorPreset(preset);
    refreshRecordingHUDIdleMode();
}

void DictationCoordinator::resetHudPosition()
{
    applyHudAnchorPreset(HudAnchorPreset::BottomCenter);
}

void DictationCoordinator::selectDictationLanguage(const QString &code)
{
    AppConfig &config = m_configStore.config();
    DictationLanguagePreferences prefs;
    prefs.autoDetect = false;
    prefs.languages = QStringList {code};
    // Keeps the other languages in their order behind the chosen one: with en, de, fr stored,
    // choosing de gives de, en, fr before normalizing. A code not yet in the list is simply added
    // in front.
    for (const QString &other : std::as_const(config.dictationLanguages.languages)) {
        if (other != code)
            prefs.languages.append(other);
    }
    prefs.normalize();
    config.dictationLanguages = prefs;
    m_configStore.persist();
    // Shows the list as normalized and stored, not as it was clicked.
    m_hud->setLanguageMenu(MicrophoneDevices::displayName(config.microphoneDeviceID), config.dictationLanguages);
}

void DictationCoordinator::refreshRecordingHUDIdleMode()
{
    const AppConfig &config = m_configStore.config();
    m_hud->setHudEnabled(config.showRecordingHUD);
    if (!config.showRecordingHUD) {
        m_hud->hideCompletely();
        // The look is applied even while the HUD is off, so it is current once switched on; the
        // second hide makes sure that applying it leaves nothing on screen.
        m_hud->applyHudConfig(config.hudConfig);
        m_hud->hideCompletely();
        return;
    }
    m_hud->applyHudConfig(config.hudConfig);
    // An awaited start holds the HUD only while the hotkey still wants a recording or is held
    // down. Once both are false, the HUD goes back to its anchor even though the start is still
    // pending.
    const bool sessionHoldsHUD
        = isRecording || (isAwaitingRecordingStart && (hotkeyWantsRecording || m_hotkey.isHeld()));
    if (!sessionHoldsHUD)
        m_hud->returnToAnchor(false, true, false);
}

} // namespace murmela
