#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardEntry.h"
#include "clipboard/ClipboardExportFile.h"
#include "clipboard/translate/ClipboardTranslateService.h"
#include "clipboard/ClipboardLibraryState.h"

namespace murmela {

class Pasteboard;

// Saves a text as a note in the notes' capture folder, off the main thread; answers the error to
// show when it was not saved, none once the notes store has it.
using ClipboardNoteSaver = std::function<QCoro::Task<std::optional<QString>>(QString text)>;

// What the cloud actions need of the account.
// What became of an entry handed to the knowledge base.
enum class ClipboardMindOutcome {
    Saved, // the service took it as a source
    Queued, // kept in the outbox, sent once the service can be reached
    Held, // kept, but Mind refused it, asks for a sign-in or may have it: the notice says what to do
    NotQueued, // neither: nothing was kept
};

struct ClipboardMindResult
{
    ClipboardMindOutcome outcome = ClipboardMindOutcome::NotQueued;
    // What the capture road told of an entry it kept; empty where its own sentence is enough.
    QString notice;
};

struct ClipboardCloudAccess
{
    std::function<bool()> isLoggedIn;
    std::function<QString()> baseURL;
    // Throws when no valid token can be had.
    std::function<QCoro::Task<QString>(QString baseURL)> accessToken;
    // Hands a text to the knowledge base's capture road for `notebookID` and answers what became of
    // it. Empty while the application has no knowledge-base client: nothing is sent.
    std::function<QCoro::Task<ClipboardMindResult>(QString notebookID, QString text)> saveToMind;
};

// The clipboard state that the library window and the popover share: what is listed, its counts,
// the search, filter, order and selection, and the actions on entries. It reloads on
// "murmela.clipboardDidChange". Main thread only.
class ClipboardStore final : public ClipboardLibraryState
{
    Q_OBJECT

public:
    static constexpr int kListLimit = 2000;
    // A search lists the best this many: the list's first pages, found through the index.
    static constexpr int kSearchLimit = 100;
    static constexpr int kFacetApps = 12;
    static constexpr int kFacetLanguages = 8;
    // The popover's short lists: the newest pinned entries and the newest unpinned ones.
    static constexpr int kPopoverPinned = 5;
    static constexpr int kPopoverRecent = 6;
    // The notes folder that receives captured text.
    static const QString kCaptureFolderID;

    struct PopoverLists
    {
        QList<ClipboardEntry> pinned;
        QList<ClipboardEntry> recent;
    };

    // Its first reload runs on the gate's thread: until it is applied the lists are empty.
    ClipboardStore(
        ClipboardDatabase &database, Pasteboard *pasteboard, ClipboardNoteSaver saveNote, QObject *parent = nullptr);
    ~ClipboardStore() override;

    // The application's store, once the launch made it; null before.
    static ClipboardStore *shared();
    static void setShared(ClipboardStore *store);

    const QList<ClipboardEntry> &entries() const { return m_entries; }
    const ClipboardFacets &facets() const { return m_facets; }
    const ClipboardStats &stats() const { return m_stats; }
    // The popover's short lists as the last reload read them; a search leaves them as they are.
    const PopoverLists &popoverLists() const { return m_popoverLists; }
    QString searchQuery() const { return m_searchQuery; }
    // The search text the listed entries were read for: the one before an edit until the edit's
    // rows come.
    QString listedQuery() const { return m_listedQuery; }
    // False until the first reload's rows come: empty lists before it do not mean an empty history.
    bool hasRead() const { return m_hasRead; }
    void setSearchQuery(const QString &query) { m_searchQuery = query; }
    std::optional<QString> pendingSelectID() const { return m_pendingSelectID; }
    void setPendingSelectID(const std::optional<QString> &id) { m_pendingSelectID = id; }
    std::optional<QString> actionMessage() const { return m_actionMessage; }
    std::optional<QString> actionError() const { return m_actionError; }
    // Both lines go, as the library does a while after a confirmation.
    void clearActionMessages();
    // The store the library deletes through.
    ClipboardDatabase &db() { return m_database; }
    // The listed entries that are selected, in list order.
    QList<ClipboardEntry> selectedEntries() const;

    ClipboardSidebarFilter filter() const override { return m_filter; }
    void setFilter(const ClipboardSidebarFilter &filter) override { m_filter = filter; }
    ClipboardSortOrder sortOrder() const override { return m_sortOrder; }
    void setSortOrder(ClipboardSortOrder order) override { m_sortOrder = order; }
    QSet<QString> selectedIDs() const override { return m_selectedIDs; }
    void setSelectedIDs(const QSet<QString> &ids) override { m_selectedIDs = ids; }
    // Reads on the gate's thread (see reloadInBackground()); the rows listed stay until then.
    void reload() override;
    // While a view that shows the list or the popover's lists watches, a change of the history
    // reloads, off the main thread; without one the next watcher's arrival does.
    // A viewer that goes stops watching by itself.
    void watch(QObject *viewer);
    void unwatch(QObject *viewer);
    bool isWatched() const { return !m_watchers.isEmpty(); }
    // The history changed while nothing watched: the next watcher reloads.
    bool isStale() const { return m_stale; }
    // A reload on the gate's thread, applied when it is still the latest; a change in the middle
    // of one starts another.
    void reloadInBackground();
    // Between the two, reload() only notes that it was asked; the end reloads once, when the
    // filter or order changed meanwhile, or (when asked so) when the history changed while
    // nothing watched.
    enum class BatchReload { now, inBackground };
    void beginBatch();
    void endBatch(BatchReload mode = BatchReload::now);
    // Reloads started in the background that have not been applied or dropped yet.
    int pendingReloads() const { return m_pendingReloads; }
    // The listing alone, for a new search text: the counts and figures are the whole history's
    // and do not change with it. Read on the gate's thread; while one is read, edits only note
    // that they were made, and the newest text is read once it is back. Its rows are applied when
    // no other reload came after them.
    void reloadListing();

