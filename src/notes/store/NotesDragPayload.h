#pragma once

#include <QString>

#include "base/RawValues.h"

namespace murmela {

// What is dragged inside the notes window.
enum class NotesDragKind { folder, note };
MURMELA_RAW_VALUES(NotesDragKind, {NotesDragKind::folder, "folder"}, {NotesDragKind::note, "note"})

// A dragged folder or note by its id.
struct NotesDragPayload
{
    NotesDragKind kind = NotesDragKind::note;
    QString id;

    bool operator==(const NotesDragPayload &) const = default;
};

} // namespace murmela
