#include "mind/stores/MindOutbox.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "base/SettingsFiles.h"
#include "mind/stores/MindStoreFile.h"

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
    m_loaded = true;
    m_entries.clear();
    m_keepAside = false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that is there but cannot be read is not an empty outbox.
        m_keepAside = file.exists();
        return;
    }
    const QByteArray bytes = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray()) {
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

namespace {

QByteArray encodeEntries(const QList<MindOutboxEntry> &entries)
{
    QJsonArray array;
    for (const MindOutboxEntry &entry : entries)
        array.append(json::encode(entry));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

bool MindOutbox::keepUnreadableAside()
{
    if (!m_keepAside)
        return true;
    // What did not decode stays readable for the user before the file is rewritten; a copy kept
    // earlier is never replaced.
    const SettingsFiles::ReadResult read = SettingsFiles::read(m_path);
    QString kept;
    if (read.status == SettingsFiles::ReadStatus::ok) {
        kept = SettingsFiles::keepCopy(m_path, QStringLiteral(".unreadable"), read.bytes);
    } else {
        const QString aside = m_path + QStringLiteral(".unreadable-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz"));
        if (!QFileInfo::exists(aside) && QFile::rename(m_path, aside))
            kept = aside;
    }
    if (kept.isEmpty()) {
        MurmelaLog::error(QStringLiteral("Mind outbox: the unreadable file could not be kept aside"));
        return false;
    }
    m_keepAside = false;
    if (!m_setAside.contains(kept))
        m_setAside.append(kept);
    return true;
}

void MindOutbox::acknowledgeSetAside()
{
    if (m_setAside.isEmpty())
        return;
    m_setAside.clear();
    notify();
}

void MindOutbox::saveAndNotify()
{
    if (keepUnreadableAside())
        m_writer->schedule(m_path, [entries = m_entries] { return encodeEntries(entries); });
    notify();
}

void MindOutbox::notify()
{
    Q_EMIT changed();
    NotificationCenter::shared().post(QStringLiteral("murmela.mindOutboxChanged"));
}

void MindOutbox::append(const MindOutboxEntry &entry)
{
    ensureLoaded();
    m_entries.append(entry);
    saveAndNotify();
}

bool MindOutbox::appendNow(const MindOutboxEntry &entry)
{
    ensureLoaded();
    if (!keepUnreadableAside())
        return false;
    // A write still queued would land after this one and undo it.
    m_writer->flush();
    QList<MindOutboxEntry> entries = m_entries;
    entries.append(entry);
    if (!MindStoreWriter::writePrivately(m_path, encodeEntries(entries)))
        return false;
    m_entries = std::move(entries);
    notify();
    return true;
}

void MindOutbox::remove(const QString &id)
{
    ensureLoaded();
    m_entries.removeIf([&](const MindOutboxEntry &e) { return e.id == id; });
    saveAndNotify();
}

bool MindOutbox::removeNow(const QString &id)
{
    ensureLoaded();
    QList<MindOutboxEntry> entries = m_entries;
    if (entries.removeIf([&](const MindOutboxEntry &e) { return e.id == id; }) == 0)
        return true;
    if (keepUnreadableAside()) {
        m_writer->flush();
        if (MindStoreWriter::writePrivately(m_path, encodeEntries(entries))) {
            m_entries = std::move(entries);
            notify();
            return true;
        }
    }
    m_entries = std::move(entries);
    saveAndNotify();
    return false;
}

void MindOutbox::recordFailure(const QString &id, const QString &error, bool counted)
{
    ensureLoaded();
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id != id)
            continue;
        MindOutboxEntry &entry = m_entries[i];
        if (counted)
            entry.attempts = std::min<qint64>(entry.attempts + 1, kMaxAttempts);
        entry.lastError = error;
        saveAndNotify();
        return;
    }
}

} // namespace murmela

#include "moc_MindOutbox.cpp"
