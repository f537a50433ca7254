/*
 * Asks the service to file one history entry in a notebook and decodes its answer. The order
 * matters: the token comes first, then the history push that needs it, then the request, so that a
 * pending row can reach the service before its id is named. The overload for a HistoryEntry only
 * works out the id and hands over to the one that takes a string.
 */
#include "mind/capture/MindPipelineService.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "base/Error.h"
#include "mind/MindHost.h"
#include "mind/client/MindHttp.h"
#include "storage/SyncRecords.h"

namespace murmela::MindPipelineService {

namespace {

Error pipelineError(int code, const QString &message)
{
    return Error(QString::fromLatin1(kErrorDomain), code, message);
}

} // namespace

QCoro::Task<Result> sendHistoryToMind(MindHost *host, QString historyID, QString notebookID, bool createNote)
{
    if (!host)
        throw pipelineError(0, QStringLiteral("App unavailable"));
    // One reading of the base serves the token, the upload and the request.
    const QString base = host->apiBaseURL();
    auto pendingValidAccessToken = host->validAccessToken(base);
    const QString token = co_await std::move(pendingValidAccessToken);
    // With history sync off no rows are pushed: the entry goes under its id and the service's
    // answer decides, as for an old row the push leaves out.
    if (host->historySyncEnabled()) {
        auto pendingSyncHistory = host->syncHistory(base, token);
        co_await std::move(pendingSyncHistory);
    }

    const QUrl url = MindHttp::address(MindHttp::joined(base, QStringLiteral("/mind/pipeline/history")));
    if (!url.isValid())
        throw pipelineError(0, QStringLiteral("Invalid API URL"));
    const QJsonObject body {{QStringLiteral("history_id"), historyID}, {QStringLiteral("notebook_id"), notebookID},
        {QStringLiteral("create_note"), createNote}};
    MindHttp::Exchange exchange;
    exchange.method = "POST";
    exchange.url = url;
    exchange.token = token;
    exchange.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    auto pendingExchange = MindHttp::exchange(std::move(exchange));
    const MindHttp::Reply reply = co_await std::move(pendingExchange);
    // A reply without a status counts as a failure too; if its body holds no error text either,
    // the message reads "HTTP 0".
    if (!reply.status || !reply.isSuccess()) {
        const int status = reply.status.value_or(0);
        throw pipelineError(1, MindHttp::errorText(reply.body).value_or(QStringLiteral("HTTP %1").arg(status)));
    }
    QString error;
    // A body that does not parse is reported under the "json" domain, which keeps it apart from a
    // refusal by the service.
    const auto object = json::parseObject(reply.body, &error);
    if (!object)
        throw Error(QStringLiteral("json"), 0, error);
    co_return json::decodeOrThrow<Result>(*object);
}

QCoro::Task<Result> sendHistoryToMind(MindHost *host, HistoryEntry entry, QString notebookID, bool createNote)
{
    // The id is worked out here from the coroutine's own copy of the row, so later changes to the
    // caller's entry cannot alter it.
    auto pendingSendHistoryToMind = sendHistoryToMind(host, cloudHistoryID(entry), std::move(notebookID), createNote);
    co_return co_await std::move(pendingSendHistoryToMind);
}

QString cloudHistoryID(const HistoryEntry &entry)
{
    // A cloud id that is present but empty counts as absent, so the request does not go out with
    // an empty id from here.
    if (entry.cloudId && !entry.cloudId->isEmpty())
        return *entry.cloudId;
    return SyncService::historyCloudId(entry.id);
}

} // namespace murmela::MindPipelineService
