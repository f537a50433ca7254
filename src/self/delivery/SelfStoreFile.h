#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include "base/JsonCodec.h"

// What the assistant's queue files share: a JSON array of records, read element by element so
// that one bad element costs only itself, and a damaged file kept aside before it is rewritten.
namespace murmela::SelfStoreFile {

template <typename T> struct Loaded
{
    QList<T> entries;
    // The file is there but not wholly readable: it must not be written over as it is.
    bool damaged = false;
};

template <typename T> Loaded<T> load(const QString &path)
{
    Loaded<T> loaded;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.damaged = file.exists();
        return loaded;
    }
    const QByteArray bytes = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray()) {
        loaded.damaged = !bytes.trimmed().isEmpty();
        return loaded;
    }
    for (const QJsonValue &value : document.array()) {
        auto entry = value.isObject() ? json::decode<T>(value.toObject()) : std::nullopt;
        if (entry)
            loaded.entries.append(std::move(*entry));
        else
            loaded.damaged = true;
    }
    return loaded;
}

template <typename T> QByteArray encode(const QList<T> &entries)
{
    QJsonArray array;
    for (const T &entry : entries)
        array.append(json::encode(entry));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Renames a damaged `path` to "<path>.corrupt-<UTC time>"; the new name, or empty when the file
// could not be moved (then it must stay untouched).
QString setAside(const QString &path);

} // namespace murmela::SelfStoreFile
