#pragma once

#include <QString>

#include "foundation/config/HotkeyBinding.h"
#include "platform/KeyEventSource.h"

namespace murmela {

// The shortcut a source that hears only declared shortcuts binds for `binding`: the events that
// hold it (the press) and end it again (the release), described by `id` and the binding's label.
DeclaredShortcut declaredShortcutFor(const QString &id, const HotkeyBinding &binding);

} // namespace murmela
