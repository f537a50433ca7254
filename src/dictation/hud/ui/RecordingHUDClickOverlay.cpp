/*
 * Sorts a left-button gesture into a click or a drag by its distance from the press. The press
 * records the start, moves report where the panel should go, and the release clears that record
 * before reporting the outcome.
 */
#include "dictation/hud/ui/RecordingHUDClickOverlay.h"

#include <cmath>

#include <QMouseEvent>

namespace murmela {

namespace {

constexpr double kDragThreshold = 2;

} // namespace

RecordingHUDClickOverlay::RecordingHUDClickOverlay(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
}

void RecordingHUDClickOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::RightButton) {
        if (onRightClick)
            onRightClick();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_dragStartMouseLocation = event->globalPosition();
    // Without a separate panel there is no origin, so moves are ignored and the release still
    // counts as a click.
    if (QWidget *panel = window(); panel && panel != this)
        m_dragStartPanelOrigin = QPointF(panel->pos());
    else
        m_dragStartPanelOrigin.reset();
    m_isDragging = false;
}

void RecordingHUDClickOverlay::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dragStartMouseLocation || !m_dragStartPanelOrigin)
        return;
    const QPointF delta = event->globalPosition() - *m_dragStartMouseLocation;
    // Once past the threshold the drag stays a drag, even if the pointer returns to its start: (1,
    // 1) is about 1.41 and still a click, (2, 0) begins a drag.
    if (!m_isDragging) {
        if (std::hypot(delta.x(), delta.y()) < kDragThreshold)
            return;
        m_isDragging = true;
    }
    if (onDragMove)
        onDragMove(*m_dragStartPanelOrigin + delta);
}

void RecordingHUDClickOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::RightButton)
        return;
    // Copied and cleared first, so the callbacks below already see isDragging() as false.
    const bool wasDragging = m_isDragging;
    const bool pressed = m_dragStartMouseLocation.has_value();
    m_dragStartMouseLocation.reset();
    m_dragStartPanelOrigin.reset();
    m_isDragging = false;
    if (wasDragging) {
        if (onDragEnd)
            onDragEnd();
    } else if (pressed && event->button() == Qt::LeftButton && onClick) {
        onClick();
    }
}

} // namespace murmela

#include "moc_RecordingHUDClickOverlay.cpp"
