#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "mind/ingest/CloudSourceIngestor.h"
#include "mind/ingest/FolderImport.h"
#include "mind/records/ImportRecords.h"

namespace murmela {

// A Markdown vault kept flowing into a notebook: its changed notes are found off the main thread
// and sent in batches; a note's hash is recorded only once the service has accepted its batch,
// so a failed upload is sent again at the next sync.
class MindObsidianVaultWatch final : public QObject
{
    Q_OBJECT

public:
    struct ScannedFile
    {
        MindClient::ObsidianFile file;
        QString hash;
    };
    struct SyncOutcome
    {
        int filesSent = 0;
        int sourcesReturned = 0;
        std::optional<QString> error;
        bool skippedBusy = false; // another sync of this watch was still running
        QStringList tooLarge; // notes over kMaxNoteBytes, by path in the vault, left out
    };
    // At most this many notes, or this many bytes of note text, go in one request; a single
    // larger note goes alone.
    static constexpr int kBatchFiles = 200;
    static constexpr qint64 kBatchBytes = 4 * 1024 * 1024;
    // A note larger than the folder scan's upload limit is left out, and named as such.
    static constexpr qint64 kMaxNoteBytes = FolderScan::kMaxUploadBytes;

    explicit MindObsidianVaultWatch(QObject *parent = nullptr);

    std::optional<QDateTime> lastSync() const { return m_lastSync; }
    int syncedCount() const { return m_syncedCount; }
    std::optional<QString> vaultPath() const { return m_vaultPath; }
    std::optional<QString> notebookID() const { return m_notebookID; }
    bool isRunning() const { return m_timer.isActive(); }
    const QHash<QString, QString> &knownHashes() const { return m_knownHashes; }

    // Watches `vault` for `notebookID`: `sync` runs at each tick, not at once; the known hashes,
    // the last sync and the count stay.
    void start(QString vault, QString notebookID, std::chrono::milliseconds interval, std::function<void()> sync);
    void stop();

    // The ".md" notes below `vault` (any case, hidden entries and symbolic links left out, not
    // UTF-8 skipped) whose text differs from `known`; notes over kMaxNoteBytes are not read and
    // go to `tooLarge`. Each note is read in pieces. Blocking: call it off the main thread.
    static QList<ScannedFile> scanMarkdownFiles(
        const QString &vault, const QHash<QString, QString> &known, QStringList *tooLarge = nullptr);
    void markSynced(int count);

    // Scans off the main thread and sends the changed notes in batches; books each accepted batch.
    // Stops at the first refused batch with its error; what was not accepted goes next time.
    QCoro::Task<SyncOutcome> sync(QString baseURL, MindTokenSource tokens);

Q_SIGNALS:
    void changed();

private:
    std::optional<QDateTime> m_lastSync;
    int m_syncedCount = 0;
    std::optional<QString> m_vaultPath;
    std::optional<QString> m_notebookID;
    QTimer m_timer;
    QHash<QString, QString> m_knownHashes;
    bool m_syncing = false;
};

} // namespace murmela
