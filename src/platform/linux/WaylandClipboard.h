#pragma once

#include <QString>

namespace murmela::WaylandClipboard {

// The clipboard of native Wayland applications, through wl-copy (wl-clipboard), which takes the
// compositor's data-control protocol where it offers one (KWin, wlroots) and a short-lived
// surface otherwise. The XWayland clipboard that Qt sets here reaches Wayland applications only
// when it is set while an X window is active.

/// A Wayland session with wl-copy installed.
bool available();
/// Puts `text` on the Wayland clipboard (handed over on standard input, never on a command line);
/// true when wl-copy said it did.
bool copy(const QString &text);
/// Empties the Wayland clipboard.
bool clear();
/// Whether what we last put on the clipboard reaches native Wayland applications: true outside
/// a Wayland session, else whether the last write to the Wayland clipboard succeeded.
bool reachesWaylandApplications();

} // namespace murmela::WaylandClipboard
