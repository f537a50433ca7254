/*
 * Places a popup above an anchor and paints its sheet, sharing no state between the two.
 */
#include "dictation/hud/ui/HudPopoverFrame.h"

#include <algorithm>

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWidget>

namespace murmela {

void HudPopoverFrame::presentAbove(QWidget &popup, const QRect &anchor)
{
    // The origin depends on width and height, so the size is settled first.
    popup.adjustSize();
    QPoint origin(anchor.center().x() - popup.width() / 2, anchor.top() - popup.height());
    // An anchor whose centre lies on no screen leaves the position unclamped.
    if (const QScreen *screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect area = screen->availableGeometry();
        // std::clamp needs ordered bounds; the inner max ensures this for a popup wider than the
        // screen, which then starts at the left edge.
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - popup.width())));
        origin.setY(std::max(origin.y(), area.top()));
    }
    popup.move(origin);
    if (!popup.isVisible())
        popup.show();
}

void HudPopoverFrame::paintSheet(QPainter &painter, const QWidget &popup, int arrow)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The arrow's height is left free below the body.
    const QRectF body = QRectF(popup.rect()).adjusted(0.5, 0.5, -0.5, -0.5 - arrow);
    QPainterPath shape;
    shape.addRoundedRect(body, 10, 10);
    if (arrow > 0) {
        QPainterPath tip;
        const double x = body.center().x();
        tip.moveTo(x - arrow, body.bottom());
        tip.lineTo(x, body.bottom() + arrow);
        tip.lineTo(x + arrow, body.bottom());
        tip.closeSubpath();
        // One united outline keeps the border from crossing the arrow's base.
        shape = shape.united(tip);
    }
    QColor fill = popup.palette().color(QPalette::Window);
    fill.setAlphaF(0.97f);
    painter.fillPath(shape, fill);
    QColor border = popup.palette().color(QPalette::WindowText);
    border.setAlphaF(0.18f);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

} // namespace murmela
