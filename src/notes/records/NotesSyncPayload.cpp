/*
 * Codes the sync payload to and from JSON, with two ways of reading. The strict one, fromJson,
 * gives up at the first array or row that fails; the salvaging one, takeUnreadRows, edits the
 * object in place and hands the failing rows back as text. Both judge a row by json::decode, so
 * the rows left after salvaging pass the strict reader's row check. Salvaging skips a key that
 * holds no array, so a strict read afterwards can still fail on that key.
 */
#include "notes/records/NotesSyncPayload.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace murmela {

namespace {

// Joins place and reason, as in "notes[3]: is not an object".
QString describe(const QString &path, const QString &reason)
{
    return path + QLatin1String(": ") + reason;
}

// Every element of the array under `key`, or false with the first failure named in `error`.
template <typename T>
bool readArray(
    const QJsonObject &object, QLatin1String key, bool required, std::optional<QList<T>> &target, QString *error)
{
    const QJsonValue value = object.value(key);
    // Missing and null are treated alike. An optional key then succeeds with `target` untouched,
    // which is how absent reminders stay distinct from an empty array.
    if (value.isUndefined() || value.isNull()) {
        if (required && error)
            *error = describe(key, value.isNull() ? QStringLiteral("is null") : QStringLiteral("is missing"));
        return !required;
    }
    if (!value.isArray()) {
        if (error)
            *error = describe(key, QStringLiteral("is not an array"));
        return false;
    }
    const QJsonArray array = value.toArray();
    // Collected aside and moved into `target` only at the end, so a failing row leaves `target` as
    // it was.
    QList<T> records;
    records.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString path = QStringLiteral("%1[%2]").arg(key).arg(i);
        if (!array.at(i).isObject()) {
            if (error)
                *error = describe(path, QStringLiteral("is not an object"));
            return false;
        }
        QString reason;
        auto record = json::decode<T>(array.at(i).toObject(), &reason);
        if (!record) {
            if (error)
                *error = describe(path, reason);
            return false;
        }
        records.append(std::move(*record));
    }
    target = std::move(records);
    return true;
}

// Keeps in `object`'s array under `key` the rows that read as `T`, adding the others to `unread`.
template <typename T>
void takeUnread(QJsonObject &object, QLatin1String key, QList<NotesSyncPayload::UnreadRow> &unread)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return;
    QJsonArray kept;
    bool changed = false;
    for (const QJsonValue &row : value.toArray()) {
        if (row.isObject() && json::decode<T>(row.toObject())) {
            kept.append(row);
            continue;
        }
        changed = true;
        // A row that is not an object converts to an empty one, so it simply has no id here.
        const QJsonValue id = row.toObject().value(QLatin1String("id"));
        // Any value as its own text: the one element of an array, without the brackets.
        const QByteArray wrapped = QJsonDocument(QJsonArray {row}).toJson(QJsonDocument::Compact);
        // The cut drops the wrapping brackets: a row of 5 is written as "[5]" and kept as "5".
        unread.append({QString(key), id.isString() ? std::optional(id.toString()) : std::nullopt,
            QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2))});
    }
    // An array whose rows all read is not written back.
    if (changed)
        object.insert(key, kept);
}

template <typename T> bool readRequired(const QJsonObject &object, QLatin1String key, QList<T> &target, QString *error)
{
    std::optional<QList<T>> records;
    if (!readArray(object, key, true, records, error))
        return false;
    // The dereference holds because a required array that reads successfully has set `records`.
    target = std::move(*records);
    return true;
}

} // namespace

std::optional<NotesSyncPayload> NotesSyncPayload::fromJson(const QJsonObject &object, QString *error)
{
    NotesSyncPayload payload;
    // The chain stops at the first failure, so `error` names that one and is not overwritten by
    // later arrays.
    if (!readRequired(object, QLatin1String("folders"), payload.folders, error)
        || !readRequired(object, QLatin1String("tags"), payload.tags, error)
        || !readRequired(object, QLatin1String("notes"), payload.notes, error)
        || !readArray(object, QLatin1String("reminders"), false, payload.reminders, error))
        return std::nullopt;
    return payload;
}

std::optional<NotesSyncPayload> NotesSyncPayload::fromJson(const QByteArray &bytes, QString *error)
{
    const auto object = json::parseObject(bytes, error);
    if (!object)
        return std::nullopt;
    return fromJson(*object, error);
}

QList<NotesSyncPayload::UnreadRow> NotesSyncPayload::takeUnreadRows(QJsonObject &object)
{
    QList<UnreadRow> unread;
    takeUnread<Folder>(object, QLatin1String("folders"), unread);
    takeUnread<Tag>(object, QLatin1String("tags"), unread);
    takeUnread<Note>(object, QLatin1String("notes"), unread);
    takeUnread<Reminder>(object, QLatin1String("reminders"), unread);
    return unread;
}

QJsonObject NotesSyncPayload::toJson() const
{
    return json::encode(*this);
}

QByteArray NotesSyncPayload::toJsonBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

} // namespace murmela
