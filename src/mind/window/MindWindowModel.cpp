/*
 * Keeps the state a Mind window shows (notebook list, selection, lock, sources, chat, outbox
 * count) and tells the view through changed(). The constructor wires the notifications; start()
 * begins polling and the first reload. Selecting a notebook asks for its lock, and content is
 * loaded by loadDetail once the notebook counts as open. Lists and details come from the service,
 * with the local stores filling in before or instead of an answer. The window may close or the
 * selection may move during an await, so coroutines that go on to use members check a QPointer,
 * and results for one notebook are compared with m_selectedID before they reach the view.
 */
#include "mind/window/MindWindowModel.h"

#include <QPointer>

#include "base/Coro.h"
#include "base/Error.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/capture/MindCaptureIngest.h"
#include "mind/chat/MindChatDraftController.h"
#include "mind/client/MindClient.h"
#include "mind/client/MindHttp.h"
#include "mind/MindHost.h"
#include "mind/chat/MindChatVoiceCapture.h"
#include "mind/stores/MindLocalStores.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindOutbox.h"
#include "mind/window/MindAutoTagger.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace {

QString windowText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Both states mean that the service is still working on the source. One such source keeps the poll
// asking; any other status counts as finished.
bool isProcessing(const MindClient::Source &source)
{
    return source.status == QLatin1String("processing") || source.status == QLatin1String("pending");
}

const QString kNotebookRequested = QStringLiteral("murmela.mind.notebookRequested");

// One slot for the whole process: a requested id waits here until a started window takes it, and a
// second request made before that replaces the first.
std::optional<QString> &requestedNotebook()
{
    static std::optional<QString> requested;
    return requested;
}

} // namespace

// The id is stored before the post, because the observers read the slot and get nothing in the
// notification itself. If no window has started yet, the id stays for start() to pick up.
void MindWindowModel::requestNotebook(const QString &id)
{
    requestedNotebook() = id;
    NotificationCenter::shared().post(kNotebookRequested);
}

QCoro::Task<MindClient::ListResponse> MindWindowModel::listForScope(QString baseURL, QString token, Scope scope)
{
    if (scope == Scope::Team)
        return MindClient::listTeamNotebooks(std::move(baseURL), std::move(token));
    std::optional<QString> all = QStringLiteral("all");
    std::optional<QString> recent = QStringLiteral("recent");
    return MindClient::listNotebooks(std::move(baseURL), std::move(token), all, std::nullopt, recent, std::nullopt);
}

// Points at the process-wide stores; the window does not own them.
MindWindowStores MindWindowStores::shared()
{
    return {&MindOfflineCache::shared(), &MindOutbox::shared(), &MindCache::shared(), &MindOfflinePackStore::shared(),
        &MindSourceSnapshotStore::shared()};
}

// The default callbacks answer no: without an unlock token a locked notebook stays shut, and while
// signed out a main window refresh starts no reload. The poll timer is set up here but runs only
// from start() on.
MindWindowModel::MindWindowModel(MindWindowStores stores, QObject *parent)
    : QObject(parent)
    , m_stores(stores)
    , m_unlockToken([](const QString &) { return std::optional<QString>(); })
    , m_signedIn([] { return false; })
    , m_clock(&MindFlowClock::system())
    , m_voice(&MindChatVoiceCapture::shared())
{
    m_chatState.recordingVoice = m_voice->isRecording();
    m_poll.setInterval(kPollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &MindWindowModel::pollProcessingSourcesIfNeeded);
    observeNotifications();
}

