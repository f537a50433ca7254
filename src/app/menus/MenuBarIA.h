#pragma once

#include <functional>

#include <QKeySequence>
#include <QString>

#include "foundation/navigation/NavigationSection.h"

class QAction;
class QMenu;

namespace murmela {

// Menu items that run a callback. The item owns the callback (through its signal connection),
// so a menu that is cleared or destroyed takes its callbacks with it. Main thread.
namespace MenuBarIA {

// An item titled `title` that runs `action` when chosen, once the menu has closed; no key.
QAction *actionItem(QMenu &menu, const QString &title, std::function<void()> action);
// An item that navigates to `section` (no leaving section).
QAction *navigateItem(QMenu &menu, NavigationSection section, const QString &title, const QKeySequence &key = {});
// A disabled item for a command that needs the notes while they are not open; its tooltip says so.
QAction *notesClosedItem(QMenu &menu, const QString &title);
// A disabled line of text.
QAction *disabledItem(QMenu &menu, const QString &title);
// A check-mark item: `checked` shows the mark.
QAction *checkItem(QMenu &menu, const QString &title, bool checked, std::function<void()> action);
// One of the menu's exclusive choices: a radio item, in one group with the menu's other choices.
QAction *radioItem(QMenu &menu, const QString &title, bool checked, std::function<void()> action);
// An item opening a submenu titled like itself; the submenu belongs to `menu`.
QMenu *submenu(QMenu &menu, const QString &title);

} // namespace MenuBarIA

} // namespace murmela
