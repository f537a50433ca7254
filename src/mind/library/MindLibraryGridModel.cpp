/*
 * Holds the library grid's state and keeps it in step with the notebook service. A setter stores
 * its value, emits changed() and leads to refresh(), which reads the folders, has the window
 * reload its list and, on the recommended tab, reads the recommendations. Changes to a card or a
 * folder's theme fetch a session, make one call through outcomeOf and then settle the message. A
 * coroutine that uses members after a wait first checks a QPointer to the model, which may have
 * been destroyed meanwhile.
 */
#include "mind/library/MindLibraryGridModel.h"

#include <QPointer>

#include "base/Coro.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/window/MindCallOutcome.h"

namespace murmela {

namespace {

// Handed to outcomeOf by the card changes, the analysis and the theme calls; the list reads and
// createFolder go without it.
const QString kContext = QStringLiteral("Mind library operation");

} // namespace

MindLibraryGridModel::MindLibraryGridModel(MindDetailPaneCallbacks callbacks, QObject *parent)
    : QObject(parent)
    , m_callbacks(std::move(callbacks))
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kQueryDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &MindLibraryGridModel::startRefresh);
}

// Lets the setters and the timer start the coroutine without awaiting it.
void MindLibraryGridModel::startRefresh()
{
    detach(refresh(), QStringLiteral("Mind library refresh"));
}

void MindLibraryGridModel::setTab(MindLibraryTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    // Emitted before the reload starts, so that views show the new tab without waiting for the
    // service.
    Q_EMIT changed();
    startRefresh();
}

void MindLibraryGridModel::setSort(MindLibrarySort sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    Q_EMIT changed();
    startRefresh();
}

void MindLibraryGridModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT changed();
    // Starting a running timer begins the wait anew: keys at 0, 200 and 400 ms give one refresh at
    // about 700 ms.
    m_debounce.start();
}

QCoro::Task<std::optional<MindLibraryGridModel::Session>> MindLibraryGridModel::session()
{
    // Held in a named local for the reason given above applyFolderTheme; the other awaits here
    // keep to the same form.
    auto pendingMindHostSession = mindHostSession();
    co_return co_await std::move(pendingMindHostSession);
}

QCoro::Task<void> MindLibraryGridModel::refresh()
{
    // This refresh passes on the current m_query itself, so a reload still waiting for a typing
    // pause is no longer needed.
    m_debounce.stop();
    // A new number outdates any refresh still under way. If refresh 4 waits for its folders when a
    // tab change starts 5, then 4 finds 4 != 5 on resuming and ends before the list is reloaded.
    const int number = ++m_refreshNumber;
    QPointer guard(this);
    auto pendingLoadFolders = loadFolders(number);
    co_await std::move(pendingLoadFolders);
    // The guard has to be tested first: m_refreshNumber belongs to the object that may be gone.
    if (!guard || number != m_refreshNumber)
        co_return;
    // The filters are read only now, after the folder wait, so a query typed meanwhile is already
    // passed on here, and its own delayed refresh still follows. Without a callback this step is
    // skipped and the recommendations can still load.
    if (m_callbacks.reloadLibrary) {
        auto pendingReloadLibrary = m_callbacks.reloadLibrary(m_tab, m_query, m_sort, m_activeFolderID);
        co_await std::move(pendingReloadLibrary);
    }
    if (guard && number == m_refreshNumber && m_tab == MindLibraryTab::Recommended) {
        auto pendingLoadRecommendations = loadRecommendations(number);
        co_await std::move(pendingLoadRecommendations);
    }
}

// Without a session, or when the call fails, the list stays empty and replaces the old folders all
// the same. The number comes from refresh(), so only the newest refresh may store its answer.
QCoro::Task<void> MindLibraryGridModel::loadFolders(int number)
{
    QPointer guard(this);
    QList<MindClient::NotebookFolder> folders;
    auto pendingSession = session();
    if (const auto found = co_await std::move(pendingSession)) {
        // The lambda refers to `found`, which stays in the coroutine's frame until the answer has
        // been taken.
        auto pendingOutcomeOf
            = outcomeOf([&] { return MindClient::listNotebookFolders(found->baseURL, found->token); });
        if (const auto list = co_await std::move(pendingOutcomeOf))
            folders = *list.value;
    }
    if (!guard || number != m_refreshNumber)
        co_return;
    m_folders = folders;
    Q_EMIT changed();
}

