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
    // The menu rebuilds itself after a batch of the model's writes (connected first, so it has
    // when this runs); the window follows its size. A hidden window is laid out when it is
    // ordered front.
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

QSizeF RecordingHUDHoverPanelWindow::fittingSize()
{
    m_menu->refresh();
    if (m_menu->face() == RecordingHUDHoverMenu::Face::IdleBar)
        return {};
    return QSizeF(m_menu->sizeHint());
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
    const QSize wanted = m_menu->sizeHint();
    const bool panelFace = m_menu->face() != RecordingHUDHoverMenu::Face::IdleBar;
    QRect area;
    if (panelFace) {
        // A recording's or a transcription's panel fills the window, which takes the panel's
        // size from the same bottom centre when the face changed while shown. The menu is laid
        // out in that size at once: a display server may report the window's new size later.
        if (isVisible() && wanted != size()) {
            const QRect now = geometry();
            setGeometry(QRect(now.center().x() - wanted.width() / 2, now.bottom() + 1 - wanted.height(), wanted.width(),
                wanted.height()));
        }
        area = QRect(QPoint(0, 0), wanted);
    } else {
        // The bar sits centred at the bottom, next to the HUD below it.
        const QSize size(std::min(wanted.width(), width()), std::min(wanted.height(), height()));
        area = QRect((width() - size.width()) / 2, height() - size.height(), size.width(), size.height());
    }
    m_menu->setGeometry(area);
    if (!m_composited) {
        // Nothing shows through without a compositor: the window takes the orbs' shape.
        QRegion drawn;
        for (const auto *orb : m_menu->findChildren<HoverActionOrb *>())
            if (orb->isVisible())
                drawn += QRegion(QRect(orb->mapTo(this, QPoint(0, 0)), orb->size()), QRegion::Ellipse);
        if (panelFace)
            drawn = QRegion(area);
        setMask(drawn.isEmpty() ? QRegion(0, 0, 1, 1) : drawn);
    }
    if (m_support && testAttribute(Qt::WA_WState_Created)) {
        const qreal ratio = devicePixelRatioF();
        m_support->setInputRegion(winId(),
            {QRect(
                int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio), int(area.height() * ratio))});
    }
}

} // namespace murmela

#include "moc_RecordingHUDHoverPanelWindow.cpp"
