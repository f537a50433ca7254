#pragma once

#include <QStringList>

#include "platform/AudioInput.h"

namespace murmela {

// The sound settings of the running desktop (GNOME, KDE Plasma, Cinnamon, MATE), else a mixer
// such as pavucontrol, started as a detached program found on PATH.
class DesktopSoundSettings final : public SoundSettings
{
public:
    struct Command
    {
        QString program;
        QStringList arguments;
    };

    bool openInputSettings() override;

    // The command openInputSettings() starts for the desktops in `currentDesktops`
    // ($XDG_CURRENT_DESKTOP), looked up on PATH; empty program when none is installed.
    static Command commandFor(const QStringList &currentDesktops);
};

} // namespace murmela
