/*
 * Runs a folder import as two coroutines, a preview and an ingest, over one set of rows. A preview
 * takes a new generation number, builds the rows on a worker thread, marks those the notebook
 * already has, and lands only if its number is still the newest. An ingest sends the selected
 * paths, records which files were accepted and then starts another preview, which leaves those
 * files unselected. Both hold a guard pointer, since the picker may be destroyed while they are
 * suspended.
 */
#include "mind/ingest/MindFolderSourcePicker.h"

#include <exception>

#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include "base/Coro.h"
#include "base/FutureAwait.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace {

struct Context
{
    QString base;
    QString token;
};

// Gives nothing both without a host and when the token request throws. The callers treat that
// differently: the preview goes on without marks, the ingest stops and asks for sign-in.
QCoro::Task<std::optional<Context>> mindContext()
{
    MindHost *host = MindHost::installed();
    if (!host)
        co_return std::nullopt;
    std::optional<Context> context;
    try {
        auto pendingValidAccessToken = host->validAccessToken(host->apiBaseURL());
        QString token = co_await std::move(pendingValidAccessToken);
        context = Context {host->apiBaseURL(), token};
    } catch (const std::exception &) {
        // Signed out, or the sign-in cannot be refreshed: the preview goes unmarked.
    }
    co_return context;
}

QString text(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Carries one outcome back from the worker thread: when `failure` is set, the rows are not used.
struct Built
{
    QList<FolderImportItem> rows;
    std::exception_ptr failure;
};

} // namespace

// The default builder caps files at the upload size limit; setBuilder replaces it for later
// previews.
MindFolderSourcePicker::MindFolderSourcePicker(QString notebookID, QObject *parent)
    : QObject(parent)
    , m_notebookID(std::move(notebookID))
    , m_builder([](const QString &folder, const ScanProgress &progress) {
        return FolderImportPreviewBuilder::build(folder, FolderScan::kMaxUploadBytes, progress);
    })
{
}

int MindFolderSourcePicker::selectedUploadCount() const
{
    return FolderImportPreviewBuilder::counts(m_items).selected;
}

int MindFolderSourcePicker::indexedCount() const
{
    return FolderImportPreviewBuilder::counts(m_items).indexed;
}

std::optional<QString> MindFolderSourcePicker::resolvedFolder(CloudProvider provider)
{
    if (auto stored = CloudFolderBookmarkStore::resolve(provider))
        return stored;
    return CloudProviders::defaultFolder(provider);
}

// A folder set earlier is kept, so showing the picker again rescans that folder instead of
// resolving the provider's.
void MindFolderSourcePicker::show()
{
    if (!m_folder)
        m_folder = resolvedFolder(m_provider);
    reloadPreview();
}

void MindFolderSourcePicker::setProvider(CloudProvider provider)
{
    m_provider = provider;
    setFolder(resolvedFolder(provider));
}

void MindFolderSourcePicker::pickFolder(const QString &folder)
{
    // Stored under the current provider, because resolvedFolder asks this store before it falls
    // back to the default folder. setFolder itself stores nothing.
    CloudFolderBookmarkStore::store(m_provider, folder);
    setFolder(folder);
}

void MindFolderSourcePicker::setFolder(std::optional<QString> folder)
{
    // Compared before the move below overwrites the old value. Choosing the same folder again only
    // rescans it: the summary and the accepted files stay.
    if (folder != m_folder) {
        m_ingestSummary.reset();
        m_acceptedFiles.clear();
    }
    m_folder = std::move(folder);
    reloadPreview();
}

void MindFolderSourcePicker::reloadPreview()
{
    if (!m_folder) {
        // The number goes up even though no scan starts: a scan still running for the former
        // folder becomes outdated and cannot refill the emptied list.
        ++m_generation;
        m_items.clear();
        m_ingestSummary.reset();
        m_previewScanning = false;
        Q_EMIT changed();
        return;
    }
    // With request 5 still scanning, a second call takes number 6; when 5 ends it finds 6 here,
    // changes no rows and reports previewSettled(false).
    const quint64 generation = ++m_generation;
    m_previewScanning = true;
    m_scanFound->store(0);
    MurmelaLog::info(QStringLiteral("Mind folder [ui] preview start ") + *m_folder);
    Q_EMIT changed();
    detach(runPreview(generation, *m_folder), QStringLiteral("Mind folder preview"));
}

