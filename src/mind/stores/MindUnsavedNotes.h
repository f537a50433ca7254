#pragma once

#include <optional>

#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// The words of a studio note the service has not taken yet.
struct MindUnsavedNote
{
    QString noteID;
    QString notebookID;
    QString title;
    QString body;

    bool operator==(const MindUnsavedNote &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using N = MindUnsavedNote;
        return std::tuple {field("noteID", &N::noteID), field("notebookID", &N::notebookID), field("title", &N::title),
            field("body", &N::body)};
    }
};

// Studio notes whose last edits no save has delivered: ~/.murmela/mind_unsaved_notes.json,
// private (0600 in a 0700 folder) and written before each call returns, so that a quit or a kill
// right after keeps them for the note's next opening. The file is read at each call (it holds a
// few notes at most); one that does not read is kept aside as "<file>.unreadable" before it is
// first written over.
namespace MindUnsavedNotes {

QString path();
// Keeps `note` in place of what was kept for it; false when the file could not be written.
bool keep(const MindUnsavedNote &note);
std::optional<MindUnsavedNote> find(const QString &noteID);
// Drops what was kept for `noteID` once a save of it went through.
void forget(const QString &noteID);

} // namespace MindUnsavedNotes

} // namespace murmela
