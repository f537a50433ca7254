#pragma once

#include <functional>

class QMessageBox;
class QWidget;

namespace murmela {

/// Asks, in a window-modal question over `parent`, whether `count` entries are to be deleted;
/// calls `onConfirmed` only when the user chooses Delete. Returns the open question.
QMessageBox *confirmDeletion(QWidget *parent, int count, std::function<void()> onConfirmed);

} // namespace murmela
