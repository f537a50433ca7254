#pragma once

#include <functional>

#include <QIcon>
#include <QList>

class QListWidget;
class QMenu;
class QToolButton;
class QWidget;

namespace murmela {

// The delete button at the end of a list row, and the rows a delete on one row means.
namespace RowDeleteButton {

/// The theme's delete symbol (with the bundled fallback).
QIcon icon();
/// Puts `row` and a delete button (named "deleteRow") side by side in a new row widget;
/// `onDelete` runs when it is clicked.
QWidget *attach(QWidget *row, std::function<void()> onDelete);
/// The delete button of the row at `position` of `list`, if it has one.
QToolButton *of(const QListWidget *list, int position);
/// Adds the context menu's Delete (after a separator when the menu has other actions).
void addMenuAction(QMenu *menu, std::function<void()> onDelete);
/// The rows a delete on the row at `position` means: the selection when the row is part of
/// it, else the row alone.
QList<int> positionsFor(const QListWidget *list, int position);

} // namespace RowDeleteButton

} // namespace murmela
