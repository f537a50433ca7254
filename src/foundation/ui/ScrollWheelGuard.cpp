/*
 * Filters events for the whole application and redirects the wheel from unfocused value controls
 * to the scroll area around them. It acts at two moments: when a control is polished or
 * reparented, it takes away focus by wheel, and when a wheel event arrives, it sends a copy to the
 * area's viewport and swallows the original. Controls outside a scroll area keep their usual
 * behaviour.
 */
#include "foundation/ui/ScrollWheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace murmela {

namespace {

bool isValueControl(const QWidget *widget)
{
    // A scroll bar is a slider too, and it is what the wheel should move.
    if (qobject_cast<const QScrollBar *>(widget))
        return false;
    return qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QComboBox *>(widget);
}

QAbstractScrollArea *scrollAreaAround(const QWidget *widget)
{
    // The search starts at the parent and the nearest area wins. A window is itself tested before
    // the walk stops there, so a control in a popup or dialog never scrolls the page behind it.
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(parent))
            return area;
        if (parent->isWindow())
            break;
    }
    return nullptr;
}

} // namespace

ScrollWheelGuard::ScrollWheelGuard(QObject *parent)
    : QObject(parent)
{
}

void ScrollWheelGuard::install()
{
    // The guard is a direct child of the application, which both owns it and serves as the record
    // that it is installed. Without an application object nothing happens, and a later call can
    // still install it.
    if (!qApp || qApp->findChild<ScrollWheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new ScrollWheelGuard(qApp));
}

bool ScrollWheelGuard::guards(const QWidget *widget)
{
    return widget && isValueControl(widget) && scrollAreaAround(widget);
}

bool ScrollWheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    // Every event of the application's widgets passes through here, so the cheap type test comes
    // before the casts and the parent walk.
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::ParentChange)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !isValueControl(widget))
        return false;
    QAbstractScrollArea *area = scrollAreaAround(widget);
    if (!area)
        return false;
    if (type != QEvent::Wheel) {
        // The wheel would otherwise hand the control the focus first, and then the value.
        if (widget->focusPolicy() == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (widget->hasFocus())
        return false;
    const auto *wheel = static_cast<QWheelEvent *>(event);
    QWidget *viewport = area->viewport();
    // The position is mapped anew because the original one is relative to the control, while the
    // viewport expects its own coordinates. Sending is synchronous, so the event can live on the
    // stack.
    QWheelEvent forwarded(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
        wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
        wheel->inverted(), wheel->source(), wheel->pointingDevice());
    QCoreApplication::sendEvent(viewport, &forwarded);
    return true;
}

} // namespace murmela

#include "moc_ScrollWheelGuard.cpp"
