/*
 * Keeps the notes as one JSON array with the file as the only state; nothing is remembered between
 * calls. keep() and forget() read the whole list, change it and hand it to writeAll(), together
 * with what readAll() learned about the file's condition. That condition decides whether the file
 * may be replaced, and whether a copy must be kept first.
 */
#include "mind/stores/MindUnsavedNotes.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "base/MurmelaLog.h"
#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "mind/stores/MindStoreFile.h"

namespace murmela::MindUnsavedNotes {

namespace {

struct Read
{
    QList<MindUnsavedNote> notes;
    // The file held something that did not read: it is kept aside before being written over.
    bool damaged = false;
    // A file that is there but could not be read at all is never written over.
    bool blocked = false;
    // The content exactly as read, so that the copy set aside also holds what did not decode.
    QByteArray bytes;
};

Read readAll()
{
    Read read;
    const SettingsFiles::ReadResult file = SettingsFiles::read(path());
    // No file is an ordinary empty list, neither damaged nor blocked, so the first keep() can
    // create it.
    if (file.status == SettingsFiles::ReadStatus::missing)
        return read;
    if (file.status != SettingsFiles::ReadStatus::ok) {
        read.blocked = true;
        return read;
    }
    read.bytes = file.bytes;
    const QJsonDocument document = QJsonDocument::fromJson(file.bytes);
    // Anything but an array, an empty file included, counts as damaged; array() is then empty and
    // the loop adds no notes.
    read.damaged = !document.isArray();
    for (const QJsonValue &value : document.array()) {
        // A bad element costs only itself: if the second of three is a number, the first and third
        // are still returned and the file is marked damaged.
        auto note = value.isObject() ? json::decode<MindUnsavedNote>(value.toObject()) : std::nullopt;
        if (note)
            read.notes.append(std::move(*note));
        else
            read.damaged = true;
    }
    return read;
}

bool writeAll(const Read &read, const QList<MindUnsavedNote> &notes)
{
    if (read.blocked)
        return false;
    // The copy has to exist before the write below, which holds only the notes that decoded;
    // without it the rest would be lost.
    if (read.damaged && SettingsFiles::keepCopy(path(), QStringLiteral(".unreadable"), read.bytes).isEmpty()) {
        MurmelaLog::error(QStringLiteral("Mind unsaved notes: the unreadable file could not be kept aside"));
        return false;
    }
    QJsonArray array;
    for (const MindUnsavedNote &note : notes)
        array.append(json::encode(note));
    return MindStoreWriter::writePrivately(path(), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

QString path()
{
    return Paths::dataDir() + QStringLiteral("/mind_unsaved_notes.json");
}

bool keep(const MindUnsavedNote &note)
{
    const Read read = readAll();
    QList<MindUnsavedNote> notes = read.notes;
    // Removing first keeps one entry per noteID; the new one goes to the end.
    notes.removeIf([&](const MindUnsavedNote &kept) { return kept.noteID == note.noteID; });
    notes.append(note);
    return writeAll(read, notes);
}

std::optional<MindUnsavedNote> find(const QString &noteID)
{
    for (const MindUnsavedNote &note : readAll().notes) {
        if (note.noteID == noteID)
            return note;
    }
    return std::nullopt;
}

void forget(const QString &noteID)
{
    const Read read = readAll();
    QList<MindUnsavedNote> notes = read.notes;
    // With nothing to drop the file is left untouched, even a damaged one.
    if (notes.removeIf([&](const MindUnsavedNote &kept) { return kept.noteID == noteID; }) == 0)
        return;
    if (!writeAll(read, notes))
        MurmelaLog::error(QStringLiteral("Mind unsaved notes: a saved note could not be dropped"));
}

} // namespace murmela::MindUnsavedNotes
