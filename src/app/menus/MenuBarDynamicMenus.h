#pragma once

#include <QList>
#include <QString>

#include "foundation/config/ConfigEnums.h"
#include "foundation/config/HotkeyBinding.h"

class QMenu;

namespace murmela {

class AppDelegate;
struct AppConfig;

// The dictation binding in force: the configured one, else the older mode's binding.
HotkeyBinding effectiveDictationHotkey(const AppConfig &config);
// The engine's name in the UI language.
QString engineLabel(EngineMode mode);
// The bindings the hotkey submenu offers, all held: fn, right Option, Control-Space, and first
// the default where it is none of these (a Wayland desktop's).
QList<HotkeyBinding> hotkeyPresets();

// The submenus that show live data or a setting with its check mark; each call appends the
// contents to a submenu built by its caller, from the state of that moment. Main thread.
namespace MenuBarDynamicMenus {

void appendVoiceDestinations(QMenu &menu, AppDelegate &app);
void appendWorkflows(QMenu &menu, AppDelegate &app);
void appendEngine(QMenu &menu, AppDelegate &app);
void appendHotkey(QMenu &menu, AppDelegate &app);
void appendLanguage(QMenu &menu, AppDelegate &app);
void appendSyncToggles(QMenu &menu, AppDelegate &app);
void appendHelp(QMenu &menu, AppDelegate &app);
void appendDebug(QMenu &menu, AppDelegate &app);

} // namespace MenuBarDynamicMenus

} // namespace murmela
