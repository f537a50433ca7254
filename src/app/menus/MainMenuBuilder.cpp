/*
 * Fills a window's menu bar, from the application menu to Help, and renews it in place. install()
 * finds or creates the window's bar, populate() empties it and appends the menus in order, and
 * install() adds the HUD's menu last. Titles and the update item are read while filling, so they
 * change only with the next fill; the list of open section windows is also renewed each time its
 * menu opens. Edit, minimise and zoom look up the focused widget or the active window when they
 * are chosen, not when the menu is built.
 */
#include "app/menus/MainMenuBuilder.h"

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include "app/AppDelegate.h"
#include "app/updates/AppUpdateChecker.h"
#include "app/DelegateAction.h"
#include "app/menus/AboutDialog.h"
#include "app/menus/HudShortcutCommands.h"
#include "app/menus/MenuBarCompactLayout.h"
#include "app/menus/MenuBarDynamicMenus.h"
#include "app/menus/MenuBarIA.h"
#include "app/menus/MeetingsCommands.h"
#include "app/menus/MindCommands.h"
#include "app/menus/NotesCommands.h"
#include "app/menus/SectionShortcutMap.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/L10n/UiText.h"
#include "foundation/navigation/NavigationOrchestrator.h"

namespace murmela {

using uitext::t;

namespace {

// install() gives the bar this name and installedBar() looks for it, so both must use the same
// constant, or each install() would add another bar.
const QString kBarName = QStringLiteral("murmela-main-menu");

// The bar must be the parent: addMenu() takes no ownership, and populate() finds the old menus to
// delete among the bar's children.
QMenu *topMenu(QMenuBar &bar, const QString &title)
{
    auto *menu = new QMenu(title, &bar);
    bar.addMenu(menu);
    return menu;
}

// The window the menu was opened from: the active one.
QWidget *activeWindow()
{
    return QApplication::activeWindow();
}

// The edit command `slot` of the focused widget (the slots text fields offer); delete removes
// the selection only.
void sendToFocus(const char *slot)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    if (qstrcmp(slot, "delete") != 0) {
        // Called by name, so a widget of another class serves too if it has such a slot; on one
        // without it the call fails and nothing happens.
        QMetaObject::invokeMethod(focus, slot);
        return;
    }
    // QLineEdit::del() would remove the character after the cursor when nothing is selected, hence
    // the extra check; removeSelectedText() does nothing then. Editing through a text cursor is
    // not stopped by the read-only flag, so it is tested here.
    if (auto *line = qobject_cast<QLineEdit *>(focus); line && line->hasSelectedText() && !line->isReadOnly())
        line->del();
    else if (auto *text = qobject_cast<QTextEdit *>(focus); text && !text->isReadOnly())
        text->textCursor().removeSelectedText();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus); plain && !plain->isReadOnly())
        plain->textCursor().removeSelectedText();
}

// Deleting an action also takes it out of its menu, so `items` must hold just what the previous
// call added: the fixed commands stay. With only Notes and Voice visible, two items come out, in
// the order of `sections`; closed or hidden windows give none.
void fillWindowItems(QMenu &menu, AppDelegate &app, QList<QAction *> &items)
{
    qDeleteAll(items);
    items.clear();
    static const NavigationSection sections[]
        = {NavigationSection::Notes, NavigationSection::Mind, NavigationSection::Meetings, NavigationSection::Insights,
            NavigationSection::Voice, NavigationSection::SelfSection};
    for (const NavigationSection section : sections) {
        const auto slot = AppDelegate::slotForSection(section);
        QWidget *window = slot ? app.windows().window(*slot) : nullptr;
        if (!window || !window->isVisible())
            continue;
        const QString title
            = window->windowTitle().isEmpty() ? t(navigationSection::titleKey(section)) : window->windowTitle();
        items.append(MenuBarIA::navigateItem(menu, section, title));
    }
}

} // namespace

void MainMenuBuilder::appendAppMenu(QMenuBar &bar, AppDelegate &app)
{
    // The desktop shows no application menu of its own: this one carries the application's name.
    QMenu *menu = topMenu(bar, QApplication::applicationDisplayName());
    MenuBarIA::actionItem(*menu, t(u"app.about"), [] { AboutDialog::show(activeWindow()); });
    const AppUpdateChecker &updates = AppUpdateChecker::shared();
    // latestVersion() is tested as well because the title dereferences it.
    if (updates.shouldPromptUpdate() && updates.latestVersion()) {
        MenuBarIA::actionItem(*menu,
            AppLanguageStore::fillPlaceholders(t(u"app.updateAvailable"), {*updates.latestVersion()}),
            onApp(app, [](AppDelegate &delegate) { delegate.openUpdateDownloadAction(); }));
    }
    menu->addSeparator();
    MenuBarIA::actionItem(*menu, t(u"app.settings"), onApp(app, [](AppDelegate &delegate) {
        delegate.showSettings();
    }))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu->addSeparator();
    // No key of its own: Linux editors take Ctrl+H for Replace.
    MenuBarIA::actionItem(*menu, t(u"app.hide"), [] { hideWindows(); });
    MenuBarIA::actionItem(*menu, t(u"app.quit"), onApp(app, [](AppDelegate &delegate) {
        delegate.quit();
    }))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void MainMenuBuilder::hideWindows()
{
    // Hidden windows could only come back through the tray: they are minimised instead. Only
    // normal windows: a tool window such as the recording HUD has no taskbar entry to come back
    // from, and popups and dialogs belong to the window they serve.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Window)
            window->showMinimized();
    }
}

