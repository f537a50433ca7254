// The window's actions on the sources of a notebook.
#include <QPointer>

#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/window/MindCallOutcome.h"
#include "mind/stores/MindLocalStores.h"
#include "mind/window/MindWindowModel.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace {

QString sourceUiText(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

} // namespace

void MindWindowModel::setSourceText(const QString &text)
{
    m_sourceText = text;
    Q_EMIT changed();
}

void MindWindowModel::setShowSourceDiff(bool show)
{
    m_showSourceDiff = show;
    Q_EMIT changed();
}

void MindWindowModel::setChatMarketplaceUrls(const QStringList &urls)
{
    m_chatMarketplaceUrls = urls;
    Q_EMIT changed();
}

// Sets both sides and the visible flag before the single changed(), so listeners find a complete
// diff when they are told of it.
void MindWindowModel::showDiffOf(const MindSourceSnapshot &before, const QString &sourceID, const QString &after)
{
    m_diffOld = before;
    m_diffNew = MindSourceSnapshot {sourceID, after, QDateTime::currentDateTimeUtc()};
    m_showSourceDiff = true;
    Q_EMIT changed();
}

// The text is taken before the first await, so what is sent is what stood in the field at the
// call. Busy lasts through the request and both reloads, and a failed request leaves the field as
// it was.
QCoro::Task<void> MindWindowModel::addSource(QString notebookID)
{
    const QString text = m_sourceText.trimmed();
    if (text.isEmpty())
        co_return;
    QPointer guard(this);
    auto pendingDirectSession = directSession();
    const auto found = co_await std::move(pendingDirectSession);
    if (!guard || !found)
        co_return;
    setBusy(true);
    auto pendingOutcomeOf
        = outcomeOf([&] { return MindClient::addSource(found->baseURL, found->token, notebookID, text); },
            QStringLiteral("Mind source operation"));
    const auto added = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    if (!added) {
        endWithMessage(added.failure);
        co_return;
    }
    // Text typed meanwhile, perhaps for another notebook, stays.
    if (m_sourceText.trimmed() == text)
        setSourceText(QString());
    auto pendingLoadDetail = loadDetail(notebookID);
    co_await std::move(pendingLoadDetail);
    if (!guard)
        co_return;
    auto pendingReload = reload();
    co_await std::move(pendingReload);
    if (guard)
        setBusy(false);
}

// Refresh and retry share one path. Refresh also fetches the body before and after the
// reprocessing, to show what changed; retry skips both fetches and the diff.
QCoro::Task<void> MindWindowModel::refreshSource(MindClient::Source source)
{
    return reprocessInOpenNotebook(std::move(source), true);
}

QCoro::Task<void> MindWindowModel::retryFailedSource(MindClient::Source source)
{
    return reprocessInOpenNotebook(std::move(source), false);
}

// Needs an open notebook, and returns before setting busy if none is selected once the session has
// arrived. The steps run strictly in order: old body, reprocess, new body. The first one to throw
// skips the rest.
QCoro::Task<void> MindWindowModel::reprocessInOpenNotebook(MindClient::Source source, bool withDiff)
{
    QPointer guard(this);
    auto pendingDirectSession = directSession();
    const auto found = co_await std::move(pendingDirectSession);
    if (!guard || !found || !m_selectedID)
        co_return;
    // Copied because the user may select another notebook during the awaits below.
    const QString notebookID = *m_selectedID;
    setBusy(true);
    MindSourceSnapshotStore *snapshots = m_stores.snapshots;
    // Declared outside the try because they are used after it. An empty failure string stands for
    // success.
    std::optional<MindSourceSnapshot> before;
    QString after;
    QString failure;
    try {
        if (withDiff) {
            auto pendingFetchSourceBody = MindClient::fetchSourceBody(found->baseURL, found->token, source.id);
            const MindClient::SourceBodyResponse was = co_await std::move(pendingFetchSourceBody);
            // Kept before the reprocessing, so a later diff has this text even if the next steps fail.
            if (snapshots)
                snapshots->save(source.id, was.body);
            before = MindSourceSnapshot {source.id, was.body, QDateTime::currentDateTimeUtc()};
        }
        auto pendingReprocessSource = MindClient::reprocessSource(found->baseURL, found->token, source.id);
        co_await std::move(pendingReprocessSource);
        if (withDiff) {
            auto fetching = MindClient::fetchSourceBody(found->baseURL, found->token, source.id);
            after = (co_await std::move(fetching)).body;
        }
    } catch (const std::exception &e) {
        failure = mindFailureText(e, QStringLiteral("Mind source operation"));
    }
    if (!guard)
        co_return;
    if (!failure.isEmpty()) {
        endWithMessage(failure);
        co_return;
    }
    // The diff is of the notebook the refresh began in; another notebook's view does not get it.
    if (withDiff && m_selectedID == notebookID) {
        // The store's record is preferred, with the body fetched above as the fallback when there
        // is no store or no record. value_or evaluates *before even when stored has a value, so
        // before must be set; withDiff and the failure check above ensure that.
        const auto stored = snapshots ? snapshots->load(source.id) : std::nullopt;
        showDiffOf(stored.value_or(*before), source.id, after);
    }
    // The notebook it began in is loaded again, whichever is open now.
    auto pendingLoadDetail = loadDetail(notebookID);
    co_await std::move(pendingLoadDetail);
    if (!guard)
        co_return;
    m_errorMessage.reset();
    setBusy(false);
}

