#include "account/AccountHttp.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadStorage>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include "account/UrlError.h"
#include "base/Urls.h"

namespace murmela::AccountHttp {

QNetworkAccessManager &network()
{
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(new QNetworkAccessManager);
    return *managers.localData();
}

std::optional<QByteArray> Reply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QUrl joined(const QString &base, const QString &path)
{
    QUrl url(Urls::trimmedSlashes(base) + path, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return url;
}

QCoro::Task<Reply> exchange(Request request)
{
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("unsupported URL"));
    QNetworkRequest networkRequest(request.url);
    if (request.jsonBody)
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    if (request.bearerToken)
        networkRequest.setRawHeader("Authorization", "Bearer " + request.bearerToken->toUtf8());
    std::unique_ptr<QNetworkReply> reply(
        network().sendCustomRequest(networkRequest, request.method, request.jsonBody.value_or(QByteArray())));

    // Our own time limit, so that its firing can be told from an abort by the user.
    bool timeLimitFired = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply.get(), [&timeLimitFired, &reply] {
        timeLimitFired = true;
        reply->abort();
    });
    limit.start(request.timeoutMs);
    co_await reply.get();
    limit.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || timeLimitFired) {
        const UrlError::Code code = UrlError::codeFor(reply->error(), timeLimitFired);
        throw UrlError(
            code, code == UrlError::Code::timedOut ? QStringLiteral("The request timed out.") : reply->errorString());
    }
    co_return Reply {status.toInt(), reply->readAll(), reply->rawHeaderPairs()};
}

} // namespace murmela::AccountHttp
