#pragma once

#include <QString>

class QWindow;

namespace murmela::X11WindowThemeVariant {

// Asks the X server for the atoms the variant is written under without waiting for its answer,
// so that the first apply() finds them: a round trip there held a window's turn while the server
// was busy drawing. Main thread, once the application is made.
void prepare();

// Sets `_GTK_THEME_VARIANT` ("dark") on the X11 window of `window`, or removes it, so that a
// window manager that reads it draws the title bar to match. False where the window is no X11
// window (Wayland, offscreen), which keeps the compositor's decoration.
bool apply(QWindow *window, bool dark);

// The property's text on the window; empty when it has none or is no X11 window.
QString current(QWindow *window);

} // namespace murmela::X11WindowThemeVariant
