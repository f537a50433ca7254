#include "notes/ui/NotesLayouts.h"

#include <QLayout>
#include <QTimer>
#include <QWidget>

namespace murmela {

void clearLayoutLater(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayoutLater(inner);
        }
        delete item;
    }
}

void afterNextTurn(QObject *context, std::function<void()> work)
{
    // A call posted from a posted call waits for the next turn: the loop serves only the calls
    // posted before it began.
    QTimer::singleShot(
        0, context, [context, work = std::move(work)]() mutable { QTimer::singleShot(0, context, std::move(work)); });
}

} // namespace murmela
