#pragma once

#include <functional>

#include <QString>

namespace murmela {

// The desktop's own keyboard shortcuts, for a desktop that binds none for applications: one of
// them can run our toggle command. Made and removed only when the user asks.
class DesktopShortcuts
{
public:
    enum class Failure { none, unsupported, everyKeyTaken, notKept };
    struct Added
    {
        QString key; // as the user reads it ("Ctrl+Alt+Space"); empty on failure
        Failure failure = Failure::none;
    };

    virtual ~DesktopShortcuts();

    /// This desktop's settings take a shortcut of ours.
    virtual bool canAdd() const = 0;
    /// The key of the desktop's shortcut that runs our command, as the user reads it; empty
    /// where there is none (or it has no key).
    virtual QString boundKey() const = 0;
    /// Adds the shortcut on the first free key of a few, Ctrl+Alt+Space first, and reads it back.
    /// Where one runs our command already, that one is kept.
    virtual Added add() = 0;
    /// Removes every shortcut that runs our command; true once a read-back finds none.
    virtual bool remove() = 0;
    /// `changed` runs on the main thread whenever the desktop's list of shortcuts changes,
    /// whoever changed it.
    virtual void setChangedHandler(std::function<void()> changed) = 0;
};

} // namespace murmela
