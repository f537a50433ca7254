#pragma once

#include <QString>

namespace murmela {

// What the insertion and the context know about desktop applications by their id (the X11
// WM_CLASS class or the Wayland application id), compared without regard to case.
class ApplicationTable final
{
public:
    ApplicationTable() = delete;

    /// Editors and browsers whose accessible text lags behind or rejects writes: they get the
    /// clipboard and the paste chord straight away; so do terminals.
    static bool prefersClipboardPaste(const QString &appId);
    /// Editors where typing is the last resort when no paste chord can be sent.
    static bool prefersUnicodeTyping(const QString &appId);
    /// Terminals, which paste on Ctrl+Shift+V (Ctrl+V sends a control character there).
    static bool isTerminal(const QString &appId);
    /// Terminals that bind no paste chord by default (xterm sends ^V for both): they get the
    /// text typed.
    static bool takesTypingOnly(const QString &appId);
    /// "email", "personal", "code", "work" or "other" for the application's id and name.
    static QString categorize(const QString &appId, const QString &name);
};

} // namespace murmela