void MindWindowModel::observeNotifications()
{
    NotificationCenter &center = NotificationCenter::shared();
    // Before start() the request is left in its slot, since start() takes it itself.
    center.observe(kNotebookRequested, this, [this](const QVariantMap &) {
        if (m_started)
            takeRequestedNotebook();
    });
    center.observe(QLatin1String(kNewNotebookCommand), this,
        [this](const QVariantMap &) { detach(createNotebookFromLibrary(), QStringLiteral("Mind new notebook")); });
    center.observe(QLatin1String(kAddSourcesCommand), this,
        [this](const QVariantMap &) { detach(addSourcesCommand(), QStringLiteral("Mind add sources")); });
    // Any writer of the outbox posts this, not only the store this window reads.
    center.observe(QLatin1String(kOutboxChanged), this, [this](const QVariantMap &) { refreshOutboxCount(); });
    center.observe(QLatin1String(kMainWindowRefresh), this, [this](const QVariantMap &) {
        if (m_signedIn())
            detach(reload(), QStringLiteral("Mind library load"));
    });
    center.observe(QLatin1String(kSourceAdded), this, [this](const QVariantMap &userInfo) {
        const QVariant id = userInfo.value(QStringLiteral("notebookID"));
        // Without a usable notebook id only the list is loaded again. With one, the notebook is
        // selected as well; sourceAdded then loads its detail, because selectNotebook does nothing
        // when that notebook is already the selected one.
        if (id.typeId() != QMetaType::QString) {
            detach(reload(), QStringLiteral("Mind library load"));
            return;
        }
        selectNotebook(id.toString());
        detach(sourceAdded(id.toString()), QStringLiteral("Mind source added"));
    });
}

QCoro::Task<void> MindWindowModel::addSourcesCommand()
{
    QPointer guard(this);
    if (!m_selectedID) {
        auto pendingCreateNotebookFromLibrary = createNotebookFromLibrary();
        co_await std::move(pendingCreateNotebookFromLibrary);
        if (!guard)
            co_return;
    }
    // Checked again after the await: a creation that failed leaves no selection, and then no sheet
    // opens.
    if (m_selectedID && m_notebookUnlocked)
        setShowAddSourcesSheet(true);
}

QCoro::Task<void> MindWindowModel::sourceAdded(QString id)
{
    QPointer guard(this);
    auto pendingLoadDetail = loadDetail(id);
    co_await std::move(pendingLoadDetail);
    if (guard) {
        auto pendingReload = reload();
        co_await std::move(pendingReload);
    }
}

void MindWindowModel::takeRequestedNotebook()
{
    // The exchange empties the slot, so a request is taken once even when several windows hear the
    // notification.
    if (auto id = std::exchange(requestedNotebook(), std::nullopt))
        selectNotebook(*id);
}

bool MindWindowModel::hasOfflinePack(const QString &id) const
{
    return m_stores.packs && m_stores.packs->hasPack(id);
}

MindWindowModel::~MindWindowModel()
{
    // The answer's connection closes with the window.
    m_chatStop.request_stop();
    NotificationCenter::shared().stopObserving(this);
    // The microphone never stays on after the window has gone.
    if (m_voice->isRecording())
        m_voice->cancel();
    if (m_drafts)
        m_drafts->unbind();
}

// The outbox count is refreshed first because the last step depends on it. m_started is set before
// the requested notebook is taken, so from here on the notification handler deals with new
// requests.
void MindWindowModel::start()
{
    refreshOutboxCount();
    syncDraftBinding();
    m_poll.start();
    m_started = true;
    detach(reload(), QStringLiteral("Mind library load"));
    takeRequestedNotebook();
    // Captures waiting since the window was last open go now; each saved one reloads as it lands.
    if (m_outboxCount > 0) {
        // The coroutine uses nothing of the window, so the drain goes on if the window closes
        // meanwhile.
        detach(
            []() -> QCoro::Task<void> {
                auto pendingDrainOutbox = MindCaptureIngest::drainOutbox();
                co_await std::move(pendingDrainOutbox);
            }(),
            QStringLiteral("Mind outbox drain"));
    }
}

// Looks in the list now held, so it can be empty although m_selectedID is set, for instance when
// the selected id is not in the current scope's list.
std::optional<MindClient::Notebook> MindWindowModel::selectedNotebook() const
{
    if (!m_selectedID)
        return std::nullopt;
    for (const MindClient::Notebook &notebook : m_notebooks) {
        if (notebook.id == *m_selectedID)
            return notebook;
    }
    return std::nullopt;
}

