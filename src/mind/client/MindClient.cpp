/*
 * Each notebook call describes its request as a Call (method, path, optional query items and JSON
 * body) and hands it to a helper in the request namespace. Inside that namespace sendRaw turns the
 * Call into a MindHttp exchange, send adds the status check and passes on the body, and sendOnly
 * serves calls with no result to decode. Failures travel as exceptions, so a caller that gets a
 * value back has no status left to check. No state is kept between calls: base address and token
 * come in with every one.
 */
#include "mind/client/MindClient.h"

#include <QJsonDocument>

#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"
#include "base/Error.h"
#include "mind/client/MindRequest.h"

namespace murmela::MindClient {

using request::Call;
using request::under;

void throwIfError(const MindHttp::Reply &reply)
{
    if (reply.isSuccess())
        return;
    // isSuccess() is also true for a reply without a status, so past that check the optional holds
    // a value and can be dereferenced.
    const int status = *reply.status;
    // A 404 with the body {"error":"gone"} gives the message "gone"; with
    // {"error":"gone","code":5} errorText() finds no text, because one value is not a string, and
    // the message becomes "HTTP 404".
    throw HttpStatusError(QString::fromLatin1(kErrorDomain), status,
        MindHttp::errorText(reply.body).value_or(QStringLiteral("HTTP %1").arg(status)));
}

void throwIfSourceFailed(const Source &source)
{
    const QString status = source.status.toLower();
    if (status != QLatin1String("failed") && status != QLatin1String("error"))
        return;
    // A missing reason and one of only whitespace are treated alike: both end in the plain Error
    // below. SourceFailedError is thus thrown only with a text that can be shown, though both
    // carry the code 422.
    const QString message = source.error_message.value_or(QString()).trimmed();
    if (message.isEmpty())
        throw Error(QString::fromLatin1(kErrorDomain), 422, QStringLiteral("source processing failed"));
    throw SourceFailedError(message);
}

namespace request {

// Returns the reply whatever its status, for callers that must look at the status themselves;
// send() is the variant that throws.
QCoro::Task<MindHttp::Reply> sendRaw(QString baseURL, QString token, Call call)
{
    MindHttp::Exchange exchange;
    exchange.method = call.method;
    exchange.url = MindHttp::address(MindHttp::joined(baseURL, call.path), call.query);
    // The token goes into the Exchange's own field, not bearerToken, which MindHttp::exchange
    // overwrites with this one.
    exchange.token = std::move(token);
    exchange.body = std::move(call.json);
    exchange.maxReplyBytes = call.maxReplyBytes;
    auto pendingExchange = MindHttp::exchange(std::move(exchange));
    co_return co_await std::move(pendingExchange);
}

QCoro::Task<QByteArray> send(QString baseURL, QString token, Call call)
{
    auto pendingSendRaw = sendRaw(std::move(baseURL), std::move(token), std::move(call));
    MindHttp::Reply reply = co_await std::move(pendingSendRaw);
    // Must run before the body is moved out below, since the error message is read from that body.
    throwIfError(reply);
    // Moved, not shared: this frame lives as long as its caller's task, and a body still shared
    // here is copied whole when the caller frees or cuts it.
    co_return std::move(reply.body);
}

QCoro::Task<void> sendOnly(QString baseURL, QString token, Call call)
{
    auto pendingSend = send(std::move(baseURL), std::move(token), std::move(call));
    const QByteArray body = co_await std::move(pendingSend);
    // Nothing is read of the answer, but a page or a record cut short is no answer of Mind's (a
    // portal's page, a proxy's): what was asked may not have been done.
    QJsonParseError error;
    // The comma operator parses first, which fills `error`, and only then compares it. An empty or
    // blank body passes, as a reply without content has; {"ok":tr throws. The shape of complete
    // JSON is not looked at.
    if (!body.trimmed().isEmpty() && (QJsonDocument::fromJson(body, &error), error.error != QJsonParseError::NoError))
        throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("Mind's answer is no JSON."));
}

} // namespace request

QCoro::Task<Notebook> createNotebook(QString baseURL, QString token, QString title, std::optional<QString> icon)
{
    QJsonObject body {{QStringLiteral("title"), title}, {QStringLiteral("description"), QString()}};
    if (request::given(icon))
        body.insert(QStringLiteral("icon"), *icon);
    // Not a coroutine itself: it returns the task of fetch, and the parameters and `body` here are
    // gone at that point, while the task may still be running. The task must therefore own what it
    // uses.
    return request::fetch<Notebook>(
        baseURL, token, {"POST", QStringLiteral("/mind/notebooks"), {}, request::compact(body)});
}

