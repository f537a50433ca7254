/*
 * Presents note rows while the selection itself stays with an outside owner. A row the user picks
 * goes from the selection model to onCurrentChanged(), which asks m_choose and hands its answer to
 * showSelection(), so the highlight follows the answer and not the click.
 */
#include "notes/ui/panels/NotesNoteListView.h"

#include "notes/ui/panels/NoteRowDelegate.h"
#include "notes/ui/panels/NotesListModel.h"

namespace murmela {

NotesNoteListView::NotesNoteListView(NotesListModel &model, Choose choose, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_choose(std::move(choose))
{
    setModel(&model);
    setItemDelegate(new NoteRowDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAlternatingRowColors(false);
    // Connected after setModel(), which installs a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) { onCurrentChanged(current); });
}

void NotesNoteListView::showSelection(const std::optional<QString> &noteID)
{
    // Moving the current index emits currentChanged at once; the flag keeps that echo from asking
    // m_choose again.
    m_syncing = true;
    const int row = noteID ? m_model.rowOf(*noteID) : -1;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = m_model.index(row);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    m_syncing = false;
}

void NotesNoteListView::onCurrentChanged(const QModelIndex &current)
{
    if (m_syncing || !current.isValid())
        return;
    showSelection(m_choose(current.data(NotesListModel::IdRole).toString()));
}

} // namespace murmela

#include "moc_NotesNoteListView.cpp"
