/*
 * Turns the HUD calls of a dictation into log lines, so that the session's course can be followed
 * without a panel. Every method builds a short text and passes it to one helper, which adds a
 * common prefix. Nothing is remembered between calls except the enabled switch, which decides only
 * whether restoring the idle state is logged.
 */
#include "dictation/session/LoggingRecordingHUD.h"

#include "base/MurmelaLog.h"
#include "foundation/L10n/UiText.h"

namespace murmela {

using uitext::flag;

namespace {

void logCall(const QString &call)
{
    MurmelaLog::info(QStringLiteral("HUD (no panel): ") + call);
}

} // namespace

void LoggingRecordingHUD::show(const QString &engineLabel, const QString &status, bool showPolishWand,
    const std::optional<QString> &anchorBundleId, bool isHandsFree)
{
    // One arg() call fills all five places in a single pass, so a "%1" inside a label or status is
    // not taken for a place marker. A missing anchor shows as "?".
    logCall(QStringLiteral("show engine=%1 status=%2 wand=%3 anchor=%4 handsFree=%5")
                .arg(engineLabel, status, flag(showPolishWand), anchorBundleId.value_or(QStringLiteral("?")),
                    flag(isHandsFree)));
}

void LoggingRecordingHUD::showHandsFree()
{
    logCall(QStringLiteral("hands-free"));
}

void LoggingRecordingHUD::setStatus(const QString &status)
{
    logCall(QStringLiteral("status ") + status);
}

void LoggingRecordingHUD::setEngineLabel(const QString &label)
{
    logCall(QStringLiteral("engine ") + label);
}

void LoggingRecordingHUD::setPartialPreview(const QString &text)
{
    // Partial text is what the user says: its length only.
    logCall(QStringLiteral("partial preview of %1 characters").arg(text.trimmed().size()));
}

void LoggingRecordingHUD::showError(const QString &text, double seconds)
{
    // The text goes in last, so a place marker within it is not filled by a later argument.
    logCall(QStringLiteral("error for %1 s: %2").arg(seconds).arg(text));
}

// The recorder is neither read nor kept, so its lifetime does not matter here.
void LoggingRecordingHUD::attachRecorder(AudioRecorder *)
{
    logCall(QStringLiteral("metering on"));
}

void LoggingRecordingHUD::detachRecorder()
{
    logCall(QStringLiteral("metering off"));
}

void LoggingRecordingHUD::showTranscribingAnchor()
{
    logCall(QStringLiteral("transcribing"));
}

void LoggingRecordingHUD::presentIdle()
{
    logCall(QStringLiteral("idle"));
}

void LoggingRecordingHUD::restoreIdleIfEnabled()
{
    // Unlike presentIdle(), which logs regardless of the switch, this stays silent while the HUD
    // is disabled.
    if (m_hudEnabled)
        logCall(QStringLiteral("idle"));
}

void LoggingRecordingHUD::hideCompletely()
{
    logCall(QStringLiteral("hidden"));
}

void LoggingRecordingHUD::returnToAnchor(bool bringToFront, bool visible, bool clearTranscribingPhase)
{
    logCall(QStringLiteral("back to anchor front=%1 visible=%2 clearTranscribing=%3")
                .arg(flag(bringToFront), flag(visible), flag(clearTranscribingPhase)));
}

void LoggingRecordingHUD::toggleHoverMenu()
{
    logCall(QStringLiteral("hover menu toggled"));
}

void LoggingRecordingHUD::applyHudConfig(const HudConfig &config)
{
    // Of the whole record only the anchor preset is logged.
    logCall(QStringLiteral("config anchor=") + toRaw(config.anchorPreset));
}

void LoggingRecordingHUD::applyAnchorPreset(HudAnchorPreset preset)
{
    logCall(QStringLiteral("anchor preset ") + toRaw(preset));
}

void LoggingRecordingHUD::loadSavedPosition(std::optional<double> x, std::optional<double> y)
{
    // A position needs both coordinates; with one missing nothing is logged.
    if (x && y)
        logCall(QStringLiteral("position %1, %2").arg(*x).arg(*y));
}

} // namespace murmela
