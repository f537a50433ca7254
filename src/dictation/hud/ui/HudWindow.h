#pragma once

#include <memory>

#include <QString>
#include <QWidget>

namespace murmela {

class PanelWindowSupport;

// Makes `window` one of the HUD's floating windows: frameless, above other windows, never
// focused nor activating, translucent where a compositor runs, and kept out of the taskbar and
// the pager each time it shows (through `support`, when there is one). `extra` adds window
// flags. Call it in the constructor, before the native window exists.
void makeHudWindow(
    QWidget &window, const QString &title, std::shared_ptr<PanelWindowSupport> support, Qt::WindowFlags extra = {});

} // namespace murmela
