#pragma once

#include <optional>

#include <QString>

namespace murmela {

// One numbered voice slot: a capture started for `slot` lands in `folderID`. The folder is not
// checked; a slot may name a folder deleted since.
struct NoteVoiceDestination
{
    int slot = 0;
    QString label;
    QString folderID;

    bool operator==(const NoteVoiceDestination &) const = default;

    // The label as shown: a seeded slot the user left as it was reads in the interface language.
    QString displayLabel() const;
};

// The note the user or a capture saved last, kept in the user defaults under
// "murmela.notes.lastEditedID": the target of the append to the last note.
namespace NotesLastEditedStore {

// The stored id, or none.
std::optional<QString> noteID();
// Stores a non-empty id; none or an empty text removes the key.
void setNoteID(const std::optional<QString> &id);

} // namespace NotesLastEditedStore

} // namespace murmela
