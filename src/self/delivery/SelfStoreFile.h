#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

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

// A damaged file moved aside and logged under `what`; true when it could not be moved, so that
// nothing may be written over it.
bool keepDamagedAside(const QString &path, const QString &what, QString *aside = nullptr);

// The entries of `path` for a store that rewrites it whole: a damaged file is moved aside first.
template <typename T> Loaded<T> loadForRewrite(const QString &path, const QString &what, QString *aside = nullptr)
{
    Loaded<T> loaded = load<T>(path);
    loaded.damaged = loaded.damaged && keepDamagedAside(path, what, aside);
    return loaded;
}

// One run at a time of a pass that returns a count: a call made while one runs makes it go once
// more and returns 0 at once. Main thread.
class JoinedRuns
{
public:
    template <typename Pass> QCoro::Task<int> run(Pass pass)
    {
        if (m_running) {
            m_again = true;
            co_return 0;
        }
        m_running = true;
        int total = 0;
        do {
            m_again = false;
            auto running = pass();
            total += co_await running;
        } while (m_again);
        m_running = false;
        co_return total;
    }

private:
    bool m_running = false;
    bool m_again = false;
};

} // namespace murmela::SelfStoreFile
