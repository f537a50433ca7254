#include "foundation/appearance/InkedIcon.h"

#include <QPainter>
#include <QPixmap>

namespace murmela {

QIcon inkedIcon(const QIcon &icon, const QColor &ink)
{
    QIcon result;
    for (const int size : {12, 16, 24, 32}) {
        QPixmap pixmap = icon.pixmap(size, size);
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), ink);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace murmela
