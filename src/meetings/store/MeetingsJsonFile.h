#pragma once

#include <optional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include "base/JsonCodec.h"
#include "base/SettingsFiles.h"

// The meetings folder's JSON lists (the index, the outbox): compact, written atomically and
// privately. A file that is there but does not decode reads as empty and is kept aside as
// "<name>.unreadable" before anything is written over it, so its records are never lost.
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

// The list in `path`, empty when missing or undecodable.
template <json::Record T> QList<T> load(const QString &path)
{
    return read<T>(path).value_or(QList<T> {});
}

// Keeps an undecodable file aside, then writes `list`; false when either fails (the old file
// then stays as it was).
template <json::Record T> bool save(const QString &path, const QList<T> &list)
{
    if (!read<T>(path)) {
        const SettingsFiles::ReadResult old = SettingsFiles::read(path);
        // One that cannot even be read (too large, not a file) is never written over.
        if (old.status != SettingsFiles::ReadStatus::ok
            || SettingsFiles::keepCopy(path, QStringLiteral(".unreadable"), old.bytes).isEmpty())
            return false;
    }
    const QJsonValue value = json::encodeValue(list);
    return SettingsFiles::writePrivate(path, QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
}

} // namespace murmela::MeetingsJsonFile
