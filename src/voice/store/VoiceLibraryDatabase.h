#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "storage/MurmelaSQLiteGate.h"
#include "storage/SQLiteConnection.h"
#include "storage/VoiceRecords.h"

namespace murmela {

// The voice items and their transcript versions in the shared SQLite file. Its own connection
// (with the busy timeout) runs every statement on the SQLite gate, so a lock another store holds
// is waited for, not failed at once. Every call is synchronous and may come from any thread. No
// call reports an SQLite error: a failed read is an empty result, a failed change returns false
// (or none) and changes nothing.
class VoiceLibraryDatabase final : public SQLiteGateClient
{
public:
    // Opens "murmela.sqlite" in `dataFolder` (default ~/.murmela, created when missing).
    explicit VoiceLibraryDatabase(const QString &dataFolder = {});
    ~VoiceLibraryDatabase() override;

    VoiceLibraryDatabase(const VoiceLibraryDatabase &) = delete;
    VoiceLibraryDatabase &operator=(const VoiceLibraryDatabase &) = delete;

    // The process-wide store; opened on first use unless the app installed one.
    static VoiceLibraryDatabase &shared();
    static bool hasShared();
    static std::unique_ptr<VoiceLibraryDatabase> replaceShared(std::unique_ptr<VoiceLibraryDatabase> instance);
    // Whether this version's open would change the voice tables of the file `db` is connected to.
    static bool layoutWouldChange(SQLiteConnection &db);

    bool isAvailable() const { return m_available.load(); }
    const QString &databasePath() const { return m_path; }

    std::optional<VoiceItem> item(const QString &id);
    // Insert-or-replace of the whole row; true when it was written.
    bool insert(const VoiceItem &item);
    // The errno of the calling thread's last insert that failed (0 after one that was written).
    static int lastInsertErrno();
    // Every item written in one transaction, or none.
    bool insertAll(const QList<VoiceItem> &items);
    // Newest first. A search of two characters or more matches a substring of the raw or the
    // polished text (LIKE: ASCII letter case ignored, "%" and "_" keep their meaning).
    QList<VoiceItem> list(bool includeDeleted, bool includeMergedSources, const std::optional<QString> &search,
        bool pinnedOnly, bool withAudioOnly, int limit);
    // Marks the item deleted (and strips its audio with `removeAudio`); false for an unknown id.
    bool softDelete(const QString &id, bool removeAudio);
    // Strips audio older than `retentionDays` (below 1: none by age) from every item, then the
    // oldest not-deleted items' audio until the voice folder is at most `maxBytes` (below 1: no
    // cap) or no candidate is left. Candidates come from all rows, oldest first; the rows change
    // in one transaction, and only then are the files removed. Returns the items stripped.
    int purgeAudio(int retentionDays, qint64 maxBytes);
    // The audio file names that rows name, deleted rows included; none when they cannot be read.
    std::optional<QSet<QString>> audioRelpaths();
    // Deactivates the item's versions, stores the new active one and copies its texts onto the
    // item, all in one transaction; none when it could not be written (nothing changed then).
    // Texts the item shows that no version holds yet (a merge's, a backfill's, a synced item's)
    // are kept first as a version of their own, so no text an item had is lost.
    std::optional<VoiceTranscriptVersion> addTranscriptVersion(
        const QString &voiceID, VoiceTranscriptKind kind, const QString &rawText, const QString &polishedText);
    // The item's versions, newest first; empty when it has none or they cannot be read.
    QList<VoiceTranscriptVersion> versions(const QString &voiceID);
    // Makes `versionID` the item's active version and copies its texts onto the item, in one
    // transaction; false for a version of another item or a failed write (nothing changed then).
    bool restoreVersion(const QString &voiceID, const QString &versionID);

    // The key under which the account's cloud keeps an item's audio; none also for an empty one.
    std::optional<QString> cloudAudioKey(const QString &id);
    bool setCloudAudioKey(const QString &id, const QString &cloudKey);
    // Takes in keys kept elsewhere before (the user defaults' dictionary), in one transaction;
    // a key already here stays.
    bool adoptCloudAudioKeys(const QHash<QString, QString> &keys);

    // The sync's book-keeping of deletions the service has confirmed.
    QList<VoiceItem> unconfirmedDeletions(int limit);
    void confirmDeletions(const QStringList &ids);

    // On the gate.
    void closeConnection() override;
    void reopenConnection() override;

private:
    friend struct VoiceLibraryDatabaseTestAccess;

    template <typename F> auto onGate(F &&body) { return MurmelaSQLiteGate::sync(std::forward<F>(body)); }

    void openOnGate();
    static bool migrateLayout(SQLiteConnection &db);
    bool insertOnGate(const VoiceItem &item);
    // Keeps the item's shown texts as a version unless one holds them or they are the next ones.
    bool keepShownTextsOnGate(
        const QString &voiceID, const QString &nextRaw, const QString &nextPolished, const QDateTime &before);
    std::optional<VoiceItem> itemOnGate(const QString &id);
    QList<VoiceItem> itemsOnGate(const QByteArray &sql, const QList<SQLiteBind> &binds);
    // Makes the search index again unless it holds a row for each item; whether it is whole.
    bool searchIndexWhole();
    // Whether searches may read the index: checked once after each open, by the first search.
    bool searchIndexReady();

    QString m_folder;
    QString m_path;
    SQLiteConnection m_db;
    std::atomic<bool> m_available {false};
    bool m_recoveredProcessing = false;
    // On the gate: whether the index was checked since the open, and whether searches may read it.
    bool m_searchIndexChecked = false;
    bool m_searchIndexed = false;
};

} // namespace murmela
