/*
 * Maps the HUD model's state to a panel size and to the frames of the views inside a panel of that
 * size. The functions keep no state and only read the model, so they can be called in any order.
 * `isCapturePill` is the shared test behind the hint, the panel size and the click overlay, and a
 * change to it moves all three together.
 */
#include "dictation/hud/HUDPanelLayout.h"

#include <algorithm>

namespace murmela::HUDPanelLayout {

using Mode = RecordingHUDModel::DisplayMode;

bool isCapturePill(const RecordingHUDModel &model)
{
    return model.displayMode == Mode::Active && model.phase == RecordingHUDModel::Phase::Listening
        && (model.isPreparingCapture || model.isLiveCapture);
}

bool showsHint(const RecordingHUDModel &model)
{
    // What counts is that a fix count is present, not how large it is. The capture pill also
    // suppresses hints, so its small panel never has to hold a capsule.
    return model.displayMode == Mode::Active && !model.polishFixCount->has_value() && !model.showErrorToast
        && !isCapturePill(model) && (model.orchestrationHint->has_value() || model.spokenPunctHint->has_value());
}

QSizeF panelSize(const RecordingHUDModel &model, QSizeF hintFitting)
{
    // The first match wins: not active, then fix count or toast, then hint, then capture pill. A
    // later case may rely on the earlier ones having failed.
    if (model.displayMode != Mode::Active)
        return {76, 44};
    if (model.polishFixCount->has_value() || model.showErrorToast)
        return {120, 44};
    if (showsHint(model))
        return {std::max(76.0, hintFitting.width()), std::max(44.0, hintFitting.height())};
    if (!isCapturePill(model))
        return {76, 44};
    // Each capture size is the pill of `pillFrame` plus 16 in width and 10 in height, for example
    // 48 x 22 giving 64 x 32 for `Whisper`. Change both tables together.
    switch (model.equalizerMode.get()) {
    case HudEqualizerMode::Whisper:
        return {64, 32};
    case HudEqualizerMode::Line:
        return {76, 28};
    case HudEqualizerMode::Dot:
        return {56, 28};
    case HudEqualizerMode::Minimal:
    case HudEqualizerMode::Studio:
        return {116, 34};
    case HudEqualizerMode::Grid:
        return {116, 36};
    }
    return {76, 44};
}

QRectF pillFrame(QSizeF panel, HudEqualizerMode mode)
{
    QSizeF table;
    switch (mode) {
    case HudEqualizerMode::Whisper:
        table = {48, 22};
        break;
    case HudEqualizerMode::Line:
        table = {60, 18};
        break;
    case HudEqualizerMode::Dot:
        table = {40, 18};
        break;
    case HudEqualizerMode::Minimal:
    case HudEqualizerMode::Studio:
        table = {100, 24};
        break;
    case HudEqualizerMode::Grid:
        table = {100, 26};
        break;
    }
    // Leaves at least 2 points on either side: a 100 wide pill in a 76 wide panel shrinks to 72.
    const double width = std::min(panel.width() - 4, table.width());
    // Measured from the bottom: 10 points below the centre, never below the panel's edge.
    const double fromBottom = std::max((panel.height() - table.height()) / 2 - 10, 0.0);
    // A 100 x 24 pill in a 116 x 34 panel gives (34 - 24) / 2 - 10 = -5, raised to 0, so it rests
    // on the bottom edge at x 8, y 10.
    return {(panel.width() - width) / 2, panel.height() - table.height() - fromBottom, width, table.height()};
}

double pillOverlayWidth(HudEqualizerMode mode)
{
    // These widths are the pill's table width plus 12, so the overlay reaches 6 points past a
    // full-width pill on either side.
    switch (mode) {
    case HudEqualizerMode::Whisper:
        return 60;
    case HudEqualizerMode::Line:
        return 72;
    case HudEqualizerMode::Dot:
        return 52;
    case HudEqualizerMode::Minimal:
    case HudEqualizerMode::Studio:
    case HudEqualizerMode::Grid:
        return 112;
    }
    return 112;
}

std::optional<QRectF> clickOverlayFrame(const RecordingHUDModel &model, QSizeF panel, bool hoverMenuExpanded)
{
    // An expanded menu takes the overlay away from hands-free listening, but not from the capture
    // pill tested below.
    const bool handsFreeListening = !hoverMenuExpanded && model.displayMode == Mode::Active && model.isHandsFree
        && model.phase == RecordingHUDModel::Phase::Listening;
    if (isCapturePill(model) || handsFreeListening) {
        const double width = pillOverlayWidth(model.equalizerMode);
        return QRectF((panel.width() - width) / 2, 0, width, panel.height());
    }
    // In the idle 76 x 44 panel this is x 6, y 12, 64 x 32.
    if (model.displayMode == Mode::Idle && !hoverMenuExpanded)
        return QRectF((panel.width() - 64) / 2, panel.height() - 32, 64, 32);
    return std::nullopt;
}

QRectF liveHitArea(QSizeF panel)
{
    return {(panel.width() - 52) / 2, panel.height() - 24, 52, 24};
}

} // namespace murmela::HUDPanelLayout
