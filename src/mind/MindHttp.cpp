#include "mind/MindHttp.h"

#include <memory>

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

#include "account/AccountHttp.h"
#include "base/Error.h"
#include "base/JsonCodec.h"
#include "base/Urls.h"

namespace murmela::MindHttp {

QString joined(const QString &base, const QString &path)
{
    return Urls::trimmedSlashes(base) + path;
}

QString segment(const QString &identifier)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

QUrl address(const QString &text, const QUrlQuery &query)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return {};
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

QCoro::Task<Reply> exchange(QByteArray method, QUrl url, QString token, std::optional<QByteArray> jsonBody)
{
    if (!url.isValid())
        throw Error(
            QStringLiteral("network"), int(QNetworkReply::ProtocolInvalidOperationError), QStringLiteral("bad URL"));
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    // A redirect is a failure status for the caller, not something to follow.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (jsonBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    AccountHttp::ReplyPtr reply(
        AccountHttp::network().sendCustomRequest(request, method, jsonBody.value_or(QByteArray())));
    co_await reply.get();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw Error(QStringLiteral("network"), int(reply->error()), reply->errorString());
    }
    co_return Reply {status.toInt(), reply->readAll()};
}

std::optional<QString> errorText(const QByteArray &body)
{
    const auto object = json::parseObject(body);
    if (!object)
        return std::nullopt;
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
    }
    if (!object->contains(QLatin1String("error")))
        return std::nullopt;
    return object->value(QLatin1String("error")).toString();
}

} // namespace murmela::MindHttp
