#include "notes/NotesStore.h"

// The editing operations of the notes store. Until they are written each one does nothing and
// answers false or no note, so no caller takes a stand-in for a saved change.

namespace murmela {

bool NotesStore::saveNote(const NoteItem &)
{
    return false;
}

void NotesStore::deleteNote(const NoteItem &) { }

void NotesStore::restoreNote(const NoteItem &) { }

void NotesStore::permanentlyDeleteNote(const NoteItem &) { }

void NotesStore::togglePin(const NoteItem &) { }

void NotesStore::createFolder(const QString &, const std::optional<QString> &) { }

void NotesStore::createTag(const QString &, const std::optional<QString> &) { }

void NotesStore::addTag(const QString &, const NoteItem &) { }

void NotesStore::setCombineSelected(const QString &, bool) { }

void NotesStore::selectAllVisibleNotes() { }

void NotesStore::combineSelectedNotes() { }

void NotesStore::bulkMoveSelected(const QString &) { }

void NotesStore::bulkDeleteSelected() { }

void NotesStore::bulkAddTag(const QString &) { }

bool NotesStore::handleDragDrop(const NotesDragPayload &, const QString &)
{
    return false;
}

std::optional<NoteItem> NotesStore::createNoteFromSnippet(const QString &, const QString &)
{
    return std::nullopt;
}

void NotesStore::exportVisibleNotesMarkdown() { }

void NotesStore::exportVisibleNotesZip() { }

void NotesStore::exportObsidianVaultZip() { }

void NotesStore::importObsidianVaultZip() { }

} // namespace murmela
