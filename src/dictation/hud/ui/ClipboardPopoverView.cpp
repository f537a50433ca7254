/*
 * Builds a frameless popup with a notice and one button, and tells two ways of closing apart. The
 * button hides the popup silently and then runs onOpenLibrary; any other hide reaches hideEvent
 * and emits dismissed. Position and background come from HudPopoverFrame.
 */
#include "dictation/hud/ui/ClipboardPopoverView.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "dictation/hud/HUDTexts.h"
#include "dictation/hud/ui/HudPopoverFrame.h"

namespace murmela {

ClipboardPopoverView::ClipboardPopoverView(QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(280);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    m_empty = new QLabel(hudText(QStringLiteral("hud.clipboard.unavailable")), this);
    m_empty->setWordWrap(true);
    layout->addWidget(m_empty);
    m_open = new QPushButton(hudText(QStringLiteral("hud.clipboard.openLibrary")), this);
    layout->addWidget(m_open);
    connect(m_open, &QPushButton::clicked, this, [this] {
        // The choice is made: hiding must not count as a dismissal too.
        const auto open = onOpenLibrary;
        // hide() delivers hideEvent before it returns, so blocking signals around it is what
        // swallows dismissed; unblocking any earlier would report a choice as a dismissal.
        blockSignals(true);
        hide();
        blockSignals(false);
        if (open)
            open();
    });
    adjustSize();
}

void ClipboardPopoverView::presentAbove(const QRect &anchor)
{
    HudPopoverFrame::presentAbove(*this, anchor);
}

void ClipboardPopoverView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT dismissed();
}

void ClipboardPopoverView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    HudPopoverFrame::paintSheet(painter, *this, 0);
}

} // namespace murmela
