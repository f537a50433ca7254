#pragma once

#include <functional>

#include <QString>

#include "app/links/DeepLinks.h"

class QMessageBox;

namespace murmela {

// Asks whether a link from outside may record or send: a dialog naming the action and the text,
// opened without a nested event loop. `answered` runs once when the dialog closes, true only when
// the user agreed. Returns the dialog (deleted when closed).
QMessageBox *confirmDeepLink(const DeepLinkAction &action, std::function<void(bool allowed)> answered);

// `text` as the question shows it: cut to a length, with every bidirectional control character
// written out (as "[U+202E]"), so that none can reorder what the user reads.
QString shownLinkText(const QString &text);

} // namespace murmela
