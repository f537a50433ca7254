#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include "base/RawValues.h"
#include "mind/ingest/IngestRecords.h"
#include "mind/ingest/MindUploadQueueItem.h"
#include "mind/records/ResearchRecords.h"
#include "mind/records/SiteRecords.h"
#include "mind/upload/MindUploadReliability.h"
#include "mind/ingest/MindSourceChannels.h"
#include "mind/upload/MindUploadBatch.h"

namespace murmela {

MURMELA_RAW_VALUES(MindAddSourcesChannel, {MindAddSourcesChannel::Files, "files"},
    {MindAddSourcesChannel::Websites, "websites"}, {MindAddSourcesChannel::Drive, "drive"},
    {MindAddSourcesChannel::Paste, "paste"}, {MindAddSourcesChannel::Discover, "discover"})

// What the presenter gives one presentation of the add-sources sheet.
struct MindAddSourcesSetup
{
    QString notebookID;
    QString notebookTitle;
    std::optional<QString> initialNotebookRole;
    std::optional<MindAddSourcesChannel> initialChannel;
    std::optional<QString> initialPasteText;
    std::optional<QString> initialResearchQuery;
    bool readOnlyOffline = false;
};

// The presenter's state the sheet writes, and its two actions. They outlive the sheet: a batch
// still running when the sheet closes goes on through them.
struct MindAddSourcesBindings
{
    std::function<bool()> busy;
    std::function<void(bool)> setBusy;
    std::function<std::optional<QString>()> errorMessage;
    std::function<void(std::optional<QString>)> setErrorMessage;
    // Awaited after sources were added: the presenter reloads the notebook and the list.
    std::function<QCoro::Task<void>()> onComplete;
    // Closes the sheet.
    std::function<void()> onDismiss;
};

// The state of one presentation of the add-sources sheet and its own operations: staging files
// with the already-indexed marks, the upload queue, the websites, paste and research channels.
// Every operation first applies the offline guard and needs a signed-in host; failures go to the
// presenter's error text. Lives on the main thread.
class MindAddSourcesSheetModel final : public QObject
{
    Q_OBJECT

public:
    using Channel = MindAddSourcesChannel;
    static constexpr int kMaxInFlight = 3;
    static constexpr std::chrono::milliseconds kCloseAfterSuccess {800};
    static constexpr int kResearchMaxResults = 5;
    static constexpr int kResearchPreselected = 3;

    struct Context
    {
        QString baseURL;
        QString token;
    };

    MindAddSourcesSheetModel(MindAddSourcesSetup setup, MindAddSourcesBindings bindings, QObject *parent = nullptr);
    ~MindAddSourcesSheetModel() override;

    // The sheet has gone: deleted now, or once the operations still running have ended (an upload
    // batch runs on after its sheet closed).
    void release();

    // How the network test, the retry waits and the pause before closing are done; the real ones
    // by default.
    void setNetworkCheck(std::function<bool()> isOnline) { m_isOnline = std::move(isOnline); }
    void setUploadEnvironment(MindUploadReliability::RetryEnvironment environment)
    {
        m_environment = std::move(environment);
    }
    void setPause(std::function<QCoro::Task<void>(std::chrono::milliseconds)> pause) { m_pause = std::move(pause); }

    const MindAddSourcesSetup &setup() const { return m_setup; }
    const MindAddSourcesBindings &bindings() const { return m_bindings; }
    bool busy() const;
    std::optional<QString> errorMessage() const;

    // The appearance steps, once per presentation: initial channel, paste text and research.
    void appear();

    Channel channel() const { return m_channel; }
    // A change to the files channel refreshes the indexed titles.
    void setChannel(Channel channel);
    QString websiteURL() const { return m_websiteURL; }
    void setWebsiteURL(const QString &url);
    std::optional<MindClient::SiteAnalyzeResult> siteAnalysis() const { return m_siteAnalysis; }
    QSet<QString> siteSelected() const { return m_siteSelected; }
    void setSitePageSelected(const QString &url, bool selected);
    QString pasteText() const { return m_pasteText; }
    // Each edit is stored for the notebook at once (a kill keeps it) until the text is added.
    void setPasteText(const QString &text);
    // The user-defaults key of a notebook's unsent paste text.
    static QString pasteDraftKey(const QString &notebookID);
    QString researchQuery() const { return m_researchQuery; }
    void setResearchQuery(const QString &query);
    QList<MindClient::ResearchHit> researchHits() const { return m_researchHits; }
    QSet<QString> researchSelected() const { return m_researchSelected; }
    void setResearchHitSelected(const QString &url, bool selected);

