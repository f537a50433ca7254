#include "notes/ui/window/NotesEditorActions.h"

#include <QPointer>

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

QCoro::Task<NoteItem> NotesEditorActions::current(std::shared_ptr<const NotesEditorActions> actions)
{
    const std::optional<NoteItem> &draft = actions->m_drafts.draft();
    if (draft && draft->id == actions->m_opened.id)
        co_return *draft;
    auto reading = actions->m_db.noteAsync(actions->m_opened.id);
    const std::optional<NoteItem> stored = co_await std::move(reading);
    co_return stored.value_or(actions->m_opened);
}

QCoro::Task<void> NotesEditorActions::tagOnceSaved(std::shared_ptr<const NotesEditorActions> actions, QString slug)
{
    // The store is the window's: gone with it.
    QPointer<NotesView> view(&actions->m_view);
    auto saving = actions->m_drafts.whenSaved();
    co_await std::move(saving);
    if (!view)
        co_return;
    auto tagging = actions->m_store.addTagAsync(slug, actions->m_opened.id);
    co_await std::move(tagging);
}

NoteEditorView::Callbacks NotesEditorActions::callbacks(std::shared_ptr<const NotesEditorActions> actions)
{
    NoteEditorView::Callbacks made;
    made.onSave = [actions](const NoteItem &edited) { return actions->m_store.saveNote(edited); };
    // The autosave waits on the database's queue, not in the window.
    made.onSaveQueued = actions->m_store.queuedSave();
    // Tags, pins and moves are read and written on the database's queue, in the order clicked.
    made.onAddTag = [actions](const QString &slug) {
        // Tagging saves the whole note: the edit goes to the queue first, and the stored note is
        // tagged once it has landed, so that the text typed since the editor opened is not
        // written back over, nor the tag by that save.
        actions->m_drafts.saveNow();
        detach(tagOnceSaved(actions, slug), QStringLiteral("notes tag"));
    };
    made.onTogglePin
        = [actions] { detach(actions->m_store.togglePinAsync(actions->m_opened.id), QStringLiteral("notes pin")); };
    made.onMoveFolder = [actions](const QString &folderID) {
        detach(actions->m_view.moveOpenNote(actions->m_opened.id, folderID), QStringLiteral("notes move"));
    };
    // Restore, delete for good and share read and write on the queue too; a click again before
    // the answer takes the place of the one before.
    made.onRestore
        = [actions] { detach(actions->m_view.restoreOpenNote(actions->m_opened.id), QStringLiteral("notes restore")); };
    made.onPermanentDelete = [actions] {
        detach(actions->m_view.askPermanentDeleteOnceRead(current(actions)), QStringLiteral("notes delete forever"));
    };
    made.onShareToTeam
        = [actions] { detach(actions->m_view.shareToTeamOnceRead(current(actions)), QStringLiteral("notes share")); };
    made.onOpenNote = [actions](const QString &noteID) { actions->m_view.applyNoteSelection(noteID); };
    return made;
}

} // namespace murmela
