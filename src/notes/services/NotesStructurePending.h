#pragma once

#include "notes/services/NotesPendingMap.h"
#include "notes/services/NotesStructureService.h"

namespace murmela {

// Structures that were not written because the user changed the note first: the editor may offer
// them, and removes a note's entry once the user took or dismissed it.
class NotesStructurePending final : public NotesPendingMap<NotesStructureService::Response>
{
public:
    static constexpr const char *kSuggestedNotification = "murmela.noteStructureSuggested";

    static NotesStructurePending &shared();

    // Keeps the structure for the note and posts kSuggestedNotification with the note id.
    void publish(const QString &noteID, const NotesStructureService::Response &structure);
};

} // namespace murmela