QCoro::Task<void> MindFolderSourcePicker::runPreview(quint64 generation, QString folder)
{
    QPointer guard(this);
    QList<FolderImportItem> rows;
    std::optional<QString> failure;
    try {
        // The scan and the hashing stay off the main thread: cloud and FUSE mounts are slow.
        auto found = m_scanFound;
        // The worker lambda captures copies and the shared counter, not `this`, so the scan can
        // run to its end after the picker is gone.
        Builder builder = m_builder;
        // The future is held in a local: g++ 12 mishandles temporaries inside co_await. What the
        // scan throws is carried back whole: the future would turn it into a bare std::exception.
        QFuture<Built> building = QtConcurrent::run([builder, folder, found] {
            Built built;
            try {
                built.rows = builder(folder, [found](int taken) { found->store(taken); });
            } catch (...) {
                built.failure = std::current_exception();
            }
            return built;
        });
        Built built = co_await awaitFromLoop(building);
        if (!guard)
            co_return;
        // Thrown again on this side so that scan failures and request failures reach the same
        // catch.
        if (built.failure)
            std::rethrow_exception(built.failure);
        rows = std::move(built.rows);
        auto pendingMindContext = mindContext();
        if (auto context = co_await std::move(pendingMindContext)) {
            auto pendingListNotebookSources
                = MindClient::listNotebookSources(context->base, context->token, m_notebookID);
            const QList<MindClient::Source> sources = co_await std::move(pendingListNotebookSources);
            const QSet<QString> indexed = FolderImportPreflight::indexedFingerprints(sources);
            // With no fingerprints to compare, the second trip to a worker thread is skipped.
            if (!indexed.isEmpty()) {
                QFuture<QList<FolderImportItem>> marking
                    = QtConcurrent::run([rows, indexed] { return FolderImportPreflight::markIndexed(rows, indexed); });
                rows = co_await awaitFromLoop(marking);
            }
        }
    } catch (const std::exception &error) {
        failure = mindFailureText(error, QStringLiteral("Mind folder picker"));
    }
    if (!guard)
        co_return;
    // Tested after the last await, as the number may have moved during any of them. An outdated
    // request drops its failure as well as its rows.
    const bool current = generation == m_generation;
    if (current) {
        if (failure) {
            m_items.clear();
            m_errorMessage = failure;
            MurmelaLog::error(QStringLiteral("Mind folder [ui] preview failed: ") + *failure);
        } else {
            // The summary of an ingest stays for its time: the rescan after it is often done at
            // once, and would take the counts, failures included, away before they are read.
            m_items = std::move(rows);
            for (FolderImportItem &item : m_items) {
                // Disabled rows keep the selection state the builder gave them.
                if (!item.isDisabled && m_acceptedFiles.contains(item.path))
                    item.isSelected = false;
            }
            // A scan that succeeds clears an earlier error, but a folder without rows is itself
            // reported as one.
            m_errorMessage = m_items.isEmpty() ? std::optional(text(u"mind.cloud.error.empty")) : std::nullopt;
            MurmelaLog::info(QStringLiteral("Mind folder [ui] preview ready items=%1").arg(m_items.size()));
        }
        m_previewScanning = false;
        Q_EMIT changed();
    }
    Q_EMIT previewSettled(current);
}

QCoro::Task<void> MindFolderSourcePicker::ingestSelectedFiles()
{
    // The folder and the selection are checked before a token is requested, so a press with
    // nothing to send makes no request.
    if (!m_folder) {
        m_errorMessage = text(u"mind.cloud.noFolder");
        Q_EMIT changed();
        co_return;
    }
    const QStringList files = FolderImportPreviewBuilder::selectedPaths(m_items);
    if (files.isEmpty()) {
        m_errorMessage = text(u"mind.folderPreview.noneSelected");
        Q_EMIT changed();
        co_return;
    }
    QPointer guard(this);
    auto pendingMindContext = mindContext();
    const auto context = co_await std::move(pendingMindContext);
    if (!guard)
        co_return;
    if (!context) {
        m_errorMessage = text(u"mind.signInRequired");
        Q_EMIT changed();
        co_return;
    }
    m_busy = true;
    m_ingestSummary.reset();
    m_ingestProgress = CloudIngestProgress {0, 0, 0, int(files.size())};
    Q_EMIT changed();

    CloudSourceIngestor::Run run;
    run.folder = *m_folder;
    run.files = files;
    run.provider = m_provider;
    run.notebookID = m_notebookID;
    run.baseURL = context->base;
    // The run gets its own source of tokens; the token fetched above serves only to show that
    // sign-in works.
    run.tokens = MindUploadTokens::fromHost(context->base);
    run.dedup = m_dedupPolicy;
    run.environment = m_environment;
    // Captures the guard instead of `this`: progress that arrives after the picker is gone is
    // ignored.
    run.onProgress = [guard](const CloudIngestProgress &progress) {
        if (guard) {
            guard->m_ingestProgress = progress;
            Q_EMIT guard->changed();
        }
    };
    std::optional<CloudIngestResult> result;
    try {
        auto pendingIngestFiles = CloudSourceIngestor::ingestFiles(std::move(run));
        result = co_await std::move(pendingIngestFiles);
    } catch (const std::exception &error) {
        if (guard)
            m_errorMessage = mindFailureText(error, QStringLiteral("Mind folder import"));
    }
    if (!guard)
        co_return;
    // Empty only when the ingest threw. In that case no rescan starts, so the error text set above
    // is not cleared by one.
    if (result) {
        // Filled before reloadPreview, whose rescan reads it. Paths add up over several ingests of
        // the same folder.
        for (const QString &file : std::as_const(result->acceptedFiles))
            m_acceptedFiles.insert(file);
        m_ingestSummary = result;
        m_errorMessage.reset();
        Q_EMIT completed();
        reloadPreview();
    }
    m_busy = false;
    // Keeps an older timer from removing a newer summary. If ingests end at 0 s and 5 s, the first
    // timer fires at 8 s, finds 2 instead of 1 and does nothing; the second clears the summary at
    // 13 s. With `this` as its context, the timer does not fire once the picker is destroyed.
    const quint64 shown = ++m_summaryGeneration;
    QTimer::singleShot(kSummaryShownMs, this, [this, shown] {
        if (shown != m_summaryGeneration)
            return;
        m_ingestSummary.reset();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

} // namespace murmela

#include "moc_MindFolderSourcePicker.cpp"
