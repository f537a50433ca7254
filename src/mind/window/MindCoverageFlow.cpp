// Closing a coverage gap of the chat: a web search, the hits picked by hand or by rule added as
// sources, a wait until the service has read them, and the question asked again.
#include <QPointer>
#include <QRegularExpression>

#include "base/Error.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/window/MindWindowModel.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

namespace {

constexpr int kSearchResults = 5;
// Limits only the picks made by the car listing rule; hits that match a marketplace address are
// not capped.
constexpr int kDefaultAutoPicks = 2;
constexpr std::chrono::seconds kReadyDeadline {90};
// With a 90 second deadline and a pause of 2 seconds a wait makes at most about 45 requests, fewer
// as the requests themselves take time.
constexpr std::chrono::seconds kReadyPollStep {2};
// The classifieds marketplace whose car listings are added without asking.
constexpr const char *kCarMarketplaceHost = "avito.ru";
constexpr const char *kCarListingsCategory = "avtomobili";

// A failed source counts as settled too, otherwise one unreadable page would hold the wait until
// its deadline.
bool settled(const MindClient::Source &source)
{
    return source.status == QLatin1String("ready") || source.status == QLatin1String("failed");
}

// Hits without a title are left out of the map instead of being sent with an empty one. If two
// hits share an address, the later title wins.
QMap<QString, QString> titlesOf(const QList<MindClient::ResearchHit> &hits, const QStringList &urls)
{
    QMap<QString, QString> titles;
    for (const MindClient::ResearchHit &hit : hits) {
        if (urls.contains(hit.url) && !hit.title.isEmpty())
            titles.insert(hit.url, hit.title);
    }
    return titles;
}

// Turns "//a/b/" into "a/b". An address made of slashes alone becomes empty, and the caller must
// skip it, since each string starts with an empty one.
QString stripSlashes(QString address)
{
    while (address.startsWith(QLatin1Char('/')))
        address.remove(0, 1);
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

// Works in two stages: all hits that match a marketplace address are taken, and only if there are
// none does the car listing rule pick up to two. An empty result means nothing may be added
// without asking, and the automatic flow ends there.
QStringList MindWindowModel::pickAutoIngestUrls(
    const QList<MindClient::ResearchHit> &hits, const QStringList &marketplaceURLs)
{
    QStringList picked;
    for (const MindClient::ResearchHit &hit : hits) {
        for (const QString &address : marketplaceURLs) {
            const QString bare = stripSlashes(address);
            if (bare.isEmpty())
                continue;
            // The address is looked for anywhere in the hit with its slashes, or at the start
            // without them. For "/item/7/" the hit "item/7?x=1" fails the first test and passes
            // the second.
            if (hit.url.contains(address) || hit.url.startsWith(bare)) {
                picked.append(hit.url);
                // One match is enough; going on would add the same hit again for each further
                // address it matches.
                break;
            }
        }
    }
    if (!picked.isEmpty())
        return picked;
    // The host is escaped so its dot matches only a dot. At least one character must stand between
    // the slashes: host/city/avtomobili matches, host/avtomobili does not. Being static, the
    // pattern is built once.
    static const QRegularExpression carListing(QRegularExpression::escape(QLatin1String(kCarMarketplaceHost))
        + QStringLiteral("/.+/") + QLatin1String(kCarListingsCategory));
    for (const MindClient::ResearchHit &hit : hits) {
        if (picked.size() == kDefaultAutoPicks)
            break;
        if (carListing.match(hit.url).hasMatch())
            picked.append(hit.url);
    }
    return picked;
}

// Without autoIngest it ends once the hits are in the view, for the user to choose from. With it,
// the steps run in a fixed order: pick, add, wait until read, reload, ask again. The caption set
// by showStep has to be cleared on each of the early ends as well.
QCoro::Task<void> MindWindowModel::findSourcesFromChat(
    QString id, bool autoIngest, std::optional<QStringList> marketplaceURLs, std::optional<QString> reAskAfterIngest)
{
    QPointer guard(this);
    QString query;
    if (showsNotebook(id)) {
        // The first text that is not blank wins: the query the service proposed, then the
        // composer's text. A proposal of only spaces with "cats" in the composer searches for
        // "cats". For a notebook off screen neither applies, and its last user message is used.
        for (const QString &candidate : {m_chatState.findSourcesQuery.value_or(QString()), m_chatInput}) {
            query = candidate.trimmed();
            if (!query.isEmpty())
                break;
        }
    }
    if (query.isEmpty()) {
        const QList<MindClient::ChatMessage> chat = chatOf(id);
        for (auto it = chat.crbegin(); it != chat.crend(); ++it) {
            if (it->role == QLatin1String("user")) {
                query = it->content.trimmed();
                break;
            }
        }
    }
    if (query.isEmpty())
        co_return;
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;

    auto showStep = [this, &id](std::optional<QStringView> key) {
        if (!showsNotebook(id))
            return;
        m_chatState.autoFlowStep = key ? std::optional(AppLanguageStore::shared().t(*key)) : std::nullopt;
        Q_EMIT changed();
    };

    setBusy(true);
    std::optional<MindClient::ResearchSearchResponse> response;
    QString failure;
    try {
        auto pendingResearchSearch
            = MindClient::researchSearch(found->baseURL, found->token, id, query, kSearchResults);
        response = co_await std::move(pendingResearchSearch);
    } catch (const std::exception &e) {
        failure = mindFailureText(e, QStringLiteral("Mind coverage research"));
    }
    if (!guard)
        co_return;
    // Hits of an earlier search are removed together with their selection, so they do not stand
    // beside the error as if they belonged to this query.
    if (!response) {
        if (showsNotebook(id)) {
            m_errorMessage = failure;
            m_chatState.researchHits.clear();
            m_chatState.researchSelected.clear();
        }
        setBusy(false);
        co_return;
    }
    const QList<MindClient::ResearchHit> hits = response->results.value_or(QList<MindClient::ResearchHit>());
    if (showsNotebook(id)) {
        m_chatState.researchHits = hits;
        // All hits start out selected, so the user unticks what is not wanted.
        m_chatState.researchSelected.clear();
        for (const MindClient::ResearchHit &hit : hits)
            m_chatState.researchSelected.insert(hit.url);
        m_chatState.coverageGap = false;
        m_errorMessage.reset();
    }
    if (!autoIngest) {
        showStep(std::nullopt);
        setBusy(false);
        co_return;
    }
    showStep(u"mind.chat.autoFlowSearch");
    // A list that was passed counts even when it is empty: runChatSend hands over an empty one
    // when the answer named no marketplace, and the view's list is then not consulted. Only a
    // missing list falls back to it.
    const QStringList markets = marketplaceURLs ? *marketplaceURLs
        : showsNotebook(id)                     ? m_chatState.marketplaceUrls
                                                : QStringList();
    const QStringList urls = pickAutoIngestUrls(hits, markets);
    if (urls.isEmpty()) {
        showStep(std::nullopt);
        setBusy(false);
        co_return;
    }
    showStep(u"mind.chat.autoFlowIngest");
    auto pendingIngestResearchUrls = ingestResearchUrls(id, urls, hits);
    const QStringList created = co_await std::move(pendingIngestResearchUrls);
    if (!guard)
        co_return;
    if (showsNotebook(id)) {
        m_chatState.researchHits.clear();
        m_chatState.researchSelected.clear();
    }
    showStep(u"mind.chat.autoFlowWait");
    auto pendingWaitForSourcesReady = waitForSourcesReady(id, created);
    co_await std::move(pendingWaitForSourcesReady);
    if (!guard)
        co_return;
    // Has to come before the question is asked again, because runChatSend chooses the source ids
    // from the sources held at its start.
    auto pendingLoadDetail = loadDetail(id);
    co_await std::move(pendingLoadDetail);
    if (!guard)
        co_return;
    const QString question = reAskAfterIngest.value_or(QString()).trimmed();
    if (!question.isEmpty()) {
        showStep(u"mind.chat.autoFlowReask");
        // Without this a later ingest by hand would ask the same question once more. If the new
        // answer has a gap too, runChatSend sets it again.
        if (showsNotebook(id))
            m_chatState.pendingReAsk.reset();
        // Part of the send that started the flow, so not held back by it.
        auto pendingRunChatSend = runChatSend(id, question, true);
        co_await std::move(pendingRunChatSend);
        if (!guard)
            co_return;
    }
    showStep(std::nullopt);
    setBusy(false);
}

// Returns the ids of the sources the service created. No session, a failed request and a reply
// without sources all give an empty list, so the caller cannot tell them apart.
QCoro::Task<QStringList> MindWindowModel::ingestResearchUrls(
    QString id, QStringList urls, QList<MindClient::ResearchHit> hits)
{
    if (urls.isEmpty())
        co_return QStringList();
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return QStringList();
    setBusy(true);
    std::optional<MindClient::ResearchIngestResponse> response;
    QString failure;
    try {
        auto pendingResearchIngest
            = MindClient::researchIngest(found->baseURL, found->token, id, urls, titlesOf(hits, urls), false);
        response = co_await std::move(pendingResearchIngest);
    } catch (const std::exception &e) {
        failure = mindFailureText(e, QStringLiteral("Mind coverage research"));
    }
    if (!guard)
        co_return QStringList();
    if (!response) {
        if (showsNotebook(id))
            m_errorMessage = failure;
        setBusy(false);
        co_return QStringList();
    }
    const QList<MindClient::Source> added = response->sources.value_or(QList<MindClient::Source>());
    // Both checks are needed: the notebook may be selected while m_sources still holds another
    // one's, and appending then would mix the two.
    if (showsNotebook(id) && m_contentNotebookID == id) {
        m_sources += added;
        Q_EMIT changed();
    }
    auto pendingLoadDetail = loadDetail(id);
    co_await std::move(pendingLoadDetail);
    if (!guard)
        co_return QStringList();
    auto pendingReload = reload();
    co_await std::move(pendingReload);
    if (!guard)
        co_return QStringList();
    if (showsNotebook(id))
        m_errorMessage.reset();
    setBusy(false);
    QStringList ids;
    for (const MindClient::Source &source : added) {
        if (!source.id.isEmpty())
            ids.append(source.id);
    }
    co_return ids;
}

// Polls the source list until the given sources are settled or the deadline passes, and returns
// nothing to tell the two apart, so callers go on either way. An empty sourceIDs means waiting for
// all sources of the notebook.
QCoro::Task<void> MindWindowModel::waitForSourcesReady(QString id, QStringList sourceIDs)
{
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;
    QSet<QString> tracked;
    for (const QString &sourceID : sourceIDs) {
        if (!sourceID.isEmpty())
            tracked.insert(sourceID);
    }
    MindFlowClock *clock = m_clock;
    const QDateTime deadline = clock->now().addSecs(kReadyDeadline.count());
    // The deadline is checked only at the start of a round, so one that begins at 89 seconds still
    // makes its request and sleeps, ending past 90.
    while (clock->now() < deadline) {
        // Stays empty when the request throws; the round then counts as not settled and is tried
        // again after the pause.
        std::optional<QList<MindClient::Source>> listed;
        try {
            auto pendingListNotebookSources = MindClient::listNotebookSources(found->baseURL, found->token, id);
            listed = co_await std::move(pendingListNotebookSources);
        } catch (const std::exception &) {
        }
        if (!guard)
            co_return;
        if (listed) {
            if (showsNotebook(id)) {
                applyDetail(id, *listed);
                Q_EMIT changed();
            }
            QList<MindClient::Source> watched;
            for (const MindClient::Source &source : *listed) {
                if (tracked.isEmpty() || tracked.contains(source.id))
                    watched.append(source);
            }
            const bool allSettled = std::all_of(watched.cbegin(), watched.cend(), settled);
            // The size check matters because all_of is true for an empty list. With two tracked
            // sources and one listed as ready, 1 >= 2 fails and the wait goes on until the second
            // appears.
            if (allSettled && watched.size() >= tracked.size())
                co_return;
        }
        auto pendingSleep = clock->sleep(kReadyPollStep);
        co_await std::move(pendingSleep);
        if (!guard)
            co_return;
    }
}

// The path for hits chosen by hand, for the notebook on screen only. Unlike the automatic flow it
// does not call waitForSourcesReady before asking again.
QCoro::Task<void> MindWindowModel::ingestResearchHits(QString id)
{
    if (!showsNotebook(id))
        co_return;
    QList<MindClient::ResearchHit> picked;
    QStringList urls;
    // The selection is copied before the first await, since the hits in the view can change during
    // it. Going through the hits, not the set, keeps their order in the request.
    for (const MindClient::ResearchHit &hit : m_chatState.researchHits) {
        if (m_chatState.researchSelected.contains(hit.url)) {
            picked.append(hit);
            urls.append(hit.url);
        }
    }
    if (urls.isEmpty())
        co_return;
    QPointer guard(this);
    auto pendingSession = session();
    const auto found = co_await std::move(pendingSession);
    if (!guard || !found)
        co_return;
    setBusy(true);
    std::optional<MindClient::ResearchIngestResponse> response;
    QString failure;
    try {
        auto pendingResearchIngest
            = MindClient::researchIngest(found->baseURL, found->token, id, urls, titlesOf(picked, urls), false);
        response = co_await std::move(pendingResearchIngest);
    } catch (const std::exception &e) {
        failure = mindFailureText(e, QStringLiteral("Mind coverage research"));
    }
    if (!guard)
        co_return;
    if (!response) {
        if (showsNotebook(id))
            m_errorMessage = failure;
        setBusy(false);
        co_return;
    }
    if (showsNotebook(id)) {
        if (m_contentNotebookID == id)
            m_sources += response->sources.value_or(QList<MindClient::Source>());
        m_chatState.researchHits.clear();
        m_chatState.researchSelected.clear();
        Q_EMIT changed();
    }
    auto pendingLoadDetail = loadDetail(id);
    co_await std::move(pendingLoadDetail);
    if (!guard)
        co_return;
    auto pendingReload = reload();
    co_await std::move(pendingReload);
    if (!guard)
        co_return;
    // Read only after the reloads, so leaving the notebook meanwhile gives an empty question and
    // nothing is asked in the background.
    const QString question = showsNotebook(id) ? m_chatState.pendingReAsk.value_or(QString()).trimmed() : QString();
    // A send in flight would drop the question; it stays pending then.
    if (!question.isEmpty() && !m_sendInFlight) {
        // Cleared before the send, not after it: the new answer may report another gap and store
        // the question again, and a later reset would erase that.
        m_chatState.pendingReAsk.reset();
        auto pendingSendChat = sendChat(id, question, true);
        co_await std::move(pendingSendChat);
        if (!guard)
            co_return;
    }
    if (showsNotebook(id))
        m_errorMessage.reset();
    setBusy(false);
}

} // namespace murmela
