#include "dictation/hud/ui/RecordingHUDHoverPanelWindow.h"

#include <algorithm>

#include <QRegion>

#include "dictation/hud/ui/HUDMenuBlocks.h"
#include "dictation/hud/ui/HudWindow.h"
#include "dictation/hud/ui/RecordingHUDHoverMenu.h"
#include "platform/PanelWindowSupport.h"

namespace murmela {

RecordingHUDHoverPanelWindow::RecordingHUDHoverPanelWindow(
    RecordingHUDModel &model, std::shared_ptr<PanelWindowSupport> support)
    : m_support(std::move(support))
{
    makeHudWindow(*this, QStringLiteral("Murmela HUD menu"), m_support);
    m_composited = !m_support || m_support->hasCompositor();
    m_menu = new RecordingHUDHoverMenu(model, RecordingHUDHoverMenu::IdleStyle::Tiles, this);
    // The menu's size follows the model; the window keeps the size the HUD gave it. A hidden
    // window is laid out when it is ordered front.
    connect(&model, &RecordingHUDModel::changed, this, [this] {
        if (!isVisible())
            return;
        QMetaObject::invokeMethod(
            this, [this] { layoutMenu(); }, Qt::QueuedConnection);
    });
    if (m_support)
        m_support->showOnAllDesktops(winId());
}

RecordingHUDHoverPanelWindow::~RecordingHUDHoverPanelWindow() = default;

QRectF RecordingHUDHoverPanelWindow::frame() const
{
    return QRectF(geometry());
}

void RecordingHUDHoverPanelWindow::setFrame(const QRectF &frame)
{
    setGeometry(frame.toRect());
    layoutMenu();
    repaint();
}

void RecordingHUDHoverPanelWindow::setOpacity(double opacity)
{
    setWindowOpacity(std::clamp(opacity, 0.0, 1.0));
}

void RecordingHUDHoverPanelWindow::orderFront()
{
    show();
    raise();
    layoutMenu();
}

void RecordingHUDHoverPanelWindow::orderOut()
{
    hide();
}

void RecordingHUDHoverPanelWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutMenu();
}

void RecordingHUDHoverPanelWindow::layoutMenu()
{
    // The menu sits centred at the bottom, next to the HUD below it.
    const QSize wanted = m_menu->sizeHint();
    if (m_menu->face() != RecordingHUDHoverMenu::Face::IdleBar && isVisible() && wanted != size()) {
        // A recording's or a transcription's panel is not the bar the HUD sized the window for:
        // the window takes the panel's size, growing upwards from the same bottom centre.
        const QRect now = geometry();
        setGeometry(QRect(now.center().x() - wanted.width() / 2, now.bottom() + 1 - wanted.height(), wanted.width(),
            wanted.height()));
        return; // laid out again by the resize
    }
    const QSize size(std::min(wanted.width(), width()), std::min(wanted.height(), height()));
    m_menu->setGeometry((width() - size.width()) / 2, height() - size.height(), size.width(), size.height());
    if (!m_composited) {
        // Nothing shows through without a compositor: the window takes the orbs' shape.
        QRegion drawn;
        for (const auto *orb : m_menu->findChildren<HoverActionOrb *>())
            if (orb->isVisible())
                drawn += QRegion(QRect(orb->mapTo(this, QPoint(0, 0)), orb->size()), QRegion::Ellipse);
        if (m_menu->face() != RecordingHUDHoverMenu::Face::IdleBar)
            drawn = QRegion(m_menu->geometry());
        setMask(drawn.isEmpty() ? QRegion(0, 0, 1, 1) : drawn);
    }
    if (m_support && testAttribute(Qt::WA_WState_Created)) {
        const qreal ratio = devicePixelRatioF();
        const QRect area = m_menu->geometry();
        m_support->setInputRegion(winId(),
            {QRect(
                int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio), int(area.height() * ratio))});
    }
}

} // namespace murmela
