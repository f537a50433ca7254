#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "notes/records/NoteFolder.h"

namespace murmela {

// What a bulk action of the notes store did: the notes it changed and those it could not.
struct NotesBulkResult
{
    int changed = 0;
    int failed = 0;

    bool operator==(const NotesBulkResult &) const = default;
};

// What a tag of several notes wrote: the notes tagged now, those that carried the tag already
// and those it could not tag.
struct NotesTagged
{
    QStringList tagged;
    QStringList already;
    QStringList untagged;
};

// What a new folder's write answered: the folder, or none, and then whether its parent was
// already at the deepest level.
struct NotesFolderMade
{
    std::optional<NoteFolder> folder;
    bool tooDeep = false;
};

// How a vault import of the notes store ended.
struct NotesImportOutcome
{
    enum class Status {
        // The service took the archive and the sync pass brought its notes down.
        imported,
        // The service took the archive, but no sync pass brought the notes down yet.
        importedNotSynced,
        cancelled,
        // No application session or no valid sign-in: nothing was sent.
        notSignedIn,
        // The archive was not read or the service refused it: nothing was imported.
        failed,
    };

    Status status = Status::cancelled;
    // For importedNotSynced and failed: the text to show.
    QString message;
};

} // namespace murmela
