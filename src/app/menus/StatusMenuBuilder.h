#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "foundation/config/AppConfig.h"
#include "foundation/config/AppLanguage.h"

class QMenu;

namespace murmela {

class AppDelegate;

// What the tray shows; a change of any of these fields means the tray's menu must be renewed.
struct StatusMenuInputs
{
    bool loggedIn = false;
    QString email;
    QString accountDetail;
    AppConfig config;
    AppLanguage language = AppLanguage::En;
    bool launchAtLogin = false;
    bool shouldPromptUpdate = false;
    std::optional<QString> latestVersion;
    std::optional<QString> briefSummary;
};

namespace StatusMenuSignature {

// The 13 fields joined with "|": sign-in, e-mail, detail, engine, hotkey (4 fields), action
// shortcuts (7 fields), language, history sync, notes sync, launch at login, update prompt,
// latest version, brief summary.
QString statusMenuSignature(const StatusMenuInputs &inputs);
// kind|key code|modifiers|tap or hold of the dictation binding in force.
QString menuHotkeyBindingSignature(const AppConfig &config);
// hands-free on, then key code|modifiers of hands-free, paste-last and cancel (defaults when unset).
QString actionShortcutsSignature(const AppConfig &config);

} // namespace StatusMenuSignature

// The tray's menu, built from the state of the moment it opens. Main thread.
namespace StatusMenuBuilder {

std::unique_ptr<QMenu> build(AppDelegate &app);
// Fills `menu` as build() does, unless it already shows the same items. Its old items and
// submenus are deleted once the queued calls have run.
void populate(QMenu &menu, AppDelegate &app);

} // namespace StatusMenuBuilder

} // namespace murmela
