#pragma once

class QMenu;
class QMenuBar;

namespace murmela {

class AppDelegate;

// What the HUD's shortcut commands ask of the application; the application delegate answers.
class HudShortcutTarget
{
public:
    virtual ~HudShortcutTarget() = default;

    virtual void hudShortcutVoiceNote() = 0;
    virtual void hudShortcutScratchpad() = 0;
    virtual void hudShortcutOpenNotes() = 0;
    virtual void hudShortcutOpenMind() = 0;
    virtual void hudShortcutPasteLast() = 0;
    virtual void hudShortcutClipboard() = 0;
    /// Inverts automatic polish, saves it, pushes the preferences and brings the HUD in line.
    virtual void hudShortcutToggleAutoPolish() = 0;
    /// The settings window on its style tab.
    virtual void hudShortcutStyleSettings() = 0;
    /// The settings window on its general tab.
    virtual void hudShortcutSettings() = 0;
};

// The menu of the HUD's quick actions with Alt+1 to Alt+9 (Ctrl with a digit belongs to the
// sections, Ctrl+Alt with one to the voice slots). Titles are looked up when the menu is built. Main thread.
namespace HudShortcutCommands {

/// Fills `menu` with the nine commands in order.
void fill(QMenu &menu, HudShortcutTarget &target);
/// Appends the commands' menu to `bar`; the target lives as long as the bar.
QMenu *append(QMenuBar &bar, HudShortcutTarget &target);
/// Appends the menu with a target over `app`, owned by the bar.
QMenu *append(QMenuBar &bar, AppDelegate &app);

} // namespace HudShortcutCommands

} // namespace murmela
