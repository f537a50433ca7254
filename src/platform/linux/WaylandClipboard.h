#pragma once

#include <QString>

namespace murmela::WaylandClipboard {

// The clipboard of native Wayland applications, through wl-copy (wl-clipboard), which takes the
// compositor's data-control protocol where it offers one (KWin, wlroots) and a short-lived
// surface otherwise. On KWin the XWayland clipboard that Qt sets here reaches Wayland
// applications only when it is set while an X window is active. GNOME's compositor has no
// data-control protocol, and there wl-copy's surface would take the keyboard focus from the
// field being dictated into; but it makes the clipboard an X client sets its own selection,
// which native Wayland applications read: there the XWayland clipboard is the Wayland one.

/// GNOME's Wayland session, whose compositor shares the XWayland clipboard with Wayland applications.
bool sharedWithXwayland();
/// A Wayland session whose clipboard is written apart from XWayland's, with wl-copy installed.
bool available();
/// Puts `text` on the Wayland clipboard (handed over on standard input, never on a command line);
/// true when wl-copy said it did.
bool copy(const QString &text);
/// Empties the Wayland clipboard.
bool clear();
/// Whether what we last put on the clipboard reaches native Wayland applications: true outside
/// a Wayland session and where the compositor shares XWayland's clipboard, else whether the last
/// write to the Wayland clipboard succeeded.
bool reachesWaylandApplications();

} // namespace murmela::WaylandClipboard
