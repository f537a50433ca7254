/*
 * Splits damaged list bytes into top-level parts and keeps, in order, those that parse alone as
 * objects, for salvage() to decode.
 */
#include "meetings/store/MeetingsJsonFile.h"

namespace murmela::MeetingsJsonFile {

QList<QJsonObject> wholeEntries(const QByteArray &bytes)
{
    QList<QJsonObject> entries;
    for (const QByteArray &part : json::topLevelParts(bytes)) {
        const QJsonDocument document = QJsonDocument::fromJson(part.trimmed());
        if (document.isObject())
            entries.append(document.object());
    }
    return entries;
}

} // namespace murmela::MeetingsJsonFile
