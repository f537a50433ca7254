/*
 * Fills the host with one child view that it keeps at its own size.
 */
#include "dictation/hud/ui/RecordingHUDHostingView.h"

#include "dictation/hud/ui/RecordingHUDView.h"

namespace murmela {

RecordingHUDHostingView::RecordingHUDHostingView(RecordingHUDModel &model, QWidget *parent)
    : QWidget(parent)
    , m_view(new RecordingHUDView(model, this))
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_view->setGeometry(rect());
}

QRectF RecordingHUDHostingView::capsuleRect() const
{
    // The child sits at the host's origin, so its rectangle needs no mapping.
    return m_view->drawnRect();
}

void RecordingHUDHostingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

} // namespace murmela

#include "moc_RecordingHUDHostingView.cpp"
