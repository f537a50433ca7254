#pragma once

#include <optional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "base/JsonCodec.h"
#include "base/SettingsFiles.h"

// The meetings folder's JSON lists (the index, the outbox): compact, written atomically and
// privately. A file that is there but does not decode reads as the entries that still decode on
// their own, and is kept aside as "<name>.unreadable" before anything is written over it, so its
// records are never lost.
namespace murmela::MeetingsJsonFile {

// The list in `path`; none when the file is there but does not decode as a whole.
template <json::Record T> std::optional<QList<T>> read(const QString &path)
{
    const SettingsFiles::ReadResult file = SettingsFiles::read(path);
    if (file.status == SettingsFiles::ReadStatus::missing)
        return QList<T> {};
    if (file.status != SettingsFiles::ReadStatus::ok)
        return std::nullopt;
    const std::optional<QJsonArray> array = json::parseArray(file.bytes);
    if (!array)
        return std::nullopt;
    return json::decodeValue<QList<T>>(*array);
}

// The whole objects of a list cut short or damaged between its entries, in file order: each
// `{…}` at the list's top level that parses on its own.
QList<QJsonObject> wholeEntries(const QByteArray &bytes);

// The entries of an undecodable list in `path` that still decode one by one.
template <json::Record T> QList<T> salvage(const QString &path)
{
    QList<T> list;
    const SettingsFiles::ReadResult file = SettingsFiles::read(path);
    if (file.status != SettingsFiles::ReadStatus::ok)
        return list;
    for (const QJsonObject &object : wholeEntries(file.bytes)) {
        if (std::optional<T> entry = json::decode<T>(object))
            list.append(std::move(*entry));
    }
    return list;
}

// The list in `path`, empty when missing; of an undecodable one, the entries that still decode.
template <json::Record T> QList<T> load(const QString &path)
{
    std::optional<QList<T>> list = read<T>(path);
    return list ? std::move(*list) : salvage<T>(path);
}

// Keeps an undecodable file aside, then writes `list`; false when either fails (the old file
// then stays as it was).
template <json::Record T> bool save(const QString &path, const QList<T> &list, int *errorNumber = nullptr)
{
    if (!read<T>(path)) {
        const SettingsFiles::ReadResult old = SettingsFiles::read(path);
        // One that cannot even be read (too large, not a file) is never written over.
        if (old.status != SettingsFiles::ReadStatus::ok
            || SettingsFiles::keepCopy(path, QStringLiteral(".unreadable"), old.bytes).isEmpty())
            return false;
    }
    const QJsonValue value = json::encodeValue(list);
    return SettingsFiles::writePrivate(
        path, QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact), errorNumber);
}

} // namespace murmela::MeetingsJsonFile
