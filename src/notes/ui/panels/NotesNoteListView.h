#pragma once

#include <functional>
#include <optional>

#include <QListView>

namespace murmela {

class NotesListModel;

// A list of notes bound to a single selection that another object owns: choosing a row asks
// `choose`, and the row shown selected is always the owner's (a refused choice snaps back). Rows
// drag as NotesDragMime payloads. Main thread.
class NotesNoteListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesNoteListView)

public:
    // Asks for the note; answers the owner's selection afterwards.
    using Choose = std::function<std::optional<QString>(const QString &noteID)>;

    NotesNoteListView(NotesListModel &model, Choose choose, QWidget *parent = nullptr);

    // Selects the row of the owner's note (none clears).
    void showSelection(const std::optional<QString> &noteID);

private:
    void onCurrentChanged(const QModelIndex &current);

    NotesListModel &m_model;
    Choose m_choose;
    bool m_syncing = false;
};

} // namespace murmela
