#include "notes/ui/window/NotesEditorActions.h"

#include "notes/database/NotesDatabase.h"
#include "notes/store/NotesDraftController.h"
#include "notes/store/NotesStore.h"
#include "notes/ui/window/NotesView.h"

namespace murmela {

NotesEditorActions::NotesEditorActions(
    NotesView &view, NotesStore &store, NotesDatabase &db, NotesDraftController &drafts, NoteItem opened)
    : m_view(view)
    , m_store(store)
    , m_db(db)
    , m_drafts(drafts)
    , m_opened(std::move(opened))
{
}

NoteItem NotesEditorActions::stored() const
{
    return m_db.note(m_opened.id).value_or(m_opened);
}

NoteItem NotesEditorActions::current() const
{
    const std::optional<NoteItem> &draft = m_drafts.draft();
    return draft && draft->id == m_opened.id ? *draft : stored();
}

NoteEditorView::Callbacks NotesEditorActions::callbacks(std::shared_ptr<const NotesEditorActions> actions)
{
    NoteEditorView::Callbacks made;
    made.onSave = [actions](const NoteItem &edited) { return actions->m_store.saveNote(edited); };
    made.onAddTag = [actions](const QString &slug) {
        // Tagging saves the whole note: the edit goes first, then the stored note is tagged, so
        // the text typed since the editor opened is not written back over.
        actions->m_drafts.flush();
        actions->m_store.addTag(slug, actions->stored());
    };
    made.onTogglePin = [actions] { actions->m_store.togglePin(actions->current()); };
    made.onMoveFolder
        = [actions](const QString &folderID) { actions->m_view.moveOpenNote(actions->current(), folderID); };
    made.onRestore = [actions] { actions->m_view.restoreNote(actions->current()); };
    made.onPermanentDelete = [actions] { actions->m_view.askPermanentDelete(actions->current()); };
    made.onShareToTeam = [actions] { actions->m_view.shareToTeam(actions->current()); };
    made.onOpenNote = [actions](const QString &noteID) { actions->m_view.applyNoteSelection(noteID); };
    return made;
}

} // namespace murmela
