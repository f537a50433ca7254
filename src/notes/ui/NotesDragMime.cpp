/*
 * Writes dragged items as JSON, reads them back and passes a drop to a handler. mimeData and
 * payloads are the two ends of a drag and both know two shapes, a lone object and an array, while
 * encode and decode deal with the lone object. Both readers check entries through fromObject, but
 * decode answers none for a bad object, whereas payloads leaves it out and keeps the rest.
 */
#include "notes/ui/NotesDragMime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>

namespace murmela::NotesDragMime {

namespace {

std::optional<NotesDragPayload> fromObject(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue kind = object.value(QLatin1String("kind"));
    const QJsonValue id = object.value(QLatin1String("id"));
    if (!kind.isString() || !id.isString())
        return std::nullopt;
    const std::optional<NotesDragKind> parsed = fromRaw<NotesDragKind>(kind.toString());
    if (!parsed)
        return std::nullopt;
    return NotesDragPayload {*parsed, id.toString()};
}

QByteArray escaped(const QString &text)
{
    // A one-element array gives the string in JSON's own escaping.
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    // Cuts off the two brackets and keeps the quotes: ["a"] has 5 bytes, so 3 are taken from index
    // 1, which leaves "a".
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray encode(const NotesDragPayload &payload)
{
    // Written by hand: the JSON object of Qt sorts its keys.
    return QByteArrayLiteral("{\"kind\":") + escaped(toRaw(payload.kind)) + QByteArrayLiteral(",\"id\":")
        + escaped(payload.id) + '}';
}

std::optional<NotesDragPayload> decode(const QByteArray &data)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromObject(document.object());
}

// The caller owns the returned object. An empty list is written as [], which payloads reads back
// as an empty list.
QMimeData *mimeData(const QList<NotesDragPayload> &payloads)
{
    auto *mime = new QMimeData;
    if (payloads.size() == 1) {
        mime->setData(kMimeType, encode(payloads.first()));
        return mime;
    }
    QByteArray array = "[";
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        if (i > 0)
            array += ',';
        array += encode(payloads.at(i));
    }
    array += ']';
    mime->setData(kMimeType, array);
    return mime;
}

QList<NotesDragPayload> payloads(const QMimeData &mime)
{
    if (!mime.hasFormat(kMimeType))
        return {};
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(mime.data(kMimeType), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    QList<NotesDragPayload> found;
    if (document.isObject()) {
        if (auto payload = fromObject(document.object()))
            found.append(*payload);
        return found;
    }
    // Entries that do not decode are left out, so after a bad first entry the second becomes the
    // first payload, the one that drop hands on.
    for (const QJsonValue &value : document.array()) {
        if (auto payload = fromObject(value))
            found.append(*payload);
    }
    return found;
}

bool drop(const QList<NotesDragPayload> &payloads, const QString &folderID,
    const std::function<bool(const NotesDragPayload &, const QString &folderID)> &handle)
{
    if (payloads.isEmpty() || !handle)
        return false;
    return handle(payloads.first(), folderID);
}

} // namespace murmela::NotesDragMime