void MainMenuEdit::appendStandardEditMenu(QMenuBar &bar)
{
    QMenu *menu = topMenu(bar, t(u"menu.edit"));
    // The second field is the slot's name for sendToFocus(), and a null key marks a separator.
    // "delete" cannot name a slot, as it is a C++ keyword, and gets its own handling there.
    const std::tuple<const char16_t *, const char *, QKeySequence> commands[] = {
        {u"menu.undo", "undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {u"menu.redo", "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {nullptr, nullptr, {}},
        {u"menu.cut", "cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {u"menu.copy", "copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {u"menu.paste", "paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {u"menu.delete", "delete", QKeySequence(QKeySequence::Delete)},
        {nullptr, nullptr, {}},
        {u"menu.selectAll", "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    for (const auto &[key, slot, shortcut] : commands) {
        if (!key) {
            menu->addSeparator();
            continue;
        }
        QAction *item = MenuBarIA::actionItem(*menu, t(key), [slot = slot] { sendToFocus(slot); });
        item->setShortcut(shortcut);
        item->setShortcutContext(Qt::WidgetShortcut);
    }
}

void MainMenuBuilder::appendNavigateMenu(QMenuBar &bar, AppDelegate &app)
{
    QMenu *menu = topMenu(bar, t(u"menu.navigate.title"));
    const SectionShortcutMap shortcuts = SectionShortcutMap::navigateMenu();
    MenuBarCompactLayout::appendDictationItems(*menu, app, true);
    menu->addSeparator();
    MenuBarCompactLayout::appendGroupedSections(*menu, shortcuts);
    menu->addSeparator();
    MenuBarCompactLayout::appendToolsItems(*menu, app, shortcuts, true);
    menu->addSeparator();
    MenuBarCompactLayout::appendSettingsItems(*menu, app, shortcuts);
}

void MainMenuBuilder::appendWindowMenu(QMenuBar &bar, AppDelegate &app)
{
    QMenu *menu = topMenu(bar, t(u"menu.window.title"));
    MenuBarIA::actionItem(*menu, t(u"menu.window.minimize"), [] {
        if (QWidget *window = activeWindow())
            window->showMinimized();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    MenuBarIA::actionItem(*menu, t(u"menu.window.zoom"), [] {
        if (QWidget *window = activeWindow())
            window->isMaximized() ? window->showNormal() : window->showMaximized();
    });
    menu->addSeparator();
    MenuBarIA::actionItem(*menu, t(u"menu.window.bringAllToFront"),
        onApp(app, [](AppDelegate &delegate) { delegate.bringAllWindowsToFront(); }));
    menu->addSeparator();
    // Windows open and close between rebuilds: the list follows them whenever the menu opens.
    auto items = std::make_shared<QList<QAction *>>();
    fillWindowItems(*menu, app, *items);
    // The handler's copy of `items` is the only one left once this function returns, so the list
    // lives as long as the connection. With `menu` as context the connection ends with the menu,
    // which keeps the plain pointer valid whenever the handler runs.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, self = QPointer<AppDelegate>(&app), items] {
        if (self)
            fillWindowItems(*menu, *self, *items);
    });
}

void MainMenuBuilder::appendHelpMenu(QMenuBar &bar, AppDelegate &app)
{
    MenuBarDynamicMenus::appendHelp(*topMenu(bar, t(u"menu.help.title")), app);
}

void MainMenuBuilder::populate(QMenuBar &bar, AppDelegate &app)
{
    bar.clear();
    // clear() only takes the actions off the bar; the menus stay its children and would pile up
    // with each renewal. Direct children only: submenus go with their parents, and a list that
    // held both would delete them twice.
    qDeleteAll(bar.findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
    appendAppMenu(bar, app);
    MainMenuEdit::appendStandardEditMenu(bar);
    appendNavigateMenu(bar, app);
    NotesCommands::append(bar, NavigationOrchestrator::shared());
    MindCommands::append(bar, NavigationOrchestrator::shared());
    MeetingsCommands::append(bar, NavigationOrchestrator::shared());
    appendWindowMenu(bar, app);
    appendHelpMenu(bar, app);
}

// The caller owns this bar, which has no parent and no name: installedBar() does not find it, and
// it lacks the HUD's menu that install() adds.
std::unique_ptr<QMenuBar> MainMenuBuilder::build(AppDelegate &app)
{
    auto bar = std::make_unique<QMenuBar>();
    populate(*bar, app);
    return bar;
}

QMenuBar *MainMenuBuilder::installedBar(const QWidget &window)
{
    return window.findChild<QMenuBar *>(kBarName, Qt::FindDirectChildrenOnly);
}

void MainMenuBuilder::install(QWidget &window, AppDelegate &app)
{
    QMenuBar *bar = installedBar(window);
    if (!bar) {
        bar = new QMenuBar(&window);
        bar->setObjectName(kBarName);
        // A desktop with a global menu bar takes it from here; elsewhere it sits atop the window.
        if (QLayout *layout = window.layout())
            layout->setMenuBar(bar);
    }
    // Must come before the HUD's menu is appended: populate() deletes the menus the bar owns, the
    // HUD's from an earlier call included, so a renewal leaves just one.
    populate(*bar, app);
    // The HUD's commands share every window's menu bar, as a menu of their own.
    HudShortcutCommands::append(*bar, app);
}

} // namespace murmela