    QStringList stagedFiles() const { return m_stagedFiles; }
    MindDedupPolicy fileDedupPolicy() const { return m_dedup; }
    void setFileDedupPolicy(MindDedupPolicy policy);
    QSet<QString> indexedSourceTitles() const { return m_indexedTitles; }
    // A title trimmed of white space and line breaks, then lower-cased.
    static QString normalizedTitle(const QString &title);
    // Whether the file's name (with its extension) is the normalised title of a source.
    bool isIndexed(const QString &path) const;
    int stagedFilesIndexedCount() const;
    bool didAutoResearch() const { return m_didAutoResearch; }
    QList<MindUploadQueueItem> uploadQueueItems() const { return m_items; }
    bool uploadCancelRequested() const { return m_cancelRequested; }

    // The chooser's result replaces the staged files (an error goes to the error text), then the
    // indexed titles are refreshed. An empty choice is a cancel and changes nothing.
    QCoro::Task<void> stageFiles(MindFilePick pick);
    // The notebook's source titles; silent on any failure, the earlier titles stay.
    QCoro::Task<void> refreshIndexedSourceTitles();
    // The host's base and a valid token; none, silently, without one.
    QCoro::Task<std::optional<Context>> mindContext();
    // The same, or none after reporting "mind.signInRequired".
    QCoro::Task<std::optional<Context>> requireMindContext();
    // False after reporting "mind.offlineReadOnly" while read-only or offline.
    bool passesOfflineGuard();

    // The upload of the staged files that have not gone through yet in this staging.
    QCoro::Task<void> uploadStagedFiles();
    // One batch: three files in flight, refilled in list order, each with its retries.
    QCoro::Task<void> uploadFiles(QStringList files);
    // The strip's cancel: no further file starts; files in flight run to their end.
    void cancelUpload();

    QCoro::Task<void> analyzeWebsite();
    QCoro::Task<void> addWebsite();
    QCoro::Task<void> ingestSelectedSitePages();
    QCoro::Task<void> addPaste();
    QCoro::Task<void> runResearch();
    QCoro::Task<void> ingestResearch();

Q_SIGNALS:
    void changed();

private:
    struct Batch;
    class Running;
    // Stores the paste text for the notebook, or removes it when blank.
    void storePasteDraft();
    QCoro::Task<void> runWorker(std::shared_ptr<Batch> batch, int index);
    void enqueueMore(const std::shared_ptr<Batch> &batch);
    void setRow(int row, const std::function<void(MindUploadQueueItem &)> &change);
    void setBusy(bool busy);
    void setErrorMessage(std::optional<QString> message);
    // One channel request of the sheet: the offline guard, then a stop without a word for an
    // empty `typed` (when given), then the context or the sign-in report, then a stop without a
    // word when `prepare` (when given) finds nothing to send, then `call` with the busy flag set;
    // what it throws goes to the error text.
    QCoro::Task<void> operate(std::optional<QString> typed, std::function<bool()> prepare,
        std::function<QCoro::Task<void>(const Context &)> call);
    // After a source was added: the error cleared, then the presenter's completion.
    QCoro::Task<void> added();
    // The website channel's address, its analysis and the pages chosen from it, once they went in.
    void clearWebsite();

    MindAddSourcesSetup m_setup;
    MindAddSourcesBindings m_bindings;
    std::function<bool()> m_isOnline;
    MindUploadReliability::RetryEnvironment m_environment;
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> m_pause;

    Channel m_channel = Channel::Files;
    QString m_websiteURL;
    std::optional<MindClient::SiteAnalyzeResult> m_siteAnalysis;
    QSet<QString> m_siteSelected;
    QString m_pasteText;
    QString m_researchQuery;
    QList<MindClient::ResearchHit> m_researchHits;
    QSet<QString> m_researchSelected;
    QStringList m_stagedFiles;
    // The staged files that went through in a batch of this staging; another press skips them.
    QSet<QString> m_uploaded;
    MindDedupPolicy m_dedup = MindDedupPolicy::skip;
    QSet<QString> m_indexedTitles;
    // Numbers the refreshes of the titles; a later one, or leaving the files channel, drops an answer.
    quint64 m_titlesGeneration = 0;
    bool m_appeared = false;
    int m_running = 0;
    bool m_releaseWhenIdle = false;
    bool m_didAutoResearch = false;
    QList<MindUploadQueueItem> m_items;
    bool m_cancelRequested = false;
    std::shared_ptr<MindUploadCancelFlag> m_cancelFlag;
};

} // namespace murmela
