#pragma once

namespace murmela {

// Puts the application's shown menus that belong to no widget (the tray's menu where the tray
// has no menu of its own to draw) among its windows in the accessible tree. Qt leaves every popup
// out of the application's children, so a screen reader walking the tree found no such menu.
namespace AccessiblePopupMenus {

// Installs the application's accessible element once; before anything asked for it, or it stays.
void install();

} // namespace AccessiblePopupMenus

} // namespace murmela
