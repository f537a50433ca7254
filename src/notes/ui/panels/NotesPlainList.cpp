/*
 * Keeps a list of notes and a load-more button in step with the window's store. Store signals
 * refresh the rows, the combine marks, the highlight and the button. User actions go the other
 * way: toggles and paging straight to the store, row choices and deletion through the NotesView.
 * The store and the view are held by reference and must outlive the widget.
 */
#include "notes/ui/panels/NotesPlainList.h"

#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ui/OwnedModal.h"
#include "notes/ui/panels/NotesListModel.h"
#include "notes/ui/panels/NotesNoteListView.h"
#include "notes/ui/window/NotesView.h"
#include "notes/ui/NotesUiText.h"

namespace murmela {

NotesPlainList::NotesPlainList(NotesView &view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_model(new NotesListModel(this))
{
    NotesStore &store = view.store();
    m_list = NotesPlainList::makeRows(view, *m_model, this);
    m_list->setObjectName(QStringLiteral("notes.list"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, &NotesPlainList::onContextMenu);

    m_loadMore = new QPushButton(notesUiText(u"notes.loadMore"), this);
    m_loadMore->setObjectName(QStringLiteral("notes.loadMore"));
    m_loadMore->setFlat(true);
    connect(m_loadMore, &QPushButton::clicked, this, [&store] { store.loadMoreNotes(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_loadMore);

    connect(&store, &NotesStore::notesChanged, this, &NotesPlainList::onNotesChanged);
    connect(&store, &NotesStore::notesHasMoreChanged, this, &NotesPlainList::onNotesChanged);
    connect(&store, &NotesStore::combineSelectionChanged, this,
        [this, &store] { m_model->setCombineSelection(store.combineSelection()); });
    connect(&store, &NotesStore::selectedNoteIDChanged, this,
        [this, &store] { m_list->showSelection(store.selectedNoteID()); });
    // The store signals only later changes, so its present state is pulled once here.
    m_model->setCombineSelection(store.combineSelection());
    onNotesChanged();
}

void NotesPlainList::onNotesChanged()
{
    NotesStore &store = m_view.store();
    // Rows go in before the selection, because showSelection() looks the note up among them and
    // clears the highlight when it has no row.
    m_model->setNotes(store.notes());
    m_list->showSelection(store.selectedNoteID());
    m_loadMore->setVisible(store.notesHasMore());
}

void NotesPlainList::onContextMenu(const QPoint &position)
{
    const QModelIndex index = m_list->indexAt(position);
    if (!index.isValid())
        return;
    // The note is copied out, since the rows may change while exec() runs its nested event loop.
    const NoteItem note = index.data(NotesListModel::NoteRole).value<NoteItem>();
    // A sync that rebuilds the notes window may delete this list while the menu is open.
    OwnedModal<QMenu> menu(this);
    QAction *remove = menu->addAction(notesUiText(u"notes.deleteNote"));
    // Order matters: exec() returns first, then alive() is tested, and only then is m_view read.
    // Dismissing the menu returns null, which does not equal the action.
    if (menu->exec(m_list->viewport()->mapToGlobal(position)) == remove && menu.alive())
        m_view.deleteNote(note);
}

NotesNoteListView *NotesPlainList::makeRows(NotesView &view, NotesListModel &model, QWidget *parent)
{
    NotesStore &store = view.store();
    model.setOnCombineToggled(
        [&store](const QString &noteID, bool selected) { store.setCombineSelected(noteID, selected); });
    // The selection is read back after applyNoteSelection(), so a choice that was not applied
    // answers with the note still selected.
    return new NotesNoteListView(
        model,
        [&view](const QString &noteID) {
            view.applyNoteSelection(noteID);
            return view.store().selectedNoteID();
        },
        parent);
}

} // namespace murmela

#include "moc_NotesPlainList.cpp"
