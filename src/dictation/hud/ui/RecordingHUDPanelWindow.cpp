/*
 * Stacks the HUD's child widgets in one window and keeps two outlines in step with its state: the
 * mask that cuts out the drawn capsules where no compositor runs, and the input region handed to
 * the display server. The setters for frame, opacity, ordering in and hit area store their value
 * and end in syncShape(), which works both outlines out afresh, so a new setter that changes what
 * is drawn or clickable has to call it too. Frame, opacity and ordering changes also re-sync the
 * live caption. Pointer input leaves through the callback members, which are tested at the time of
 * the call and may therefore be set after construction.
 */
#include "dictation/hud/ui/RecordingHUDPanelWindow.h"

#include <algorithm>

#include <QRegion>

#include "dictation/hud/HUDPanelLayout.h"
#include "dictation/hud/HUDPlacement.h"
#include "dictation/hud/ui/HudLiveCaption.h"
#include "dictation/hud/ui/HudWindow.h"
#include "dictation/hud/ui/RecordingHUDClickOverlay.h"
#include "dictation/hud/ui/RecordingHUDEqualizerView.h"
#include "dictation/hud/ui/RecordingHUDHostingView.h"
#include "dictation/hud/ui/RecordingHUDView.h"
#include "platform/PanelWindowSupport.h"

namespace murmela {

namespace {

// Joins a middle rectangle and two end circles. For a 76 x 20 rectangle at 0 the middle covers x
// 10 to 65 and the circles start at 0 and 56; QRect::right() is the last pixel inside, hence the +
// 1. A rectangle no wider than high becomes one ellipse.
QRegion capsuleRegion(const QRect &rect)
{
    const int diameter = rect.height();
    if (diameter <= 0 || rect.width() <= diameter)
        return QRegion(rect, QRegion::Ellipse);
    QRegion region(rect.adjusted(diameter / 2, 0, -diameter / 2, 0));
    region += QRegion(QRect(rect.left(), rect.top(), diameter, diameter), QRegion::Ellipse);
    region += QRegion(QRect(rect.right() - diameter + 1, rect.top(), diameter, diameter), QRegion::Ellipse);
    return region;
}

// Turns logical into device pixels and rounds outwards, so no edge pixel is lost: x 3, width 5 at
// ratio 1.5 spans 4.5 to 12 and becomes x 4, width 8.
QRect scaled(const QRectF &rect, qreal ratio)
{
    return QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio).toAlignedRect();
}

} // namespace

RecordingHUDPanelWindow::RecordingHUDPanelWindow(RecordingHUDModel &model, std::shared_ptr<PanelWindowSupport> support)
    : m_support(std::move(support))
{
    makeHudWindow(*this, QStringLiteral("Murmela HUD"), m_support);
    // Without a display server of its own (offscreen), alpha is kept as drawn.
    m_composited = !m_support || m_support->hasCompositor();
    // A hidden widget gets its resize event only when it is about to be shown, so resizeEvent(),
    // which needs m_hosting, does not run yet; the hosting view is therefore sized by hand below.
    resize(HUDPlacement::kIdleSize.toSize());

    // Bottom to top: overlay, hosting view, equalizer; the overlay is raised when it has a frame.
    m_overlay = new RecordingHUDClickOverlay(this);
    m_overlay->setGeometry(0, 0, 76, 44);
    m_hosting = new RecordingHUDHostingView(model, this);
    m_hosting->setGeometry(rect());
    m_equalizer = new RecordingHUDEqualizerView(this);
    m_equalizer->setGeometry(0, 0, 0, 0);
    m_caption = std::make_unique<HudLiveCaption>(model, this, m_support);

    m_overlay->onClick = [this] {
        if (onClick)
            onClick();
    };
    m_overlay->onRightClick = [this] {
        if (onRightClick)
            onRightClick();
    };
    m_overlay->onDragMove = [this](QPointF origin) {
        if (onDragMove)
            onDragMove(origin);
    };
    m_overlay->onDragEnd = [this] {
        if (onDragEnd)
            onDragEnd();
    };
    // A model change can move or resize the drawn capsule, and only the mask follows that outline.
    connect(&model, &RecordingHUDModel::changed, this, [this] {
        if (!m_composited)
            syncShape();
    });
    // winId() creates the native window, which syncShape() waits for before it sets an input
    // region.
    if (m_support)
        m_support->showOnAllDesktops(winId());
}

// Defined here because the header only forward-declares HudLiveCaption, and unique_ptr needs the
// full type to delete it.
RecordingHUDPanelWindow::~RecordingHUDPanelWindow() = default;

void RecordingHUDPanelWindow::syncCaption()
{
    if (m_caption)
        m_caption->sync();
}

QRectF RecordingHUDPanelWindow::frame() const
{
    return QRectF(geometry());
}

void RecordingHUDPanelWindow::setFrame(const QRectF &frame)
{
    // Rounded to whole pixels, so frame() may answer slightly different numbers from those passed
    // in.
    setGeometry(frame.toRect());
    syncCaption();
    syncShape();
    repaint();
}

void RecordingHUDPanelWindow::setLevel(HUDWindowLevel level, bool)
{
    // Both levels keep the window above others; the recording level is raised again on every
    // order-front (the keep-alive), so that windows raised meanwhile do not cover it.
    m_level = level;
}

