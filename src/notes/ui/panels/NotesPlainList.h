#pragma once

#include <QWidget>

class QPushButton;

namespace murmela {

class NotesListModel;
class NotesNoteListView;
class NotesView;

// The flat list of the loaded notes: a check box for combining beside each row, a click opens the
// note through the window's guarded selection, rows drag as notes onto folders, the context menu
// deletes, and a load-more button ends the list while another page exists. Main thread.
class NotesPlainList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesPlainList)

public:
    explicit NotesPlainList(NotesView &view, QWidget *parent = nullptr);

    // The rows of a note list of the window: the boxes pick for combining, a click opens the
    // note through the window's guard. Shared with the journal.
    static NotesNoteListView *makeRows(NotesView &view, NotesListModel &model, QWidget *parent);

    NotesNoteListView *listView() const { return m_list; }
    NotesListModel *model() const { return m_model; }
    QPushButton *loadMoreButton() const { return m_loadMore; }

private:
    void onNotesChanged();
    void onContextMenu(const QPoint &position);

    NotesView &m_view;
    NotesListModel *m_model = nullptr;
    NotesNoteListView *m_list = nullptr;
    QPushButton *m_loadMore = nullptr;
};

} // namespace murmela
