#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "notes/records/NoteItem.h"

// Joins several notes into one: the combine action of the notes store saves the result over the
// surviving note and trashes the others. Pure; any thread.
namespace murmela::NotesCombine {

// The joined note, not yet saved; none for fewer than two notes. The survivor is the first note
// with `primaryID`, else the most recently updated one; the others follow it latest first. Titles
// join by " / " in that order, bodies by a "---" line, checklists without repeated lines (each
// line new, its reminder time kept), tags without repeats; the other notes' images and canvas
// elements are added to the survivor's blocks.
std::optional<NoteItem> merge(const QList<NoteItem> &notes, const std::optional<QString> &primaryID);

} // namespace murmela::NotesCombine
