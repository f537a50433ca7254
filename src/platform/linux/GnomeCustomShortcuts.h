#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "platform/DesktopShortcuts.h"

namespace murmela {

// GNOME's custom keyboard shortcuts, as its keyboard settings write them: GSettings paths in the
// media-keys plugin's "custom-keybindings" list, each an entry of the relocatable
// "custom-keybinding" schema with a name, a command and a binding. The settings daemon runs the
// command at the key. Offered only in a GNOME session whose settings daemon schema is installed.
// Main thread only (the change handler comes from GLib's main context, which Qt's loop runs).
class GnomeCustomShortcuts final : public DesktopShortcuts
{
public:
    /// `command` is what the shortcut runs; `name` is how GNOME's settings list it.
    GnomeCustomShortcuts(QString command, QString name);
    ~GnomeCustomShortcuts() override;

    GnomeCustomShortcuts(const GnomeCustomShortcuts &) = delete;
    GnomeCustomShortcuts &operator=(const GnomeCustomShortcuts &) = delete;

    /// The command that runs `program --toggle-dictation`: by its bare name where the search
    /// path finds this very program under it, else by its full path, quoted for the shell.
    static QString toggleCommand(const QString &program);
    /// A GTK accelerator ("<Control><Alt>space") as the user reads it ("Ctrl+Alt+Space").
    static QString displayName(const QString &accelerator);
    /// The keys offered, in order, as GTK accelerators.
    static QStringList candidateKeys();

    bool canAdd() const override;
    QString boundKey() const override;
    Added add() override;
    bool remove() override;
    void setChangedHandler(std::function<void()> changed) override;

private:
    struct Watch;

    QString m_command;
    QString m_name;
    std::unique_ptr<Watch> m_watch;
};

} // namespace murmela
