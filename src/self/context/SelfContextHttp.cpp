#include "self/context/SelfContextHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroNetworkReply>

#include "account/AccountHttp.h"

namespace murmela::SelfContextHttp {

QUrl joined(const QString &host, const QString &path)
{
    return AccountHttp::joined(host, path);
}

QCoro::Task<std::optional<Answer>> get(
    QUrl url, QString token, QList<QPair<QByteArray, QByteArray>> headers, int timeoutMs)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        co_return std::nullopt;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    AccountHttp::ReplyPtr reply(AccountHttp::network().get(request));
    QNetworkReply *pending = reply.get();
    QObject::connect(pending, &QNetworkReply::downloadProgress, pending, [pending](qint64 received, qint64 total) {
        // Queued: an abort finishes the reply at once, inside its own signal otherwise.
        if (received > kMaxBodyBytes || total > kMaxBodyBytes)
            QMetaObject::invokeMethod(pending, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    auto finishing = qCoro(pending).waitForFinished();
    co_await finishing;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError)
        co_return std::nullopt;
    QByteArray body = reply->readAll();
    if (body.size() > kMaxBodyBytes)
        co_return std::nullopt;
    co_return Answer {status.toInt(), std::move(body)};
}

} // namespace murmela::SelfContextHttp
