#pragma once

#include <QString>

#include "notes/services/NotesPendingMap.h"

namespace murmela {

// A notebook the account service proposed for a note.
struct MindRoutingSuggestion
{
    QString notebookID;
    // The id when the answer had no title.
    QString notebookTitle;
    QString noteID;
    // Nominally 0 to 1; 0 when the answer had none.
    double confidence = 0;
    // "rule", "ai", another word, or empty.
    QString matchedBy;
    bool alreadyIngested = false;
    bool isSelfLifeNotebook = false;

    bool operator==(const MindRoutingSuggestion &) const = default;
};

// The notebook proposals waiting in this run, one per note; the routing banner removes a note's
// entry once it was sent or dismissed.
class MindRoutingPending final : public NotesPendingMap<MindRoutingSuggestion>
{
public:
    using Suggestion = MindRoutingSuggestion;

    static MindRoutingPending &shared();
};

} // namespace murmela
