#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "mind/ingest/CloudSourceIngestor.h"
#include "mind/ingest/FolderImport.h"

namespace murmela {

// The state behind a notebook's folder import: the provider and folder, the preview built off
// the main thread with the already-indexed marks, the duplicate policy, and the ingest with its
// progress and summary. Only the newest preview request lands; an older one runs out unseen.
class MindFolderSourcePicker final : public QObject
{
    Q_OBJECT

public:
    // Builds the rows of a folder; blocking, run off the main thread.
    using Builder = std::function<QList<FolderImportItem>(const QString &folder, const ScanProgress &progress)>;
    static constexpr int kSummaryShownMs = 8000;

    explicit MindFolderSourcePicker(QString notebookID, QObject *parent = nullptr);

    CloudProvider provider() const { return m_provider; }
    std::optional<QString> folder() const { return m_folder; }
    const QList<FolderImportItem> &items() const { return m_items; }
    QList<FolderImportItem> &items() { return m_items; }
    MindDedupPolicy dedupPolicy() const { return m_dedupPolicy; }
    void setDedupPolicy(MindDedupPolicy policy) { m_dedupPolicy = policy; }
    std::optional<CloudIngestProgress> ingestProgress() const { return m_ingestProgress; }
    std::optional<CloudIngestResult> ingestSummary() const { return m_ingestSummary; }
    bool previewScanning() const { return m_previewScanning; }
    // Files the running preview scan has taken so far.
    int scanFound() const { return m_scanFound->load(); }
    bool busy() const { return m_busy; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    int selectedUploadCount() const;
    int indexedCount() const;

    // The stored folder of `provider`, else its synced folder, else none.
    static std::optional<QString> resolvedFolder(CloudProvider provider);
    // Shown: the selected provider's folder unless one is set, then a preview. After an ingest the
    // files it got through start unselected, until another folder is chosen.
    void show();
    // The provider's resolved folder replaces the current one, then a preview.
    void setProvider(CloudProvider provider);
    // A folder the user chose: remembered for the provider, then a preview.
    void pickFolder(const QString &folder);
    void reloadPreview();
    QCoro::Task<void> ingestSelectedFiles();

    void setBuilder(Builder builder) { m_builder = std::move(builder); }
    void setUploadEnvironment(MindUploadReliability::RetryEnvironment environment)
    {
        m_environment = std::move(environment);
    }

Q_SIGNALS:
    void changed();
    // One preview request ended; `applied` is false for one a newer request superseded.
    void previewSettled(bool applied);
    // After each successful ingest.
    void completed();

private:
    void setFolder(std::optional<QString> folder);
    QCoro::Task<void> runPreview(quint64 generation, QString folder);

    QString m_notebookID;
    CloudProvider m_provider = CloudProvider::local;
    std::optional<QString> m_folder;
    QList<FolderImportItem> m_items;
    MindDedupPolicy m_dedupPolicy = MindDedupPolicy::skip;
    std::optional<CloudIngestProgress> m_ingestProgress;
    std::optional<CloudIngestResult> m_ingestSummary;
    bool m_previewScanning = false;
    bool m_busy = false;
    std::optional<QString> m_errorMessage;
    // The files of the folder the last ingest got through: the rescan after it leaves them
    // unselected, so that another press sends only what failed.
    QSet<QString> m_acceptedFiles;
    quint64 m_generation = 0;
    quint64 m_summaryGeneration = 0;
    std::shared_ptr<std::atomic<int>> m_scanFound = std::make_shared<std::atomic<int>>(0);
    Builder m_builder;
    MindUploadReliability::RetryEnvironment m_environment;
};

} // namespace murmela
