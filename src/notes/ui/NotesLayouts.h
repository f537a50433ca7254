#pragma once

class QLayout;

namespace murmela {

// Empties `layout` (nested layouts included). Its widgets are hidden at once and deleted once
// control returns to the event loop: a button being clicked may be among them.
void clearLayoutLater(QLayout *layout);

} // namespace murmela
