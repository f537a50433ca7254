#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include "base/RawValues.h"
#include "dictation/hud/HUDClock.h"
#include "dictation/hud/RecordingHUDModel.h"

namespace murmela {

// What opened the quick menu; the pointer reports open with `PointerHover`.
enum class HUDHoverOpenSource { PointerHover, RightClick, LongPress, Keyboard };
MURMELA_RAW_VALUES(HUDHoverOpenSource, {HUDHoverOpenSource::PointerHover, "pointerHover"},
    {HUDHoverOpenSource::RightClick, "rightClick"}, {HUDHoverOpenSource::LongPress, "longPress"},
    {HUDHoverOpenSource::Keyboard, "keyboard"})

// The quick menu panel's size and place above the HUD, in Qt's global coordinates (y downwards).
namespace HUDHoverPanelLayout {
constexpr double kHeight = 88;
constexpr double kGap = 6;
/// 32 n + 6 (n - 1) + 32 for n enabled actions, n clamped to 1...12.
double width(int enabledActions);
/// Centred above `hudFrame`, its bottom edge 6 points above the HUD's top.
QRectF frameAbove(const QRectF &hudFrame, double width, double height = kHeight);
/// The poll's zones: the HUD grown by 8 points, the menu panel by 8 sideways and 10 up and down.
QRectF hudZone(const QRectF &hudFrame);
QRectF panelZone(const QRectF &panelFrame);
} // namespace HUDHoverPanelLayout

// The quick menu's timing: a delayed open while the pointer rests on the HUD, a delayed close
// once it has left, and the forced closes. Main thread.
class HUDHoverMenuController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HUDHoverMenuController)

public:
    static constexpr int kMinOpenDelayMs = 200;
    static constexpr double kCloseTolerance = 12;

    explicit HUDHoverMenuController(std::shared_ptr<HUDClock> clock, QObject *parent = nullptr);

    bool isExpanded() const { return m_isExpanded; }
    bool hasPendingOpen() const { return m_openPending; }
    bool hasPendingClose() const { return m_closePending; }

    QPointer<RecordingHUDModel> model;
    /// Told every change of the open state.
    std::function<void(bool)> onExpandedChange;
    /// The HUD panel's frame joined with the visible menu panel's; an empty one closes at once.
    std::function<QRectF()> panelFrame;
    /// The pointer's place; none when the display server does not tell.
    std::function<std::optional<QPointF>()> pointerLocation;

    /// Opens after max(delayMs, 200) ms unless the menu is already shown; restarts a pending open.
    void open(HUDHoverOpenSource source, int delayMs);
    /// The pointer entered (true) or left the HUD or the menu panel.
    void handlePointerHover(bool inside, const HudConfig &config);
    /// Closes at once with `reason`.
    void forceClose(HUDHoverCloseReason reason);

private:
    void cancelPending();
    void scheduleClose(int delayMs);
    void onCloseDue(int delayMs);
    void setExpanded(
        bool expanded, std::optional<HUDHoverOpenSource> source, std::optional<HUDHoverCloseReason> reason);

    std::shared_ptr<HUDClock> m_clock;
    bool m_isExpanded = false;
    // A pending open or close is cancelled by moving on its generation.
    quint64 m_openGeneration = 0;
    quint64 m_closeGeneration = 0;
    bool m_openPending = false;
    bool m_closePending = false;
};

} // namespace murmela
