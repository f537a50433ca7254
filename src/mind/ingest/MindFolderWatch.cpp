/*
 * Keeps local folders in step with a notebook. A watch created on the service is paired with a
 * local path in the user defaults; a sync looks that path up by watch id, scans the folder on a
 * worker thread, sends the manifest and uploads the files picked from the answer. Registering a
 * folder runs store, reload, first sync and timer start in that order. The coroutines that talk to
 * the service ask for a session on each run and check a QPointer after waiting, since the
 * controller may be destroyed meanwhile. Failures of the scan or the service calls become the last
 * message, announced by changed().
 */
#include "mind/ingest/MindFolderWatch.h"

#include <exception>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/Coro.h"
#include "base/Error.h"
#include "base/FutureAwait.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ingest/FolderImport.h"
#include "mind/upload/MindSourceUpload.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace {

QString watchText(QStringView key, const QStringList &arguments = {})
{
    const QString found = AppLanguageStore::shared().t(key);
    return arguments.isEmpty() ? found : AppLanguageStore::fillPlaceholders(found, arguments);
}

// Groups digits by the language chosen in the app, not the system locale, so that counts match the
// text they are placed in.
QString number(qint64 value)
{
    return QLocale(toRaw(AppLanguageStore::shared().current())).toString(value);
}

UserDefaults &defaultsOr(UserDefaults *defaults)
{
    return defaults ? *defaults : UserDefaults::shared();
}

// Carries either the entries or the exception out of the worker as a plain value. The future then
// finishes normally, and build() rethrows the original exception, which its caller can catch by
// its own type.
struct Scanned
{
    QList<MindClient::FolderManifestEntry> entries;
    std::exception_ptr error;
};

} // namespace

QString FolderWatchBookmarkStore::key(const QString &watchID)
{
    return QStringLiteral("mind.folderWatch.bookmark.") + watchID;
}

// Makes the path absolute before saving, because resolve() rejects relative ones: with /home/u as
// the working directory, "a/../notes" is stored as "/home/u/notes".
void FolderWatchBookmarkStore::store(const QString &watchID, const QString &folderPath, UserDefaults *defaults)
{
    defaultsOr(defaults).setValue(key(watchID), QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath()));
}

// Looks at the text of the path only, not at the disk. A folder that has since gone is still
// returned here and shows up later, when the scan throws.
std::optional<QString> FolderWatchBookmarkStore::resolve(const QString &watchID, UserDefaults *defaults)
{
    const QString path = defaultsOr(defaults).stringValue(key(watchID));
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return QDir::cleanPath(path);
}