// Works like loadFolders, an empty list on failure included. Leaving the recommended tab starts a
// newer refresh, which makes this number stale; the recommendations stored earlier stay in place
// on the other tabs.
QCoro::Task<void> MindLibraryGridModel::loadRecommendations(int number)
{
    QPointer guard(this);
    QList<MindClient::NotebookRecommendation> recommended;
    auto pendingSession = session();
    if (const auto found = co_await std::move(pendingSession)) {
        auto pendingOutcomeOf = outcomeOf([&] { return MindClient::recommendations(found->baseURL, found->token); });
        if (const auto list = co_await std::move(pendingOutcomeOf))
            recommended = *list.value;
    }
    if (!guard || number != m_refreshNumber)
        co_return;
    m_recommendations = recommended;
    Q_EMIT changed();
}

// Unlike the setters above, this does not compare with the old value: choosing the active folder
// again reloads. No id clears the active folder.
void MindLibraryGridModel::selectFolder(const std::optional<QString> &folderID)
{
    m_activeFolderID = folderID;
    Q_EMIT changed();
    startRefresh();
}

QCoro::Task<void> MindLibraryGridModel::createFolder(std::optional<QString> parentID)
{
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;
    // An empty id counts as no parent, so the request never carries an empty string as one.
    if (parentID && parentID->isEmpty())
        parentID.reset();
    auto pendingOutcomeOf = outcomeOf([&] {
        return MindClient::createNotebookFolder(found->baseURL, found->token,
            AppLanguageStore::shared().t(u"mind.library.folderDefaultName"), std::nullopt, parentID);
    });
    const auto created = co_await std::move(pendingOutcomeOf);
    if (!guard || !created)
        co_return;
    // The folder from the service's reply is shown at once, without a refresh.
    m_folders.append(*created.value);
    Q_EMIT changed();
}

QCoro::Task<void> MindLibraryGridModel::dropNotebook(
    QString notebookID, std::optional<QString> folderID, QList<MindClient::Notebook> listed)
{
    // The drop brings only an id, while moveNotebook needs the whole record, whose title goes into
    // the failure sentence.
    const auto it = std::find_if(
        listed.cbegin(), listed.cend(), [&notebookID](const auto &notebook) { return notebook.id == notebookID; });
    if (it == listed.cend())
        co_return;
    auto pendingMoveNotebook = moveNotebook(*it, folderID);
    co_await std::move(pendingMoveNotebook);
}

// Without a session nothing happens, and the message stays as it was. Otherwise the outcome is
// reported and the library read again, whether or not the move succeeded.
QCoro::Task<void> MindLibraryGridModel::moveNotebook(MindClient::Notebook notebook, std::optional<QString> folderID)
{
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;
    auto pendingOutcomeOf = outcomeOf(
        [&] { return MindClient::moveNotebookToFolder(found->baseURL, found->token, notebook.id, folderID); },
        kContext);
    const auto moved = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    if (moved)
        m_message.reset();
    else
        m_message = AppLanguageStore::fillPlaceholders(
            AppLanguageStore::shared().t(u"mind.library.moveFailed"), {notebook.title, moved.failure});
    // Views learn of the message now rather than after the refresh, which waits for several calls.
    Q_EMIT changed();
    auto pendingRefresh = refresh();
    co_await std::move(pendingRefresh);
}

// The shared ending of pin, duplicate and archive. `failure` is the outcome's own text, and an
// empty one means success. Callers check their guard before entering, as this uses members
// straight away.
QCoro::Task<void> MindLibraryGridModel::reportAndRefresh(QString failure)
{
    // A failed change says so in a sentence; the list is read again either way.
    if (failure.isEmpty())
        m_message.reset();
    else
        m_message = failure;
    Q_EMIT changed();
    auto pendingRefresh = refresh();
    co_await std::move(pendingRefresh);
}

QCoro::Task<void> MindLibraryGridModel::togglePin(MindClient::Notebook notebook)
{
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;
    auto pendingOutcomeOf = outcomeOf(
        [&] {
            // An unset flag counts as not pinned: unset or false asks for true, true asks for
            // false.
            return MindClient::setNotebookPinned(
                found->baseURL, found->token, notebook, !notebook.pinned.value_or(false));
        },
        kContext);
    const auto done = co_await std::move(pendingOutcomeOf);
    if (guard) {
        // Awaited rather than detached, so the caller's task ends only after the refresh has.
        auto pendingReport = reportAndRefresh(done.failure);
        co_await std::move(pendingReport);
    }
}

