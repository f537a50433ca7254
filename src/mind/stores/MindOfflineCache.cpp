/*
 * Holds the snapshots of notebooks and their last lock states in memory, backed by one JSON file.
 * The methods that read or change them call ensureLoaded first. That order matters because write
 * encodes both collections in full: a change made before loading would drop what the file held.
 * save also keeps the total number of sources within the bound.
 */
#include "mind/stores/MindOfflineCache.h"

#include <algorithm>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/Paths.h"
#include "mind/stores/MindStoreFile.h"

namespace murmela {

MindOfflineCache::MindOfflineCache(QString path, MindStoreWriter *writer)
    : m_path(std::move(path))
    , m_writer(writer ? writer : &MindStoreWriter::shared())
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
}

MindOfflineCache &MindOfflineCache::shared()
{
    static MindOfflineCache cache(defaultPath());
    return cache;
}

QString MindOfflineCache::defaultPath()
{
    return Paths::dataDir() + QStringLiteral("/mind_offline_cache.json");
}

void MindOfflineCache::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set before the file is opened, so a missing file means an empty cache for the whole run.
    m_loaded = true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // A store that does not decode as a whole counts as empty.
    if (auto snapshots = json::decodeValue<QList<NotebookSnapshot>>(root.value(QLatin1String("snapshots"))))
        m_snapshots = std::move(*snapshots);
    // Read apart from the snapshots, so the lock states survive a snapshot list that does not
    // decode.
    const QJsonObject locks = root.value(QLatin1String("locked")).toObject();
    for (auto it = locks.begin(); it != locks.end(); ++it) {
        // An entry that is no boolean is skipped, not taken as false: the notebook then has no
        // known state.
        if (it->isBool())
            m_locked.insert(it.key(), it->toBool());
    }
}

void MindOfflineCache::write()
{
    // The lists are shared copies: encoding them on the writer costs the window nothing.
    m_writer->schedule(m_path, [snapshots = m_snapshots, locked = m_locked] {
        QJsonObject locks;
        for (auto it = locked.begin(); it != locked.end(); ++it)
            locks.insert(it.key(), it.value());
        QJsonObject root;
        root.insert(QLatin1String("snapshots"), json::encodeValue(snapshots));
        if (!locks.isEmpty())
            root.insert(QLatin1String("locked"), locks);
        return QJsonDocument(root).toJson(QJsonDocument::Compact);
    });
}

void MindOfflineCache::save(
    const QString &notebookID, const QList<MindClient::Source> &sources, const QList<MindClient::ChatMessage> &chat)
{
    ensureLoaded();
    // The old snapshot goes first, or its sources would count twice in the total below.
    m_snapshots.removeIf([&](const NotebookSnapshot &s) { return s.notebookID == notebookID; });
    if (sources.size() <= kMaxSources) {
        m_snapshots.append(NotebookSnapshot {notebookID, sources, chat, m_now()});
        qsizetype total = 0;
        for (const NotebookSnapshot &s : std::as_const(m_snapshots))
            total += s.sources.size();
        if (total > kMaxSources) {
            // With snapshots of 20, 25 and a new one of 15 sources, saved in that order, the total
            // is 60: dropping the 20 leaves 40 and the loop ends. Equal times keep their list
            // order, so the one just appended still goes last.
            std::stable_sort(m_snapshots.begin(), m_snapshots.end(),
                [](const NotebookSnapshot &a, const NotebookSnapshot &b) { return a.accessedAt < b.accessedAt; });
            while (total > kMaxSources && !m_snapshots.isEmpty()) {
                total -= m_snapshots.first().sources.size();
                m_snapshots.removeFirst();
            }
        }
    }
    write();
}

std::optional<MindOfflineCache::NotebookSnapshot> MindOfflineCache::load(const QString &notebookID)
{
    // Reading leaves accessedAt as it is, so a notebook that is often read but not saved again can
    // still be the first to go.
    ensureLoaded();
    for (const NotebookSnapshot &s : std::as_const(m_snapshots)) {
        if (s.notebookID == notebookID)
            return s;
    }
    return std::nullopt;
}

QList<MindOfflineCache::NotebookSnapshot> MindOfflineCache::snapshots()
{
    ensureLoaded();
    return m_snapshots;
}

std::optional<bool> MindOfflineCache::lastKnownLocked(const QString &notebookID)
{
    ensureLoaded();
    if (auto it = m_locked.constFind(notebookID); it != m_locked.constEnd())
        return *it;
    return std::nullopt;
}

void MindOfflineCache::setLastKnownLocked(const QString &notebookID, bool locked)
{
    ensureLoaded();
    // An empty optional equals neither true nor false, so a first answer of false is stored too.
    if (lastKnownLocked(notebookID) == locked)
        return;
    m_locked.insert(notebookID, locked);
    write();
}

} // namespace murmela
