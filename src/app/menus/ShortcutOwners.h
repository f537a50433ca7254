#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>

#include "foundation/config/HotkeyBinding.h"
#include "foundation/ui/HotkeyRecorderView.h"

class QWidget;

namespace murmela {

class AppDelegate;
struct AppConfig;

// A key and the action that answers it.
struct HeldKey
{
    HotkeyBinding binding;
    QString action;
};

// Who answers a key: the entries of the application's menus and the captures that run on the
// whole desktop. One owner per key: a key shown beside a menu entry is no capture's, and a
// setting refuses a binding another action holds. Main thread.
namespace ShortcutOwners {

/// The desktop-wide captures `config` sets up: the dictation hotkey, the notes keys (open,
/// scratchpad, the voice slots, the voice note) and the tap shortcuts.
QList<HeldKey> captures(const AppConfig &config);
/// The entries of `menu` and its submenus that carry a key, titled by their path.
QList<HeldKey> menuEntries(const QWidget &menu);
/// Whether two bindings press the same keys, whatever their triggers.
bool sameKeys(const HotkeyBinding &a, const HotkeyBinding &b);
/// The action among `held` that answers `candidate`, if any.
std::optional<QString> ownerOf(const QList<HeldKey> &held, const HotkeyBinding &candidate);
/// Everything `app` holds now: its menus' entries and its captures.
QList<HeldKey> all(AppDelegate &app);
/// A recorder's validator: refuses a binding that an action of `app` holds, other than the
/// recorder's own, whose current binding `own` gives.
HotkeyRecorderView::Validator refusingHeldKeys(AppDelegate &app, std::function<std::optional<HotkeyBinding>()> own);

} // namespace ShortcutOwners

} // namespace murmela
