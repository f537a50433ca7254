/*
 * Keeps the list of outgoing entries in memory and in one JSON file. Each operation loads the file
 * first, changes the list and announces it. append, remove and the failure notes queue the file
 * with the writer, while appendNow and removeNow write it at once and report whether that worked.
 * A file that did not fully decode sets m_keepAside, and it must be put aside by
 * keepUnreadableAside before anything is written over it.
 */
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

namespace {

QByteArray encodeEntries(const QList<MindOutboxEntry> &entries)
{
    QJsonArray array;
    for (const MindOutboxEntry &entry : entries)
        array.append(json::encode(entry));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The objects of a list cut short (a write that ended early): each one whole up to the first that
// is not, the rest dropped.
QJsonArray completeObjects(const QByteArray &bytes)
{
    // Of [{"id":"a"},{"id":"b the first object is returned; the second reaches the end of the
    // bytes with its brace still open and is dropped.
    QJsonArray objects;
    qsizetype at = bytes.indexOf('[');
    if (at < 0)
        return objects;
    ++at;
    while (at < bytes.size()) {
        const char c = bytes.at(at);
        if (c == ',' || QChar::isSpace(uchar(c))) {
            ++at;
            continue;
        }
        if (c != '{')
            break;
        int depth = 0;
        // Braces inside a string are text and must not change the depth, as in {"t":"}"}.
        bool inString = false;
        qsizetype end = at;
        for (; end < bytes.size(); ++end) {
            const char d = bytes.at(end);
            if (inString) {
                // The character after a backslash is skipped, so an escaped quote does not end the
                // string. This can carry end past the last byte, hence the >= after the loop.
                if (d == '\\')
                    ++end;
                else if (d == '"')
                    inString = false;
            } else if (d == '"') {
                inString = true;
            } else if (d == '{') {
                ++depth;
            } else if (d == '}' && --depth == 0) {
                break;
            }
        }
        if (end >= bytes.size())
            break;
        // Both braces belong to the piece: an object from 1 to 10 has 10 bytes, and the search
        // goes on at 11.
        const QJsonDocument one = QJsonDocument::fromJson(bytes.mid(at, end - at + 1));
        if (!one.isObject())
            break;
        objects.append(one.object());
        at = end + 1;
    }
    return objects;
}

} // namespace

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
    // A file that parses as a list is taken whole; anything else is searched for the objects that
    // are still complete.
    const QJsonArray values = document.isArray() ? document.array() : completeObjects(bytes);
    // An empty or blank file holds nothing to lose and does not count as damaged.
    m_keepAside = !document.isArray() && !bytes.trimmed().isEmpty();
    for (const QJsonValue &value : values) {
        // One entry that does not decode marks the file as damaged, while the others are still
        // loaded.
        auto entry = value.isObject() ? json::decode<MindOutboxEntry>(value.toObject()) : std::nullopt;
        if (entry)
            m_entries.append(std::move(*entry));
        else
            m_keepAside = true;
    }
    if (!m_keepAside)
        return;
    // A damaged file is settled at its first reading (at launch): kept aside as it is, and what
    // still read written back, so that it is sent and the banner can say so.
    if (!keepUnreadableAside())
        return;
    // The damaged file has been put aside by now, so its path may be written. The entries count as
    // recovered once they are in the new file.
    m_writer->flush(m_path);
    if (MindStoreWriter::writePrivately(m_path, encodeEntries(m_entries)))
        m_recovered += int(m_entries.size());
    else
        MurmelaLog::error(QStringLiteral("Mind outbox: the entries that still read could not be written back"));
}

QList<MindOutboxEntry> MindOutbox::load()
{
    ensureLoaded();
    return m_entries;
}

bool MindOutbox::keepUnreadableAside()
{
    if (!m_keepAside)
        return true;
    // What did not decode stays readable for the user before the file is rewritten; a copy kept
    // earlier is never replaced.
    const SettingsFiles::ReadResult read = SettingsFiles::read(m_path);
    QString kept;
    // Readable bytes are copied and the file stays in place. When reading fails there is nothing
    // to copy, so the file itself is renamed, with the time down to the millisecond in its name
    // and never onto an existing file.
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
    // Cleared once a copy exists. After a failure the flag stays, so the next save tries again
    // before it writes.
    m_keepAside = false;
    // The same path may come back for a second time and is listed once.
    if (!m_setAside.contains(kept))
        m_setAside.append(kept);
    return true;
}

void MindOutbox::acknowledgeSetAside()
{
    if (m_setAside.isEmpty())
        return;
    m_setAside.clear();
    m_recovered = 0;
    notify();
}

void MindOutbox::saveAndNotify()
{
    // If the damaged file cannot be put aside, no write is queued and the change lives in memory
    // alone; listeners are told in both cases.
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
    m_writer->flush(m_path);
    // The entry is added to a copy, which replaces m_entries after the write has succeeded: on
    // false, neither the list nor its listeners have seen the entry.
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
    // An id that is not in the list still leads to a write and a notification.
    m_entries.removeIf([&](const MindOutboxEntry &e) { return e.id == id; });
    saveAndNotify();
}

bool MindOutbox::removeNow(const QString &id)
{
    ensureLoaded();
    QList<MindOutboxEntry> entries = m_entries;
    // An id that is not in the list needs no write, and the removal counts as done.
    if (entries.removeIf([&](const MindOutboxEntry &e) { return e.id == id; }) == 0)
        return true;
    if (keepUnreadableAside()) {
        m_writer->flush(m_path);
        if (MindStoreWriter::writePrivately(m_path, encodeEntries(entries))) {
            m_entries = std::move(entries);
            notify();
            return true;
        }
    }
    // The entry leaves the list even when the direct write failed, and a queued write is tried in
    // its place. False tells the caller that the file may still hold the entry.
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
        // An uncounted failure changes the error text alone. A counted one stops at kMaxAttempts,
        // so the number never passes the limit.
        if (counted)
            entry.attempts = std::min<qint64>(entry.attempts + 1, kMaxAttempts);
        entry.lastError = error;
        // The loop must end here: a slot called from this notification may change m_entries, and
        // entry could then refer to freed memory.
        saveAndNotify();
        return;
    }
}

void MindOutbox::holdForUser(const QString &id, const QString &error)
{
    ensureLoaded();
    for (MindOutboxEntry &entry : m_entries) {
        if (entry.id != id)
            continue;
        // Goes straight to the limit that recordFailure reaches one failure at a time. An unknown
        // id changes nothing and notifies no one.
        entry.attempts = kMaxAttempts;
        entry.lastError = error;
        saveAndNotify();
        return;
    }
}

} // namespace murmela

#include "moc_MindOutbox.cpp"
