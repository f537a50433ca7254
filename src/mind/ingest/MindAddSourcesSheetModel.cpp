#include "mind/ingest/MindAddSourcesSheetModel.h"

#include <coroutine>
#include <deque>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <QCoro/QCoroTimer>

#include "account/UrlError.h"
#include "base/Coro.h"
#include "base/Error.h"
#include "base/UserDefaults.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/NetworkMonitor.h"
#include "mind/client/MindClient.h"
#include "mind/MindHost.h"
#include "mind/ingest/CloudSourceIngestor.h"
#include "mind/upload/MindSourceUpload.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace {

// The addresses of `items` (site pages, research hits) that are in `selected`, in the items' order.
template <typename Item> QStringList chosenURLs(const QList<Item> &items, const QSet<QString> &selected)
{
    QStringList urls;
    for (const Item &item : items) {
        if (selected.contains(item.url))
            urls.append(item.url);
    }
    return urls;
}

QString addSourcesText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

bool isUploadCancellation(const std::exception &error)
{
    if (dynamic_cast<const MindUploadReliability::Cancelled *>(&error))
        return true;
    const auto code = UrlError::codeOf(error);
    return code && *code == UrlError::Code::cancelled;
}

// Wakes the batch's loop once a worker has reported; the loop looks at the results before it waits.
// It may be copied on its way to the coroutine machinery, so it only points at the batch's slot.
struct WorkerReport
{
    std::coroutine_handle<> *waiting;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { *waiting = handle; }
    void await_resume() const noexcept { }
};

void markChosen(QSet<QString> &chosen, const QString &url, bool selected)
{
    if (selected)
        chosen.insert(url);
    else
        chosen.remove(url);
}

} // namespace

// One batch of the upload queue. Workers only append to `results`; the loop alone touches the rows.
struct MindAddSourcesSheetModel::Batch
{
    struct Outcome
    {
        int index = 0;
        std::optional<QString> sourceID;
        std::optional<QString> error;
        bool cancelled = false;
    };

    QStringList files;
    QList<int> rows;
    QString baseURL;
    MindTokenSource tokens;
    QString dedup;
    std::shared_ptr<MindUploadCancelFlag> flag;
    MindUploadReliability::RetryEnvironment environment;
    int next = 0;
    int inFlight = 0;
    int started = 0;
    int collected = 0;
    std::deque<Outcome> results;
    std::coroutine_handle<> waiting;