void RecordingHUDPanelWindow::setOpacity(double opacity)
{
    // The value is kept unclamped; the 0.01 threshold is shared with orderFront(), takesPointer()
    // and syncShape(). Fading to 0 without a compositor hides the window but leaves m_orderedIn
    // true, so a later 0.5 shows it again, while a panel that was ordered out stays hidden.
    m_opacity = opacity;
    setWindowOpacity(std::clamp(opacity, 0.0, 1.0));
    // Without a compositor opacity has no effect: a faded-out panel is unmapped instead.
    if (!m_composited && m_orderedIn)
        setVisible(opacity > 0.01);
    syncShape();
    syncCaption();
}

void RecordingHUDPanelWindow::orderFront(bool)
{
    m_orderedIn = true;
    // Without a compositor a faded-out panel is only marked as ordered in; setOpacity() maps it
    // once it is above the threshold.
    if (m_composited || m_opacity > 0.01)
        show();
    raise();
    syncShape();
    syncCaption();
}

void RecordingHUDPanelWindow::orderOut()
{
    m_orderedIn = false;
    hide();
    syncCaption();
}

void RecordingHUDPanelWindow::setHostingVisible(bool visible)
{
    m_hosting->setVisible(visible);
    syncShape();
}

QSizeF RecordingHUDPanelWindow::hintFittingSize() const
{
    return m_hosting->hudView()->hintFittingSize();
}

void RecordingHUDPanelWindow::startEqualizer(const QRectF &frame, HudEqualizerMode mode)
{
    m_equalizer->setGeometry(frame.toRect());
    m_equalizer->setDisplayMode(mode);
    m_equalizer->startAnimating();
    m_equalizer->raise();
    syncShape();
}

void RecordingHUDPanelWindow::updateEqualizer(const QRectF &frame, HudEqualizerMode mode)
{
    m_equalizer->setGeometry(frame.toRect());
    m_equalizer->setDisplayMode(mode);
    syncShape();
}

void RecordingHUDPanelWindow::stopEqualizer()
{
    m_equalizer->stopAnimating();
    syncShape();
}

bool RecordingHUDPanelWindow::isEqualizerVisible() const
{
    // isHidden() tells only the view's own state; isVisible() would also be false whenever the
    // panel itself is hidden.
    return !m_equalizer->isHidden();
}

void RecordingHUDPanelWindow::setEqualizerLevel(double level)
{
    m_equalizer->setAudioLevel(level);
}

void RecordingHUDPanelWindow::setFullPanelHits(bool full)
{
    m_fullPanelHits = full;
    syncShape();
}

void RecordingHUDPanelWindow::setHoverMenuExpanded(bool expanded)
{
    m_hoverMenuExpanded = expanded;
    syncShape();
}

void RecordingHUDPanelWindow::setClickOverlay(const std::optional<QRectF> &frame)
{
    // With a frame the overlay goes above the hosting view to get its clicks; without one the
    // hosting view returns to its place. The equalizer is raised last in both cases, so it stays
    // on top.
    if (frame) {
        m_overlay->setGeometry(frame->toRect());
        m_overlay->show();
        m_overlay->raise();
        m_equalizer->raise();
    } else {
        m_overlay->hide();
        m_hosting->raise();
        m_equalizer->raise();
    }
}

// Answers by the same conditions and areas as the input region in syncShape(); change both
// together.
bool RecordingHUDPanelWindow::takesPointer(QPointF point) const
{
    if (isHidden() || m_opacity <= 0.01)
        return false;
    if (!HUDPlacement::contains(QRectF(rect()), point))
        return false;
    if (!m_fullPanelHits && !m_hoverMenuExpanded)
        return HUDPlacement::contains(HUDPanelLayout::liveHitArea(size()), point);
    return true;
}

void RecordingHUDPanelWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_hosting->setGeometry(rect());
    syncShape();
}

void RecordingHUDPanelWindow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (onPointerEnter)
        onPointerEnter();
}

void RecordingHUDPanelWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the window was hidden its input region was worked out as empty, so it is set again
    // now.
    syncShape();
}

void RecordingHUDPanelWindow::syncShape()
{
    if (!m_composited) {
        // Nothing shows through without a compositor: the window takes the drawn capsule's shape.
        QRegion drawn;
        if (!m_equalizer->isHidden())
            drawn += capsuleRegion(m_equalizer->geometry());
        if (!m_hosting->isHidden())
            drawn += capsuleRegion(m_hosting->capsuleRect().toAlignedRect());
        // One pixel stands in when neither view is shown, so the mask is never empty.
        setMask(drawn.isEmpty() ? QRegion(0, 0, 1, 1) : drawn);
    }
    // Before the native window exists winId() would create it as a side effect, so the region
    // waits.
    if (!m_support || !testAttribute(Qt::WA_WState_Created))
        return;
    QList<QRect> region;
    if (!isHidden() && m_opacity > 0.01) {
        const QRectF area
            = (m_fullPanelHits || m_hoverMenuExpanded) ? QRectF(rect()) : HUDPanelLayout::liveHitArea(size());
        // The input region is in device pixels: a 76 x 44 panel at ratio 1.5 gives 114 x 66.
        region.append(scaled(area, devicePixelRatioF()));
    }
    m_support->setInputRegion(winId(), region);
}

} // namespace murmela

#include "moc_RecordingHUDPanelWindow.cpp"
