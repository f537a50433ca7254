#pragma once

#include <memory>

class QMenuBar;
class QWidget;

namespace murmela {

class AppDelegate;

// The main menu: the application, Edit, Navigate, Notes, Window and Help menus. Linux desktops mostly
// have no global menu bar, so every window of the application carries its own copy. Main thread.
namespace MainMenuBuilder {

void appendAppMenu(QMenuBar &bar, AppDelegate &app);
void appendNavigateMenu(QMenuBar &bar, AppDelegate &app);
// The section windows' items are taken again each time the menu opens.
void appendWindowMenu(QMenuBar &bar, AppDelegate &app);
void appendHelpMenu(QMenuBar &bar, AppDelegate &app);

// Empties `bar` and appends the six menus in order.
void populate(QMenuBar &bar, AppDelegate &app);
std::unique_ptr<QMenuBar> build(AppDelegate &app);
// Gives `window` its menu bar (once) and fills it; a later call renews the contents.
void install(QWidget &window, AppDelegate &app);
// The menu bar install() gave `window`, or null.
QMenuBar *installedBar(const QWidget &window);
// "Hide": minimises every visible normal window of the application; tool windows, popups and
// dialogs stay as they are.
void hideWindows();

} // namespace MainMenuBuilder

// The Edit menu. Its commands go to the focused widget; their keys are shown but left to the
// focused widget itself, as text fields handle them natively (a menu-wide Backspace would take
// the key from lists and fields).
namespace MainMenuEdit {

void appendStandardEditMenu(QMenuBar &bar);

} // namespace MainMenuEdit

} // namespace murmela
