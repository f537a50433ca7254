#pragma once

#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "mind/records/NotebookRecords.h"
#include "mind/records/OfflinePackRecords.h"

namespace murmela {

class MindOfflineCache;
class MindStoreWriter;

// The last notebook list the window loaded, with the scope it was loaded for, so that the
// library shows before the service answers: ~/.murmela/mind_cache.json, read once.
class MindCache final
{
public:
    explicit MindCache(QString path, MindStoreWriter *writer = nullptr);
    static MindCache &shared();
    static QString defaultPath();

    // What the cache keeps at most: the first notebooks of a list, and a file of this size
    // (a larger one is neither written nor read).
    static constexpr int kMaxNotebooks = 2000;
    static constexpr qint64 kMaxFileBytes = 8 * 1024 * 1024;

    // The cached list when it was saved for `scope`.
    std::optional<QList<MindClient::Notebook>> load(const QString &scope);
    void save(const QString &scope, const QList<MindClient::Notebook> &notebooks);

private:
    struct Payload
    {
        QString scope;
        QList<MindClient::Notebook> notebooks;
        QDateTime savedAt;
    };
    QString m_path;
    MindStoreWriter *m_writer;
    bool m_loaded = false;
    std::optional<Payload> m_payload;
    // Each scope's last list of this run: the file keeps the last one only, and switching the
    // scope back shows its own list at once.
    QHash<QString, QList<MindClient::Notebook>> m_byScope;
};

// One earlier text of a source.
struct MindSourceSnapshot
{
    QString sourceID;
    QString body;
    QDateTime capturedAt;

    static auto jsonFields()
    {
        using namespace json;
        using S = MindSourceSnapshot;
        return std::tuple {field("sourceID", &S::sourceID), field("body", &S::body),
            field("capturedAt", &S::capturedAt, DateCoding::ReferenceSeconds)};
    }
};

// One earlier text per source, a file each: ~/.murmela/mind-source-snapshots/<sourceID>.json.
// An id that is not one file name in that folder is neither stored nor read.
class MindSourceSnapshotStore final
{
public:
    explicit MindSourceSnapshotStore(QString folder, MindStoreWriter *writer = nullptr);
    static MindSourceSnapshotStore &shared();
    static QString defaultFolder();

    // False for an id that names no file.
    bool save(const QString &sourceID, const QString &body);
    std::optional<MindSourceSnapshot> load(const QString &sourceID);

private:
    QString m_folder;
    MindStoreWriter *m_writer;
    QHash<QString, MindSourceSnapshot> m_saved;
};

// The notebooks' offline packs, a file each: ~/.murmela/mind_offline_packs/<notebook_id>.json.
class MindOfflinePackStore final
{
public:
    explicit MindOfflinePackStore(QString folder, MindStoreWriter *writer = nullptr);
    static MindOfflinePackStore &shared();
    static QString defaultFolder();

    bool hasPack(const QString &notebookID) const;
    // Queues the pack's file; false (nothing written) for an id that names no file.
    bool writePack(const MindOfflinePack::Response &pack);
    // The pack's sources and chat as the notebook's offline snapshot.
    static void applyToOfflineCache(const MindOfflinePack::Response &pack, MindOfflineCache &cache);

private:
    QString m_folder;
    MindStoreWriter *m_writer;
    QHash<QString, bool> m_written;
};

} // namespace murmela
