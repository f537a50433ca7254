/*
 * Each endpoint function builds an address under the caller's base, sends one request through
 * MindHttp::exchange and decodes the JSON answer into a typed record. throwIfError runs between
 * the exchange and the decoding, so a failure body is never parsed as a record. Nothing is kept
 * between calls. Arguments are taken by value because they must outlive the suspension at
 * co_await.
 */
#include "mind/MindClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "base/Error.h"

namespace murmela::MindClient {

namespace {

template <json::Record T> T decodeReply(const MindHttp::Reply &reply)
{
    return decodeRecord<T>(reply.body);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

void throwIfError(const MindHttp::Reply &reply)
{
    if (reply.isSuccess())
        return;
    // A reply without a status counts as success in isSuccess(), so the status is present here and
    // may be dereferenced.
    const int status = *reply.status;
    throw Error(QString::fromLatin1(kErrorDomain), status,
        MindHttp::errorText(reply.body).value_or(QStringLiteral("HTTP %1").arg(status)));
}

QCoro::Task<ListResponse> listNotebooks(QString baseURL, QString token, std::optional<QString> scope,
    std::optional<QString> query, std::optional<QString> sort, std::optional<QString> folderID)
{
    QUrlQuery items;
    const std::pair<const char *, const std::optional<QString> *> parameters[]
        = {{"scope", &scope}, {"q", &query}, {"sort", &sort}, {"folder_id", &folderID}};
    for (const auto &[name, value] : parameters) {
        // Values are escaped before they enter the query, so a delimiter inside one cannot split
        // it: "a&b" is added as "a%26b".
        if (*value && !(*value)->isEmpty())
            items.addQueryItem(QLatin1String(name), QString::fromLatin1(QUrl::toPercentEncoding(**value)));
    }
    const QUrl url = MindHttp::address(MindHttp::joined(baseURL, QStringLiteral("/mind/notebooks")), items);
    const MindHttp::Reply reply = co_await MindHttp::exchange("GET", url, token);
    throwIfError(reply);
    co_return decodeReply<ListResponse>(reply);
}

QCoro::Task<Notebook> createNotebook(QString baseURL, QString token, QString title, std::optional<QString> icon)
{
    // The description is sent as an empty string, while the icon key is left out altogether when
    // there is none.
    QJsonObject body {{QStringLiteral("title"), title}, {QStringLiteral("description"), QString()}};
    if (icon && !icon->isEmpty())
        body.insert(QStringLiteral("icon"), *icon);
    const QUrl url = MindHttp::address(MindHttp::joined(baseURL, QStringLiteral("/mind/notebooks")));
    const MindHttp::Reply reply = co_await MindHttp::exchange("POST", url, token, compact(body));
    throwIfError(reply);
    co_return decodeReply<Notebook>(reply);
}

QCoro::Task<Highlight> createHighlight(QString baseURL, QString token, QString notebookID, HighlightCreateBody body)
{
    // segment() keeps the identifier within one path step, "a/b" becoming "a%2Fb", and throws
    // before any request when it is empty, "." or "..".
    const QString path
        = QStringLiteral("/mind/notebooks/") + MindHttp::segment(notebookID) + QStringLiteral("/highlights");
    const QUrl url = MindHttp::address(MindHttp::joined(baseURL, path));
    const MindHttp::Reply reply = co_await MindHttp::exchange("POST", url, token, compact(json::encode(body)));
    throwIfError(reply);
    co_return decodeReply<Highlight>(reply);
}

} // namespace murmela::MindClient
