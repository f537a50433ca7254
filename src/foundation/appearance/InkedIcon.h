#pragma once

#include <QColor>
#include <QIcon>

namespace murmela {

// A monochrome icon (a theme's "-symbolic" one, a bundled line symbol) drawn in `ink`, at the
// small sizes the views use: the theme draws them in one dark colour that the dark scheme hides.
QIcon inkedIcon(const QIcon &icon, const QColor &ink);

} // namespace murmela
