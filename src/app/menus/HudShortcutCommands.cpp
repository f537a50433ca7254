/*
 * Builds the HUD's quick-action menu from one table that pairs title keys with HudShortcutTarget
 * methods. Both append() overloads hang a new menu on the bar and pass it to fill(), which adds
 * the items and their keys. Choosing an item calls the target; for the application, that target is
 * an adapter that forwards to the delegate. The menu's life governs the rest: once it is gone, its
 * items no longer touch the target.
 */
#include "app/menus/HudShortcutCommands.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "app/AppDelegate.h"
#include "app/menus/MenuBarIA.h"
#include "app/menus/SectionShortcutMap.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"

namespace murmela {

namespace {

// The commands over the application delegate. Those whose operations the delegate does not
// offer yet say so in the log and do nothing.
class DelegateHudShortcuts final : public QObject, public HudShortcutTarget
{
public:
    DelegateHudShortcuts(AppDelegate &app, QObject *parent)
        : QObject(parent)
        , m_app(&app)
    {
    }

    void hudShortcutVoiceNote() override { send(&AppDelegate::hudShortcutVoiceNote); }
    void hudShortcutScratchpad() override { send(&AppDelegate::hudShortcutScratchpad); }
    void hudShortcutOpenNotes() override { send(&AppDelegate::hudShortcutNotes); }
    void hudShortcutOpenMind() override { send(&AppDelegate::hudShortcutMind); }
    void hudShortcutPasteLast() override { send(&AppDelegate::hudShortcutPasteLast); }
    void hudShortcutClipboard() override { send(&AppDelegate::hudShortcutClipboard); }
    void hudShortcutToggleAutoPolish() override { send(&AppDelegate::hudShortcutToggleAutoPolish); }
    void hudShortcutStyleSettings() override { send(&AppDelegate::hudShortcutStyle); }
    void hudShortcutSettings() override { send(&AppDelegate::hudShortcutSettings); }

private:
    // Takes the delegate's method as a member pointer, so that the null check stands in one place;
    // once the delegate is gone, a command does nothing.
    void send(void (AppDelegate::*command)())
    {
        if (m_app)
            (m_app->*command)();
    }

    QPointer<AppDelegate> m_app;
};

} // namespace

void HudShortcutCommands::fill(QMenu &menu, HudShortcutTarget &target)
{
    // Order is part of the meaning: the row's position gives the digit, so voiceNote gets 1,
    // openNotes 3 and openSettings 9. A row inserted in the middle shifts the keys of those after
    // it.
    const std::pair<const char16_t *, void (HudShortcutTarget::*)()> commands[] = {
        {u"hud.hover.voiceNote", &HudShortcutTarget::hudShortcutVoiceNote},
        {u"hud.hover.scratchpad", &HudShortcutTarget::hudShortcutScratchpad},
        {u"hud.hover.openNotes", &HudShortcutTarget::hudShortcutOpenNotes},
        {u"hud.hover.mind", &HudShortcutTarget::hudShortcutOpenMind},
        {u"hud.hover.pasteLast", &HudShortcutTarget::hudShortcutPasteLast},
        {u"hud.hover.clipboard", &HudShortcutTarget::hudShortcutClipboard},
        {u"hud.autoPolish", &HudShortcutTarget::hudShortcutToggleAutoPolish},
        {u"hud.configureStyle", &HudShortcutTarget::hudShortcutStyleSettings},
        {u"hud.hover.openSettings", &HudShortcutTarget::hudShortcutSettings},
    };
    int digit = 1;
    for (const auto &[key, command] : commands) {
        // The command runs after the menu is done; a menu renewed meanwhile took its target along.
        QAction *item = MenuBarIA::actionItem(
            menu, AppLanguageStore::shared().t(key), [&target, command = command, alive = QPointer<QMenu>(&menu)] {
                if (alive)
                    (target.*command)();
            });
        item->setShortcut(hudCommandKey(digit++));
    }
}

namespace {

QMenu *appendMenu(QMenuBar &bar)
{
    auto *menu = new QMenu(AppLanguageStore::shared().t(u"hud.a11y.shortcutsMenu"), &bar);
    bar.addMenu(menu);
    return menu;
}

} // namespace

QMenu *HudShortcutCommands::append(QMenuBar &bar, HudShortcutTarget &target)
{
    QMenu *menu = appendMenu(bar);
    fill(*menu, target);
    return menu;
}

QMenu *HudShortcutCommands::append(QMenuBar &bar, AppDelegate &app)
{
    QMenu *menu = appendMenu(bar);
    // Parenting the adapter to the menu, not the bar, lets it go when the menu is renewed, and the
    // `alive` check in fill() then keeps a late command off it.
    fill(*menu, *new DelegateHudShortcuts(app, menu));
    return menu;
}

} // namespace murmela
