#pragma once

#include <QKeySequence>
#include <QString>

#include "foundation/navigation/NavigationSection.h"

class QAction;
class QMenu;

namespace murmela {

// The key equivalents of the sections, shared by the status menu and the Navigate menu (the
// Command key of other platforms is Ctrl here), plus the keys that differ between the two menus.
struct SectionShortcutMap
{
    // The recent-activity item's key: Ctrl+4 in the Navigate menu, none in the status menu.
    QKeySequence recentActivityKey;
    // The settings section's key. The main menu's application menu carries Ctrl+, itself, so the
    // Navigate menu leaves it out: one key, one item per menu bar.
    QKeySequence settingsKey;

    static SectionShortcutMap statusMenu();
    static SectionShortcutMap navigateMenu();

    // The fixed key of `section` (none for mind, insights, clipboard and hub).
    static QKeySequence key(NavigationSection section);
    // A navigate item for `section`, titled `title` or, when empty, the section's rail name.
    QAction *item(QMenu &menu, NavigationSection section, const QString &title = {}) const;
};

// The keys of the HUD's shortcut commands (one to nine): Alt with the digit, since Ctrl with a
// digit belongs to the sections and recent activity, and Ctrl+Alt with one to the voice slots.
QKeySequence hudCommandKey(int digit);

} // namespace murmela