// Compares the source's current body with the stored snapshot. It does not save the body it
// fetches, so calling it again still compares with the same earlier text.
QCoro::Task<void> MindWindowModel::showDiff(MindClient::Source source)
{
    // Remembered before the first await, to tell later whether the user is still in the notebook
    // the diff was asked from.
    const std::optional<QString> notebookID = m_selectedID;
    QPointer guard(this);
    auto pendingDirectSession = directSession();
    const auto found = co_await std::move(pendingDirectSession);
    if (!guard || !found)
        co_return;
    setBusy(true);
    auto pendingOutcomeOf
        = outcomeOf([&] { return MindClient::fetchSourceBody(found->baseURL, found->token, source.id); },
            QStringLiteral("Mind source operation"));
    const auto current = co_await std::move(pendingOutcomeOf);
    if (!guard)
        co_return;
    if (!current) {
        endWithMessage(current.failure);
        co_return;
    }
    const auto stored = m_stores.snapshots ? m_stores.snapshots->load(source.id) : std::nullopt;
    if (!stored) {
        endWithMessage(sourceUiText(u"mind.diff.noPrevious"));
        co_return;
    }
    m_errorMessage.reset();
    // Written directly because both branches below emit changed(), which then covers the cleared
    // message and the busy flag too.
    m_busy = false;
    if (m_selectedID == notebookID)
        showDiffOf(*stored, source.id, current.value->body);
    else
        Q_EMIT changed();
}

// Takes the page's address from the source's title. A title that does not begin with lowercase
// "http", or that strict parsing rejects, ends with the invalid-address message before busy is
// set.
QCoro::Task<void> MindWindowModel::fetchWebSnapshot(MindClient::Source source)
{
    const QString address = source.title.startsWith(QLatin1String("http")) ? source.title : QString();
    const QUrl page(address, QUrl::StrictMode);
    if (address.isEmpty() || !page.isValid()) {
        m_errorMessage = sourceUiText(u"mind.snapshot.invalidURL");
        Q_EMIT changed();
        co_return;
    }
    setBusy(true);
    QPointer guard(this);
    MindCallOutcome<MindWebSnapshotResult> result;
    // The callback is copied into this frame, so it stays alive through the await even if the
    // model is destroyed.
    if (const MindWebSnapshotFetch fetch = m_webSnapshot) {
        auto pendingOutcomeOf = outcomeOf([&] { return fetch(page); }, QStringLiteral("Mind source operation"));
        result = co_await std::move(pendingOutcomeOf);
    } else
        // No archive service handed in: there is no copy to keep.
        result.value = MindWebSnapshotResult {page.toString(), std::nullopt, std::nullopt, std::nullopt};
    if (!guard)
        co_return;
    if (!result) {
        endWithMessage(result.failure);
        co_return;
    }
    // A successful call also ends with a message: it counts as cached only when the result names a
    // cached file, so the branch without a service reports the copy as unavailable.
    endWithMessage(
        result.value->cachedFile ? sourceUiText(u"mind.snapshot.cached") : sourceUiText(u"mind.snapshot.unavailable"));
}

// The channel and the prefilled text are set before the sheet is flagged visible, and one
// changed() announces all three. The text is built from the addresses last given to
// setChatMarketplaceUrls.
void MindWindowModel::openMarketplacePasteSheet()
{
    m_addSourcesInitialChannel = MindAddSourcesChannel::Paste;
    m_addSourcesInitialPaste = mindMarketplacePasteText(m_chatMarketplaceUrls);
    m_showAddSources = true;
    Q_EMIT changed();
}

} // namespace murmela
