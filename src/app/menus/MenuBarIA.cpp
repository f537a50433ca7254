/*
 * Builds menu items in layers: actionItem adds the item and its deferred callback, and the
 * navigation, check and radio items start from it and add a key, a mark or a group. Disabled lines
 * go past it and have no callback. What is created here belongs to the menu passed in, so callers
 * must not delete the returned pointers.
 */
#include "app/menus/MenuBarIA.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/NavigationOrchestrator.h"

namespace murmela::MenuBarIA {

QAction *actionItem(QMenu &menu, const QString &title, std::function<void()> action)
{
    QAction *item = menu.addAction(title);
    // Once the menu is done with the click: a command that renews the menus deletes this item.
    QObject::connect(item, &QAction::triggered, item, [action = std::move(action)] {
        // An empty action is skipped. The timer holds its own copy and uses the application as
        // context, so the command still runs if the item is deleted first.
        if (action)
            QTimer::singleShot(0, qApp, action);
    });
    return item;
}

QAction *navigateItem(QMenu &menu, NavigationSection section, const QString &title, const QKeySequence &key)
{
    QAction *item
        = actionItem(menu, title, [section] { NavigationOrchestrator::shared().navigate(section, std::nullopt); });
    item->setShortcut(key);
    return item;
}

QAction *notesClosedItem(QMenu &menu, const QString &title)
{
    QAction *item = disabledItem(menu, title);
    item->setToolTip(AppLanguageStore::shared().t(u"menu.notesNotOpen"));
    // QMenu shows no item tooltips by default; this turns them on for the whole menu.
    menu.setToolTipsVisible(true);
    return item;
}

QAction *disabledItem(QMenu &menu, const QString &title)
{
    QAction *item = menu.addAction(title);
    item->setEnabled(false);
    return item;
}

QAction *checkItem(QMenu &menu, const QString &title, bool checked, std::function<void()> action)
{
    QAction *item = actionItem(menu, title, std::move(action));
    item->setCheckable(true);
    // setChecked emits toggled but not triggered, so placing the mark does not run the action.
    item->setChecked(checked);
    return item;
}

QAction *radioItem(QMenu &menu, const QString &title, bool checked, std::function<void()> action)
{
    const QString name = QStringLiteral("exclusiveChoices");
    // Only direct children are searched, so a submenu's group is never taken for this menu's. All
    // radio items of one menu therefore exclude each other; a second independent choice needs its
    // own submenu.
    auto *group = menu.findChild<QActionGroup *>(name, Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(&menu);
        group->setObjectName(name);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    }
    QAction *item = checkItem(menu, title, checked, std::move(action));
    group->addAction(item);
    return item;
}

QMenu *submenu(QMenu &menu, const QString &title)
{
    // addMenu does not take ownership; the parent given here does.
    auto *child = new QMenu(title, &menu);
    menu.addMenu(child);
    return child;
}

} // namespace murmela::MenuBarIA
