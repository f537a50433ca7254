/*
 * Moves one batch of usage events from the local store to the service. A pass reads the batch on
 * the database gate, turns each row into its wire form, posts them together and marks them in a
 * second gate step once the answer is accepted. Marking comes last, so a pass that stops early
 * leaves its rows to be read again. Calls share one lane, through which each pass is run.
 */
#include "sync/InsightsSync.h"

#include <QJsonArray>
#include <QJsonObject>

#include "storage/LocalDatabase.h"
#include "storage/MurmelaSQLiteGate.h"
#include "storage/SyncRecords.h"
#include "sync/DomainRequest.h"
#include "sync/SyncLane.h"
#include "sync/SyncRequest.h"

namespace murmela::SyncService {

namespace {

QList<InsightsSessionEvent> unsyncedBatch()
{
    return LocalDatabase::shared().unsyncedInsights(kInsightsBatch);
}

void markBatch(const QList<InsightsSessionEvent> &events)
{
    LocalDatabase &db = LocalDatabase::shared();
    // A row whose mark fails goes again later, under the same id.
    for (const InsightsSessionEvent &event : events)
        db.markInsightSynced(event.id, insightCloudId(event.id));
}

QJsonObject wireEvent(const InsightsSessionEvent &event)
{
    // The total goes out beside the four counts it belongs to, taken from the same fixes value.
    const InsightsFixCounts &fixes = event.fixes;
    const QJsonObject fixCounts {{QStringLiteral("words_corrected"), fixes.wordsCorrected},
        {QStringLiteral("dictionary_fixes"), fixes.dictionaryFixes},
        {QStringLiteral("filler_removals"), fixes.fillerRemovals},
        {QStringLiteral("snippet_expansions"), fixes.snippetExpansions}, {QStringLiteral("total"), fixes.total()}};
    // The id sent is built by the same function as the one markBatch() stores, so the row and its
    // copy on the service carry one id.
    return {{QStringLiteral("id"), insightCloudId(event.id)},
        {QStringLiteral("created_at"), Request::wireDate(event.createdAt)},
        {QStringLiteral("device"), QStringLiteral("desktop")}, {QStringLiteral("platform"), QStringLiteral("linux")},
        {QStringLiteral("duration_ms"), event.durationMS}, {QStringLiteral("word_count"), event.wordCount},
        {QStringLiteral("raw_word_count"), event.rawWordCount}, {QStringLiteral("fixes"), fixCounts},
        {QStringLiteral("app_bundle_id"), event.appBundleId}, {QStringLiteral("app_name"), event.appName},
        {QStringLiteral("insights_category"), event.insightsCategory}, {QStringLiteral("engine"), event.engine}};
}

// The answer {"accepted": n}; its number is not used, only that it is one.
bool accepted(const QByteArray &body)
{
    const std::optional<QJsonObject> object = json::parseObject(body);
    if (!object)
        return false;
    const QJsonValue count = object->value(QStringLiteral("accepted"));
    // A whole number passes and 0 counts as one. For 2.5 toInteger() falls back to 0, the two
    // sides differ and the answer is not accepted.
    return count.isDouble() && count.toDouble() == double(count.toInteger());
}

QCoro::Task<int> insightsPass(QString baseURL, QString token)
{
    QCoro::Task<QList<InsightsSessionEvent>> reading = MurmelaSQLiteGate::awaitSync(&unsyncedBatch);
    const QList<InsightsSessionEvent> events = co_await std::move(reading);
    if (events.isEmpty())
        co_return 0;
    const QUrl url = Request::address(baseURL, QStringLiteral("/insights/events"));
    if (!url.isValid())
        co_return 0;
    QJsonArray wire;
    for (const InsightsSessionEvent &event : events)
        wire.append(wireEvent(event));
    QCoro::Task<AccountHttp::Reply> sending
        = DomainRequest::sendJson("POST", url, token, QJsonObject {{QStringLiteral("events"), wire}});
    const AccountHttp::Reply reply = co_await std::move(sending);
    if (reply.status != 200 || !accepted(reply.body))
        co_return 0;
    // The list is copied into the step because its size is still needed after the marking.
    auto mark = [events] { markBatch(events); };
    QCoro::Task<void> marking = MurmelaSQLiteGate::awaitSync(std::move(mark));
    co_await std::move(marking);
    co_return int(events.size());
}

} // namespace

QCoro::Task<void> syncInsights(QString baseURL, QString token)
{
    // The lane outlives the call, so later calls meet the same one; the operation holds its own
    // copies of address and token.
    static SyncLane lane;
    SyncLane::Operation pass = [baseURL, token] { return insightsPass(baseURL, token); };
    QCoro::Task<int> running = lane.run(std::move(pass));
    co_await std::move(running);
}

} // namespace murmela::SyncService
