#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QObject>
#include <QString>

#include "dictation/hud/HUDHoverCloseReason.h"
#include "foundation/config/ConfigEnums.h"
#include "foundation/config/DictationLanguagePreferences.h"
#include "dictation/session/RecordingHUD.h"
#include "foundation/config/HudConfig.h"

namespace murmela {

class RecordingHUDModel;

// A field of the model whose every write (also of an equal value) tells the model's observers.
template <typename T> class HUDPublished
{
public:
    HUDPublished(RecordingHUDModel *owner, T value)
        : m_owner(owner)
        , m_value(std::move(value))
    {
    }
    HUDPublished(const HUDPublished &) = delete;
    HUDPublished &operator=(const HUDPublished &) = delete;

    HUDPublished &operator=(T value);
    const T &get() const { return m_value; }
    operator const T &() const { return m_value; }
    const T *operator->() const { return &m_value; }

private:
    RecordingHUDModel *m_owner;
    T m_value;
};

// What every view of the recording HUD shows: display mode and phase of the dictation, notices,
// the clamped copy of the HUD settings, the quick menu's open state and the callbacks through
// which the HUD's controls reach the application. Does no work of its own. Main thread only.
class RecordingHUDModel final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingHUDModel)

public:
    enum class DisplayMode { Hidden, Idle, Active };
    enum class Phase { Listening, Transcribing, Preview };

    explicit RecordingHUDModel(QObject *parent = nullptr);

    HUDPublished<DisplayMode> displayMode {this, DisplayMode::Hidden};
    HUDPublished<Phase> phase {this, Phase::Listening};
    HUDPublished<QString> engineLabel {this, QStringLiteral("Cloud")};
    HUDPublished<QString> statusText {this, QString()};
    HUDPublished<QString> previewText {this, QString()};
    HUDPublished<std::optional<int>> polishFixCount {this, std::nullopt};
    HUDPublished<std::optional<QString>> spokenPunctHint {this, std::nullopt};
    HUDPublished<std::optional<QString>> orchestrationHint {this, std::nullopt};
    HUDPublished<bool> showErrorToast {this, false};
    HUDPublished<QString> errorMessage {this, QString()};
    HUDPublished<double> audioLevel {this, 0.0};
    HUDPublished<bool> isLiveCapture {this, false};
    HUDPublished<bool> isPreparingCapture {this, false};
    HUDPublished<bool> isHoverMenuUserTriggered {this, false};
    HUDPublished<bool> optInHoverVisible {this, false};
    // The configuration copies start at the model's own values, not the record's defaults.
    HUDPublished<bool> showMenuOnHover {this, false};
    HUDPublished<HudMenuActivation> menuActivation {this, HudMenuActivation::RightClick};
    HUDPublished<HudMicClickAction> micClickAction {this, HudMicClickAction::ToggleMenu};
    HUDPublished<int> menuTriggerDelayMs {this, 800};
    HUDPublished<int> menuCloseDelayMs {this, 280};
    HUDPublished<bool> closeMenuOnAction {this, true};
    HUDPublished<bool> menuPulseOnClose {this, true};
    HUDPublished<HudQuickMenuActions> quickMenuActions {this, HudQuickMenuActions {}};
    HUDPublished<HudSurfaceTheme> surfaceTheme {this, HudSurfaceTheme::Dark};
    HUDPublished<HudMicStyle> micStyle {this, HudMicStyle::Capsule};
    HUDPublished<HudEqualizerMode> equalizerMode {this, HudEqualizerMode::Whisper};
    HUDPublished<double> micScale {this, 1.0};
    HUDPublished<double> hudOpacity {this, 1.0};
    HUDPublished<bool> snapToEdges {this, true};
    // Invalid stands for the system accent colour, resolved where it is drawn.
    HUDPublished<QColor> hudAccentColor {this, QColor()};
    HUDPublished<bool> showLevelMeter {this, false};
    HUDPublished<bool> glowEnabled {this, true};
    HUDPublished<bool> positioningHighlight {this, false};
    HUDPublished<quint64> hoverCollapseGeneration {this, 0};
    HUDPublished<quint64> menuCloseFeedbackGeneration {this, 0};
    HUDPublished<std::optional<HUDHoverCloseReason>> lastMenuCloseReason {this, std::nullopt};
    HUDPublished<bool> showWand {this, false};
    HUDPublished<bool> isPolishPopoverPresented {this, false};
    HUDPublished<bool> isClipboardPopoverPresented {this, false};
    HUDPublished<bool> autoPolishEnabled {this, true};
    HUDPublished<AutoCleanupLevel> autoCleanupLevel {this, AutoCleanupLevel::Standard};
    HUDPublished<bool> isHandsFree {this, false};
    HUDPublished<QString> microphoneDeviceName {this, QString()};
    HUDPublished<DictationLanguagePreferences> dictationLanguagePrefs {this, DictationLanguagePreferences {}};
    // The cancel key as the quick menu's hint names it; empty where no key cancels (the desktop
    // leaves it unbound, or ends a hold at any other key).
    HUDPublished<QString> cancelKeyName {this, QStringLiteral("Esc")};

    // Not published: why whoever closes the quick menu is closing it.
    std::optional<HUDHoverCloseReason> pendingMenuCloseReason;

    // Where the HUD's controls lead (onStartDictation, onFinishRecording, ...), installed by the
    // coordinator through RecordingHUD::bindPolishHandlers; an empty one is skipped.
    RecordingHUD::PolishHandlers actions;
    std::function<void(DictationLanguage)> onDictationLanguageSelect;
    std::function<void(bool)> onHoverMenuVisibilityChange;
    std::function<void(HUDHoverCloseReason)> onHoverMenuDidClose;

    void resetForRecording(const QString &engineLabel, const QString &status);
    void setTranscribing(const QString &status);
    void configurePolish(bool enabled, AutoCleanupLevel level, bool showWand);
    /// The error toast; the request id is appended in brackets unless empty or already in the text.
    void showError(const QString &message, const std::optional<QString> &requestID = std::nullopt);
    void setPolishFixes(int count);
    void setSpokenPunctHint(const QString &text);
    void setOrchestrationHint(const QString &text);
    /// Copies looks and behaviour of `config`, clamping delays, scale and opacity; not the preset.
    void applyHudPreferences(const HudConfig &config);
    void toggleHoverMenu();
    void forceHoverMenuClosed(HUDHoverCloseReason reason);
    void handleMenuClosed(HUDHoverCloseReason reason);
    /// Presents the popover of `presented` once the quick menu's close has been handled: a closing
    /// menu takes its popovers along, so one set before that close would never be seen.
    void presentAfterMenuClose(HUDPublished<bool> RecordingHUDModel::*presented);

    /// Whether the quick menu's flags ask for it to be visible.
    bool isHoverMenuRequested() const { return isHoverMenuUserTriggered || optInHoverVisible; }

Q_SIGNALS:
    /// A published field was written.
    void changed();

private:
    HUDPublished<bool> RecordingHUDModel::*m_presentAfterClose = nullptr;

    // One notice of the preview phase; it clears the other two and the texts.
    void showNotice(
        std::optional<int> fixes, std::optional<QString> spokenPunctuation, std::optional<QString> orchestration);

    template <typename T> friend class HUDPublished;
};

template <typename T> HUDPublished<T> &HUDPublished<T>::operator=(T value)
{
    m_value = std::move(value);
    Q_EMIT m_owner->changed();
    return *this;
}

} // namespace murmela