QCoro::Task<ListResponse> listNotebooks(QString baseURL, QString token, std::optional<QString> scope,
    std::optional<QString> query, std::optional<QString> sort, std::optional<QString> folderID)
{
    MindHttp::QueryItems items;
    // The array order is the order of the items in the address. It holds pointers to the
    // parameters, so no text is copied until an item is really sent; they are valid only within
    // this function.
    const std::pair<const char *, const std::optional<QString> *> parameters[]
        = {{"scope", &scope}, {"q", &query}, {"sort", &sort}, {"folder_id", &folderID}};
    for (const auto &[name, value] : parameters) {
        // The first star follows the pointer, the second opens the optional, which is why the
        // check has to come first. With scope "team", an empty sort and nothing else, only
        // scope=team is sent.
        if (request::given(*value))
            items.append({QLatin1String(name), **value});
    }
    // Thousands of notebooks take milliseconds to decode; the library may be scrolling meanwhile.
    return request::fetchOffMainThread<ListResponse>(baseURL, token, {"GET", QStringLiteral("/mind/notebooks"), items});
}

QCoro::Task<ListResponse> listTeamNotebooks(QString baseURL, QString token)
{
    return request::fetch<ListResponse>(baseURL, token, {"GET", QStringLiteral("/team/mind/notebooks")});
}

QCoro::Task<NotebookDetail> notebookDetail(QString baseURL, QString token, QString id)
{
    return request::fetch<NotebookDetail>(baseURL, token, {"GET", under("/mind/notebooks/", id)});
}

QCoro::Task<void> deleteNotebook(QString baseURL, QString token, QString id)
{
    return request::sendOnly(baseURL, token, {"DELETE", under("/mind/notebooks/", id)});
}

QCoro::Task<Notebook> renameNotebook(
    QString baseURL, QString token, QString id, QString title, QString description, std::optional<QString> icon)
{
    QJsonObject body {{QStringLiteral("title"), title}, {QStringLiteral("description"), description}};
    // Tests only for presence, unlike createNotebook: an empty icon is sent as "icon":"", while no
    // value leaves the key out of the body.
    if (icon)
        body.insert(QStringLiteral("icon"), *icon);
    return request::fetch<Notebook>(baseURL, token, {"PUT", under("/mind/notebooks/", id), {}, request::compact(body)});
}

QCoro::Task<Notebook> setNotebookPinned(QString baseURL, QString token, Notebook notebook, bool pinned)
{
    // Shares method and address with renameNotebook; only the body differs. It is built from the
    // whole notebook, which is why the caller passes the record and not just its id.
    return request::fetch<Notebook>(baseURL, token,
        {"PUT", under("/mind/notebooks/", notebook.id), {},
            request::encoded(SetNotebookPinnedBody::from(notebook, pinned))});
}

QCoro::Task<Notebook> setNotebookArchived(QString baseURL, QString token, QString notebookID, bool archived)
{
    return request::fetch<Notebook>(baseURL, token,
        {"POST", under("/mind/notebooks/", notebookID, "/archive"), {},
            request::encoded(SetNotebookArchivedBody {archived})});
}

QCoro::Task<Notebook> duplicateNotebook(QString baseURL, QString token, QString notebookID)
{
    return request::fetch<Notebook>(baseURL, token, {"POST", under("/mind/notebooks/", notebookID, "/duplicate")});
}

QCoro::Task<NotebookAnalyze> analyzeNotebook(QString baseURL, QString token, QString notebookID)
{
    return request::fetch<NotebookAnalyze>(baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/analyze")});
}

QCoro::Task<QList<GlobalSearchResult>> globalSearch(QString baseURL, QString token, QString query)
{
    // Sent even when empty.
    const MindHttp::QueryItems items {{QStringLiteral("q"), query}};
    // An empty query still goes out as "?q=", because address() leaves the query off only when the
    // list has no items.
    return request::fetchItems<GlobalSearchResult>(baseURL, token, {"GET", QStringLiteral("/mind/search"), items});
}

QCoro::Task<QList<NotebookRecommendation>> recommendations(
    QString baseURL, QString token, std::optional<QString> notebookID)
{
    MindHttp::QueryItems items;
    // An empty id counts as none, so the address then carries no query at all.
    if (request::given(notebookID))
        items.append({QStringLiteral("notebook_id"), *notebookID});
    return request::fetchItems<NotebookRecommendation>(
        baseURL, token, {"GET", QStringLiteral("/mind/recommendations"), items});
}

QCoro::Task<MindOfflinePack::Response> fetchOfflinePack(QString baseURL, QString token, QString notebookID)
{
    return request::fetch<MindOfflinePack::Response>(
        baseURL, token, {"GET", under("/mind/notebooks/", notebookID, "/offline-pack")});
}

} // namespace murmela::MindClient
