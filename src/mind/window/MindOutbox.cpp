/*
 * Keeps a list of outbox entries in memory, backed by a JSON array on disk. The file is read on
 * the first use of the list, and from then on the list in memory is what counts. Each change goes
 * through saveAndNotify, which schedules a write of the whole list and announces it by signal and
 * notification.
 */
#include "mind/window/MindOutbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "mind/window/MindStoreFile.h"

namespace murmela {

MindOutbox::MindOutbox(QString path, MindStoreWriter *writer, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_writer(writer ? writer : &MindStoreWriter::shared())
{
}

MindOutbox &MindOutbox::shared()
{
    static MindOutbox outbox(defaultPath());
    return outbox;
}

QString MindOutbox::defaultPath()
{
    return Paths::dataDir() + QStringLiteral("/mind_outbox.json");
}

void MindOutbox::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set before reading, so a missing file counts as an empty list and is not tried again.
    m_loaded = true;
    m_entries.clear();
    m_keepAside = false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray()) {
        // Content that is no array is marked for keeping aside; an empty or blank file has nothing
        // to keep.
        m_keepAside = !bytes.trimmed().isEmpty();
        return;
    }
    for (const QJsonValue &value : document.array()) {
        auto entry = value.isObject() ? json::decode<MindOutboxEntry>(value.toObject()) : std::nullopt;
        if (entry)
            m_entries.append(std::move(*entry));
        else
            m_keepAside = true;
    }
}

QList<MindOutboxEntry> MindOutbox::load()
{
    ensureLoaded();
    return m_entries;
}

void MindOutbox::saveAndNotify()
{
    if (m_keepAside) {
        // What did not decode stays readable for the user before the file is rewritten.
        const QString aside = m_path + QStringLiteral(".unreadable");
        // QFile::copy does not overwrite, so an earlier copy must go first. The copy is made
        // before the new contents are scheduled for the same path.
        QFile::remove(aside);
        QFile::copy(m_path, aside);
        QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_keepAside = false;
    }
    // The lambda holds its own copy of the list, so later changes do not alter this write.
    m_writer->schedule(m_path, [entries = m_entries] {
        QJsonArray array;
        for (const MindOutboxEntry &entry : entries)
            array.append(json::encode(entry));
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    });
    Q_EMIT changed();
    NotificationCenter::shared().post(QStringLiteral("murmela.mindOutboxChanged"));
}

void MindOutbox::append(const MindOutboxEntry &entry)
{
    ensureLoaded();
    m_entries.append(entry);
    saveAndNotify();
}

void MindOutbox::remove(const QString &id)
{
    ensureLoaded();
    m_entries.removeIf([&](const MindOutboxEntry &e) { return e.id == id; });
    saveAndNotify();
}

void MindOutbox::recordFailure(const QString &id, const QString &error)
{
    ensureLoaded();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id != id)
            continue;
        MindOutboxEntry &entry = m_entries[i];
        ++entry.attempts;
        entry.lastError = error;
        // An entry at kMaxAttempts - 1 is dropped by its next failure, along with the error just
        // recorded.
        if (entry.attempts >= kMaxAttempts)
            m_entries.removeAt(i);
        saveAndNotify();
        return;
    }
}

} // namespace murmela
