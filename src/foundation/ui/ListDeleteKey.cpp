/*
 * Filters a list's key presses and turns Delete or Backspace into a call with the selected row
 * numbers.
 */
#include "foundation/ui/ListDeleteKey.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace murmela {

ListDeleteKey::ListDeleteKey(QAbstractItemView *list, Handler onDelete)
    : QObject(list)
    , m_list(list)
    , m_onDelete(std::move(onDelete))
{
}

void ListDeleteKey::install(QAbstractItemView *list, Handler onDelete)
{
    // The list is the filter's parent and deletes it.
    list->installEventFilter(new ListDeleteKey(list, std::move(onDelete)));
}

bool ListDeleteKey::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list || event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Delete && key != Qt::Key_Backspace)
        return false;
    QList<int> positions;
    // Qt promises no order here, so a handler that removes rows one by one must sort first.
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        positions.append(index.row());
    if (!positions.isEmpty())
        m_onDelete(positions);
    // Consumed even with nothing selected, so the list never sees these keys.
    return true;
}

} // namespace murmela

#include "moc_ListDeleteKey.cpp"
