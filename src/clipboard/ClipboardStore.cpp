#include "clipboard/ClipboardStore.h"

#include <QPointer>

#include "base/Coro.h"
#include "base/Error.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "platform/Pasteboard.h"
#include "storage/MurmelaSQLiteGate.h"

namespace murmela {

namespace {

ClipboardStore *g_sharedStore = nullptr;

const QString kJoinSeparator = QStringLiteral("\n\n---\n\n");

bool matches(const ClipboardEntry &entry, const QString &q)
{
    if (entry.text.toLower().contains(q))
        return true;
    if (entry.summary && entry.summary->toLower().contains(q))
        return true;
    for (const QString &tag : entry.aiTags)
        if (tag.toLower().contains(q))
            return true;
    return false;
}

QList<ClipboardEntry> keepMatching(const QList<ClipboardEntry> &entries, const QString &q)
{
    QList<ClipboardEntry> kept;
    for (const ClipboardEntry &entry : entries)
        if (matches(entry, q))
            kept.append(entry);
    return kept;
}

// Counts one entry fewer in the facet `counted` finds; a facet that reaches none goes.
template <typename Facet, typename Finds> void countOneFewer(QList<Facet> &facets, Finds counted)
{
    for (qsizetype i = 0; i < facets.size(); ++i) {
        if (!counted(facets.at(i)))
            continue;
        if (--facets[i].count <= 0)
            facets.removeAt(i);
        return;
    }
}

// The list's length: a search's hits are the first pages.
int listLimit(const QString &searchQuery)
{
    return searchQuery.trimmed().isEmpty() ? ClipboardStore::kListLimit : ClipboardStore::kSearchLimit;
}

} // namespace

const QString ClipboardStore::kCaptureFolderID = QStringLiteral("01900000-0000-7000-8000-000000000001");

ClipboardStore::ClipboardStore(
    ClipboardDatabase &database, Pasteboard *pasteboard, ClipboardNoteSaver saveNote, QObject *parent)
    : ClipboardLibraryState(parent)
    , m_database(database)
    , m_pasteboard(pasteboard)
    , m_saveNote(std::move(saveNote))
{
    // At start the gate may be busy with the index for a while; the main thread never waits for it.
    reloadInBackground();
    // After the event that posted it, as its own step.
    NotificationCenter::shared().observe(QStringLiteral("murmela.clipboardDidChange"), this,
        [this](auto &) { QMetaObject::invokeMethod(this, &ClipboardStore::onHistoryChanged, Qt::QueuedConnection); });
}

ClipboardStore::~ClipboardStore()
{
    *m_alive = false;
    if (g_sharedStore == this)
        g_sharedStore = nullptr;
}

ClipboardStore *ClipboardStore::shared()
{
    return g_sharedStore;
}

void ClipboardStore::setShared(ClipboardStore *store)
{
    g_sharedStore = store;
}

QList<ClipboardEntry> ClipboardStore::selectedEntries() const
{
    QList<ClipboardEntry> selected;
    for (const ClipboardEntry &entry : m_entries)
        if (m_selectedIDs.contains(entry.id))
            selected.append(entry);
    return selected;
}

void ClipboardStore::beginBatch()
{
    m_batching = true;
    m_batchAsked = false;
    m_batchFilter = m_filter.id();
    m_batchOrder = m_sortOrder;
}

void ClipboardStore::endBatch(BatchReload mode)
{
    m_batching = false;
    const bool moved = m_batchFilter != m_filter.id() || m_batchOrder != m_sortOrder;
    if (m_batchAsked && moved && mode == BatchReload::now)
        reload();
    else if (m_stale || (m_batchAsked && moved))
        // The rows of the last reload stay listed until the newer ones are read, off the main
        // thread: a window that opens on a changed history opens at once.
        reloadInBackground();
}

void ClipboardStore::reload()
{
    if (m_batching) {
        m_batchAsked = true;
        return;
    }
    // Read on the gate's thread as every reload: the window never waits while the gate's long work
    // (a trim, an index build) holds the lock. The rows listed stay until the newer ones come.
    reloadInBackground();
}

void ClipboardStore::apply(ClipboardSnapshot snapshot, const QString &query)
{
    m_entries = std::move(snapshot.entries);
    m_listedQuery = query;
    m_hasRead = true;
    m_facets = std::move(snapshot.facets);
    m_stats = snapshot.stats;
    m_popoverLists = {std::move(snapshot.pinned), std::move(snapshot.recent)};
    narrowSelection();
}

void ClipboardStore::reloadListing()
{
    // A reload still on its way would bring the rows of the text before.
    ++m_generation;
    m_listingAsked = true;
    if (m_listing)
        return;
    m_listing = true;
    ++m_pendingReloads;
    detach(listingAsync(), QStringLiteral("clipboard search"));
}

QCoro::Task<void> ClipboardStore::listingAsync()
{
    const std::shared_ptr<bool> alive = m_alive;
    // One read at a time: a text typed while one is read is read after it, the ones between never.
    while (m_listingAsked) {
        m_listingAsked = false;
        const quint64 generation = m_generation;
        const QString query = m_searchQuery;
        auto task = m_database.fetchAsync(m_filter, m_sortOrder, query, listLimit(query));
        QList<ClipboardEntry> entries = co_await std::move(task);
        if (!*alive)
            co_return;
        if (generation == m_generation) {
            m_entries = std::move(entries);
            m_listedQuery = query;
            narrowSelection();
        }
    }
    m_listing = false;
    --m_pendingReloads;
}

void ClipboardStore::watch(QObject *viewer)
{
    if (!m_watchers.contains(viewer)) {
        m_watchers.insert(viewer);
        // The connection goes with whichever of the two goes first.
        connect(viewer, &QObject::destroyed, this, [this, viewer] { m_watchers.remove(viewer); });
    }
    if (m_stale)
        reloadInBackground();
}

void ClipboardStore::unwatch(QObject *viewer)
{
    if (m_watchers.remove(viewer))
        disconnect(viewer, &QObject::destroyed, this, nullptr);
}

void ClipboardStore::onHistoryChanged()
{
    if (m_watchers.isEmpty()) {
        m_stale = true;
        return;
    }
    reloadInBackground();
}

void ClipboardStore::reloadInBackground()
{
    m_stale = false;
    ++m_pendingReloads;
    detach(reloadAsync(++m_generation), QStringLiteral("clipboard reload"));
}

QCoro::Task<void> ClipboardStore::reloadAsync(quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString query = m_searchQuery;
    auto task = m_database.snapshotAsync(
        m_filter, m_sortOrder, query, listLimit(query), kFacetApps, kFacetLanguages, {kPopoverPinned, kPopoverRecent});
    ClipboardSnapshot snapshot = co_await std::move(task);
    if (!*alive)
        co_return;
    --m_pendingReloads;
    // A later reload, or an edit of the search, filter or order meanwhile, has the newer rows.
    if (generation != m_generation)
        co_return;
    apply(std::move(snapshot), query);
}

void ClipboardStore::narrowSelection()
{
    QSet<QString> listed;
    for (const ClipboardEntry &entry : m_entries)
        listed.insert(entry.id);
    m_selectedIDs.intersect(listed);
    if (m_pendingSelectID && listed.contains(*m_pendingSelectID)) {
        m_selectedIDs = {*m_pendingSelectID};
        m_pendingSelectID.reset();
    }
    Q_EMIT changed();
}

void ClipboardStore::clearActionMessages()
{
    m_actionMessage.reset();
    m_actionError.reset();
    Q_EMIT changed();
}

void ClipboardStore::forget(const std::function<bool(const ClipboardEntry &)> &goes)
{
    const auto forgotten = [&](const ClipboardEntry &entry) {
        if (!goes(entry))
            return false;
        m_selectedIDs.remove(entry.id);
        return true;
    };
    // Gathered as they go: the predicate runs once an entry.
    QList<ClipboardEntry> gone;
    m_entries.removeIf([&](const ClipboardEntry &entry) {
        if (!forgotten(entry))
            return false;
        gone.append(entry);
        return true;
    });
    m_popoverLists.pinned.removeIf(forgotten);
    m_popoverLists.recent.removeIf(forgotten);
    // The counts of the listed entries that went; the read-back brings those of the rest.
    for (const ClipboardEntry &entry : std::as_const(gone)) {
        m_facets.total = std::max<qint64>(0, m_facets.total - 1);
        if (entry.isPinned)
            m_facets.pinned = std::max<qint64>(0, m_facets.pinned - 1);
        if (entry.useCount > 0)
            m_facets.recentlyUsed = std::max<qint64>(0, m_facets.recentlyUsed - 1);
        if (auto kind = m_facets.byKind.find(entry.contentKind); kind != m_facets.byKind.end() && --*kind <= 0)
            m_facets.byKind.erase(kind);
        if (entry.sourceAppName && !entry.sourceAppName->isEmpty())
            countOneFewer(m_facets.byApp, [&](const ClipboardAppFacet &app) {
                return app.name == *entry.sourceAppName && app.bundle == entry.sourceAppBundle;
            });
        if (entry.detectedLang && !entry.detectedLang->isEmpty())
            countOneFewer(m_facets.byLanguage,
                [&](const ClipboardLanguageFacet &language) { return language.code == *entry.detectedLang; });
        if (entry.collectionID)
            countOneFewer(m_facets.collections,
                [&](const ClipboardCollectionFacet &facet) { return facet.collection.id == *entry.collectionID; });
        m_stats.totalItems = std::max<qint64>(0, m_stats.totalItems - 1);
        m_stats.totalCharacters = std::max<qint64>(0, m_stats.totalCharacters - entry.charCount);
    }
    Q_EMIT changed();
}

void ClipboardStore::storeInBackground(QCoro::Task<bool> write)
{
    detach(awaitWrite(std::move(write)), QStringLiteral("clipboard change"));
    // Queued on the gate after the write: it reads the history as the write left it, and a reload
    // still on its way, read before, is dropped.
    reloadInBackground();
}

QCoro::Task<void> ClipboardStore::awaitWrite(QCoro::Task<bool> write)
{
    const std::shared_ptr<bool> alive = m_alive;
    const bool stored = co_await std::move(write);
    if (!*alive || stored)
        co_return;
    m_actionMessage.reset();
    m_actionError = AppLanguageStore::shared().t(u"clipboard.changeNotSaved");
    Q_EMIT changed();
}

void ClipboardStore::clearAll(bool keepPinned)
{
    m_selectedIDs.clear();
    forget([keepPinned](const ClipboardEntry &entry) { return !keepPinned || !entry.isPinned; });
    storeInBackground(m_database.deleteAllAsync(keepPinned));
}

void ClipboardStore::clearOlderThan(int days)
{
    if (days < 1)
        return;
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-qint64(days) * 86400);
    QSet<QString> old;
    for (const ClipboardEntry &entry : m_entries)
        if (!entry.isPinned && entry.copiedAt < cutoff)
            old.insert(entry.id);
    if (old.isEmpty())
        return;
    forget([&old](const ClipboardEntry &entry) { return old.contains(entry.id); });
    storeInBackground(m_database.deleteEntriesAsync(old));
}

