#pragma once

#include <QString>

namespace murmela {

// Makes this user's desktop hand murmela:// links to the running executable: the application's
// .desktop file under $XDG_DATA_HOME/applications, with its Exec lines pointing at this
// executable, set as the default x-scheme-handler/murmela, and the icon it names. Main thread.
namespace DesktopRegistration {

inline constexpr const char *desktopFileName = "murmela.desktop";

// The .desktop file's text for `executable`: the link handler and the three service Actions.
QString desktopEntry(const QString &executable);
// $XDG_DATA_HOME/applications/murmela.desktop.
QString userDesktopFilePath();
// Writes the file when it is missing or points elsewhere, then (without waiting) runs
// xdg-mime default and update-desktop-database where they are installed. False when the file
// could not be written.
bool registerForUser(const QString &executable);
// Puts the application's icon that the .desktop and autostart files name ("murmela") into this
// user's hicolor theme: scalable, symbolic, and rendered at the usual sizes; writes only what
// differs, and renders the sizes again only when the scalable icon in place is another or a size
// is missing. False when a file could not be written.
bool installIcons();
// The sizes the rendered icons come in.
inline constexpr int iconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace DesktopRegistration

} // namespace murmela