    void reported(Outcome outcome)
    {
        results.push_back(std::move(outcome));
        // Resumed from the event loop, never inside the worker that reports.
        if (const std::coroutine_handle<> loop = std::exchange(waiting, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [loop] { loop.resume(); }, Qt::QueuedConnection);
    }
};

// Keeps the model alive while one of its operations runs; a model released meanwhile goes after it.
class MindAddSourcesSheetModel::Running final
{
public:
    explicit Running(MindAddSourcesSheetModel *model)
        : m_model(model)
    {
        ++m_model->m_running;
    }
    ~Running()
    {
        if (--m_model->m_running == 0 && m_model->m_releaseWhenIdle)
            m_model->deleteLater();
    }
    Q_DISABLE_COPY_MOVE(Running)

private:
    MindAddSourcesSheetModel *m_model;
};

MindAddSourcesSheetModel::MindAddSourcesSheetModel(
    MindAddSourcesSetup setup, MindAddSourcesBindings bindings, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_bindings(std::move(bindings))
    , m_isOnline([] { return NetworkMonitor::shared().isOnline(); })
    , m_pause([](std::chrono::milliseconds delay) -> QCoro::Task<void> {
        auto pendingSleepFor = QCoro::sleepFor(delay);
        co_await std::move(pendingSleepFor);
    })
    , m_cancelFlag(std::make_shared<MindUploadCancelFlag>())
{
}

MindAddSourcesSheetModel::~MindAddSourcesSheetModel() = default;

void MindAddSourcesSheetModel::release()
{
    if (m_running == 0) {
        deleteLater();
        return;
    }
    m_releaseWhenIdle = true;
}

bool MindAddSourcesSheetModel::busy() const
{
    return m_bindings.busy && m_bindings.busy();
}

std::optional<QString> MindAddSourcesSheetModel::errorMessage() const
{
    return m_bindings.errorMessage ? m_bindings.errorMessage() : std::nullopt;
}

void MindAddSourcesSheetModel::setBusy(bool busy)
{
    if (m_bindings.setBusy)
        m_bindings.setBusy(busy);
    Q_EMIT changed();
}

void MindAddSourcesSheetModel::setErrorMessage(std::optional<QString> message)
{
    if (m_bindings.setErrorMessage)
        m_bindings.setErrorMessage(std::move(message));
    Q_EMIT changed();
}

void MindAddSourcesSheetModel::appear()
{
    if (m_appeared)
        return;
    m_appeared = true;
    if (m_setup.initialChannel)
        m_channel = *m_setup.initialChannel;
    if (m_setup.initialPasteText && !m_setup.initialPasteText->isEmpty())
        m_pasteText = *m_setup.initialPasteText;
    else if (!m_setup.notebookID.isEmpty())
        m_pasteText = UserDefaults::shared().stringValue(pasteDraftKey(m_setup.notebookID));
    // Emptiness is tested on the query as given: blanks count as a query, and the research checks it.
    const bool research = m_setup.initialResearchQuery && !m_setup.initialResearchQuery->isEmpty();
    if (research) {
        m_researchQuery = *m_setup.initialResearchQuery;
        m_channel = Channel::Discover;
    }
    Q_EMIT changed();
    if (m_channel == Channel::Files)
        detach(refreshIndexedSourceTitles(), QStringLiteral("Mind add sources titles"));
    if (research && !m_didAutoResearch) {
        m_didAutoResearch = true;
        detach(runResearch(), QStringLiteral("Mind add sources research"));
    }
}

void MindAddSourcesSheetModel::setChannel(Channel channel)
{
    if (channel == m_channel)
        return;
    m_channel = channel;
    // Leaving the files channel drops the refresh in flight.
    ++m_titlesGeneration;
    Q_EMIT changed();
    if (channel == Channel::Files)
        detach(refreshIndexedSourceTitles(), QStringLiteral("Mind add sources titles"));
}

void MindAddSourcesSheetModel::setWebsiteURL(const QString &url)
{
    m_websiteURL = url;
    Q_EMIT changed();
}

void MindAddSourcesSheetModel::setSitePageSelected(const QString &url, bool selected)
{
    markChosen(m_siteSelected, url, selected);
    Q_EMIT changed();
}

QString MindAddSourcesSheetModel::pasteDraftKey(const QString &notebookID)
{
    return QStringLiteral("mind.addSources.paste.") + notebookID;
}

void MindAddSourcesSheetModel::setPasteText(const QString &text)
{
    m_pasteText = text;
    storePasteDraft();
    Q_EMIT changed();
}

void MindAddSourcesSheetModel::storePasteDraft()
{
    if (m_setup.notebookID.isEmpty())
        return;
    const QString key = pasteDraftKey(m_setup.notebookID);
    if (m_pasteText.trimmed().isEmpty())
        UserDefaults::shared().remove(key);
    else
        UserDefaults::shared().setValue(key, m_pasteText);
}

void MindAddSourcesSheetModel::setResearchQuery(const QString &query)
{
    m_researchQuery = query;
    Q_EMIT changed();
}

void MindAddSourcesSheetModel::setResearchHitSelected(const QString &url, bool selected)
{
    markChosen(m_researchSelected, url, selected);
    Q_EMIT changed();
}

void MindAddSourcesSheetModel::setFileDedupPolicy(MindDedupPolicy policy)
{
    m_dedup = policy;
    Q_EMIT changed();
}

QString MindAddSourcesSheetModel::normalizedTitle(const QString &title)
{
    return title.trimmed().toLower();
}

bool MindAddSourcesSheetModel::isIndexed(const QString &path) const
{
    return m_indexedTitles.contains(normalizedTitle(QFileInfo(path).fileName()));
}

int MindAddSourcesSheetModel::stagedFilesIndexedCount() const
{
    return int(std::count_if(
        m_stagedFiles.cbegin(), m_stagedFiles.cend(), [this](const QString &path) { return isIndexed(path); }));
}

QCoro::Task<void> MindAddSourcesSheetModel::stageFiles(MindFilePick pick)
{
    const Running running(this);
    if (pick.error) {
        setErrorMessage(pick.error);
        co_return;
    }
    if (pick.files.isEmpty())
        co_return;
    m_stagedFiles = pick.files;
    m_uploaded.clear();
    Q_EMIT changed();
    auto pendingRefreshIndexedSourceTitles = refreshIndexedSourceTitles();
    co_await std::move(pendingRefreshIndexedSourceTitles);
}

QCoro::Task<void> MindAddSourcesSheetModel::refreshIndexedSourceTitles()
{
    const Running running(this);
    const quint64 generation = ++m_titlesGeneration;
    auto pendingMindContext = mindContext();
    const auto context = co_await std::move(pendingMindContext);
    if (!context || generation != m_titlesGeneration)
        co_return;
    QList<MindClient::Source> sources;
    try {
        auto pendingListNotebookSources
            = MindClient::listNotebookSources(context->baseURL, context->token, m_setup.notebookID);
        sources = co_await std::move(pendingListNotebookSources);
    } catch (const std::exception &) {
        // Silent: the titles of the last refresh stay, and with them the badges.
        co_return;
    }
    if (generation != m_titlesGeneration)
        co_return;
    QSet<QString> titles;
    for (const MindClient::Source &source : std::as_const(sources))
        titles.insert(normalizedTitle(source.title));
    m_indexedTitles = titles;
    Q_EMIT changed();
}

QCoro::Task<std::optional<MindAddSourcesSheetModel::Context>> MindAddSourcesSheetModel::mindContext()
{
    MindHost *host = MindHost::installed();
    if (!host)
        co_return std::nullopt;
    QString token;
    try {
        auto pendingValidAccessToken = host->validAccessToken(host->apiBaseURL());
        token = co_await std::move(pendingValidAccessToken);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    // The host may be gone by now; the base is read again after the token.
    host = MindHost::installed();
    if (!host)
        co_return std::nullopt;
    co_return Context {host->apiBaseURL(), token};
}

QCoro::Task<std::optional<MindAddSourcesSheetModel::Context>> MindAddSourcesSheetModel::requireMindContext()
{
    const Running running(this);
    auto pendingMindContext = mindContext();
    auto context = co_await std::move(pendingMindContext);
    if (!context) {
        setErrorMessage(addSourcesText(u"mind.signInRequired"));
        MurmelaLog::error(QStringLiteral("Mind Add Sources: missing auth context (sign-in required)"));
    }
    co_return context;
}

bool MindAddSourcesSheetModel::passesOfflineGuard()
{
    if (!m_setup.readOnlyOffline && m_isOnline())
        return true;
    setErrorMessage(addSourcesText(u"mind.offlineReadOnly"));
    MurmelaLog::info(QStringLiteral("Mind Add Sources: blocked — offline read-only"));
    return false;
}

void MindAddSourcesSheetModel::cancelUpload()
{
    m_cancelRequested = true;
    m_cancelFlag->cancel();
    Q_EMIT changed();
}

void MindAddSourcesSheetModel::setRow(int row, const std::function<void(MindUploadQueueItem &)> &change)
{
    if (row < 0 || row >= m_items.size())
        return;
    change(m_items[row]);
    Q_EMIT changed();
}

QCoro::Task<void> MindAddSourcesSheetModel::uploadStagedFiles()
{
    const Running running(this);
    // Files that went through already are not sent again: with "allow" they would be added twice.
    QStringList files;
    for (const QString &path : std::as_const(m_stagedFiles)) {
        if (!m_uploaded.contains(path))
            files.append(path);
    }
    if (files.isEmpty())
        co_return;
    auto pendingUploadFiles = uploadFiles(files);
    co_await std::move(pendingUploadFiles);
}

QCoro::Task<void> MindAddSourcesSheetModel::uploadFiles(QStringList files)
{
    const Running running(this);
    if (!passesOfflineGuard())
        co_return;
    auto pendingRequireMindContext = requireMindContext();
    const auto context = co_await std::move(pendingRequireMindContext);
    if (!context || files.isEmpty())
        co_return;
    MurmelaLog::info(QStringLiteral("Mind Add Sources: uploading %1 file(s) to notebook %2")
                         .arg(files.size())
                         .arg(m_setup.notebookID));
    m_cancelFlag = std::make_shared<MindUploadCancelFlag>();
    m_cancelRequested = false;

    auto batch = std::make_shared<Batch>();
    batch->files = files;
    batch->rows = QList<int>(files.size(), -1);
    batch->baseURL = context->baseURL;
    // Asked again before every file and attempt, so a long batch goes on past a token's expiry.
    batch->tokens = MindUploadTokens::fromHost(context->baseURL);
    batch->dedup = toRaw(m_dedup);
    batch->flag = m_cancelFlag;
    batch->environment = m_environment;
    if (!batch->environment.isOnline)
        batch->environment.isOnline = m_isOnline;

    // The staged order; the staged files sent before keep their finished rows.
    QList<MindUploadQueueItem> rows;
    const auto fresh = [&](int index) {
        batch->rows[index] = int(rows.size());
        MindUploadQueueItem item;
        item.id = files.at(index);
        item.filename = QFileInfo(item.id).fileName();
        rows.append(item);
    };
    for (const QString &path : std::as_const(m_stagedFiles)) {
        if (const int index = int(files.indexOf(path)); index >= 0) {
            if (batch->rows.at(index) < 0)
                fresh(index);
        } else if (m_uploaded.contains(path)) {
            const auto kept = std::find_if(
                m_items.cbegin(), m_items.cend(), [&](const MindUploadQueueItem &item) { return item.id == path; });
            if (kept != m_items.cend())
                rows.append(*kept);
        }
    }
    for (int i = 0; i < files.size(); ++i) {
        if (batch->rows.at(i) < 0)
            fresh(i);
    }
    m_items = rows;
    setBusy(true);

    std::optional<QString> lastError;
    enqueueMore(batch);
    while (batch->collected < batch->started) {
        if (batch->results.empty())
            co_await WorkerReport {&batch->waiting};
        while (!batch->results.empty()) {
            const Batch::Outcome outcome = batch->results.front();
            batch->results.pop_front();
            --batch->inFlight;
            ++batch->collected;
            if (m_cancelRequested)
                batch->flag->cancel();
            const int row = batch->rows.at(outcome.index);
            const QString path = batch->files.at(outcome.index);
            if (outcome.sourceID) {
                m_uploaded.insert(path);
                setRow(row, [&](MindUploadQueueItem &item) {
                    item.sourceID = outcome.sourceID;
                    item.progress = 100;
                    item.status = MindUploadQueueItem::Status::done;
                    item.error.reset();
                });
            } else if (outcome.cancelled) {
                setRow(row, [](MindUploadQueueItem &item) {
                    item.status = MindUploadQueueItem::Status::cancelled;
                    item.error.reset();
                });
            } else {
                lastError = outcome.error;
                MurmelaLog::error(QStringLiteral("Mind Add Sources: upload failed ") + QFileInfo(path).fileName()
                    + QStringLiteral(" — ") + outcome.error.value_or(QString()));
                setRow(row, [&](MindUploadQueueItem &item) {
                    item.status = MindUploadQueueItem::Status::error;
                    item.error = outcome.error;
                });
            }
            if (batch->flag->isCancelled()) {
                for (MindUploadQueueItem &item : m_items) {
                    if (item.status == MindUploadQueueItem::Status::pending)
                        item.status = MindUploadQueueItem::Status::cancelled;
                }
                Q_EMIT changed();
            } else {
                enqueueMore(batch);
            }
        }
    }

    int succeeded = 0;
    int failed = 0;
    int cancelled = 0;
    for (MindUploadQueueItem &item : m_items) {
        if (item.status == MindUploadQueueItem::Status::pending)
            item.status = MindUploadQueueItem::Status::cancelled;
        succeeded += item.status == MindUploadQueueItem::Status::done ? 1 : 0;
        failed += item.status == MindUploadQueueItem::Status::error ? 1 : 0;
        cancelled += item.status == MindUploadQueueItem::Status::cancelled ? 1 : 0;
    }
    const MindAddSourcesBindings bindings = m_bindings;
    const auto complete = [&bindings]() -> QCoro::Task<void> {
        if (!bindings.onComplete)
            co_return;
        try {
            auto pendingOnComplete = bindings.onComplete();
            co_await std::move(pendingOnComplete);
        } catch (const std::exception &error) {
            MurmelaLog::error(QStringLiteral("Mind Add Sources: reload after upload failed — ") + describe(error));
        }
    };
    if (std::optional<QString> summary = MindUploadReliability::batchSummary(succeeded, failed, cancelled)) {
        if (failed >= 1 && lastError)
            *summary += QStringLiteral(" — ") + *lastError;
        setErrorMessage(summary);
        auto pendingComplete = complete();
        co_await std::move(pendingComplete);
        // The reload clears the message it found: the batch's summary is told again after it.
        setErrorMessage(summary);
        m_cancelRequested = false;
        setBusy(false);
        co_return;
    }
    setErrorMessage(std::nullopt);
    m_stagedFiles.clear();
    m_uploaded.clear();
    MurmelaLog::info(
        QStringLiteral("Mind Add Sources: upload complete (%1 file(s), STT in background)").arg(files.size()));
    auto pendingComplete = complete();
    co_await std::move(pendingComplete);
    auto pendingPause = m_pause(kCloseAfterSuccess);
    co_await std::move(pendingPause);
    if (bindings.onDismiss)
        bindings.onDismiss();
    m_items.clear();
    m_cancelRequested = false;
    setBusy(false);
}

void MindAddSourcesSheetModel::enqueueMore(const std::shared_ptr<Batch> &batch)
{
    while (batch->next < batch->files.size() && batch->inFlight < kMaxInFlight) {
        if (batch->flag->isCancelled() || m_cancelRequested) {
            batch->flag->cancel();
            return;
        }
        const int index = batch->next++;
        ++batch->inFlight;
        ++batch->started;
        detach(runWorker(batch, index), QStringLiteral("Mind add sources upload"));
    }
}

QCoro::Task<void> MindAddSourcesSheetModel::runWorker(std::shared_ptr<Batch> batch, int index)
{
    Batch::Outcome outcome;
    outcome.index = index;
    const QString path = batch->files.at(index);
    const int row = batch->rows.at(index);
    try {
        if (batch->flag->isCancelled())
            throw MindUploadReliability::Cancelled();
        setRow(row, [](MindUploadQueueItem &item) {
            item.status = MindUploadQueueItem::Status::uploading;
            item.progress = 15;
            item.attempt = 1;
            item.error.reset();
        });
        MindUploadReliability::preflight(path, MindUploadReliability::kMaxUploadBytes);
        MindClient::FileUpload upload;
        upload.notebookID = m_setup.notebookID;
        upload.filePath = path;
        upload.filename = QFileInfo(path).fileName();
        upload.mimeType = MindSourceUpload::mimeType(upload.filename);
        upload.dedup = batch->dedup;
        const std::shared_ptr<MindUploadCancelFlag> flag = batch->flag;
        std::function<bool()> isCancelled = [flag] { return flag->isCancelled(); };
        std::function<QCoro::Task<void>(int)> onAttempt = [this, row](int attempt) -> QCoro::Task<void> {
            setRow(row, [attempt](MindUploadQueueItem &item) {
                item.attempt = attempt;
                item.status
                    = attempt == 1 ? MindUploadQueueItem::Status::uploading : MindUploadQueueItem::Status::retrying;
                item.progress = std::min(10 * attempt + 10, 40);
            });
            co_return;
        };
        // Held in a local: a temporary argument of an awaited call may not outlive its suspension.
        auto attempt = [base = batch->baseURL, tokens = batch->tokens, upload] {
            return MindUploadTokens::uploadOnce(base, tokens, upload);
        };
        QCoro::Task<MindClient::Source> uploading
            = MindUploadReliability::withRetry(MindUploadReliability::kMaxAttempts, std::move(isCancelled),
                std::move(onAttempt), std::move(attempt), batch->environment);
        const MindClient::Source source = co_await std::move(uploading);
        outcome.sourceID = source.id;
    } catch (const std::exception &error) {
        if (isUploadCancellation(error))
            outcome.cancelled = true;
        else
            outcome.error = mindFailureText(error, QStringLiteral("Mind Add Sources upload"));
    }
    batch->reported(std::move(outcome));
}

QCoro::Task<void> MindAddSourcesSheetModel::operate(
    std::optional<QString> typed, std::function<bool()> prepare, std::function<QCoro::Task<void>(const Context &)> call)
{
    const Running running(this);
    if (!passesOfflineGuard() || (typed && typed->isEmpty()))
        co_return;
    auto pendingRequireMindContext = requireMindContext();
    const std::optional<Context> context = co_await std::move(pendingRequireMindContext);
    if (!context || (prepare && !prepare()))
        co_return;
    setBusy(true);
    try {
        auto pendingCall = call(*context);
        co_await std::move(pendingCall);
    } catch (const std::exception &error) {
        setErrorMessage(mindFailureText(error, QStringLiteral("Mind Add Sources")));
    }
    setBusy(false);
}

QCoro::Task<void> MindAddSourcesSheetModel::added()
{
    setErrorMessage(std::nullopt);
    if (m_bindings.onComplete) {
        auto pendingOnComplete = m_bindings.onComplete();
        co_await std::move(pendingOnComplete);
    }
}

void MindAddSourcesSheetModel::clearWebsite()
{
    m_websiteURL.clear();
    m_siteAnalysis.reset();
    m_siteSelected.clear();
}

QCoro::Task<void> MindAddSourcesSheetModel::analyzeWebsite()
{
    const QString address = m_websiteURL.trimmed();
    auto pendingOperate = operate(address, {}, [&](const Context &context) -> QCoro::Task<void> {
        auto pendingAnalyzeSite = MindClient::analyzeSite(context.baseURL, context.token, m_setup.notebookID, address);
        MindClient::SiteAnalyzeResult result = co_await std::move(pendingAnalyzeSite);
        m_siteSelected.clear();
        for (const MindClient::SiteAnalyzePage &page : std::as_const(result.pages)) {
            if (page.selected)
                m_siteSelected.insert(page.url);
        }
        m_siteAnalysis = std::move(result);
        setErrorMessage(std::nullopt);
    });
    co_await std::move(pendingOperate);
}

QCoro::Task<void> MindAddSourcesSheetModel::addWebsite()
{
    const QString address = m_websiteURL.trimmed();
    auto pendingOperate = operate(address, {}, [&](const Context &context) -> QCoro::Task<void> {
        auto pendingAddSource = MindClient::addSource(context.baseURL, context.token, m_setup.notebookID, address);
        co_await std::move(pendingAddSource);
        clearWebsite();
        auto pendingAdded = added();
        co_await std::move(pendingAdded);
    });
    co_await std::move(pendingOperate);
}

QCoro::Task<void> MindAddSourcesSheetModel::ingestSelectedSitePages()
{
    QString base;
    QStringList urls;
    const auto prepare = [&] {
        base = m_siteAnalysis ? m_siteAnalysis->base : QString();
        urls = m_siteAnalysis ? chosenURLs(m_siteAnalysis->pages, m_siteSelected) : QStringList();
        return !base.isEmpty() && !urls.isEmpty();
    };
    auto pendingOperate = operate(std::nullopt, prepare, [&](const Context &context) -> QCoro::Task<void> {
        auto pendingIngestSite
            = MindClient::ingestSite(context.baseURL, context.token, m_setup.notebookID, base, urls, true);
        co_await std::move(pendingIngestSite);
        clearWebsite();
        auto pendingAdded = added();
        co_await std::move(pendingAdded);
    });
    co_await std::move(pendingOperate);
}

QCoro::Task<void> MindAddSourcesSheetModel::addPaste()
{
    const QString text = m_pasteText.trimmed();
    auto pendingOperate = operate(text, {}, [&](const Context &context) -> QCoro::Task<void> {
        auto pendingAddSource = MindClient::addSource(context.baseURL, context.token, m_setup.notebookID, text);
        co_await std::move(pendingAddSource);
        m_pasteText.clear();
        storePasteDraft();
        auto pendingAdded = added();
        co_await std::move(pendingAdded);
    });
    co_await std::move(pendingOperate);
}

QCoro::Task<void> MindAddSourcesSheetModel::runResearch()
{
    const QString query = m_researchQuery.trimmed();
    auto pendingOperate = operate(query, {}, [&](const Context &context) -> QCoro::Task<void> {
        auto pendingResearchSearch = MindClient::researchSearch(
            context.baseURL, context.token, m_setup.notebookID, query, kResearchMaxResults);
        const MindClient::ResearchSearchResponse found = co_await std::move(pendingResearchSearch);
        m_researchHits = found.results.value_or(QList<MindClient::ResearchHit>());
        m_researchSelected.clear();
        for (qsizetype i = 0; i < std::min<qsizetype>(kResearchPreselected, m_researchHits.size()); ++i)
            m_researchSelected.insert(m_researchHits.at(i).url);
        setErrorMessage(std::nullopt);
    });
    co_await std::move(pendingOperate);
}

QCoro::Task<void> MindAddSourcesSheetModel::ingestResearch()
{
    QStringList urls;
    const auto prepare = [&] {
        urls = chosenURLs(m_researchHits, m_researchSelected);
        return !urls.isEmpty();
    };
    auto pendingOperate = operate(std::nullopt, prepare, [&](const Context &context) -> QCoro::Task<void> {
        auto pendingResearchIngest
            = MindClient::researchIngest(context.baseURL, context.token, m_setup.notebookID, urls, {}, false);
        co_await std::move(pendingResearchIngest);
        m_researchHits.clear();
        m_researchSelected.clear();
        auto pendingAdded = added();
        co_await std::move(pendingAdded);
    });
    co_await std::move(pendingOperate);
}

} // namespace murmela

#include "moc_MindAddSourcesSheetModel.cpp"
