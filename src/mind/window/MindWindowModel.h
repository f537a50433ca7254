#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "mind/chat/MindChatPieces.h"
#include "mind/stores/MindOutbox.h"
#include "mind/records/ChatRecords.h"
#include "mind/records/NotebookRecords.h"
#include "mind/records/SourceRecords.h"
#include "mind/window/MindChatState.h"
#include "mind/upload/MindUploadReliability.h"
#include "mind/window/MindDetailPaneCallbacks.h"
#include "mind/stores/MindLocalStores.h"
#include "mind/ingest/MindSourceChannels.h"
#include "mind/upload/MindUploadBatch.h"

namespace murmela {

class MindCache;
class MindChatDraftController;
class MindChatVoiceCapture;
class MindOfflineCache;
class MindOfflinePackStore;
class MindOutbox;

// The local stores the Mind window reads and writes.
struct MindWindowStores
{
    MindOfflineCache *offlineCache = nullptr;
    MindOutbox *outbox = nullptr;
    MindCache *listCache = nullptr;
    MindOfflinePackStore *packs = nullptr;
    // None keeps no source texts: a refresh still shows its diff, a later diff has nothing to compare.
    MindSourceSnapshotStore *snapshots = nullptr;

    // The stores under ~/.murmela.
    static MindWindowStores shared();
};

// The state of the Mind window and its loading: the notebook list, the open notebook with its
// sources and chat, the offline copy, the lock gate, the processing poll and the outbox count.
// Every answer is written only while its notebook is still the open one, and a notebook's
// offline snapshot holds only what was fetched for that notebook.
class MindWindowModel final : public QObject
{
    Q_OBJECT

public:
    enum class Scope { Personal, Team };

    // How long the processing poll waits between looks.
    static constexpr int kPollIntervalMs = 4000;

    // What the window reacts to while it lives.
    static constexpr const char *kNewNotebookCommand = "murmela.mind.command.newNotebook";
    static constexpr const char *kAddSourcesCommand = "murmela.mind.command.addSources";
    static constexpr const char *kOutboxChanged = "murmela.mindOutboxChanged";
    static constexpr const char *kMainWindowRefresh = "murmela.mainWindow.refresh";
    static constexpr const char *kSourceAdded = "murmela.mindSourceAdded";

    explicit MindWindowModel(MindWindowStores stores, QObject *parent = nullptr);
    ~MindWindowModel() override;

    // The stored unlock token of a locked notebook; none by default.
    void setUnlockTokenLookup(std::function<std::optional<QString>(const QString &)> lookup)
    {
        m_unlockToken = std::move(lookup);
    }
    // Whether the user is signed in, for the main window's refresh; signed out by default.
    void setSignedInCheck(std::function<bool()> signedIn) { m_signedIn = std::move(signedIn); }
    // The active chat persona's prompt, sent with each message when it is not empty.
    void setPersonaPrompt(std::function<QString()> prompt) { m_personaPrompt = std::move(prompt); }
    // The draft controller the chat input follows; none leaves drafts alone.
    void setDraftController(MindChatDraftController *controller) { m_drafts = controller; }

    // Counts the outbox, shows the cached list, loads the library and starts the poll; opens the
    // notebook a link asked for.
    void start();

    // Asks the Mind window to open a notebook: the open window at once, else the next one.
    static void requestNotebook(const QString &id);

