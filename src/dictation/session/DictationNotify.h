#pragma once

#include <QString>

#include "foundation/MurmelaNotificationCategory.h"

namespace murmela {

// The dictation session's one way of telling the user something outside the HUD: a desktop
// notification under `category`, shown at once when the user's switches, quiet hours and
// pressure let it through, dropped without a trace otherwise. Any thread.
void notify(MurmelaNotificationCategory category, const QString &title, const QString &message);

// The notice body for text left on the clipboard, naming the paste keys, in the UI language.
QString copiedFallbackBody();

} // namespace murmela
