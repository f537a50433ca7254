#pragma once

#include <functional>

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace murmela {

// A monochrome icon (a theme's "-symbolic" one, a bundled line symbol) drawn in `ink`, at the
// small sizes the views use: the theme draws them in one dark colour that the dark scheme hides.
QIcon inkedIcon(const QIcon &icon, const QColor &ink);

// The icon `load` gives for `name`, drawn as a silhouette in `ink` at `side` x `side` for the pixel
// ratio `ratio`. Kept across calls (under the name, the icon theme, the size and the ink): loading
// an icon renders its drawing anew each time, and views draw theirs on every paint or rebuild.
QPixmap inkedPixmap(const QString &name, const std::function<QIcon()> &load, int side, const QColor &ink, qreal ratio);

} // namespace murmela