void ClipboardStore::togglePin(const ClipboardEntry &entry)
{
    // `entry` may be one of the listed entries, which the patch below changes.
    const QString id = entry.id;
    const bool pinned = !entry.isPinned;
    const auto patch = [&](QList<ClipboardEntry> &entries) {
        for (ClipboardEntry &listed : entries)
            if (listed.id == id)
                listed.isPinned = pinned;
    };
    bool listed = false;
    for (const ClipboardEntry &shown : std::as_const(m_entries))
        listed = listed || (shown.id == id && shown.isPinned != pinned);
    patch(m_entries);
    if (listed)
        m_facets.pinned = std::max<qint64>(0, m_facets.pinned + (pinned ? 1 : -1));
    // The popover's groups: pinned first, newest first in each; the read-back trims them.
    const auto moved = [&](QList<ClipboardEntry> &from, QList<ClipboardEntry> &to) {
        for (qsizetype i = 0; i < from.size(); ++i) {
            if (from.at(i).id != id)
                continue;
            ClipboardEntry entry = from.takeAt(i);
            entry.isPinned = pinned;
            qsizetype at = 0;
            while (at < to.size() && to.at(at).copiedAt >= entry.copiedAt)
                ++at;
            to.insert(at, std::move(entry));
            return;
        }
    };
    if (pinned)
        moved(m_popoverLists.recent, m_popoverLists.pinned);
    else
        moved(m_popoverLists.pinned, m_popoverLists.recent);
    // Unpinned, it leaves the pinned entries' list but stays in the history and its counts.
    if (m_filter.kind() == ClipboardSidebarFilter::Kind::Pinned && !pinned) {
        m_entries.removeIf([&id](const ClipboardEntry &shown) { return shown.id == id; });
        m_selectedIDs.remove(id);
    }
    Q_EMIT changed();
    storeInBackground(m_database.setPinnedAsync(id, pinned));
}

