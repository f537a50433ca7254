#pragma once

#include <functional>

#include "dictation/hud/RecordingHUDModel.h"

namespace murmela {

// What the HUD view derives from the model.
namespace RecordingHUDViewState {
/// Any but hidden: idle, recording, transcribing or showing a notice.
bool allowsHoverMenu(const RecordingHUDModel &model);
bool showsHoverMenu(const RecordingHUDModel &model);
/// Active, listening, and preparing or capturing: the recording layout.
bool showsEqualizer(const RecordingHUDModel &model);
bool showsPolishBubble(const RecordingHUDModel &model);
/// The toast is on and has a message.
bool showsErrorToast(const RecordingHUDModel &model);
} // namespace RecordingHUDViewState

// The HUD view's bookkeeping of the quick menu: compares five watched values of the model with
// their values at the previous evaluation and reacts to each change (close reasons, the
// visibility callback, collapses). Evaluated after the model's writes have finished, never from
// inside one, so a reaction's own writes are seen by the next round rather than re-entering.
// Main thread.
class RecordingHUDViewReactions final
{
public:
    /// Takes the model's current values as the initial ones, which fire nothing.
    explicit RecordingHUDViewReactions(RecordingHUDModel &model);

    /// Reacts to every change since the last evaluation, until the model is still.
    void evaluate();
    /// Sets the reason, clears the hover flag and, with `clearUserMenu`, the user's menu.
    void collapseHoverOverlay(bool clearUserMenu, HUDHoverCloseReason reason);

    /// Told each change of `isHandsFree` with its new value.
    std::function<void(bool)> onHandsFreeChanged;

private:
    struct Watched
    {
        bool isLiveCapture = false;
        bool showsHoverMenu = false;
        RecordingHUDModel::DisplayMode displayMode = RecordingHUDModel::DisplayMode::Hidden;
        quint64 hoverCollapseGeneration = 0;
        bool isHoverMenuUserTriggered = false;
        bool isHandsFree = false;

        bool operator==(const Watched &) const = default;
    };

    Watched read() const;
    void react(const Watched &before, const Watched &after);

    RecordingHUDModel &m_model;
    Watched m_last;
    bool m_evaluating = false;
};

} // namespace murmela