QCoro::Task<void> MindLibraryGridModel::duplicateNotebook(MindClient::Notebook notebook)
{
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;
    auto pendingOutcomeOf
        = outcomeOf([&] { return MindClient::duplicateNotebook(found->baseURL, found->token, notebook.id); }, kContext);
    const auto done = co_await std::move(pendingOutcomeOf);
    if (guard) {
        auto pendingReport = reportAndRefresh(done.failure);
        co_await std::move(pendingReport);
    }
}

// `archived` is the wanted state, not a toggle: true archives, false brings the notebook back.
QCoro::Task<void> MindLibraryGridModel::archiveNotebook(MindClient::Notebook notebook, bool archived)
{
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;
    auto pendingOutcomeOf = outcomeOf(
        [&] { return MindClient::setNotebookArchived(found->baseURL, found->token, notebook.id, archived); }, kContext);
    const auto done = co_await std::move(pendingOutcomeOf);
    if (guard) {
        auto pendingReport = reportAndRefresh(done.failure);
        co_await std::move(pendingReport);
    }
}

// Needs no guard: after the waits it uses only its own locals and parameter, and session() is
// static. The outcome goes to the caller and leaves the grid's message alone.
QCoro::Task<MindCallOutcome<MindClient::NotebookAnalyze>> MindLibraryGridModel::analyzeNotebook(QString notebookID)
{
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!found)
        co_return MindCallOutcome<MindClient::NotebookAnalyze> {
            std::nullopt, AppLanguageStore::shared().t(u"mind.signInRequired")};
    auto pendingOutcomeOf
        = outcomeOf([&] { return MindClient::analyzeNotebook(found->baseURL, found->token, notebookID); }, kContext);
    co_return co_await std::move(pendingOutcomeOf);
}

// Runs apart from refresh(), so there is no number to check. A failed read stores an empty list.
QCoro::Task<void> MindLibraryGridModel::loadFolderThemes()
{
    QPointer guard(this);
    QList<MindClient::FolderTheme> themes;
    auto pendingSession = session();
    if (const auto found = co_await std::move(pendingSession)) {
        auto pendingOutcomeOf = outcomeOf([&] { return MindClient::listFolderThemes(found->baseURL, found->token); });
        if (const auto list = co_await std::move(pendingOutcomeOf))
            themes = *list.value;
    }
    if (!guard)
        co_return;
    m_folderThemes = themes;
    Q_EMIT changed();
}

// The common path of the three theme changes below. `call` receives the session and returns the
// changed folder, which replaces the entry with `folderID`; the library is not read again.
QCoro::Task<void> MindLibraryGridModel::themeCall(
    QString folderID, std::function<QCoro::Task<MindClient::NotebookFolder>(Session)> call)
{
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;
    auto calling = outcomeOf([&] { return call(*found); }, kContext);
    const auto changedFolder = co_await std::move(calling);
    if (!guard)
        co_return;
    if (!changedFolder) {
        m_message = AppLanguageStore::fillPlaceholders(
            AppLanguageStore::shared().t(u"mind.library.themeFailed"), {changedFolder.failure});
        Q_EMIT changed();
        co_return;
    }
    m_message.reset();
    // If a refresh has dropped the folder in the meantime, no entry matches and the list stays as
    // it is.
    for (MindClient::NotebookFolder &folder : m_folders) {
        if (folder.id == folderID)
            folder = *changedFolder.value;
    }
    Q_EMIT changed();
}

// The calls are held in locals: g++ 12 destroys temporaries inside co_await twice.
QCoro::Task<void> MindLibraryGridModel::applyFolderTheme(QString folderID, std::optional<QString> themeID)
{
    // The id goes in twice: the lambda sends it with the request, and themeCall uses it to find
    // the entry to replace.
    QCoro::Task<void> change = themeCall(folderID, [folderID, themeID](Session s) {
        return MindClient::patchNotebookFolderTheme(s.baseURL, s.token, folderID, themeID);
    });
    co_await std::move(change);
}

QCoro::Task<void> MindLibraryGridModel::autoFolderTheme(QString folderID)
{
    QCoro::Task<void> change = themeCall(
        folderID, [folderID](Session s) { return MindClient::autoNotebookFolderTheme(s.baseURL, s.token, folderID); });
    co_await std::move(change);
}

QCoro::Task<void> MindLibraryGridModel::regenerateFolderTheme(QString folderID)
{
    QCoro::Task<void> change = themeCall(folderID,
        [folderID](Session s) { return MindClient::regenerateNotebookFolderTheme(s.baseURL, s.token, folderID); });
    co_await std::move(change);
}

} // namespace murmela

#include "moc_MindLibraryGridModel.cpp"
