#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include "notes/services/NotesAttachmentsClient.h"

namespace murmela {

// The attachment records of each note, kept in the user defaults so that the note editor lists a
// note's images without asking the service. Records only, never image bytes. Unreadable stored
// data counts as an empty store. Each call reads and rewrites the whole list: main thread only.
class NotesAttachmentsStore final
{
public:
    NotesAttachmentsStore() = delete;

    using Attachment = NotesAttachmentsClient::Attachment;

    // A data value: the UTF-8 JSON object of note id to array of attachment objects.
    static constexpr const char *kDefaultsKey = "murmela_mac_note_attachments";

    // The note's records in stored order; empty when it has none.
    static QList<Attachment> attachments(const QString &noteID);
    // Appends `attachment` to its note's list, replacing a record of the same id.
    static void add(const Attachment &attachment);
    // Drops the record from the note's list; the note keeps its (possibly empty) list.
    static void remove(const QString &noteID, const QString &attachmentID);

private:
    static QMap<QString, QList<Attachment>> loadAll();
    static void saveAll(const QMap<QString, QList<Attachment>> &all);
};

} // namespace murmela
