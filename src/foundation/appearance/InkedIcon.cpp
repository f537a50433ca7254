/*
 * Recolours icons through their transparency: the drawing's own colours are dropped and its alpha
 * is kept. One function builds an icon of four sizes anew at each call, the other renders a single
 * size and keeps it in QPixmapCache.
 */
#include "foundation/appearance/InkedIcon.h"

#include <QPainter>
#include <QPixmapCache>

namespace murmela {

namespace {

void ink(QPixmap &pixmap, const QColor &colour)
{
    QPainter painter(&pixmap);
    // SourceIn scales the fill by the alpha already there, so soft edges stay soft and clear
    // ground stays clear.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
}

} // namespace

QIcon inkedIcon(const QIcon &icon, const QColor &ink)
{
    QIcon result;
    for (const int size : {12, 16, 24, 32}) {
        QPixmap pixmap = icon.pixmap(size, size);
        // Qualified because the parameter `ink` hides the function.
        murmela::ink(pixmap, ink);
        result.addPixmap(pixmap);
    }
    return result;
}

QPixmap inkedPixmap(const QString &name, const std::function<QIcon()> &load, int side, const QColor &ink, qreal ratio)
{
    const QString key = QStringLiteral("murmela-inked:%1:%2:%3:%4:%5")
                            .arg(name, QIcon::themeName())
                            .arg(side)
                            .arg(ink.rgba())
                            .arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = load().pixmap(QSize(side, side), ratio);
        murmela::ink(pixmap, ink);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

} // namespace murmela
