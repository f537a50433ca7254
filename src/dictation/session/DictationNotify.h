#pragma once

#include <functional>

#include <QString>

#include "foundation/MurmelaNotificationCategory.h"
#include "platform/SyntheticKeyboard.h"

namespace murmela {

// The dictation session's one way of telling the user something outside the HUD: a desktop
// notification under `category`, shown at once when the user's switches, quiet hours and
// pressure let it through, dropped without a trace otherwise. Any thread.
void notify(MurmelaNotificationCategory category, const QString &title, const QString &message);

// The notice body for text left on the clipboard, naming the paste keys of the target (`chord`:
// Ctrl+Shift+V in a terminal), in the UI language. Where the clipboard reaches only some
// applications (a Wayland session whose own clipboard could not be written), it says which.
QString copiedFallbackBody(SyntheticKeyboard::PasteChord chord = SyntheticKeyboard::PasteChord::ControlV);

// Whether the clipboard we write reaches every application (the default); any thread.
void setClipboardReach(std::function<bool()> reachesEveryApplication);

} // namespace murmela
