#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "mind/records/ChatRecords.h"
#include "mind/records/SourceRecords.h"

namespace murmela {

class MindStoreWriter;

// The last sources and chat the Mind window had of each recently opened notebook, for reading
// it without the service, and the last lock state the service gave for each. One JSON file,
// read once and then kept in memory; every change is written through the store writer.
class MindOfflineCache final
{
public:
    struct NotebookSnapshot
    {
        QString notebookID;
        QList<MindClient::Source> sources;
        QList<MindClient::ChatMessage> chat;
        QDateTime accessedAt;

        static auto jsonFields()
        {
            using namespace json;
            using S = NotebookSnapshot;
            return std::tuple {field("notebookID", &S::notebookID), field("sources", &S::sources),
                field("chat", &S::chat), field("accessedAt", &S::accessedAt, DateCoding::ReferenceSeconds)};
        }
    };

    // The bound on the sources of all snapshots together.
    static constexpr int kMaxSources = 50;

    explicit MindOfflineCache(QString path, MindStoreWriter *writer = nullptr);

    // The cache of ~/.murmela/mind_offline_cache.json.
    static MindOfflineCache &shared();
    static QString defaultPath();

    // Replaces the notebook's snapshot with one stamped now and evicts the snapshots saved
    // longest ago while the sources add up to more than the bound. A notebook with more sources
    // than the bound is not kept at all, and the others stay.
    void save(const QString &notebookID, const QList<MindClient::Source> &sources,
        const QList<MindClient::ChatMessage> &chat);
    std::optional<NotebookSnapshot> load(const QString &notebookID);
    QList<NotebookSnapshot> snapshots();

    // Whether the service last said the notebook is locked; no value when it never answered.
    std::optional<bool> lastKnownLocked(const QString &notebookID);
    void setLastKnownLocked(const QString &notebookID, bool locked);

    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    QString path() const { return m_path; }

private:
    void ensureLoaded();
    void write();

    QString m_path;
    MindStoreWriter *m_writer;
    bool m_loaded = false;
    QList<NotebookSnapshot> m_snapshots;
    QHash<QString, bool> m_locked;
    std::function<QDateTime()> m_now;
};

} // namespace murmela
