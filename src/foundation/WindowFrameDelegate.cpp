/*
 * Writes a watched window's geometry through WindowFrameStore whenever a move or resize event
 * passes its filter.
 */
#include "foundation/WindowFrameDelegate.h"

#include <QEvent>

#include "foundation/WindowFrameStore.h"

namespace murmela {

WindowFrameDelegate::WindowFrameDelegate(QString frameKey, QObject *parent)
    : QObject(parent)
    , m_frameKey(std::move(frameKey))
{
}

bool WindowFrameDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        WindowFrameStore::persistFrame(watched, m_frameKey);
    // False lets the event go on to the window, which still has to handle it.
    return false;
}

} // namespace murmela

#include "moc_WindowFrameDelegate.cpp"
