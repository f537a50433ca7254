/*
 * Gives each section its key and lets the two menus differ in two of them. The factories fill the
 * differing keys, and item() joins them with the fixed table and passes the result to MenuBarIA.
 * Ctrl+4 is missing from the table because the Navigate menu uses it for recent activity.
 */
#include "app/menus/SectionShortcutMap.h"

#include "app/menus/MenuBarIA.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

QKeySequence ctrl(Qt::Key key)
{
    return QKeySequence(Qt::CTRL | key);
}

} // namespace

SectionShortcutMap SectionShortcutMap::statusMenu()
{
    // The values follow the field order: first the recent-activity key, then the settings key.
    return {{}, ctrl(Qt::Key_Comma)};
}

SectionShortcutMap SectionShortcutMap::navigateMenu()
{
    return {ctrl(Qt::Key_4), {}};
}

QKeySequence SectionShortcutMap::key(NavigationSection section)
{
    switch (section) {
    case NavigationSection::Main:
        return ctrl(Qt::Key_1);
    case NavigationSection::Dictionary:
        return ctrl(Qt::Key_2);
    case NavigationSection::Snippets:
        return ctrl(Qt::Key_3);
    case NavigationSection::Notes:
        return ctrl(Qt::Key_5);
    case NavigationSection::SelfSection:
        return ctrl(Qt::Key_6);
    case NavigationSection::Compose:
        return ctrl(Qt::Key_7);
    case NavigationSection::Graph:
        return ctrl(Qt::Key_8);
    case NavigationSection::Meetings:
        return ctrl(Qt::Key_9);
    case NavigationSection::Voice:
        return ctrl(Qt::Key_0);
    case NavigationSection::Settings:
        return ctrl(Qt::Key_Comma);
    case NavigationSection::Mind:
    case NavigationSection::Insights:
    case NavigationSection::Clipboard:
    case NavigationSection::Hub:
        break;
    }
    return {};
}

QAction *SectionShortcutMap::item(QMenu &menu, NavigationSection section, const QString &title) const
{
    const QString shown = title.isEmpty() ? AppLanguageStore::shared().t(navigationSection::titleKey(section)) : title;
    // Settings takes this map's own key and not key(), which would return Ctrl+, for both menus;
    // from navigateMenu() the item thus has no shortcut.
    return MenuBarIA::navigateItem(
        menu, section, shown, section == NavigationSection::Settings ? settingsKey : key(section));
}

QKeySequence hudCommandKey(int digit)
{
    // Qt's digit keys are consecutive, so 3 gives Key_3 and Alt+3. The digit must stay within 0 to
    // 9.
    return QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + digit));
}

} // namespace murmela
