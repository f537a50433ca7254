#pragma once

#include <QString>

#include "platform/LoginItemService.h"

namespace murmela {

// Login start through a freedesktop autostart entry, $XDG_CONFIG_HOME/autostart/murmela.desktop.
// The entry counts as enabled while it exists and the desktop has not hidden or switched it off;
// "requires approval" and "not found" do not occur here.
class XdgAutostartLoginItem final : public LoginItemService
{
public:
    // `executable` is the program the entry starts; empty means this running program.
    explicit XdgAutostartLoginItem(QString executable = {});

    // Where the entry lives, resolved at each call.
    static QString entryPath();

    Status status() const override;
    void registerApp() override;
    void unregisterApp() override;

private:
    QString m_executable;
};

} // namespace murmela
