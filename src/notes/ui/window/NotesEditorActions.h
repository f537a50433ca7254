#pragma once

#include <memory>

#include <QCoro/QCoroTask>

#include "notes/records/NoteItem.h"
#include "notes/ui/editor/NoteEditorView.h"

namespace murmela {

class NotesDatabase;
class NotesDraftController;
class NotesStore;
class NotesView;

// What the open note's editor asks of the notes window. Every action takes the note as it is
// when it runs, read here and never copied in: the open draft (typed a moment ago), else the
// stored note (read on the database's queue), else the note as the editor opened it. Main thread.
class NotesEditorActions final
{
public:
    NotesEditorActions(
        NotesView &view, NotesStore &store, NotesDatabase &db, NotesDraftController &drafts, NoteItem opened);

    // The editor's callbacks, all sharing one copy of `actions`.
    static NoteEditorView::Callbacks callbacks(std::shared_ptr<const NotesEditorActions> actions);

    // What the user sees now: the open draft of this note, else the stored note, else the
    // opened one once it is gone.
    static QCoro::Task<NoteItem> current(std::shared_ptr<const NotesEditorActions> actions);

private:
    // Tags the stored note once every save on its way has landed.
    static QCoro::Task<void> tagOnceSaved(std::shared_ptr<const NotesEditorActions> actions, QString slug);

    NotesView &m_view;
    NotesStore &m_store;
    NotesDatabase &m_db;
    NotesDraftController &m_drafts;
    NoteItem m_opened;
};

} // namespace murmela
