#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>

#include "notes/store/NotesDragPayload.h"

class QMimeData;

namespace murmela {

// The wire form of a dragged note or folder: a JSON object {"kind", "id"} under the standard
// JSON type, the only representation offered or accepted. Pure functions; any thread.
namespace NotesDragMime {

inline const QString kMimeType = QStringLiteral("application/json");

// Compact, "kind" then "id".
QByteArray encode(const NotesDragPayload &payload);
// None unless the data are an object whose "kind" is "folder" or "note" and whose "id" is a
// string; other members are ignored.
std::optional<NotesDragPayload> decode(const QByteArray &data);

// A drag's data holding the payloads: one object for one, an array of objects for several.
QMimeData *mimeData(const QList<NotesDragPayload> &payloads);
// The payloads of a drag that decode, in order; empty without JSON data.
QList<NotesDragPayload> payloads(const QMimeData &mime);

// The drop onto a folder row: refused without a payload; otherwise the first payload alone goes
// to `handle` (the notes store's drop) with the folder, whose answer is the drop's result.
bool drop(const QList<NotesDragPayload> &payloads, const QString &folderID,
    const std::function<bool(const NotesDragPayload &, const QString &folderID)> &handle);

} // namespace NotesDragMime

} // namespace murmela