QCoro::Task<QList<MindClient::FolderManifestEntry>> FolderWatchManifestBuilder::build(QString folder)
{
    // The future made apart from the co_await: a lambda made inside it is freed twice by GCC 12.
    QFuture<Scanned> work = QtConcurrent::run([folder] {
        Scanned result;
        try {
            // The scan leaves symbolic links out; an entry is made only for a non-empty regular
            // file whose real path lies inside the folder.
            result.entries = MindClient::FolderManifest::entriesFor(folder, FolderScan::scanRecursive(folder));
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
    const Scanned scanned = co_await awaitFromLoop(work);
    if (scanned.error)
        std::rethrow_exception(scanned.error);
    co_return scanned.entries;
}

MindFolderWatchController::MindFolderWatchController(QObject *parent)
    : QObject(parent)
    , m_session([] { return mindHostSession(); })
{
}

MindFolderWatchController::~MindFolderWatchController()
{
    stopBackgroundSync();
}

void MindFolderWatchController::publish(std::optional<QString> message)
{
    m_lastSyncMessage = std::move(message);
    Q_EMIT changed();
}

void MindFolderWatchController::stopBackgroundSync()
{
    if (m_timer) {
        m_timer->stop();
        // Deletion waits for the event loop, so this may run while the timer's own timeout signal
        // is still being delivered.
        m_timer->deleteLater();
    }
    m_timer = nullptr;
}

QCoro::Task<void> MindFolderWatchController::load(QString notebookID)
{
    // Set before the first wait, so notebookID() and syncEnabled() use this notebook even if no
    // session comes or the listing fails.
    m_notebookID = notebookID;
    // The coroutine frame can outlive the controller. After each co_await the guard has to be
    // tested before any member is touched.
    QPointer guard(this);
    auto pendingSession = m_session();
    const std::optional<MindHostSession> session = co_await std::move(pendingSession);
    if (!guard || !session)
        co_return;
    try {
        auto pendingListNotebookWatches = MindClient::listNotebookWatches(session->baseURL, session->token, notebookID);
        const QList<MindClient::SourceWatch> watches = co_await std::move(pendingListNotebookWatches);
        if (!guard)
            co_return;
        QList<MindClient::SourceWatch> folders;
        for (const MindClient::SourceWatch &watch : watches) {
            if (watch.isFolderWatch())
                folders.append(watch);
        }
        // Replaced only once the whole answer has been filtered; a failed request leaves the
        // earlier list in place.
        m_folderWatches = std::move(folders);
        Q_EMIT changed();
    } catch (const std::exception &error) {
        if (guard)
            publish(mindFailureText(error, QStringLiteral("Mind folder watch")));
    }
}

// True means that the watch was created and the timer started, not that the first sync worked,
// since syncWatch() reports its failures only through the message. A cancelled choice, no session,
// no chooser or a failed creation gives false.
QCoro::Task<bool> MindFolderWatchController::registerFolder(QString notebookID)
{
    QPointer guard(this);
    auto pendingSession = m_session();
    const std::optional<MindHostSession> session = co_await std::move(pendingSession);
    if (!guard || !session || !m_chooser)
        co_return false;
    auto pendingChooser = m_chooser();
    const std::optional<QString> chosen = co_await std::move(pendingChooser);
    if (!guard || !chosen || chosen->isEmpty())
        co_return false;
    const QString folder = QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath());
    MindClient::SourceWatch watch;
    try {
        auto pendingCreateSourceWatch = MindClient::createSourceWatch(
            session->baseURL, session->token, notebookID, MindClient::CreateSourceWatchBody::forFolder(folder));
        watch = co_await std::move(pendingCreateSourceWatch);
    } catch (const std::exception &error) {
        if (guard)
            publish(mindFailureText(error, QStringLiteral("Mind folder watch")));
        co_return false;
    }
    if (!guard)
        co_return false;
    // Has to come before syncWatch(), which takes the folder from this store by watch id and would
    // otherwise stop with the bookmarkMissing text.
    FolderWatchBookmarkStore::store(watch.id, folder, m_defaults);
    auto pendingLoad = load(notebookID);
    co_await std::move(pendingLoad);
    if (!guard)
        co_return false;
    auto pendingSyncWatch = syncWatch(watch, notebookID);
    co_await std::move(pendingSyncWatch);
    if (!guard)
        co_return false;
    startBackgroundSync(notebookID, kViewIntervalSeconds);
    co_return true;
}

QCoro::Task<void> MindFolderWatchController::syncWatch(MindClient::SourceWatch watch, QString notebookID)
{
    QPointer guard(this);
    auto pendingSession = m_session();
    const std::optional<MindHostSession> session = co_await std::move(pendingSession);
    if (!guard || !session)
        co_return;
    const std::optional<QString> folder = FolderWatchBookmarkStore::resolve(watch.id, m_defaults);
    if (!folder) {
        publish(watchText(u"mind.watchFolder.bookmarkMissing"));
        co_return;
    }
    m_syncingWatchID = watch.id;
    Q_EMIT changed();
    std::optional<QString> outcome;
    try {
        auto pendingBuild = FolderWatchManifestBuilder::build(*folder);
        const QList<MindClient::FolderManifestEntry> entries = co_await std::move(pendingBuild);
        if (!guard)
            co_return;
        // With no entries the service is not called at all; only the message changes.
        if (entries.isEmpty()) {
            outcome = watchText(u"mind.watchFolder.emptyFolder");
        } else {
            auto pendingUploadFolderManifest
                = MindClient::uploadFolderManifest(session->baseURL, session->token, watch.id, entries);
            const MindClient::FolderWatchRunResult answer = co_await std::move(pendingUploadFolderManifest);
            if (!guard)
                co_return;
            // Only files the manifest sent, named by a relative path that stays inside the folder
            // once links are resolved; anything else is passed over like a missing file.
            const MindClient::FolderManifest::UploadPlan plan
                = MindClient::FolderManifest::entriesToUpload(*folder, entries, answer);
            qint64 uploaded = 0;
            for (const MindClient::FolderManifest::Upload &upload : plan.uploads) {
                const QString filename = QFileInfo(upload.path).fileName();
                // The values are matched by position, so their order has to follow the declaration
                // of FileUpload.
                MindClient::FileUpload file {notebookID, upload.path, filename, MindSourceUpload::mimeType(filename),
                    QStringLiteral("folder_watch"), upload.entry.relative_path, watch.target_uri,
                    QStringLiteral("skip"), *folder, upload.entry.relative_path};
                // The first failure ends the run; what was uploaded stays.
                auto pendingUploadSourceFileFromDisk
                    = MindClient::uploadSourceFileFromDisk(session->baseURL, session->token, std::move(file));
                co_await std::move(pendingUploadSourceFileFromDisk);
                if (!guard)
                    co_return;
                // Counted after the upload has returned, so the first number of the summary covers
                // finished uploads only; the other two come from the manifest answer.
                ++uploaded;
            }
            // load() handles its own std::exception, so a failed reload does not fail the sync;
            // the summary below then replaces the message it published.
            auto pendingLoad = load(notebookID);
            co_await std::move(pendingLoad);
            if (!guard)
                co_return;
            outcome = watchText(u"mind.watchFolder.syncDone",
                {number(uploaded), number(answer.skipped_count), number(answer.unchanged_count)});
        }
    } catch (const std::exception &error) {
        if (!guard)
            co_return;
        outcome = mindFailureText(error, QStringLiteral("Mind folder watch sync"));
    }
    // Cleared before publish(), so that whoever reacts to changed() sees the sync as ended
    // together with its message.
    m_syncingWatchID.reset();
    publish(outcome);
}

void MindFolderWatchController::startBackgroundSync(QString notebookID, int intervalSeconds)
{
    stopBackgroundSync();
    m_notebookID = notebookID;
    m_timer = new QTimer(this);
    // An interval of 60 is raised to 120 and becomes 120000 ms; 300 gives 300000 ms. The first
    // tick comes only after a full interval, which is why registerFolder() syncs once itself.
    m_timer->setInterval(std::max(intervalSeconds, kMinimumIntervalSeconds) * 1000);
    connect(m_timer, &QTimer::timeout, this, [this] { detach(syncEnabled(), QStringLiteral("Mind folder watch")); });
    m_timer->start();
}

QCoro::Task<void> MindFolderWatchController::syncEnabled()
{
    QPointer guard(this);
    if (!m_notebookID)
        co_return;
    const QString notebookID = *m_notebookID;
    // Walks a copy, because syncWatch() can call load(), which replaces m_folderWatches while this
    // loop is suspended. A changed list counts from the next tick on.
    const QList<MindClient::SourceWatch> watches = m_folderWatches;
    for (const MindClient::SourceWatch &watch : watches) {
        if (!guard)
            co_return;
        if (watch.enabled) {
            auto pendingSyncWatch = syncWatch(watch, notebookID);
            co_await std::move(pendingSyncWatch);
        }
    }
}

} // namespace murmela

#include "moc_MindFolderWatch.cpp"
