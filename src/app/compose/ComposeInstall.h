#pragma once

#include <optional>

#include "compose/prefill/ComposeContextPrefill.h"

namespace murmela {

class AppDelegate;

// The compose window in its slot, opened by the menus, the top bar and the "--service compose"
// entry; each opening builds a new view over the one draft.
void installCompose(AppDelegate &app);

// Opens (or raises) the compose window, filled in with `prefill` when given.
void showCompose(AppDelegate &app, std::optional<ComposeContextPrefill> prefill = std::nullopt);
// The tray's "Compose from Selection" and "Compose from Clipboard": the window filled in with the
// text at hand, or a notice that there is none (nothing opens then).
void composeFromSelection(AppDelegate &app);
void composeFromClipboard(AppDelegate &app);

} // namespace murmela
