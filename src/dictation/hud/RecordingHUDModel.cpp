/*
 * Moves the recording HUD's displayed state between listening, transcribing and notice phases, and
 * keeps the quick menu's flags in step with its opening and closing. The three notice setters
 * share one helper, so setting one hint clears the other two. A close starts in toggleHoverMenu or
 * forceHoverMenuClosed, which record a pending reason and raise a counter; handleMenuClosed then
 * settles it, presents a queued popover and reports the reason.
 */
#include "dictation/hud/RecordingHUDModel.h"

#include <algorithm>
#include <utility>

namespace murmela {

RecordingHUDModel::RecordingHUDModel(QObject *parent)
    : QObject(parent)
{
}

void RecordingHUDModel::resetForRecording(const QString &label, const QString &status)
{
    phase = Phase::Listening;
    engineLabel = label;
    statusText = status;
    previewText = QString();
    audioLevel = 0.0;
    isPolishPopoverPresented = false;
}

// Leaves previewText alone, unlike resetForRecording, so partial text survives the change of
// phase.
void RecordingHUDModel::setTranscribing(const QString &status)
{
    phase = Phase::Transcribing;
    statusText = status;
    audioLevel = 0.0;
}

void RecordingHUDModel::configurePolish(bool enabled, AutoCleanupLevel level, bool wand)
{
    autoPolishEnabled = enabled;
    autoCleanupLevel = level;
    showWand = wand;
}

void RecordingHUDModel::showError(const QString &message, const std::optional<QString> &requestID)
{
    polishFixCount = std::nullopt;
    spokenPunctHint = std::nullopt;
    orchestrationHint = std::nullopt;
    phase = Phase::Listening;
    // The id is added only if the message lacks it: "Upload failed" with id "r7" becomes "Upload
    // failed [r7]", while "Upload r7 failed" stays unchanged.
    if (requestID && !requestID->isEmpty() && !message.contains(*requestID))
        errorMessage = message + QStringLiteral(" [") + *requestID + QStringLiteral("]");
    else
        errorMessage = message;
    showErrorToast = true;
}

void RecordingHUDModel::showNotice(
    std::optional<int> fixes, std::optional<QString> spokenPunctuation, std::optional<QString> orchestration)
{
    phase = Phase::Preview;
    polishFixCount = fixes;
    spokenPunctHint = std::move(spokenPunctuation);
    orchestrationHint = std::move(orchestration);
    previewText = QString();
    statusText = QString();
}

void RecordingHUDModel::setPolishFixes(int count)
{
    showNotice(count, std::nullopt, std::nullopt);
}

void RecordingHUDModel::setSpokenPunctHint(const QString &text)
{
    showNotice(std::nullopt, text, std::nullopt);
}

void RecordingHUDModel::setOrchestrationHint(const QString &text)
{
    showNotice(std::nullopt, std::nullopt, text);
}

void RecordingHUDModel::applyHudPreferences(const HudConfig &config)
{
    showMenuOnHover = config.showMenuOnHover;
    menuActivation = config.menuActivation;
    micClickAction = config.micClickAction;
    // Out-of-range settings are pulled to the nearest bound: a delay of 50 becomes 200, and 5000
    // becomes 3000.
    menuTriggerDelayMs = std::clamp(config.menuTriggerDelayMs, 200, 3000);
    menuCloseDelayMs = std::clamp(config.menuCloseDelayMs, 100, 1200);
    closeMenuOnAction = config.closeMenuOnAction;
    menuPulseOnClose = config.menuPulseOnClose;
    quickMenuActions = config.quickMenuActions;
    surfaceTheme = config.surfaceTheme;
    micStyle = config.micStyle;
    equalizerMode = config.equalizerMode;
    micScale = std::clamp(config.micScale, 0.8, 1.5);
    hudOpacity = std::clamp(config.opacity, 0.5, 1.0);
    snapToEdges = config.snapToEdges;
    const HudAccentColor &accent = config.accentColor;
    // A default QColor is invalid, which marks the system accent apart from any chosen colour.
    hudAccentColor = accent.useSystemAccent
        ? QColor()
        : QColor::fromRgbF(float(accent.red), float(accent.green), float(accent.blue), 1.0f);
    showLevelMeter = config.showLevelMeter;
    glowEnabled = config.glowEnabled;
}

void RecordingHUDModel::toggleHoverMenu()
{
    // Must run before the flip, while the flag still tells that this call closes the menu.
    if (isHoverMenuUserTriggered)
        pendingMenuCloseReason = HUDHoverCloseReason::UserDismiss;
    isHoverMenuUserTriggered = !isHoverMenuUserTriggered;
    if (!isHoverMenuUserTriggered)
        hoverCollapseGeneration = hoverCollapseGeneration + 1;
}

void RecordingHUDModel::forceHoverMenuClosed(HUDHoverCloseReason reason)
{
    pendingMenuCloseReason = reason;
    isHoverMenuUserTriggered = false;
    optInHoverVisible = false;
    isPolishPopoverPresented = false;
    isClipboardPopoverPresented = false;
    // Counts up even if the menu was already closed.
    hoverCollapseGeneration = hoverCollapseGeneration + 1;
}

void RecordingHUDModel::handleMenuClosed(HUDHoverCloseReason reason)
{
    lastMenuCloseReason = reason;
    pendingMenuCloseReason = std::nullopt;
    isPolishPopoverPresented = false;
    isClipboardPopoverPresented = false;
    // Comes after the resets above, which would otherwise hide the popover again. The exchange
    // empties the slot, so a request is honoured by one close only.
    if (const auto presented = std::exchange(m_presentAfterClose, nullptr))
        this->*presented = true;
    if (menuPulseOnClose)
        menuCloseFeedbackGeneration = menuCloseFeedbackGeneration + 1;
    if (onHoverMenuDidClose)
        onHoverMenuDidClose(reason);
}

// Holds a single request: a second call before the close replaces the first.
void RecordingHUDModel::presentAfterMenuClose(HUDPublished<bool> RecordingHUDModel::*presented)
{
    m_presentAfterClose = presented;
}

} // namespace murmela

#include "moc_RecordingHUDModel.cpp"
