#pragma once

#include <QString>
#include <QWidget>

namespace murmela {

// Makes `window` one of the HUD's floating windows: frameless, above other windows, never
// focused nor activating, translucent where a compositor runs. `extra` adds window flags.
// Call it in the constructor, before the native window exists.
inline void makeHudWindow(QWidget &window, const QString &title, Qt::WindowFlags extra = {})
{
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
        | Qt::NoDropShadowWindowHint | extra);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setFocusPolicy(Qt::NoFocus);
    window.setWindowTitle(title);
}

} // namespace murmela
