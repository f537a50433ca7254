#pragma once

#include <functional>

#include "app/DeepLinks.h"

class QMessageBox;

namespace murmela {

// Asks whether a link from outside may record or send: a dialog naming the action and the text,
// opened without a nested event loop. `proceed` runs only when the user agrees. Returns the
// dialog (deleted when closed).
QMessageBox *confirmDeepLink(const DeepLinkAction &action, std::function<void()> proceed);

} // namespace murmela
