// The window's own batch upload of the files the user chose for a notebook.
#include "mind/upload/MindUploadBatch.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/ingest/CloudSourceIngestor.h"
#include "mind/upload/MindSourceUpload.h"
#include "mind/upload/MindUploadReliability.h"
#include "mind/window/MindWindowModel.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace {

// How long the final count of a batch stays on screen.
constexpr int kCounterResetMs = 3000;

} // namespace

void MindWindowModel::setShowFileImporter(bool show)
{
    m_showFileImporter = show;
    Q_EMIT changed();
}

// Sends the files one after another, each in its own try, so one that fails is recorded and the
// rest still go. Afterwards loadDetail and then reload bring the view up to date, and the busy
// state holds until both are done. The parameters are taken by value because the coroutine goes on
// after its caller's arguments are gone.
QCoro::Task<void> MindWindowModel::uploadFiles(MindFilePick pick, QString notebookID)
{
    // Copied, so a batch that outlives the window keeps its rules.
    const MindUploadReliability::RetryEnvironment environment = m_uploadEnvironment;
    const bool online = environment.isOnline ? environment.isOnline() : NetworkMonitor::shared().isOnline();
    if (m_showingOffline || !online) {
        m_errorMessage = AppLanguageStore::shared().t(u"mind.offlineReadOnly");
        Q_EMIT changed();
        co_return;
    }
    if (pick.error) {
        m_errorMessage = *pick.error;
        Q_EMIT changed();
        co_return;
    }
    if (pick.files.isEmpty())
        co_return;
    // Goes null when the window is destroyed while an await is pending. The loop then keeps
    // sending from its locals and parameters, and touches members only where the guard still
    // holds.
    QPointer guard(this);
    auto pendingDirectSession = directSession();
    const auto found = co_await std::move(pendingDirectSession);
    if (!guard || !found)
        co_return;
    const QString baseURL = found->baseURL;
    // A file sent again is no longer listed as failed; its new outcome decides.
    m_uploadFailures.removeIf([&](const MindUploadFailure &failed) {
        return failed.notebookID == notebookID && pick.files.contains(failed.path);
    });
    // The done count rises with successes alone: three files of which one fails end at 2 of 3.
    m_uploadTotal = int(pick.files.size());
    m_uploadDone = 0;
    setBusy(true);

    std::optional<QString> lastError;
    for (const QString &path : std::as_const(pick.files)) {
        MindClient::FileUpload upload;
        upload.notebookID = notebookID;
        upload.filePath = path;
        upload.filename = QFileInfo(path).fileName();
        upload.mimeType = MindSourceUpload::mimeType(upload.filename);
        // No duplicate policy: a retry after a lost answer may add the file a second time.
        std::optional<QString> failure;
        try {
            // Inside the try, so a throw from this check becomes the failure of this file alone
            // and the loop goes on to the next.
            MindUploadReliability::preflight(path, MindUploadReliability::kMaxUploadBytes);
            // Held in a local: a temporary argument of an awaited call may not outlive its suspension.
            auto attempt = [baseURL, upload] {
                // The token arguments are built afresh whenever the closure is called. The base
                // URL and the upload are captured by value, so a call made later does not depend
                // on this loop's variables.
                return MindUploadTokens::uploadOnce(
                    baseURL, MindUploadTokens::fromHost(baseURL), upload, MindUploadTokens::refreshedFromHost(baseURL));
            };
            QCoro::Task<MindClient::Source> uploading = MindUploadReliability::withRetry(
                MindUploadReliability::kMaxAttempts, std::function<bool()>(), {}, std::move(attempt), environment);
            co_await std::move(uploading);
        } catch (const std::exception &e) {
            failure = mindFailureText(e, QStringLiteral("Mind upload"));
        }
        if (failure) {
            // A later failure replaces an earlier one here, so this ends as the text of the last
            // file that failed; m_uploadFailures holds one entry for each.
            lastError = failure;
            if (guard)
                m_uploadFailures.append({notebookID, path, upload.filename, *failure});
            MurmelaLog::error(
                QStringLiteral("Mind legacy upload failed ") + upload.filename + QStringLiteral(": ") + *failure);
        } else if (guard) {
            ++m_uploadDone;
            Q_EMIT changed();
        }
    }
    if (!guard)
        co_return;
    if (lastError) {
        m_errorMessage = lastError;
        Q_EMIT changed();
    }
    auto pendingLoadDetail = loadDetail(notebookID);
    co_await std::move(pendingLoadDetail);
    if (!guard)
        co_return;
    auto pendingReload = reload();
    co_await std::move(pendingReload);
    if (!guard)
        co_return;
    setBusy(false);
    // With the window as context object, Qt drops this call if the window is destroyed first.
    QTimer::singleShot(kCounterResetMs, this, [this] {
        m_uploadDone = 0;
        m_uploadTotal = 0;
        Q_EMIT changed();
    });
}

QList<MindUploadFailure> MindWindowModel::uploadFailures(const QString &notebookID) const
{
    QList<MindUploadFailure> failures;
    for (const MindUploadFailure &failed : m_uploadFailures) {
        if (failed.notebookID == notebookID)
            failures.append(failed);
    }
    return failures;
}

QCoro::Task<void> MindWindowModel::retryFailedUploads(QString notebookID)
{
    MindFilePick pick;
    // The paths are gathered from a copy before uploadFiles takes these same entries off the
    // failure list.
    for (const MindUploadFailure &failed : uploadFailures(notebookID))
        pick.files.append(failed.path);
    // Without failed files the pick is empty, and uploadFiles returns before it asks for a
    // session.
    QCoro::Task<void> uploading = uploadFiles(std::move(pick), std::move(notebookID));
    co_await std::move(uploading);
}

void MindWindowModel::dismissUploadFailures(const QString &notebookID)
{
    // removeIf gives the number removed, so a notebook without failures causes no signal.
    if (m_uploadFailures.removeIf([&](const MindUploadFailure &failed) { return failed.notebookID == notebookID; }) > 0)
        Q_EMIT changed();
}

} // namespace murmela
