#pragma once

class QVBoxLayout;
class QWidget;

namespace murmela {

// A long list in a Mind column holds its rows in pages, boxes of a few rows each: a row added or
// a page inserted lays out only its own page, not every row of the list.

// A new, empty page with the list's spacing, not yet placed in it.
QWidget *mindListPage(const QVBoxLayout *list);
// Adds `row` to the last page of `list`, after placing a new page there when that one already
// holds `perPage` rows.
void mindAppendToListPage(QVBoxLayout *list, QWidget *row, int perPage);

} // namespace murmela
