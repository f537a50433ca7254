/*
 * Opens and closes the hover menu after delays, and computes the geometry of its panel. Pointer
 * reports schedule an open or a close on the clock. Scheduled calls cannot be withdrawn, so each
 * carries a generation number and does nothing once the counter has moved on. A valid call changes
 * the model first and then goes through setExpanded(), which logs and reports each real change
 * once.
 */
#include "dictation/hud/HUDHoverMenuController.h"

#include <algorithm>

#include "base/MurmelaLog.h"

namespace murmela {

using DisplayMode = RecordingHUDModel::DisplayMode;

double HUDHoverPanelLayout::width(int enabledActions)
{
    // Three actions give 96 + 12 + 32 = 140; zero counts as one and gives 64.
    const int n = std::clamp(enabledActions, 1, 12);
    return 32.0 * n + 6.0 * (n - 1) + 32.0;
}

QRectF HUDHoverPanelLayout::frameAbove(const QRectF &hudFrame, double width, double height)
{
    // Centred over the HUD; y grows downwards, so gap and height are subtracted from its top.
    return QRectF(hudFrame.center().x() - width / 2, hudFrame.top() - kGap - height, width, height);
}

QRectF HUDHoverPanelLayout::hudZone(const QRectF &hudFrame)
{
    return hudFrame.adjusted(-8, -8, 8, 8);
}

QRectF HUDHoverPanelLayout::panelZone(const QRectF &panelFrame)
{
    return panelFrame.adjusted(-8, -10, 8, 10);
}

HUDHoverMenuController::HUDHoverMenuController(std::shared_ptr<HUDClock> clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
{
}

void HUDHoverMenuController::open(HUDHoverOpenSource source, int delayMs)
{
    if (!model || model->displayMode != DisplayMode::Idle)
        return;
    // Runs before the visibility test, so returning to an open menu cancels its pending close.
    ++m_closeGeneration;
    m_closePending = false;
    if (model->optInHoverVisible || model->isHoverMenuUserTriggered)
        return;
    const quint64 generation = ++m_openGeneration;
    m_openPending = true;
    m_clock->after(std::max(delayMs, kMinOpenDelayMs) / 1000.0, this, [this, generation, source] {
        if (generation != m_openGeneration)
            return;
        m_openPending = false;
        // Checked again, because the mode or the setting may have changed during the delay.
        if (!model || model->displayMode != DisplayMode::Idle || !model->showMenuOnHover)
            return;
        model->optInHoverVisible = true;
        setExpanded(true, source, std::nullopt);
    });
}

void HUDHoverMenuController::handlePointerHover(bool inside, const HudConfig &config)
{
    if (!config.showMenuOnHover || !model || model->displayMode != DisplayMode::Idle)
        return;
    if (inside) {
        open(HUDHoverOpenSource::PointerHover, config.menuTriggerDelayMs);
        return;
    }
    // Leaving before the delay has passed cancels the open.
    ++m_openGeneration;
    m_openPending = false;
    // Kept within 100 to 1200 ms: 50 becomes 100 and 5000 becomes 1200.
    scheduleClose(std::clamp(config.menuCloseDelayMs, 100, 1200));
}

void HUDHoverMenuController::scheduleClose(int delayMs)
{
    const quint64 generation = ++m_closeGeneration;
    m_closePending = true;
    m_clock->after(delayMs / 1000.0, this, [this, generation, delayMs] {
        if (generation == m_closeGeneration)
            onCloseDue(delayMs);
    });
}

void HUDHoverMenuController::onCloseDue(int delayMs)
{
    m_closePending = false;
    // Without a frame or a pointer position nothing can hold the menu open, and it closes.
    const QRectF frame = panelFrame ? panelFrame() : QRectF();
    if (!frame.isNull()) {
        const std::optional<QPointF> pointer = pointerLocation ? pointerLocation() : std::nullopt;
        const QRectF tolerance = frame.adjusted(-kCloseTolerance, -kCloseTolerance, kCloseTolerance, kCloseTolerance);
        if (pointer && tolerance.contains(*pointer)) {
            // The poll reports only crossings: no further outside report is coming while the
            // pointer lingers near the panel, so the close keeps watching by itself.
            if (model && model->optInHoverVisible)
                scheduleClose(delayMs);
            return;
        }
    }
    if (model) {
        model->pendingMenuCloseReason = HUDHoverCloseReason::PointerExit;
        model->optInHoverVisible = false;
    }
    setExpanded(false, std::nullopt, HUDHoverCloseReason::PointerExit);
}

void HUDHoverMenuController::forceClose(HUDHoverCloseReason reason)
{
    // Comes first, so that no open scheduled earlier can bring the menu back.
    cancelPending();
    if (model)
        model->forceHoverMenuClosed(reason);
    setExpanded(false, std::nullopt, reason);
}

void HUDHoverMenuController::cancelPending()
{
    ++m_openGeneration;
    ++m_closeGeneration;
    m_openPending = false;
    m_closePending = false;
}

void HUDHoverMenuController::setExpanded(
    bool expanded, std::optional<HUDHoverOpenSource> source, std::optional<HUDHoverCloseReason> reason)
{
    if (expanded == m_isExpanded)
        return;
    // Stored before the callback, so a nested call with the same value returns at once.
    m_isExpanded = expanded;
    if (expanded && source)
        MurmelaLog::info(QStringLiteral("HUD hover menu open (") + toRaw(*source) + QStringLiteral(")"));
    else if (reason)
        MurmelaLog::info(QStringLiteral("HUD hover menu closed (") + toRaw(*reason) + QStringLiteral(")"));
    if (onExpandedChange)
        onExpandedChange(expanded);
}

} // namespace murmela

#include "moc_HUDHoverMenuController.cpp"
