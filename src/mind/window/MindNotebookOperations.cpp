// The window's changes to notebooks: the filtered library list, rename, delete and the covers.
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/window/MindCallOutcome.h"
#include "mind/window/MindWindowModel.h"

namespace murmela {

namespace {

// The largest cover photo the service takes.
constexpr qint64 kMaxCoverBytes = 4 * 1024 * 1024;

// uploadNotebookCover shows this one sentence whether the file could not be read, was over the
// size limit or the upload call failed.
QString coverUploadError()
{
    return AppLanguageStore::shared().t(u"mind.cover.uploadError");
}

// The scope word handed to listNotebooks. Recommended has no word of its own, so the client gets
// nullopt for it.
std::optional<QString> libraryScope(MindLibraryTab tab)
{
    switch (tab) {
    case MindLibraryTab::All:
        return QStringLiteral("all");
    case MindLibraryTab::Mine:
        return QStringLiteral("mine");
    case MindLibraryTab::Archived:
        return QStringLiteral("archived");
    case MindLibraryTab::Recommended:
        return std::nullopt;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a tab is added without a case.
    return std::nullopt;
}

} // namespace

// Takes the window's session but replaces its base URL with the host's apiBaseURL. It sets no
// message itself when it returns nullopt, and its callers then return before they have set busy.
QCoro::Task<std::optional<MindWindowModel::Session>> MindWindowModel::directSession()
{
    QPointer guard(this);
    auto pendingSession = session();
    auto found = co_await std::move(pendingSession);
    MindHost *host = MindHost::installed();
    // The guard is tested because the model may be destroyed while session() is awaited; this
    // frame outlives it, but its members do not.
    if (!guard || !found || !host)
        co_return std::nullopt;
    found->baseURL = host->apiBaseURL();
    co_return found;
}

// Unlike directSession, this keeps the session's own base URL and reports a missing session with
// the sign-in sentence. Callers can therefore just return on nullopt. Without an installed host it
// returns quietly.
QCoro::Task<std::optional<MindWindowModel::Session>> MindWindowModel::mindSession()
{
    if (!MindHost::installed())
        co_return std::nullopt;
    QPointer guard(this);
    auto pendingSession = session();
    auto found = co_await std::move(pendingSession);
    if (guard && !found) {
        m_errorMessage = AppLanguageStore::shared().t(u"mind.signInRequired");
        Q_EMIT changed();
    }
    co_return guard ? found : std::nullopt;
}

// Closes an operation that has set busy, with a failure or, as in fetchWebSnapshot, with its
// result. Writing m_busy directly lets one changed() announce both fields.
void MindWindowModel::endWithMessage(const QString &message)
{
    m_errorMessage = message;
    m_busy = false;
    Q_EMIT changed();
}

QCoro::Task<void> MindWindowModel::reloadLibrary(
    MindLibraryTab tab, QString query, MindLibrarySort sort, std::optional<QString> folderID)
{
    if (m_scope == Scope::Team) {
        // The team's list has no filters: one asked for already (the scope's change started it)
        // is the answer, not a second request.
        if (m_loading)
            co_return;
        auto pendingReload = reload();
        co_await std::move(pendingReload);
        co_return;
    }
    // Quick changes of the filter start several reloads; only the newest one's answer is shown.
    const quint64 generation = ++m_libraryGeneration;
    // Copied before the first await, so that clearErrorFoundAtStart is given the message that
    // stood when this reload began, not one that appeared meanwhile.
    const std::optional<QString> errorAtStart = m_errorMessage;
    QPointer guard(this);
    auto pendingMindSession = mindSession();
    const auto found = co_await std::move(pendingMindSession);
    // The generation is compared after each await. If reloads 4 and 5 start in a row, 4 resumes to
    // find the counter at 5 and returns without touching the list or the message.
    if (!guard || !found || generation != m_libraryGeneration)
        co_return;
    // A folder narrows only All and Mine; for the other two tabs it is dropped even when the
    // caller passed one.
    const bool withFolder = tab != MindLibraryTab::Archived && tab != MindLibraryTab::Recommended;
    auto pendingOutcomeOf = outcomeOf(
        [&] {
            return MindClient::listNotebooks(found->baseURL, found->token, libraryScope(tab),
                query.isEmpty() ? std::nullopt : std::optional(query),
                sort == MindLibrarySort::Title ? QStringLiteral("title") : QStringLiteral("recent"),
                withFolder ? folderID : std::nullopt);
        },
        QStringLiteral("Mind notebook operation"));
    const auto list = co_await std::move(pendingOutcomeOf);
    if (!guard || generation != m_libraryGeneration)
        co_return;
    // On failure the list already shown stays, and neither it nor the cache is written.
    if (!list) {
        m_errorMessage = list.failure;
        Q_EMIT changed();
        co_return;
    }
    m_notebooks = list.value->items;
    m_stores.listCache->save(QStringLiteral("personal"), m_notebooks);
    clearErrorFoundAtStart(errorAtStart);
    Q_EMIT changed();
}

// A blank title returns before any session or request. The trimmed title is what is sent, and a
// missing description goes out as an empty string.
QCoro::Task<void> MindWindowModel::renameNotebook(MindClient::Notebook notebook)
{
    const QString title = notebook.title.trimmed();
    if (title.isEmpty())
        co_return;
    QPointer guard(this);
    auto pendingDirectSession = directSession();
    const auto found = co_await std::move(pendingDirectSession);
    if (!guard || !found)
        co_return;
    // Set only once a session is found, so the returns above have nothing to undo. Every later
    // path clears it while the model lives.
    setBusy(true);
    auto pendingOutcomeOf = outcomeOf(
        [&] {
            return MindClient::renameNotebook(found->baseURL, found->token, notebook.id, title,
                notebook.description.value_or(QString()), notebook.icon);
        },
        QStringLiteral("Mind notebook operation"));
    const auto renamed = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    if (!renamed) {
        if (renamed.gone) {
            setBusy(false);
            forgetGoneNotebook(notebook.id);
            co_return;
        }
        endWithMessage(renamed.failure);
        co_return;
    }
    // The list may have been replaced during the await, so the entry is looked up again by id. It
    // takes the service's whole record, not just the new title; if it is no longer listed, nothing
    // is replaced.
    for (MindClient::Notebook &entry : m_notebooks) {
        if (entry.id == notebook.id) {
            entry = *renamed.value;
            break;
        }
    }
    m_errorMessage.reset();
    setBusy(false);
}

QCoro::Task<void> MindWindowModel::deleteNotebook(QString id)
{
    QPointer guard(this);
    auto pendingDirectSession = directSession();
    const auto found = co_await std::move(pendingDirectSession);
    if (!guard || !found)
        co_return;
    // Chat on this notebook stops before the request goes out. It is not started again if the
    // deletion fails.
    if (m_chatNotebookID == id)
        stopChat();
    setBusy(true);
    // The handler fills only these locals, because the model may already be gone and the guard is
    // not tested until after the try.
    std::optional<QString> failure;
    bool gone = false;
    try {
        auto pendingDeleteNotebook = MindClient::deleteNotebook(found->baseURL, found->token, id);
        co_await std::move(pendingDeleteNotebook);
    } catch (const std::exception &e) {
        failure = mindFailureText(e, QStringLiteral("Mind notebook operation"));
        gone = mindIsGone(e);
    }
    if (!guard)
        co_return;
    // Gone already: as after the deletion, and the window says it went elsewhere.
    if (gone) {
        // The selection is compared after the await, so a different notebook opened meanwhile
        // stays open.
        if (m_selectedID == id)
            selectNotebook(std::nullopt);
        setBusy(false);
        forgetGoneNotebook(id);
        co_return;
    }
    if (failure) {
        endWithMessage(*failure);
        co_return;
    }
    m_notebooks.removeIf([&](const MindClient::Notebook &notebook) { return notebook.id == id; });
    if (m_selectedID == id)
        selectNotebook(std::nullopt);
    m_errorMessage.reset();
    setBusy(false);
}

// Applies a cover change to the listed notebook with this id; an unknown id changes nothing and
// emits nothing. With a status, a missing URL means "keep the present one": nullopt with "pending"
// changes only the status.
void MindWindowModel::patchNotebookCover(
    const QString &id, const std::optional<QString> &coverUrl, const std::optional<QString> &coverStatus)
{
    for (MindClient::Notebook &notebook : m_notebooks) {
        if (notebook.id != id)
            continue;
        if (coverStatus) {
            notebook.cover_status = coverStatus;
            // A stub has no picture, so its URL is cleared even if one was passed along. The
            // comparison ignores case, while the status is stored as it came.
            if (coverStatus->toLower() == QLatin1String("stub"))
                notebook.cover_url.reset();
            else if (coverUrl)
                notebook.cover_url = coverUrl;
        } else {
            // Without a status the URL is taken literally, so nullopt here does clear it.
            notebook.cover_url = coverUrl;
        }
        Q_EMIT changed();
        return;
    }
}

// Does not set busy, so polling leaves that flag to the operations the user started.
QCoro::Task<void> MindWindowModel::pollNotebookCover(QString id)
{
    QPointer guard(this);
    auto pendingMindSession = mindSession();
    const auto found = co_await std::move(pendingMindSession);
    if (!guard || !found)
        co_return;
    auto pendingOutcomeOf = outcomeOf([&] { return MindClient::fetchNotebookCover(found->baseURL, found->token, id); },
        QStringLiteral("Mind notebook operation"));
    const auto cover = co_await std::move(pendingOutcomeOf);
    // A failed poll changes nothing: the next tick of the workspace polls again.
    if (guard && cover)
        patchNotebookCover(id, cover.value->url, cover.value->status);
}

QCoro::Task<void> MindWindowModel::regenerateNotebookCover(QString id)
{
    QPointer guard(this);
    auto pendingMindSession = mindSession();
    const auto found = co_await std::move(pendingMindSession);
    if (!guard || !found)
        co_return;
    setBusy(true);
    // Shows the pending state before the request is made. The old URL stays in the record, also
    // when the call fails and the status becomes "failed".
    patchNotebookCover(id, std::nullopt, QStringLiteral("pending"));
    auto pendingOutcomeOf
        = outcomeOf([&] { return MindClient::generateNotebookCover(found->baseURL, found->token, id); },
            QStringLiteral("Mind notebook operation"));
    const auto cover = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    if (!cover) {
        patchNotebookCover(id, std::nullopt, QStringLiteral("failed"));
        endWithMessage(cover.failure);
        co_return;
    }
    patchNotebookCover(id, cover.value->url, cover.value->status);
    setBusy(false);
}

QCoro::Task<void> MindWindowModel::resetNotebookCover(QString id)
{
    QPointer guard(this);
    auto pendingMindSession = mindSession();
    const auto found = co_await std::move(pendingMindSession);
    if (!guard || !found)
        co_return;
    setBusy(true);
    auto pendingOutcomeOf = outcomeOf([&] { return MindClient::deleteNotebookCover(found->baseURL, found->token, id); },
        QStringLiteral("Mind notebook operation"));
    const auto cover = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    if (!cover) {
        endWithMessage(cover.failure);
        co_return;
    }
    // The nullopt URL alone does not remove the picture: patchNotebookCover clears it when the
    // returned status is "stub" or absent, and keeps it under another status.
    patchNotebookCover(id, std::nullopt, cover.value->status);
    setBusy(false);
}

QCoro::Task<void> MindWindowModel::uploadNotebookCover(QString id, QString filePath)
{
    QPointer guard(this);
    auto pendingMindSession = mindSession();
    const auto found = co_await std::move(pendingMindSession);
    if (!guard || !found)
        co_return;
    QFile file(filePath);
    // Checked before reading, so a huge file is never loaded only to be refused.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCoverBytes) {
        m_errorMessage = coverUploadError();
        Q_EMIT changed();
        co_return;
    }
    // Reads up to 4,194,305 bytes, one over the limit. A file that grew after the size check then
    // shows itself by the extra byte and is refused, instead of being cut to 4,194,304 bytes and
    // uploaded incomplete.
    const QByteArray bytes = file.read(kMaxCoverBytes + 1);
    if (bytes.size() > kMaxCoverBytes || file.error() != QFileDevice::NoError) {
        m_errorMessage = coverUploadError();
        Q_EMIT changed();
        co_return;
    }
    file.close();
    setBusy(true);
    auto pendingOutcomeOf = outcomeOf(
        [&] {
            return MindClient::uploadNotebookCover(
                found->baseURL, found->token, id, bytes, QFileInfo(filePath).fileName());
        },
        QStringLiteral("Mind notebook operation"));
    const auto cover = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    if (!cover) {
        // The service's own words are not for this message.
        endWithMessage(coverUploadError());
        co_return;
    }
    patchNotebookCover(id, cover.value->url, cover.value->status);
    setBusy(false);
}

} // namespace murmela