QList<MindOutboxEntry> MindWindowModel::failedOutboxEntries() const
{
    QList<MindOutboxEntry> failed;
    for (const MindOutboxEntry &entry : m_stores.outbox->load()) {
        if (MindOutbox::hasFailed(entry))
            failed.append(entry);
    }
    return failed;
}

void MindWindowModel::discardOutboxEntry(const QString &id)
{
    m_stores.outbox->remove(id);
    refreshOutboxCount();
}

QCoro::Task<void> MindWindowModel::retryOutbox()
{
    QPointer<MindWindowModel> self(this);
    auto pendingDrainOutbox = MindCaptureIngest::drainOutbox();
    co_await std::move(pendingDrainOutbox);
    if (!self)
        co_return;
    // Counted again even when signed out, since the drain may have changed the outbox; the list
    // needs a session and is loaded only when signed in.
    refreshOutboxCount();
    if (m_signedIn()) {
        auto pendingReload = reload();
        co_await std::move(pendingReload);
    }
}

QStringList MindWindowModel::outboxSetAsideCopies() const
{
    return m_stores.outbox->setAsideCopies();
}

int MindWindowModel::outboxRecoveredCount() const
{
    return m_stores.outbox->recoveredCount();
}

void MindWindowModel::acknowledgeOutboxSetAside()
{
    m_stores.outbox->acknowledgeSetAside();
}

// Stays silent when neither value changed, so it can be called on every outbox notification. A
// count that stays at 2 while a new set-aside copy appears still sends both signals.
void MindWindowModel::refreshOutboxCount()
{
    const int count = m_stores.outbox->count();
    const QStringList setAside = m_stores.outbox->setAsideCopies();
    if (count == m_outboxCount && setAside == m_outboxSetAside)
        return;
    m_outboxCount = count;
    m_outboxSetAside = setAside;
    Q_EMIT outboxPendingCountChanged(count);
    Q_EMIT changed();
}

// Has to run after each change of m_selectedID, so that learning state and drafts follow the
// notebook in view. The restore callback holds a QPointer because the controller keeps it beyond
// this call.
void MindWindowModel::syncDraftBinding()
{
    m_learning.bind(m_selectedID);
    if (!m_drafts)
        return;
    QPointer guard(this);
    m_drafts->bind(
        m_selectedID,
        [guard](const QString &restored) {
            if (guard)
                guard->setChatInput(restored);
        },
        [] {});
}

// Moves the window to another notebook, or to the library when id is empty. What belonged to the
// old one is dropped and the lock state is worked out before changed() is sent, so the view does
// not see a mix of two notebooks. The requests start last.
void MindWindowModel::selectNotebook(const std::optional<QString> &id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    m_sourceScope.clear();
    // An id no request can carry (".." from the service) never opens: nothing is asked for it.
    m_notebookUnusable = id && !MindHttp::isUsableSegment(*id);
    m_notebookUnavailable = m_notebookUnusable;
    // What went wrong in one notebook is not the next one's, nor the library's; being signed out is.
    if (m_errorMessage && *m_errorMessage != windowText(u"mind.signInRequired"))
        m_errorMessage.reset();
    if (m_contentNotebookID != id) {
        // The view never shows one notebook's sources and chat under another's name.
        m_sources.clear();
        m_chat.clear();
        m_lastAssistant.clear();
        m_contentNotebookID.reset();
        m_showingOffline = false;
        m_offlineCachedAt.reset();
        resetChatState();
    }
    m_showAddSources = false;
    // Nothing of a notebook opens before its lock state is known: the last answer the service
    // gave holds until the new one comes; a notebook never seen stays shut until then, and its
    // content is asked for once the answer says it is open.
    const std::optional<bool> lastLocked = id ? m_stores.offlineCache->lastKnownLocked(*id) : std::nullopt;
    m_notebookLockKnown = lastLocked.has_value();
    // Three cases: last seen open gives open; last seen locked gives open only with an unlock
    // token; never seen gives shut, with m_notebookLockKnown false so that the view can tell it
    // from locked.
    m_notebookUnlocked = lastLocked && (!*lastLocked || m_unlockToken(*id).has_value());
    // m_selectedID is the new id by now, so text restored through setChatInput is filed under the
    // right notebook.
    syncDraftBinding();
    Q_EMIT changed();
    if (id && !m_notebookUnusable) {
        detach(checkNotebookLock(*id), QStringLiteral("Mind notebook lock"));
        // A notebook last known as open loads at once, beside the lock check. If the check agrees,
        // applyLock sees no change and does not load a second time; a shut notebook is loaded by
        // applyLock when it opens.
        if (m_notebookUnlocked)
            detach(loadDetail(*id), QStringLiteral("Mind notebook load"));
    }
}

