/*
 * Keeps undelivered chat messages and the state of their sends. A send is bracketed by
 * beginAttempt(), which marks the entry in doubt, and by either remove() or recordFailure(), which
 * settles it or leaves the doubt standing. Each change goes through save(), which hands a copy of
 * the whole list to the writer and announces the change without waiting for the disk.
 */
#include "self/delivery/SelfOutbox.h"

#include <QDateTime>
#include <QUuid>

#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "mind/stores/MindStoreFile.h"
#include "self/delivery/SelfStoreFile.h"

namespace murmela {

SelfOutbox::SelfOutbox(QString path, MindStoreWriter *writer, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_writer(writer ? writer : &MindStoreWriter::shared())
{
}

SelfOutbox &SelfOutbox::shared()
{
    static SelfOutbox outbox(defaultPath());
    return outbox;
}

QString SelfOutbox::defaultPath()
{
    return Paths::dataDir() + QStringLiteral("/self_outbox.json");
}

void SelfOutbox::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    // What was queued before the file was read again must not be written over by what it holds.
    m_writer->flush(m_path);
    auto loaded = SelfStoreFile::loadForRewrite<SelfOutboxEntry>(m_path, QStringLiteral("Self outbox"), &m_setAside);
    m_entries = std::move(loaded.entries);
    // Set only when the damaged file is still in its place; after a successful move, writing goes
    // on as usual.
    m_blocked = loaded.damaged;
}

QList<SelfOutboxEntry> SelfOutbox::load()
{
    ensureLoaded();
    return m_entries;
}

QFuture<bool> SelfOutbox::save()
{
    // When blocked, the change is kept in memory and the future says false. enqueue() then still
    // returns an id, so only the future tells whether the text is on disk.
    QFuture<bool> written = m_blocked
        ? QtFuture::makeReadyFuture(false)
        : m_writer->scheduleChecked(m_path, [entries = m_entries] { return SelfStoreFile::encode(entries); });
    Q_EMIT changed();
    NotificationCenter::shared().post(QStringLiteral("murmela.selfOutboxChanged"));
    return written;
}

SelfOutbox::Enqueued SelfOutbox::enqueue(const QString &text, const QString &mode)
{
    const QString body = text.trimmed();
    if (body.isEmpty())
        return {QString(), QtFuture::makeReadyFuture(false)};
    ensureLoaded();
    SelfOutboxEntry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    entry.text = body;
    entry.mode = mode;
    entry.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    m_entries.append(entry);
    return {entry.id, save()};
}

void SelfOutbox::remove(const QString &id)
{
    ensureLoaded();
    if (m_entries.removeIf([&](const SelfOutboxEntry &e) { return e.id == id; }) > 0)
        save();
}

QFuture<bool> SelfOutbox::beginAttempt(const QString &id)
{
    ensureLoaded();
    for (SelfOutboxEntry &entry : m_entries) {
        if (entry.id != id)
            continue;
        // Must come before the increment: an entry with attempts 3 and no refusals gets refusals 3
        // and attempts 4. The other way round, this send would count as a refusal.
        entry.refusals = entry.refusalCount();
        ++entry.attempts;
        entry.inDoubtSince = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        // The new send opens a new doubt, of which the user has not been told.
        entry.doubtTold.reset();
        return save();
    }
    return QtFuture::makeReadyFuture(false);
}

void SelfOutbox::recordFailure(const QString &id, const QString &error, bool counted, bool mayHaveArrived)
{
    ensureLoaded();
    for (SelfOutboxEntry &entry : m_entries) {
        if (entry.id != id)
            continue;
        entry.refusals = entry.refusalCount();
        // Capped at kMaxAttempts: 7 becomes 8, and 8 stays 8, which hasFailed() still reports as
        // failed.
        if (counted)
            entry.refusals = std::min<qint64>(*entry.refusals + 1, kMaxAttempts);
        entry.lastError = error;
        // Otherwise the time set by beginAttempt() stays, and the entry remains in doubt.
        if (!mayHaveArrived) {
            entry.inDoubtSince.reset();
            entry.doubtTold.reset();
        }
        save();
        return;
    }
}

void SelfOutbox::markDoubtTold(const QString &id)
{
    ensureLoaded();
    for (SelfOutboxEntry &entry : m_entries) {
        // An unset and a false doubtTold both pass; one already true causes no further write or
        // signal.
        if (entry.id == id && entry.doubtTold != true) {
            entry.doubtTold = true;
            save();
        }
    }
}

} // namespace murmela

#include "moc_SelfOutbox.cpp"
