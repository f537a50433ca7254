#pragma once

#include <functional>

class QLayout;
class QObject;

namespace murmela {

// Empties `layout` (nested layouts included). Its widgets are hidden at once and deleted once
// control returns to the event loop: a button being clicked may be among them.
void clearLayoutLater(QLayout *layout);
// Runs `work` (while `context` lives) two turns of the event loop from now: after what the turn
// of a window's opening posted, so that the opening, its posted work and this are held apart.
void afterNextTurn(QObject *context, std::function<void()> work);

} // namespace murmela