void MindWindowModel::setNotebookScope(Scope scope)
{
    if (scope == m_scope)
        return;
    m_scope = scope;
    // The selection belongs to the old scope's list. A reload still under way for that scope sees
    // that m_scope has changed and drops its answer.
    selectNotebook(std::nullopt);
    Q_EMIT changed();
    detach(reload(), QStringLiteral("Mind library load"));
}

void MindWindowModel::setBusy(bool busy)
{
    m_busy = busy;
    Q_EMIT changed();
}

void MindWindowModel::setErrorMessage(const std::optional<QString> &message)
{
    m_errorMessage = message;
    Q_EMIT changed();
}

void MindWindowModel::setStreamingContent(const std::optional<QString> &content)
{
    m_streaming = content;
    Q_EMIT changed();
}

void MindWindowModel::setChatSourceScope(const MindChatSourceScope &scope)
{
    m_sourceScope = scope;
    Q_EMIT changed();
}

void MindWindowModel::setChatInput(const QString &text)
{
    m_chatInput = text;
    // The draft is stored with the selected notebook, so m_selectedID must be current whenever
    // this is called.
    if (m_drafts)
        m_drafts->updateChatDraft(text, m_selectedID);
    Q_EMIT changed();
}

void MindWindowModel::setShowAddSourcesSheet(bool show)
{
    // Locked means locked: no sheet opens over the lock.
    m_showAddSources = show && (!m_selectedID || m_notebookUnlocked);
    Q_EMIT changed();
}

void MindWindowModel::setAddSourcesInitialChannel(std::optional<MindAddSourcesChannel> channel)
{
    m_addSourcesInitialChannel = channel;
    Q_EMIT changed();
}

void MindWindowModel::clearAddSourcesInitialValues()
{
    m_addSourcesInitialChannel.reset();
    m_addSourcesInitialPaste.reset();
    Q_EMIT changed();
}

void MindWindowModel::setNewTitle(const QString &title)
{
    m_newTitle = title;
    if (m_drafts)
        m_drafts->updateNewTitleDraft(title);
    Q_EMIT changed();
}

QCoro::Task<void> MindWindowModel::createNotebookFromLibrary()
{
    // createNotebook does nothing for a blank title, so the library command puts in a default one
    // first.
    if (m_newTitle.trimmed().isEmpty())
        setNewTitle(windowText(u"mind.library.untitled"));
    auto pendingCreateNotebook = createNotebook();
    co_await std::move(pendingCreateNotebook);
}

// Creates a notebook from m_newTitle and opens it. The typed title is cleared only after success,
// so it is still there to try again after a failure or without a session.
QCoro::Task<void> MindWindowModel::createNotebook()
{
    const QString title = m_newTitle.trimmed();
    if (title.isEmpty())
        co_return;
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard)
        co_return;
    if (!found) {
        m_errorMessage = windowText(u"mind.signInRequired");
        Q_EMIT changed();
        co_return;
    }
    setBusy(true);
    std::optional<MindClient::Notebook> created;
    QString failure;
    try {
        auto pendingCreateNotebook = MindClient::createNotebook(found->baseURL, found->token, title);
        created = co_await std::move(pendingCreateNotebook);
    } catch (const std::exception &e) {
        failure = mindFailureText(e, QStringLiteral("Mind window"));
    }
    if (!guard)
        co_return;
    if (!created) {
        m_errorMessage = failure;
        setBusy(false);
        co_return;
    }
    setNewTitle(QString());
    m_notebooks.prepend(*created);
    // Forgotten so that the add-sources sheet can open by itself for the new, still empty
    // notebook.
    m_addSourcesAutoOpenedFor.reset();
    selectNotebook(created->id);
    // Made just now, it has no password: it opens without waiting for the lock's answer.
    m_stores.offlineCache->setLastKnownLocked(created->id, false);
    // selectNotebook found no lock state for the new id and left it shut. This call opens it and
    // thereby starts loadDetail. The value stored just before keeps it open if the lock request
    // brings no answer.
    applyLock(created->id, false);
    setBusy(false);
}

