#pragma once

#include <QRect>

class QPainter;
class QWidget;

namespace murmela {

// What the HUD's popups share: where they open and the rounded sheet they draw on.
namespace HudPopoverFrame {
/// Moves `popup` centred above `anchor` (global coordinates), kept on the anchor's screen, and shows it.
void presentAbove(QWidget &popup, const QRect &anchor);
/// The popup's sheet in the window colour; with `arrow` > 0, an arrow of that size on the bottom edge.
void paintSheet(QPainter &painter, const QWidget &popup, int arrow);
} // namespace HudPopoverFrame

} // namespace murmela