void ClipboardStore::countUse(const QString &id)
{
    // `id` may be one of the listed entries', which the patch below changes.
    const QString used = id;
    bool firstUse = false;
    const auto patch = [&](QList<ClipboardEntry> &entries, bool counted) {
        for (ClipboardEntry &listed : entries) {
            if (listed.id != used)
                continue;
            firstUse = firstUse || (counted && listed.useCount == 0 && !listed.isSensitive);
            ++listed.useCount;
        }
    };
    patch(m_entries, true);
    patch(m_popoverLists.pinned, false);
    patch(m_popoverLists.recent, false);
    if (firstUse)
        ++m_facets.recentlyUsed;
    Q_EMIT changed();
    storeInBackground(m_database.incrementUseCountAsync(used));
}

void ClipboardStore::deleteSelected()
{
    const QSet<QString> selected = m_selectedIDs;
    if (selected.isEmpty())
        return;
    m_selectedIDs.clear();
    forget([&selected](const ClipboardEntry &entry) { return selected.contains(entry.id); });
    storeInBackground(m_database.deleteEntriesAsync(selected));
}

void ClipboardStore::copySelectedJoined()
{
    QStringList texts;
    for (const ClipboardEntry &entry : selectedEntries())
        texts.append(entry.text);
    const QString joined = texts.join(kJoinSeparator);
    if (joined.isEmpty() || !m_pasteboard)
        return;
    m_pasteboard->setText(joined);
}

