#include "dictation/hud/RecordingHUDViewReactions.h"

namespace murmela {

using DisplayMode = RecordingHUDModel::DisplayMode;
using Phase = RecordingHUDModel::Phase;

bool RecordingHUDViewState::allowsHoverMenu(const RecordingHUDModel &model)
{
    // Over the idle anchor by hover or toggle; over a recording, a transcription or a notice
    // only by the toggle (the hover watching runs only while idle).
    return model.displayMode != DisplayMode::Hidden;
}

bool RecordingHUDViewState::showsHoverMenu(const RecordingHUDModel &model)
{
    return allowsHoverMenu(model)
        && (model.isHoverMenuUserTriggered || (model.optInHoverVisible && model.displayMode == DisplayMode::Idle));
}

bool RecordingHUDViewState::showsEqualizer(const RecordingHUDModel &model)
{
    return model.displayMode == DisplayMode::Active && model.phase == Phase::Listening
        && (model.isLiveCapture || model.isPreparingCapture);
}

bool RecordingHUDViewState::showsPolishBubble(const RecordingHUDModel &model)
{
    return model.phase == Phase::Preview && model.polishFixCount->has_value();
}

bool RecordingHUDViewState::showsErrorToast(const RecordingHUDModel &model)
{
    return model.showErrorToast && !model.errorMessage->isEmpty();
}

RecordingHUDViewReactions::RecordingHUDViewReactions(RecordingHUDModel &model)
    : m_model(model)
    , m_last(read())
{
}

RecordingHUDViewReactions::Watched RecordingHUDViewReactions::read() const
{
    return {m_model.isLiveCapture, RecordingHUDViewState::showsHoverMenu(m_model), m_model.displayMode,
        m_model.hoverCollapseGeneration, m_model.isHoverMenuUserTriggered, m_model.isHandsFree};
}

void RecordingHUDViewReactions::evaluate()
{
    // A callback that writes the model may ask for another evaluation; the loop below sees it.
    if (m_evaluating)
        return;
    m_evaluating = true;
    // Each round's writes are the next round's changes; a handful of rounds settles any chain.
    for (int round = 0; round < 8; ++round) {
        const Watched now = read();
        if (now == m_last)
            break;
        const Watched before = m_last;
        m_last = now;
        react(before, now);
    }
    m_evaluating = false;
}

void RecordingHUDViewReactions::react(const Watched &before, const Watched &after)
{
    // The collapses of a mode change and of a starting capture (the more telling) come before the close they
    // cause, so that the close carries their reason; the other two follow a close already named.
    if (after.displayMode != before.displayMode && after.displayMode != DisplayMode::Idle)
        collapseHoverOverlay(true, HUDHoverCloseReason::ModeChange);
    if (after.isLiveCapture != before.isLiveCapture && after.isLiveCapture)
        collapseHoverOverlay(true, HUDHoverCloseReason::RecordingStarted);
    if (after.showsHoverMenu != before.showsHoverMenu) {
        if (m_model.onHoverMenuVisibilityChange)
            m_model.onHoverMenuVisibilityChange(after.showsHoverMenu);
        if (before.showsHoverMenu && !after.showsHoverMenu) {
            const HUDHoverCloseReason reason = m_model.pendingMenuCloseReason.value_or(
                m_model.lastMenuCloseReason->value_or(HUDHoverCloseReason::UserDismiss));
            m_model.handleMenuClosed(reason);
        }
    }
    if (after.hoverCollapseGeneration != before.hoverCollapseGeneration)
        collapseHoverOverlay(false, HUDHoverCloseReason::ModeChange);
    if (after.isHoverMenuUserTriggered != before.isHoverMenuUserTriggered && !after.isHoverMenuUserTriggered)
        collapseHoverOverlay(false, HUDHoverCloseReason::ModeChange);
    if (after.isHandsFree != before.isHandsFree && onHandsFreeChanged)
        onHandsFreeChanged(after.isHandsFree);
}

void RecordingHUDViewReactions::collapseHoverOverlay(bool clearUserMenu, HUDHoverCloseReason reason)
{
    m_model.pendingMenuCloseReason = reason;
    m_model.optInHoverVisible = false;
    if (clearUserMenu)
        m_model.isHoverMenuUserTriggered = false;
}

} // namespace murmela
