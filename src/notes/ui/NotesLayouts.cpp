#include "notes/ui/NotesLayouts.h"

#include <QLayout>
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

} // namespace murmela