std::unique_ptr<ClipboardExportFile> ClipboardStore::exportSelectedOrAll() const
{
    const QList<ClipboardEntry> selected = selectedEntries();
    const std::optional<QByteArray> document = ClipboardDatabase::exportJSON(selected.isEmpty() ? m_entries : selected);
    if (!document)
        return nullptr;
    auto file = std::make_unique<ClipboardExportFile>();
    if (!file->write(*document))
        return nullptr;
    return file;
}

std::optional<QString> ClipboardStore::collectionName(const ClipboardEntry &entry) const
{
    if (!entry.collectionID)
        return std::nullopt;
    for (const ClipboardCollectionFacet &facet : m_facets.collections) {
        if (facet.collection.id != *entry.collectionID)
            continue;
        return facet.collection.name.isEmpty() ? ClipboardCollection::nameFromSlug(facet.collection.slug)
                                               : facet.collection.name;
    }
    return std::nullopt;
}

void ClipboardStore::saveAsNote(const ClipboardEntry &entry)
{
    // A second click while the first is on its way would make the note twice.
    if (m_savingAsNote.contains(entry.id))
        return;
    m_actionMessage.reset();
    m_actionError.reset();
    if (!m_saveNote) {
        m_actionError = AppLanguageStore::shared().t(u"clipboard.noteNotSaved");
        Q_EMIT changed();
        return;
    }
    m_savingAsNote.insert(entry.id);
    Q_EMIT changed();
    detach(awaitNote(entry.id, m_saveNote(entry.text)), QStringLiteral("clipboard note"));
}

QCoro::Task<void> ClipboardStore::awaitNote(QString id, QCoro::Task<std::optional<QString>> saving)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QString> error = AppLanguageStore::shared().t(u"clipboard.noteNotSaved");
    try {
        error = co_await std::move(saving);
    } catch (const std::exception &) {
        // Told below as not saved; the entry stays in the history.
    }
    if (!*alive)
        co_return;
    m_savingAsNote.remove(id);
    if (error)
        m_actionError = *error;
    else
        m_actionMessage = AppLanguageStore::shared().t(u"clipboard.savedToNote");
    Q_EMIT changed();
}

QCoro::Task<void> ClipboardStore::translateText(QString text, QString targetLanguage)
{
    if (!m_cloud.isLoggedIn || !m_cloud.accessToken)
        co_return;
    QPointer<ClipboardStore> self(this);
    m_isTranslating = true;
    m_translateError.reset();
    Q_EMIT changed();
    if (!m_cloud.isLoggedIn()) {
        m_translateError = AppLanguageStore::shared().t(u"notify.commandSignIn.body");
        m_isTranslating = false;
        Q_EMIT changed();
        co_return;
    }
    const QString baseURL = m_cloud.baseURL ? m_cloud.baseURL() : QString();
    std::optional<ClipboardTranslateService::Result> result;
    std::optional<QString> error;
    try {
        auto tokenTask = m_cloud.accessToken(baseURL);
        const QString token = co_await std::move(tokenTask);
        auto translation = ClipboardTranslateService::translate(text, targetLanguage, baseURL, token);
        result = co_await std::move(translation);
    } catch (const std::exception &failure) {
        error = describe(failure);
    }
    if (!self)
        co_return;
    if (result)
        m_translateResult = std::move(result);
    m_translateError = error;
    m_isTranslating = false;
    Q_EMIT changed();
}

