#pragma once

#include <optional>

#include <QRectF>
#include <QSizeF>

#include "dictation/hud/RecordingHUDModel.h"

namespace murmela {

// The panel's size and the frames of its views for each HUD state, in the panel's own
// coordinates (y downwards, so "at the bottom" means the largest y).
namespace HUDPanelLayout {

/// Active, listening, and preparing or recording: the panel shrinks to the equalizer pill.
bool isCapturePill(const RecordingHUDModel &model);
/// Whether the model shows a hint capsule (orchestration or spoken punctuation) at the anchor.
bool showsHint(const RecordingHUDModel &model);
/// The panel size the model's state asks for. A hint takes `hintFitting`, the size its capsule
/// and margins want for its text, when that is larger than the anchor's.
QSizeF panelSize(const RecordingHUDModel &model, QSizeF hintFitting = {});
/// The equalizer's frame in a panel of `panel` size.
QRectF pillFrame(QSizeF panel, HudEqualizerMode mode);
/// The width of the click overlay over the pill.
double pillOverlayWidth(HudEqualizerMode mode);
/// The click overlay's frame; none when it is hidden below the hosting view.
std::optional<QRectF> clickOverlayFrame(const RecordingHUDModel &model, QSizeF panel, bool hoverMenuExpanded);
/// The part of the panel that takes the pointer when only the anchor may: 52 x 24 at the bottom centre.
QRectF liveHitArea(QSizeF panel);

} // namespace HUDPanelLayout

} // namespace murmela