    QList<MindClient::Notebook> notebooks() const { return m_notebooks; }
    // A list came, from the service or the cache: an empty one means there are no notebooks.
    bool notebooksKnown() const { return m_notebooksKnown; }
    // Whether a notebook's offline pack is on this machine.
    bool hasOfflinePack(const QString &id) const;
    Scope notebookScope() const { return m_scope; }
    std::optional<QString> selectedID() const { return m_selectedID; }
    std::optional<MindClient::Notebook> selectedNotebook() const;
    QList<MindClient::Source> sources() const { return m_sources; }
    QList<MindClient::ChatMessage> chatMessages() const { return m_chat; }
    MindChatSourceScope chatSourceScope() const { return m_sourceScope; }
    bool showingOffline() const { return m_showingOffline; }
    // The open notebook's detail could not be had and no offline copy of it is here: nothing of
    // it can show until the service answers (errorMessage() says why).
    bool notebookUnavailable() const { return m_notebookUnavailable; }
    // The open notebook's id cannot be put in any request: it will never open (unavailable too).
    bool notebookUnusable() const { return m_notebookUnusable; }
    std::optional<QDateTime> offlineCachedAt() const { return m_offlineCachedAt; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    // False until the selected notebook's lock state is known and open: nothing of it shows before.
    bool notebookUnlocked() const { return m_notebookUnlocked; }
    // Whether the selected notebook's lock state is known (the service's answer, or offline the
    // last one it gave).
    bool notebookLockKnown() const { return m_notebookLockKnown; }
    QString lastAssistantMessage() const { return m_lastAssistant; }
    std::optional<QString> streamingContent() const { return m_streaming; }
    int outboxPendingCount() const { return m_outboxCount; }
    // The entries refused too often to be sent again, kept for the user to copy or discard.
    QList<MindOutboxEntry> failedOutboxEntries() const;
    void discardOutboxEntry(const QString &id);
    // The copies of unreadable outbox files set aside this session, named once by the banner.
    QStringList outboxSetAsideCopies() const;
    // The captures read back out of those copies and queued again.
    int outboxRecoveredCount() const;
    void acknowledgeOutboxSetAside();
    // The banner's retry: drains the outbox, counts it again and reloads.
    QCoro::Task<void> retryOutbox();
    bool showAddSourcesSheet() const { return m_showAddSources; }
    QString chatInput() const { return m_chatInput; }
    QString newTitle() const { return m_newTitle; }
    MindChatLearningPrefs &learningPrefs() { return m_learning; }

    // Opens a notebook (or the library for none): scope reset, lock checked, detail loaded.
    void selectNotebook(const std::optional<QString> &id);
    // The library scope; a change closes the open notebook and reloads the list.
    void setNotebookScope(Scope scope);
    void setBusy(bool busy);
    // The error row's text; none hides it.
    void setErrorMessage(const std::optional<QString> &message);
    void setStreamingContent(const std::optional<QString> &content);
    void setChatSourceScope(const MindChatSourceScope &scope);
    void setChatInput(const QString &text);
    void setShowAddSourcesSheet(bool show);
    void setNewTitle(const QString &title);

    QCoro::Task<void> reload();
    QCoro::Task<void> loadDetail(QString id);
    QCoro::Task<void> checkNotebookLock(QString id);
    QCoro::Task<void> refreshSources(QString id);
    // The New notebook command: a blank title becomes the untitled one, then the notebook is
    // created, put first in the list and opened.
    QCoro::Task<void> createNotebookFromLibrary();
    QCoro::Task<void> createNotebook();
    // One tick of the processing poll: a quiet refresh while a source of the open notebook is
    // pending or processing, nothing is busy or streaming and no refresh is in flight.
    void pollProcessingSourcesIfNeeded();
    bool refreshInFlight() const { return m_refreshInFlight; }

    // The chat's send, voice input and coverage-gap research. A result is written into the view
    // only while its notebook is the open one; otherwise into that notebook's offline snapshot.
    const MindChatState &chatState() const { return m_chatState; }
    bool chatSendInFlight() const { return m_sendInFlight; }
    // Ends the answer under way; what came of it stays as a local answer.
    void stopChat();
    void setPendingChatAttachments(QList<QByteArray> images, QList<MindChatPDFAttachment> pdfs);
    void setResearchSelected(QSet<QString> urls);
    // The research card's dismiss: no hits and nothing ticked.
    void dismissResearchHits();
    // The clock of the chat and the research waits; the system one by default. Not owned.
    void setFlowClock(MindFlowClock *clock) { m_clock = clock; }
    // The voice capture of the chat; the shared one by default. Not owned.
    void setVoiceCapture(MindChatVoiceCapture *capture);
    // Returns at once while another send is in flight (the research flow's own re-ask excepted).
    QCoro::Task<void> sendChat(
        QString notebookID, std::optional<QString> messageOverride = {}, bool skipCoverageAutoFlow = false);
    QCoro::Task<void> toggleVoiceInput();
    QCoro::Task<void> findSourcesFromChat(QString notebookID, bool autoIngest = false,
        std::optional<QStringList> marketplaceURLs = {}, std::optional<QString> reAskAfterIngest = {});
    QCoro::Task<void> ingestResearchHits(QString notebookID);
    // The created sources' ids; empty on any failure.
    QCoro::Task<QStringList> ingestResearchUrls(
        QString notebookID, QStringList urls, QList<MindClient::ResearchHit> hits);
    QCoro::Task<void> waitForSourcesReady(QString notebookID, QStringList sourceIDs);
    static QStringList pickAutoIngestUrls(
        const QList<MindClient::ResearchHit> &hits, const QStringList &marketplaceURLs);
    // Notebook, source and upload operations, and the panes' callbacks record.
    // How upload waits and network tests are done; the real ones by default.
    void setUploadEnvironment(MindUploadReliability::RetryEnvironment environment)
    {
        m_uploadEnvironment = std::move(environment);
    }
    // Where archived copies of web pages come from; none answers that no copy is available.
    void setWebSnapshotFetcher(MindWebSnapshotFetch fetch) { m_webSnapshot = std::move(fetch); }
    bool showFileImporter() const { return m_showFileImporter; }
    void setShowFileImporter(bool show);
    int uploadDone() const { return m_uploadDone; }
    int uploadTotal() const { return m_uploadTotal; }
    QString sourceText() const { return m_sourceText; }
    void setSourceText(const QString &text);
    std::optional<MindSourceSnapshot> diffOld() const { return m_diffOld; }
    std::optional<MindSourceSnapshot> diffNew() const { return m_diffNew; }
    bool showSourceDiff() const { return m_showSourceDiff; }
    void setShowSourceDiff(bool show);
    QStringList chatMarketplaceUrls() const { return m_chatMarketplaceUrls; }
    void setChatMarketplaceUrls(const QStringList &urls);
    std::optional<MindAddSourcesChannel> addSourcesInitialChannel() const { return m_addSourcesInitialChannel; }
    std::optional<QString> addSourcesInitialPaste() const { return m_addSourcesInitialPaste; }
    // The channel the add-sources sheet opens on, and its paste text; the sheet's dismissal clears both.
    void setAddSourcesInitialChannel(std::optional<MindAddSourcesChannel> channel);
    void clearAddSourcesInitialValues();

    // In team scope the plain reload; else the personal library filtered and sorted.
    QCoro::Task<void> reloadLibrary(
        MindLibraryTab tab, QString query, MindLibrarySort sort, std::optional<QString> folderID);
    QCoro::Task<void> renameNotebook(MindClient::Notebook notebook);
    QCoro::Task<void> deleteNotebook(QString id);
    // The cover fields of a listed notebook, here only; a "stub" status clears the address.
    void patchNotebookCover(
        const QString &id, const std::optional<QString> &coverUrl, const std::optional<QString> &coverStatus);
    QCoro::Task<void> pollNotebookCover(QString id);
    QCoro::Task<void> regenerateNotebookCover(QString id);
    QCoro::Task<void> resetNotebookCover(QString id);
    QCoro::Task<void> uploadNotebookCover(QString id, QString filePath);
    QCoro::Task<void> addSource(QString notebookID);
    QCoro::Task<void> refreshSource(MindClient::Source source);
    QCoro::Task<void> retryFailedSource(MindClient::Source source);
    QCoro::Task<void> showDiff(MindClient::Source source);
    QCoro::Task<void> fetchWebSnapshot(MindClient::Source source);
    void openMarketplacePasteSheet();
    // Uploads the chosen files into `notebookID` one after another, then reloads it and the list.
    // The files that did not arrive stay listed (uploadFailures) until retried or dismissed.
    QCoro::Task<void> uploadFiles(MindFilePick pick, QString notebookID);
    // The failed files of the batches into `notebookID`, oldest first.
    QList<MindUploadFailure> uploadFailures(const QString &notebookID) const;
    // Uploads the failed files of `notebookID` again, and only them.
    QCoro::Task<void> retryFailedUploads(QString notebookID);
    void dismissUploadFailures(const QString &notebookID);
    // A fresh record whose fields run this model's operations while it lives.
    MindDetailPaneCallbacks mindDetailCallbacks();

Q_SIGNALS:
    void changed();
    void outboxPendingCountChanged(int count);

private:
    struct Session
    {
        QString baseURL;
        QString token;
    };
    QCoro::Task<std::optional<Session>> session();
    // The session with the base read again once the token is there; none, silently, without one.
    QCoro::Task<std::optional<Session>> directSession();
    // The session, or "mind.signInRequired" shown when no token can be had.
    QCoro::Task<std::optional<Session>> mindSession();
    // Shows `message` and ends the operation: busy cleared.
    void endWithMessage(const QString &message);
    void showDiffOf(const MindSourceSnapshot &before, const QString &sourceID, const QString &after);
    // Has the service process a source of the open notebook again, then reloads that notebook;
    // with the diff, the text before and after is kept and shown.
    QCoro::Task<void> reprocessInOpenNotebook(MindClient::Source source, bool withDiff);
    static QCoro::Task<MindClient::ListResponse> listForScope(QString baseURL, QString token, Scope scope);
    void applyDetail(const QString &id, const QList<MindClient::Source> &sources);
    // A load that went well clears the message it found when it began; one told meanwhile is
    // newer than the load's answer and stays.
    void clearErrorFoundAtStart(const std::optional<QString> &found);
    // The service answered for the notebook's own record that it has none: the library and its
    // cached lists no longer show it, and the window (in that notebook or the library) says it
    // was deleted elsewhere.
    void forgetGoneNotebook(const QString &id);
    void applyLock(const QString &id, bool locked);
    void patchNotebookLastOpened(const QString &id, const std::optional<QString> &openedAt);
    void startOfflinePack(Session session, QString id);
    void refreshOutboxCount();
    void syncDraftBinding();
    void takeRequestedNotebook();
    void observeNotifications();
    QCoro::Task<void> addSourcesCommand();
    QCoro::Task<void> sourceAdded(QString id);
    QCoro::Task<void> runChatSend(QString id, std::optional<QString> messageOverride, bool skipCoverageAutoFlow);
    bool showsNotebook(const QString &id) const;
    QList<MindClient::ChatMessage> chatOf(const QString &id);
    void setChatOf(const QString &id, const QList<MindClient::ChatMessage> &chat,
        const QList<MindClient::Source> &fallbackSources);
    void saveSnapshotOf(const QString &id, const QList<MindClient::Source> &fallbackSources);
    void resetChatState();

    MindWindowStores m_stores;
    std::function<std::optional<QString>(const QString &)> m_unlockToken;
    std::function<bool()> m_signedIn;
    std::function<QString()> m_personaPrompt;
    MindChatDraftController *m_drafts = nullptr;
    QTimer m_poll;
    MindChatLearningPrefs m_learning;

    QList<MindClient::Notebook> m_notebooks;
    bool m_notebooksKnown = false;
    Scope m_scope = Scope::Personal;
    std::optional<QString> m_selectedID;
    QList<MindClient::Source> m_sources;
    QList<MindClient::ChatMessage> m_chat;
    // The notebook whose sources and chat the view holds; none while they belong to none.
    std::optional<QString> m_contentNotebookID;
    MindChatSourceScope m_sourceScope;
    bool m_showingOffline = false;
    bool m_notebookUnavailable = false;
    bool m_notebookUnusable = false;
    std::optional<QDateTime> m_offlineCachedAt;
    std::optional<QString> m_errorMessage;
    // Numbers the library reloads; an answer of an older one is dropped.
    quint64 m_libraryGeneration = 0;
    bool m_loading = true;
    bool m_busy = false;
    bool m_notebookUnlocked = false;
    bool m_notebookLockKnown = false;
    QString m_lastAssistant;
    std::optional<QString> m_streaming;
    int m_outboxCount = 0;
    QStringList m_outboxSetAside;
    std::optional<QString> m_addSourcesAutoOpenedFor;
    bool m_showAddSources = false;
    QString m_chatInput;
    QString m_newTitle;
    bool m_refreshInFlight = false;
    bool m_started = false;
    MindChatState m_chatState;
    bool m_sendInFlight = false;
    // Ends the answer under way: the user's Stop, its notebook deleted, the model gone.
    std::stop_source m_chatStop;
    QString m_chatNotebookID;
    MindFlowClock *m_clock;
    MindChatVoiceCapture *m_voice;

    MindUploadReliability::RetryEnvironment m_uploadEnvironment;
    MindWebSnapshotFetch m_webSnapshot;
    bool m_showFileImporter = false;
    int m_uploadDone = 0;
    int m_uploadTotal = 0;
    QList<MindUploadFailure> m_uploadFailures;
    QString m_sourceText;
    std::optional<MindSourceSnapshot> m_diffOld;
    std::optional<MindSourceSnapshot> m_diffNew;
    bool m_showSourceDiff = false;
    QStringList m_chatMarketplaceUrls;
    std::optional<MindAddSourcesChannel> m_addSourcesInitialChannel;
    std::optional<QString> m_addSourcesInitialPaste;
};

} // namespace murmela
