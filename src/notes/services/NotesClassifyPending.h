#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "notes/services/NotesClassifyService.h"
#include "notes/services/NotesPendingMap.h"

namespace murmela {

struct NotesClassifySuggestion
{
    // "" when the proposal had none.
    QString folderID;
    // The folder to create, else the known folder's name, else "".
    QString folderName;
    QStringList tagIDs;
    // The slugs of the known tags among `tagIDs`, in their order.
    QStringList tagSlugs;
    std::optional<NotesClassifyService::CreateFolderSpec> createFolder;
    QList<NotesClassifyService::CreateTagSpec> createTags;

    bool operator==(const NotesClassifySuggestion &) const = default;
};

// The folder and tag proposals waiting for the user's confirmation; the editor removes a note's
// entry once the user applied or dismissed it.
class NotesClassifyPending final : public NotesPendingMap<NotesClassifySuggestion>
{
public:
    using Suggestion = NotesClassifySuggestion;
    static constexpr const char *kSuggestedNotification = "murmela.noteClassifySuggested";

    static NotesClassifyPending &shared();
};

} // namespace murmela
