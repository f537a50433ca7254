#include "notes/ui/window/NotesEditorActions.h"

#include "base/Coro.h"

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
    // Tags, pins and moves are read and written on the database's queue, in the order clicked.
    made.onAddTag = [actions](const QString &slug) {
        // Tagging saves the whole note: the edit goes first, then the stored note is tagged, so
        // the text typed since the editor opened is not written back over.
        actions->m_drafts.flush();
        detach(actions->m_store.addTagAsync(slug, actions->m_opened.id), QStringLiteral("notes tag"));
    };
    made.onTogglePin
        = [actions] { detach(actions->m_store.togglePinAsync(actions->m_opened.id), QStringLiteral("notes pin")); };
    made.onMoveFolder = [actions](const QString &folderID) {
        detach(actions->m_view.moveOpenNote(actions->m_opened.id, folderID), QStringLiteral("notes move"));
    };
    made.onRestore = [actions] { actions->m_view.restoreNote(actions->current()); };
    made.onPermanentDelete = [actions] { actions->m_view.askPermanentDelete(actions->current()); };
    made.onShareToTeam = [actions] { actions->m_view.shareToTeam(actions->current()); };
    made.onOpenNote = [actions](const QString &noteID) { actions->m_view.applyNoteSelection(noteID); };
    return made;
}

} // namespace murmela
