#pragma once

#include <functional>

class QListView;

namespace murmela {

// What a screen reader is given for the library's grid of painted cards: a list whose items are
// the cards, each named by its title, pressed to open it as a click opens it, and with the card's
// menu (the "…" a pointer reaches) as its "show menu" action. Qt's own items of a list view offer
// only a toggle of the selection, which opens nothing.
namespace MindCardGridAccessible {

struct Actions
{
    // Opens the card of `row` (a notebook, the create card, a recommendation).
    std::function<void(int row)> open;
    // Whether the card of `row` has a menu, and opens it.
    std::function<bool(int row)> hasMenu;
    std::function<void(int row)> showMenu;
};

// Gives `cards` that tree; call once, before the view is first shown.
void install(QListView *cards, Actions actions);

} // namespace MindCardGridAccessible

} // namespace murmela