// A missing host and a token that could not be had both come back as empty, so callers cannot tell
// them apart. createNotebook and reload turn that into the sign-in message; loadDetail and
// refreshSources just stop.
QCoro::Task<std::optional<MindWindowModel::Session>> MindWindowModel::session()
{
    MindHost *host = MindHost::installed();
    if (!host)
        co_return std::nullopt;
    const QString baseURL = host->apiBaseURL();
    try {
        auto pendingValidAccessToken = host->validAccessToken(baseURL);
        QString token = co_await std::move(pendingValidAccessToken);
        co_return Session {baseURL, std::move(token)};
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Shows the cached list at once, then replaces it with the service's list and loads the selected
// notebook again. If the request fails, the cached list stays in view beside the error.
QCoro::Task<void> MindWindowModel::reload()
{
    QPointer guard(this);
    // Remembered so that success clears this error but not one that turns up while the request
    // runs.
    const std::optional<QString> errorAtStart = m_errorMessage;
    m_loading = true;
    const Scope scope = m_scope;
    const QString scopeText = scope == Scope::Team ? QStringLiteral("team") : QStringLiteral("personal");
    if (auto cached = m_stores.listCache->load(scopeText)) {
        m_notebooks = *cached;
        m_notebooksKnown = true;
    }
    Q_EMIT changed();

    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard)
        co_return;
    if (!found) {
        m_errorMessage = windowText(u"mind.signInRequired");
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    const Session s = *found;
    std::optional<QList<MindClient::Notebook>> items;
    std::optional<QString> failure;
    try {
        QCoro::Task<MindClient::ListResponse> call = listForScope(s.baseURL, s.token, scope);
        MindClient::ListResponse list = co_await std::move(call);
        items = std::move(list.items);
    } catch (const std::exception &e) {
        failure = mindFailureText(e, QStringLiteral("Mind window"));
    }
    if (!guard)
        co_return;
    if (scope != m_scope) {
        // The scope changed meanwhile; the reload it started shows its own list.
        co_return;
    }
    if (failure) {
        m_errorMessage = failure;
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    m_notebooks = *items;
    m_notebooksKnown = true;
    m_stores.listCache->save(scopeText, m_notebooks);
    // An empty team list is no error: the library's empty line says so.
    clearErrorFoundAtStart(errorAtStart);
    // The new list is shown before the detail is asked for; m_loading stays true until that has
    // finished too.
    Q_EMIT changed();
    if (m_selectedID) {
        auto pendingLoadDetail = loadDetail(*m_selectedID);
        co_await std::move(pendingLoadDetail);
        if (!guard)
            co_return;
    }
    m_loading = false;
    Q_EMIT changed();
}

// Compares the texts: if a load began under message A and something set message B meanwhile, its
// success leaves B standing. If A is still there, it goes.
void MindWindowModel::clearErrorFoundAtStart(const std::optional<QString> &found)
{
    if (m_errorMessage == found)
        m_errorMessage.reset();
}

// Takes a notebook the service no longer has out of both the list in memory and the cached one;
// otherwise the next reload would show it again from the cache.
void MindWindowModel::forgetGoneNotebook(const QString &id)
{
    const auto sameID = [&id](const MindClient::Notebook &notebook) { return notebook.id == id; };
    m_notebooks.removeIf(sameID);
    // The cache keeps one scope's list on disk: the one in view is the one written.
    const QString scope = m_scope == Scope::Team ? QStringLiteral("team") : QStringLiteral("personal");
    std::optional<QList<MindClient::Notebook>> cached = m_stores.listCache->load(scope);
    if (cached && cached->removeIf(sameID) > 0)
        m_stores.listCache->save(scope, *cached);
    // Told where the user stands: in that notebook or in the library.
    if (!m_selectedID || m_selectedID == id)
        m_errorMessage = mindGoneText();
    Q_EMIT changed();
}

void MindWindowModel::applyLock(const QString &id, bool locked)
{
    if (m_selectedID != id)
        return;
    // Worked out before m_notebookUnlocked is overwritten, since only the step from shut to open
    // starts a load. A second answer that says open changes nothing and loads nothing.
    const bool opens = !m_notebookUnlocked && (!locked || m_unlockToken(id).has_value());
    m_notebookUnlocked = !locked || m_unlockToken(id).has_value();
    m_notebookLockKnown = true;
    Q_EMIT changed();
    if (opens)
        detach(loadDetail(id), QStringLiteral("Mind notebook load"));
}

// Settles the lock from the best source there is: the service's answer, else the last one stored,
// else locked. A stored "open" therefore keeps a notebook usable offline.
QCoro::Task<void> MindWindowModel::checkNotebookLock(QString id)
{
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard)
        co_return;
    std::optional<bool> locked;
    std::optional<QString> failure;
    if (found) {
        try {
            auto pendingNotebookLockState = MindClient::notebookLockState(found->baseURL, found->token, id);
            const MindClient::NotebookLockState state = co_await std::move(pendingNotebookLockState);
            locked = state.locked;
        } catch (const std::exception &e) {
            failure = mindFailureText(e, QStringLiteral("Mind notebook lock"));
        }
        if (!guard)
            co_return;
    }
    if (locked) {
        // Stored under its own id even if the user has moved on, since it is still true of that
        // notebook. The view's flags are touched only while it is selected.
        m_stores.offlineCache->setLastKnownLocked(id, *locked);
        if (m_selectedID == id)
            m_notebookUnavailable = false;
    } else if (const std::optional<bool> last = m_stores.offlineCache->lastKnownLocked(id)) {
        // Without an answer the last one holds.
        locked = last;
    } else {
        // A notebook whose lock was never seen stays shut, and says that it cannot be reached
        // rather than that it is locked.
        locked = true;
        if (m_selectedID == id && failure) {
            m_notebookUnavailable = true;
            m_errorMessage = failure;
        }
    }
    applyLock(id, *locked);
}

// The sources must be in place first, because the chat's source scope is then matched against the
// new list. The chat is left to the caller: loadDetail sets it, while refreshSources has none to
// set.
void MindWindowModel::applyDetail(const QString &id, const QList<MindClient::Source> &sources)
{
    m_sources = sources;
    m_contentNotebookID = id;
    m_sourceScope = mindChatSyncSourceScope(m_sources, m_sourceScope);
}

// Loads sources and chat, saves them as the notebook's snapshot and shows them if it is still
// selected. When the load fails, the stored snapshot is shown as offline content; without one the
// notebook is marked unavailable. An id that is not selected is fetched and saved too, but its
// content does not reach the view.
QCoro::Task<void> MindWindowModel::loadDetail(QString id)
{
    QPointer guard(this);
    // A shut notebook's sources and chat are not asked for.
    if (id == m_selectedID && !m_notebookUnlocked)
        co_return;
    const std::optional<QString> errorAtStart = m_errorMessage;
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;
    const Session s = *found;
    std::optional<MindClient::NotebookDetail> detail;
    QList<MindClient::ChatMessage> history;
    QString failure;
    // Both asked at once: the notebook opens one round trip sooner. Each is awaited whatever the
    // other brought; the detail's failure is the one told.
    QCoro::Task<MindClient::NotebookDetail> detailCall = MindClient::notebookDetail(s.baseURL, s.token, id);
    // A QCoro task starts running when it is called, so both requests are on their way before the
    // first await below.
    QCoro::Task<QList<MindClient::ChatMessage>> historyCall = MindClient::chatHistory(s.baseURL, s.token, id);
    std::optional<MindClient::NotebookDetail> fetched;
    bool gone = false;
    try {
        fetched = co_await std::move(detailCall);
    } catch (const std::exception &e) {
        failure = mindFailureText(e, QStringLiteral("Mind window"));
        gone = mindIsGone(e);
    }
    // detail is filled only when both calls succeeded. If the chat history alone fails, the load
    // as a whole counts as failed and the snapshot is used, so sources are not shown or saved with
    // an empty chat in place of the real one.
    try {
        history = co_await std::move(historyCall);
        if (fetched)
            detail = std::move(fetched);
    } catch (const std::exception &e) {
        if (failure.isEmpty())
            failure = mindFailureText(e, QStringLiteral("Mind window"));
    }
    if (!guard)
        co_return;

    if (detail) {
        const QList<MindClient::Source> sources = detail->sources.value_or(QList<MindClient::Source>());
        // What was fetched for this notebook is its snapshot, whichever notebook is open now.
        m_stores.offlineCache->save(id, sources, history);
        patchNotebookLastOpened(id, detail->last_opened_at);
        // Comes before the selection check, so the pack is fetched even if the user has already
        // moved on.
        startOfflinePack(s, id);
        if (m_selectedID != id) {
            Q_EMIT changed();
            co_return;
        }
        applyDetail(id, sources);
        m_chat = history;
        m_showingOffline = false;
        m_notebookUnavailable = false;
        m_offlineCachedAt.reset();
        clearErrorFoundAtStart(errorAtStart);
        m_lastAssistant.clear();
        // Searched from the end for the newest answer: with user, assistant, user it is the second
        // message. A chat without an answer leaves the text empty.
        for (auto it = history.crbegin(); it != history.crend(); ++it) {
            if (it->role == QLatin1String("assistant")) {
                m_lastAssistant = it->content;
                break;
            }
        }
        Q_EMIT changed();
        // The view has been told already, so the sources appear without waiting for the tagging.
        // The selection may change during this await and is checked again after it.
        auto pendingTagPendingSources = MindAutoTagger::tagPendingSources(s.baseURL, s.token, sources);
        co_await std::move(pendingTagPendingSources);
        if (!guard || m_selectedID != id)
            co_return;
        // Opens the sheet by itself for an empty notebook. Only the latest id is remembered:
        // loading empty notebook A again does not reopen it, but after empty notebook B has had
        // its turn, going back to A does.
        if (sources.isEmpty() && m_addSourcesAutoOpenedFor != id && !m_showingOffline && m_notebookUnlocked) {
            m_addSourcesAutoOpenedFor = id;
            m_showAddSources = true;
            Q_EMIT changed();
        }
        co_return;
    }

    if (gone) {
        // Done before the selection check, so the entry leaves the list even when another notebook
        // is now open.
        forgetGoneNotebook(id);
        failure = mindGoneText();
    }
    if (m_selectedID != id)
        co_return;
    // A notebook the service has no more is not shown from its snapshot as if only offline.
    if (auto snapshot = gone ? std::nullopt : m_stores.offlineCache->load(id)) {
        // With a snapshot to show, the failure text is not used; m_showingOffline and the time of
        // the snapshot tell the view instead.
        applyDetail(id, snapshot->sources);
        m_chat = snapshot->chat;
        m_showingOffline = true;
        m_notebookUnavailable = false;
        m_offlineCachedAt = snapshot->accessedAt;
        clearErrorFoundAtStart(errorAtStart);
    } else {
        m_showingOffline = false;
        m_offlineCachedAt.reset();
        m_errorMessage = failure;
        m_notebookUnavailable = true;
        // Content loaded earlier for this same notebook stays in place; only that of another one
        // is cleared.
        if (m_contentNotebookID != id) {
            // Another notebook's sources and chat are not this one's.
            m_sources.clear();
            m_chat.clear();
            m_sourceScope.clear();
            m_contentNotebookID.reset();
        }
    }
    Q_EMIT changed();
}

// A lighter loadDetail for the poll: it fetches the sources without the chat history and shows no
// error. After a failure the old sources stay, and a later tick can ask again.
QCoro::Task<void> MindWindowModel::refreshSources(QString id)
{
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;
    std::optional<MindClient::NotebookDetail> detail;
    try {
        auto pendingNotebookDetail = MindClient::notebookDetail(found->baseURL, found->token, id);
        detail = co_await std::move(pendingNotebookDetail);
    } catch (const std::exception &) {
    }
    if (!guard || !detail || m_selectedID != id)
        co_return;
    // Has to be read before applyDetail, which sets m_contentNotebookID to this id and would make
    // the comparison true in every case. Without it, another notebook's chat could be saved in
    // this one's snapshot.
    const bool chatIsThisNotebooks = m_contentNotebookID == id;
    applyDetail(id, detail->sources.value_or(QList<MindClient::Source>()));
    patchNotebookLastOpened(id, detail->last_opened_at);
    // The chat the view holds is this notebook's only when it was loaded for it.
    if (chatIsThisNotebooks)
        m_stores.offlineCache->save(id, m_sources, m_chat);
    Q_EMIT changed();
}

void MindWindowModel::pollProcessingSourcesIfNeeded()
{
    // A tick is skipped while the window is busy, an answer is streaming or the last refresh is
    // still running, so slow requests do not pile up.
    if (!m_selectedID || m_busy || m_streaming || m_refreshInFlight)
        return;
    if (std::none_of(m_sources.cbegin(), m_sources.cend(), isProcessing))
        return;
    m_refreshInFlight = true;
    QPointer guard(this);
    // The model and id are parameters because a coroutine keeps its parameters in its own frame,
    // whereas captures would die with this local closure when the function returns.
    auto refresh = [](QPointer<MindWindowModel> model, QString id) -> QCoro::Task<void> {
        auto pendingRefreshSources = model->refreshSources(id);
        co_await std::move(pendingRefreshSources);
        if (model)
            model->m_refreshInFlight = false;
    };
    detach(refresh(guard, *m_selectedID), QStringLiteral("Mind source refresh"));
}

void MindWindowModel::patchNotebookLastOpened(const QString &id, const std::optional<QString> &openedAt)
{
    for (MindClient::Notebook &notebook : m_notebooks) {
        if (notebook.id != id)
            continue;
        // If the service gave no time, the current UTC time is used. The Z is quoted in the format
        // so that it is written as it stands. Only the list in memory changes here.
        notebook.last_opened_at
            = openedAt.value_or(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")));
        return;
    }
}

// Fetches the pack in the background. The coroutine gets the stores as pointers and does not touch
// the window, so it can finish after the window closes, but the stores must outlive it. A failed
// fetch ends quietly and leaves what is stored as it was.
void MindWindowModel::startOfflinePack(Session session, QString id)
{
    MindOfflinePackStore *packs = m_stores.packs;
    MindOfflineCache *cache = m_stores.offlineCache;
    auto fetch = [](QString baseURL, QString token, QString notebookID, MindOfflinePackStore *store,
                     MindOfflineCache *offline) -> QCoro::Task<void> {
        MindOfflinePack::Response pack;
        try {
            auto pendingFetchOfflinePack = MindClient::fetchOfflinePack(baseURL, token, notebookID);
            pack = co_await std::move(pendingFetchOfflinePack);
        } catch (const std::exception &) {
            co_return;
        }
        // The pack is its own notebook's; an answer naming another is not applied.
        if (pack.notebook_id != notebookID || !store->writePack(pack))
            co_return;
        // Reached only once the pack has been written, so a failed write leaves the offline cache
        // alone.
        MindOfflinePackStore::applyToOfflineCache(pack, *offline);
    };
    detach(fetch(session.baseURL, session.token, id, packs, cache), QStringLiteral("Mind offline pack"));
}

} // namespace murmela

#include "moc_MindWindowModel.cpp"
