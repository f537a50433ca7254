#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "notes/records/NoteItem.h"

namespace murmela {

// The note drafts a quit could not save, kept in a private file (0600) beside the notes database
// until a later start saves them. What a replayed draft overwrites goes to the version history
// as every save's does. Main thread.
namespace NotesDraftFile {

inline constexpr const char *kFileName = "unsaved-note-drafts.json";

// The file beside the shared database of `dataFolder` (default ~/.murmela).
QString path(const QString &dataFolder = {});
// The drafts the file holds, oldest first; none without a file or when it does not read.
QList<NoteItem> read(const QString &file);
// Adds `drafts` to the file, a draft of a note already there taking its place. True once the
// file reads back with them. A file that does not read is kept aside first, never written over.
bool keep(const QString &file, const QList<NoteItem> &drafts);
// Saves every draft of the file with `save` (true when saved); the saved ones leave the file, the
// others stay for the next start. Answers how many were saved.
int replay(const QString &file, const std::function<bool(const NoteItem &)> &save);

} // namespace NotesDraftFile

} // namespace murmela
