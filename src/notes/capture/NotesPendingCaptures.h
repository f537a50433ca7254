#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// A capture that neither a note nor the outbox table could take (the database is being repaired
// or refuses writes): kept outside the database until a replay writes it.
struct NotesPendingCapture
{
    QString id;
    QString kind; // a NotesOutboxKind's raw value
    QString text;
    std::optional<QString> folderID;
    QString createdAt;

    bool operator==(const NotesPendingCapture &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using P = NotesPendingCapture;
        return std::tuple {field("id", &P::id), field("kind", &P::kind), field("text", &P::text),
            field("folderID", &P::folderID), field("createdAt", &P::createdAt)};
    }
};

// notes_pending_captures.json beside the shared database: private, written atomically, read at
// each call (it holds what one repair refused). A file that does not read is kept aside as
// "<file>.unreadable" before it is written over.
namespace NotesPendingCaptures {

QString path();
// Adds `capture` and answers whether it reads back from the file.
bool keep(const NotesPendingCapture &capture);
// Oldest first.
QList<NotesPendingCapture> list();
// False when the file could not be written (the entry then stays for the next replay).
bool remove(const QString &id);

} // namespace NotesPendingCaptures

} // namespace murmela
