#pragma once

#include <functional>
#include <optional>

#include <QPointF>
#include <QWidget>

namespace murmela {

// The transparent layer over the anchor or the pill that turns the pointer into clicks, right
// clicks and drags of the panel. A press that moves 2 points or more becomes a drag.
class RecordingHUDClickOverlay final : public QWidget
{
    Q_OBJECT

public:
    explicit RecordingHUDClickOverlay(QWidget *parent = nullptr);

    std::function<void()> onClick;
    std::function<void()> onRightClick;
    /// The panel origin the drag has reached (global coordinates).
    std::function<void(QPointF)> onDragMove;
    std::function<void()> onDragEnd;

    bool isDragging() const { return m_isDragging; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::optional<QPointF> m_dragStartMouseLocation;
    std::optional<QPointF> m_dragStartPanelOrigin;
    bool m_isDragging = false;
};

} // namespace murmela
