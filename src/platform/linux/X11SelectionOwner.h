#pragma once

#include <memory>
#include <optional>

#include <QString>

namespace murmela {

// Who owns the CLIPBOARD selection, on an X11 display connection of its own. A toolkit often
// owns it with a hidden window that carries nothing of its application (Qt's does); then another
// top-level window of the same client (the same resource id base) speaks for it. Not
// thread-safe: one caller at a time.
class X11SelectionOwner final
{
public:
    struct Window
    {
        // WM_CLASS's class (its instance name where the class is empty); empty when it has none.
        QString wmClass;
        // _NET_WM_PID; 0 when it has none.
        qint64 pid = 0;
    };

    X11SelectionOwner();
    ~X11SelectionOwner();

    /// The owner's application as its windows describe it; none when no window owns the
    /// clipboard or the display cannot be opened. Both fields are empty when nothing tells.
    std::optional<Window> clipboardOwner();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace murmela