QCoro::Task<void> ClipboardStore::sendToMind(ClipboardEntry entry, QString notebookID)
{
    if (!m_cloud.isLoggedIn || !m_cloud.accessToken)
        co_return;
    if (!m_cloud.saveToMind) {
        // No knowledge-base client connected: say that nothing was sent rather than stay silent.
        m_actionMessage.reset();
        m_actionError = AppLanguageStore::shared().t(u"clipboard.mindUnavailable");
        Q_EMIT changed();
        co_return;
    }
    QPointer<ClipboardStore> self(this);
    m_isSendingToMind = true;
    m_actionError.reset();
    m_actionMessage.reset();
    Q_EMIT changed();
    if (!m_cloud.isLoggedIn()) {
        m_actionError = AppLanguageStore::shared().t(u"notify.commandSignIn.body");
        m_isSendingToMind = false;
        Q_EMIT changed();
        co_return;
    }
    auto send = m_cloud.saveToMind(notebookID, entry.text.trimmed());
    const ClipboardMindResult result = co_await std::move(send);
    if (!self)
        co_return;
    // Only what the capture road answered is said: saved, queued, held for the user with what to
    // do, or kept nowhere.
    const QString notice
        = result.notice.isEmpty() ? AppLanguageStore::shared().t(u"mind.saveToMindQueued") : result.notice;
    switch (result.outcome) {
    case ClipboardMindOutcome::Saved:
        m_actionMessage = AppLanguageStore::shared().t(u"clipboard.sentToMind");
        break;
    case ClipboardMindOutcome::Queued:
        m_actionMessage = notice;
        break;
    case ClipboardMindOutcome::Held:
        m_actionError = notice;
        break;
    case ClipboardMindOutcome::NotQueued:
        m_actionError = AppLanguageStore::shared().t(u"mind.saveToMindNotQueuedBody");
        break;
    }
    m_isSendingToMind = false;
    Q_EMIT changed();
}

QCoro::Task<void> ClipboardStore::translatePasteboard(QString targetLanguage)
{
    const QString text = m_pasteboard ? m_pasteboard->text().trimmed() : QString();
    if (text.isEmpty()) {
        m_translateError = AppLanguageStore::shared().t(u"clipboard.noClipboardText");
        Q_EMIT changed();
        co_return;
    }
    auto task = translateText(text, targetLanguage);
    co_await std::move(task);
}

void ClipboardStore::clearTranslateState()
{
    m_translateResult.reset();
    m_translateError.reset();
    m_isTranslating = false;
    Q_EMIT changed();
}

QCoro::Task<QList<ClipboardEntry>> ClipboardStore::recentUnpinnedForPopover(int limit) const
{
    ClipboardDatabase *database = &m_database;
    auto read = MurmelaSQLiteGate::awaitSync([database, limit] { return database->recentUnpinned(limit); });
    co_return co_await std::move(read);
}

QCoro::Task<QList<ClipboardEntry>> ClipboardStore::pinnedForPopover(int limit) const
{
    auto read = m_database.fetchAsync(ClipboardSidebarFilter::pinned(), ClipboardSortOrder::Newest, QString(), limit);
    co_return co_await std::move(read);
}

void ClipboardStore::copyText(const QString &text)
{
    if (m_pasteboard && !text.isEmpty())
        m_pasteboard->setText(text);
}

QString ClipboardStore::pasteboardText() const
{
    return m_pasteboard ? m_pasteboard->text() : QString();
}

void ClipboardStore::deleteEntry(const QString &id)
{
    // `id` may be one of the listed entries', which the forgetting removes.
    const QString gone = id;
    m_selectedIDs.remove(gone);
    forget([&gone](const ClipboardEntry &entry) { return entry.id == gone; });
    storeInBackground(m_database.deleteEntriesAsync({gone}));
}

ClipboardStore::PopoverLists ClipboardStore::filteredPopoverEntries(
    const QList<ClipboardEntry> &pinned, const QList<ClipboardEntry> &recent, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return {pinned, recent};
    return {keepMatching(pinned, q), keepMatching(recent, q)};
}

} // namespace murmela

#include "moc_ClipboardStore.cpp"
