/*
 * Turns a capture request into a source in one of the account's notebooks, then offers the saved
 * text to the memory index. The save picks a notebook from the account's list, adds the text to it
 * and returns the notebook id, the source and the text, which the ingest and the drain pass on to
 * the indexing step. A failed save throws, and the caller decides what becomes of the outbox
 * entry. A failed indexing request is only logged, since the capture is already saved by then.
 */
#include "mind/capture/MindCaptureService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include "account/UrlError.h"
#include "base/MurmelaLog.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindRequest.h"

namespace murmela {

namespace MindCaptureService {

// isRefusal looks for this type, so a drain counts an empty text against its entry like a refusal
// by the service.
EmptyTextError::EmptyTextError()
    : Error(QLatin1String(kErrorDomain), 1, AppLanguageStore::shared().t(u"mind.saveToMindEmpty"))
{
}

// Tries the explicit id, the fallback id, the title, then the first notebook listed; an id counts
// only if the list contains it, so a deleted notebook falls through to the next choice.
QCoro::Task<QString> resolveNotebookID(QString baseURL, QString token, std::optional<QString> preferredTitle,
    std::optional<QString> explicitID, std::optional<QString> fallbackID)
{
    auto pendingListNotebooks = MindClient::listNotebooks(baseURL, token);
    const MindClient::ListResponse list = co_await std::move(pendingListNotebooks);
    QSet<QString> ids;
    for (const MindClient::Notebook &notebook : list.items)
        ids.insert(notebook.id);
    const auto listed = [&](const std::optional<QString> &id) { return id && !id->isEmpty() && ids.contains(*id); };
    if (listed(explicitID))
        co_return *explicitID;
    if (listed(fallbackID))
        co_return *fallbackID;
    // Used only when the account has no notebooks. With Work and Home listed in that order, the
    // title "home" gives Home, but "Ideas" gives Work and creates nothing.
    QString newTitle = AppLanguageStore::shared().t(u"mind.inboxNotebook");
    if (preferredTitle && !preferredTitle->isEmpty()) {
        for (const MindClient::Notebook &notebook : list.items) {
            if (notebook.title.compare(*preferredTitle, Qt::CaseInsensitive) == 0)
                co_return notebook.id;
        }
        newTitle = *preferredTitle;
    }
    if (!list.items.isEmpty())
        co_return list.items.first().id;
    auto pendingCreateNotebook = MindClient::createNotebook(baseURL, token, newTitle);
    const MindClient::Notebook created = co_await std::move(pendingCreateNotebook);
    co_return created.id;
}

// Throws before any request is sent when there is no text to save; errors from the service calls
// pass through unchanged.
QCoro::Task<ApplyResult> apply(MindCaptureRequest request, QString baseURL, QString token)
{
    if (request.action != MindCaptureRequest::Action::SaveText || !request.text || request.text->isEmpty())
        throw EmptyTextError();
    auto pendingResolveNotebookID
        = resolveNotebookID(baseURL, token, request.notebookTitle, request.notebookID, request.fallbackNotebookID);
    const QString notebookID = co_await std::move(pendingResolveNotebookID);
    auto pendingAddSource = MindClient::addSource(baseURL, token, notebookID, *request.text, request.sourceTitle);
    MindClient::Source source = co_await std::move(pendingAddSource);
    co_return ApplyResult {notebookID, std::move(source), *request.text};
}

} // namespace MindCaptureService

namespace MindCaptureMemoryIndex {

namespace {

void logSkip(const QString &why)
{
    MurmelaLog::info(QStringLiteral("Mind capture memory index skipped: ") + why);
}

} // namespace

// drainOnce awaits this outside its try block, so an exception escaping from a failed send would
// end the whole drain.
QCoro::Task<void> indexAfterSuccess(
    QString baseURL, QString token, QString sourceID, QString notebookID, QString text, std::optional<QString> title)
{
    QJsonObject body {{QStringLiteral("source_id"), sourceID}, {QStringLiteral("notebook_id"), notebookID},
        {QStringLiteral("text"), text}};
    if (title)
        body.insert(QStringLiteral("title"), *title);
    MindHttp::Reply reply;
    try {
        auto pendingSendRaw = MindClient::request::sendRaw(baseURL, token,
            {"POST", QStringLiteral("/self/memory/index/mind-capture"), {}, MindClient::request::compact(body)});
        reply = co_await std::move(pendingSendRaw);
    } catch (const std::exception &error) {
        logSkip(describe(error));
        co_return;
    }
    if (!reply.status || !reply.isSuccess()) {
        logSkip(UrlError(UrlError::Code::badServerResponse, QStringLiteral("The server response was bad.")).message());
        co_return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    // For a body that is not a JSON object, object() is empty and the lookup gives an undefined
    // value, which the next check rejects.
    const QJsonValue indexed = document.object().value(QStringLiteral("indexed"));
    if (!document.isObject() || !indexed.isBool()) {
        logSkip(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                             : QStringLiteral("The field \"indexed\" is missing."));
        co_return;
    }
    // False is a valid answer, so it is not logged as a skip.
    if (!indexed.toBool())
        co_return;
    // A missing or non-numeric count is logged as 0.
    const qint64 entities = document.object().value(QStringLiteral("graph_entities_added")).toInteger(0);
    MurmelaLog::info(QStringLiteral("Mind capture memory index: source %1 +%2 entities").arg(sourceID).arg(entities));
}

} // namespace MindCaptureMemoryIndex

} // namespace murmela
