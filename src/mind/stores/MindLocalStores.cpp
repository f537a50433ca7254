/*
 * Three stores under the data folder: the last notebook list, one earlier text per source, and one
 * offline pack per notebook. Each notes a change in memory and then queues the file with a
 * MindStoreWriter, so a lookup made before the write is done still sees the change. Ids become
 * file names through mindStoreFileName, and an id it refuses goes no further. applyToOfflineCache
 * feeds a pack into MindOfflineCache instead of a file of its own.
 */
#include "mind/stores/MindLocalStores.h"

#include <QFile>
#include <QJsonArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/Paths.h"
#include "mind/records/MindCoding.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindStoreFile.h"

namespace murmela {

namespace {

QByteArray readStoreFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Without a writer the shared one is used. The pointer is not owned, so a writer passed in must
// outlive the cache.
MindCache::MindCache(QString path, MindStoreWriter *writer)
    : m_path(std::move(path))
    , m_writer(writer ? writer : &MindStoreWriter::shared())
{
}

MindCache &MindCache::shared()
{
    static MindCache cache(defaultPath());
    return cache;
}

QString MindCache::defaultPath()
{
    return Paths::dataDir() + QStringLiteral("/mind_cache.json");
}

std::optional<QList<MindClient::Notebook>> MindCache::load(const QString &scope)
{
    if (const auto kept = m_byScope.constFind(scope); kept != m_byScope.constEnd())
        return *kept;
    if (!m_loaded) {
        // Set before reading, so that a missing or damaged file is not tried again at each call.
        m_loaded = true;
        // The limit is 8,388,608 bytes, and a file of exactly that size is still read. A missing
        // file has size 0 and ends as an empty object.
        const QJsonObject root = QFileInfo(m_path).size() > kMaxFileBytes
            ? QJsonObject()
            : QJsonDocument::fromJson(readStoreFile(m_path)).object();
        const auto savedScope = json::decodeValue<QString>(root.value(QLatin1String("scope")));
        const auto notebooks = json::decodeValue<QList<MindClient::Notebook>>(root.value(QLatin1String("notebooks")));
        const auto savedAt
            = json::decodeValue<QDateTime>(root.value(QLatin1String("savedAt")), json::DateCoding::ReferenceSeconds);
        // A payload needs all three values; with one missing or undecodable, the file counts as
        // holding nothing.
        if (savedScope && notebooks && savedAt)
            m_payload = Payload {*savedScope, *notebooks, *savedAt};
    }
    // The file's list answers for the scope it was saved under and no other.
    if (m_payload && m_payload->scope == scope)
        return m_payload->notebooks;
    return std::nullopt;
}

void MindCache::save(const QString &scope, const QList<MindClient::Notebook> &notebooks)
{
    // Counts as loaded from here on: a later load must not read the older file over this payload.
    m_loaded = true;
    // Of 2,500 notebooks the first 2,000 are kept. The list by scope takes the same cut, so this
    // run shows what the next start would read.
    m_payload = Payload {scope, notebooks.mid(0, kMaxNotebooks), QDateTime::currentDateTimeUtc()};
    m_byScope.insert(scope, m_payload->notebooks);
    // The function holds its own copy of the payload, so a later save does not change what this
    // one writes.
    m_writer->schedule(m_path, [payload = *m_payload] {
        QJsonObject root;
        root.insert(QLatin1String("scope"), payload.scope);
        root.insert(QLatin1String("notebooks"), json::encodeValue(payload.notebooks));
        root.insert(QLatin1String("savedAt"), json::encodeValue(payload.savedAt, json::DateCoding::ReferenceSeconds));
        QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
        // Too large to be worth reading at the next start: an empty cache instead.
        if (bytes.size() > kMaxFileBytes)
            bytes = "{}";
        return bytes;
    });
}

MindSourceSnapshotStore::MindSourceSnapshotStore(QString folder, MindStoreWriter *writer)
    : m_folder(std::move(folder))
    , m_writer(writer ? writer : &MindStoreWriter::shared())
{
}

MindSourceSnapshotStore &MindSourceSnapshotStore::shared()
{
    static MindSourceSnapshotStore store(defaultFolder());
    return store;
}

QString MindSourceSnapshotStore::defaultFolder()
{
    return Paths::dataDir() + QStringLiteral("/mind-source-snapshots");
}

bool MindSourceSnapshotStore::save(const QString &sourceID, const QString &body)
{
    // Checked before anything is stored, so a refused id leaves no trace in memory either.
    const auto name = mindStoreFileName(sourceID);
    if (!name)
        return false;
    MindSourceSnapshot snapshot {sourceID, body, QDateTime::currentDateTimeUtc()};
    // Kept here because the file may still wait in the writer: a load right after this save would
    // otherwise find the old text or none.
    m_saved.insert(sourceID, snapshot);
    m_writer->schedule(m_folder + QLatin1Char('/') + *name,
        [snapshot] { return QJsonDocument(json::encode(snapshot)).toJson(QJsonDocument::Compact); });
    return true;
}

std::optional<MindSourceSnapshot> MindSourceSnapshotStore::load(const QString &sourceID)
{
    const auto name = mindStoreFileName(sourceID);
    if (!name)
        return std::nullopt;
    if (auto it = m_saved.constFind(sourceID); it != m_saved.constEnd())
        return *it;
    // A text read from the file is not added to m_saved, so the next load of the same source reads
    // the file again.
    const QJsonObject object = QJsonDocument::fromJson(readStoreFile(m_folder + QLatin1Char('/') + *name)).object();
    return json::decode<MindSourceSnapshot>(object);
}

MindOfflinePackStore::MindOfflinePackStore(QString folder, MindStoreWriter *writer)
    : m_folder(std::move(folder))
    , m_writer(writer ? writer : &MindStoreWriter::shared())
{
}

MindOfflinePackStore &MindOfflinePackStore::shared()
{
    static MindOfflinePackStore store(defaultFolder());
    return store;
}

QString MindOfflinePackStore::defaultFolder()
{
    return Paths::dataDir() + QStringLiteral("/mind_offline_packs");
}

bool MindOfflinePackStore::hasPack(const QString &notebookID) const
{
    const auto name = mindStoreFileName(notebookID);
    // m_written answers for a pack whose file is still queued, the file itself for packs of
    // earlier runs. The content of the file is not looked at.
    return name && (m_written.contains(notebookID) || QFile::exists(m_folder + QLatin1Char('/') + *name));
}

bool MindOfflinePackStore::writePack(const MindOfflinePack::Response &pack)
{
    const auto name = mindStoreFileName(pack.notebook_id);
    if (!name)
        return false;
    m_written.insert(pack.notebook_id, true);
    m_writer->schedule(m_folder + QLatin1Char('/') + *name, [pack] { return MindClient::encodeRecordText(pack); });
    return true;
}

void MindOfflinePackStore::applyToOfflineCache(const MindOfflinePack::Response &pack, MindOfflineCache &cache)
{
    QList<MindClient::Source> sources;
    sources.reserve(pack.sources.size());
    for (const MindOfflinePack::PackSource &p : pack.sources) {
        MindClient::Source source;
        source.id = p.id;
        source.notebook_id = pack.notebook_id;
        source.type = p.type;
        source.title = p.title;
        source.status = p.status;
        // Without chunk_lite the count stays as a new Source has it, which keeps "not given" apart
        // from an empty list, whose count is 0.
        if (p.chunk_lite)
            source.chunk_count = p.chunk_lite->size();
        // Both dates take the time the pack was generated, so the sources of one pack share them.
        source.created_at = pack.generated_at;
        source.updated_at = pack.generated_at;
        if (p.summary && !p.summary->isEmpty()) {
            QMap<QString, MindClient::JSONValue> meta;
            meta.insert(QStringLiteral("summary"), MindClient::JSONValue(*p.summary));
            source.meta = meta;
        }
        sources.append(source);
    }
    // A pack without chat gives an empty list. The cache's own bound applies: a pack with more
    // than kMaxSources sources removes the notebook's earlier snapshot and adds none.
    cache.save(pack.notebook_id, sources, pack.chat.value_or(QList<MindClient::ChatMessage>()));
}

} // namespace murmela
