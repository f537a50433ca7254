#pragma once

#include <QString>

namespace murmela {

// What a bulk action of the notes store did: the notes it changed and those it could not.
struct NotesBulkResult
{
    int changed = 0;
    int failed = 0;

    bool operator==(const NotesBulkResult &) const = default;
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
