#pragma once

class QWidget;

// A style sheet on an opener reaches into every dialog it opens, and cuts the palette off there:
// Qt hands a widget under a style sheet the application's palette, not its container's. A dialog
// given a dark palette over a light desktop then shows its lists, fields and side panel white.
// These hand the window's palette down to what does not carry one of its own.
namespace murmela::PaletteHandOff {

// Now: every widget inside `window` without a palette of its own takes its container's.
void handDown(QWidget *window);
// Each time `window` shows or its palette changes, after whatever set that palette.
void follow(QWidget *window);

} // namespace murmela::PaletteHandOff
