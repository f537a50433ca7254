#pragma once

#include <QString>

class QMenu;

namespace murmela {

class AppDelegate;
struct SectionShortcutMap;

// The command groups that the status menu and the Navigate menu share, and the status menu's
// account part. Every group is built anew with its menu. Main thread.
namespace MenuBarCompactLayout {

// A disabled header: the key's text in upper case, bold and small.
void appendGroupHeader(QMenu &menu, QStringView key);
void appendDictationItems(QMenu &menu, AppDelegate &app, bool includeGroupHeader);
void appendGroupedSections(QMenu &menu, const SectionShortcutMap &shortcuts);
void appendToolsItems(QMenu &menu, AppDelegate &app, const SectionShortcutMap &shortcuts, bool includeGroupHeader);
void appendSettingsItems(QMenu &menu, AppDelegate &app, const SectionShortcutMap &shortcuts);

// Signed in: the account's submenu; signed out: the sign-in item.
void appendAccountRoot(QMenu &menu, AppDelegate &app);
void appendAccountBody(QMenu &menu, AppDelegate &app);
// The account title as the root shows it: whole below 27 characters, else 23 and "…"; the
// account text when the title is empty.
QString accountRootTitle(const QString &accountMenuTitle);

} // namespace MenuBarCompactLayout

} // namespace murmela