    // The changes below show at once in the lists, counts and selection; the write and the
    // read-back run on the gate's thread, the newest read wins. A write that fails is told in
    // actionError() and the read-back shows the history as stored.
    void clearAll(bool keepPinned);
    // The listed unpinned entries copied more than `days` days ago go; below 1 nothing does.
    void clearOlderThan(int days);
    void togglePin(const ClipboardEntry &entry);
    // One use of the entry, as an insertion of its text counts it.
    void countUse(const QString &id);
    // The selected entries go and the selection empties.
    void deleteSelected();
    // The selected texts as one, parted by a rule, on the clipboard as our own write.
    void copySelectedJoined();
    // The selected entries, or every listed one, in a private temporary file; none on failure.
    std::unique_ptr<ClipboardExportFile> exportSelectedOrAll() const;
    std::optional<QString> collectionName(const ClipboardEntry &entry) const;
    // Hands the text to the notes store and says "saved" only once it answered so; the main
    // thread does not wait for the answer. A click while the entry's save is on its way does nothing.
    void saveAsNote(const ClipboardEntry &entry);

    // Without access (the application is going) the cloud actions change nothing.
    void setCloudAccess(ClipboardCloudAccess access) { m_cloud = std::move(access); }
    // The result lands in translateResult(), a problem in translateError().
    QCoro::Task<void> translateText(QString text, QString targetLanguage);
    // The clipboard's text, trimmed.
    QCoro::Task<void> translatePasteboard(QString targetLanguage);
    void clearTranslateState();
    // The entry's text as a source of the notebook; the outcome in actionMessage()/actionError().
    QCoro::Task<void> sendToMind(ClipboardEntry entry, QString notebookID);
    bool isSendingToMind() const { return m_isSendingToMind; }
    const std::optional<ClipboardTranslateService::Result> &translateResult() const { return m_translateResult; }
    bool isTranslating() const { return m_isTranslating; }
    std::optional<QString> translateError() const { return m_translateError; }

    // The newest unpinned entries for the popover, read on the gate's thread.
    QCoro::Task<QList<ClipboardEntry>> recentUnpinnedForPopover(int limit) const;
    // The newest pinned entries for the popover, read on the gate's thread.
    QCoro::Task<QList<ClipboardEntry>> pinnedForPopover(int limit) const;
    // The entry's text on the clipboard as our own write: no new entry, no use counted.
    void copyText(const QString &text);
    // The clipboard's text now; empty without a clipboard or text on it.
    QString pasteboardText() const;
    // Takes it off the lists and the selection at once; see clearAll().
    void deleteEntry(const QString &id);
    // Entries whose text, summary or a tag holds the trimmed query, letter case ignored.
    static PopoverLists filteredPopoverEntries(
        const QList<ClipboardEntry> &pinned, const QList<ClipboardEntry> &recent, const QString &query);

Q_SIGNALS:
    void changed();

private:
    // Keeps the selected ids that are listed and takes a pending id once it is; then announces.
    void narrowSelection();
    void apply(ClipboardSnapshot snapshot, const QString &query);
    QCoro::Task<void> reloadAsync(quint64 generation);
    QCoro::Task<void> listingAsync();
    void onHistoryChanged();
    // Drops the entries `goes` picks from the lists, counts and selection held in memory.
    void forget(const std::function<bool(const ClipboardEntry &)> &goes);
    // Waits for a change queued on the gate, with the read-back queued after it.
    void storeInBackground(QCoro::Task<bool> write);
    QCoro::Task<void> awaitWrite(QCoro::Task<bool> write);
    QCoro::Task<void> awaitNote(QString id, QCoro::Task<std::optional<QString>> saving);

    ClipboardDatabase &m_database;
    Pasteboard *m_pasteboard;
    ClipboardNoteSaver m_saveNote;
    QList<ClipboardEntry> m_entries;
    ClipboardFacets m_facets;
    ClipboardStats m_stats;
    PopoverLists m_popoverLists;
    QString m_searchQuery;
    QString m_listedQuery;
    ClipboardSidebarFilter m_filter = ClipboardSidebarFilter::all();
    ClipboardSortOrder m_sortOrder = ClipboardSortOrder::Newest;
    QSet<QString> m_selectedIDs;
    std::optional<QString> m_pendingSelectID;
    std::optional<QString> m_actionMessage;
    std::optional<QString> m_actionError;
    ClipboardCloudAccess m_cloud;
    std::optional<ClipboardTranslateService::Result> m_translateResult;
    bool m_isTranslating = false;
    std::optional<QString> m_translateError;
    bool m_isSendingToMind = false;
    QSet<QString> m_savingAsNote;
    QSet<const QObject *> m_watchers;
    // The history changed while nothing watched.
    bool m_stale = false;
    bool m_hasRead = false;
    // Each reload's number: only the latest one's result is taken.
    quint64 m_generation = 0;
    int m_pendingReloads = 0;
    // A listing is being read; another was asked for meanwhile.
    bool m_listing = false;
    bool m_listingAsked = false;
    bool m_batching = false;
    bool m_batchAsked = false;
    QString m_batchFilter;
    ClipboardSortOrder m_batchOrder = ClipboardSortOrder::Newest;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace murmela
