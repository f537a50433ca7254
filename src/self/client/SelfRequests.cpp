// The request helpers every endpoint of the assistant goes through.
#include <memory>

#include <QStringDecoder>
#include <QTimer>

#include "account/UrlError.h"
#include "base/Latch.h"
#include "self/client/SelfClient.h"

namespace murmela::SelfClient {

namespace {

// A wait that a stop request ends early.
QCoro::Task<void> stoppableSleep(int milliseconds, std::stop_token stop)
{
    auto woken = std::make_shared<Latch>();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [woken] { woken->fire(); });
    timer.start(milliseconds);
    std::stop_callback onStop(stop, [woken] { woken->fire(); });
    co_await woken->wait();
}

// The wait before a retry; a stop request during it ends the read with nothing more sent.
QCoro::Task<void> backOff(int milliseconds, std::stop_token stop, ClientFetchRetry::Sleep sleep)
{
    if (sleep) {
        auto waiting = sleep(milliseconds);
        co_await waiting;
    } else {
        auto waiting = stoppableSleep(milliseconds, stop);
        co_await waiting;
    }
    if (stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, QStringLiteral("cancelled"));
}

// The body as text, or none when it is not UTF-8.
std::optional<QString> utf8Text(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QUrl address(const QString &baseURL, const QString &path)
{
    return AccountHttp::joined(baseURL, path);
}

void check(const AccountHttp::Reply &reply)
{
    if (reply.isSuccess())
        return;
    QString text = utf8Text(reply.body).value_or(QString()).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("HTTP %1").arg(reply.status);
    throw HttpStatusError(QLatin1String(kErrorDomain), reply.status, text,
        ClientFetchRetry::retryAfterSeconds(reply.header("Retry-After")));
}

QCoro::Task<QByteArray> send(QByteArray method, QString baseURL, QString token, QString path,
    std::optional<QByteArray> body, CallOptions options)
{
    if (options.stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, QStringLiteral("cancelled"));
    AccountHttp::Request request;
    request.method = method;
    request.url = address(baseURL, path);
    request.jsonBody = std::move(body);
    request.bearerToken = token;
    request.timeoutMs = options.timeoutMs;
    AccountHttp::Extras extras;
    extras.stop = options.stop;
    auto exchanging = AccountHttp::exchange(std::move(request), std::move(extras));
    const AccountHttp::Reply reply = co_await exchanging;
    check(reply);
    co_return reply.body;
}

QCoro::Task<QByteArray> read(QString baseURL, QString token, QString path, CallOptions options)
{
    const std::stop_token stop = options.stop;
    const ClientFetchRetry::Sleep sleep = options.sleep;
    auto reading = ClientFetchRetry::withRetry(
        path, [=] { return send("GET", baseURL, token, path, std::nullopt, options); },
        [stop, sleep](int milliseconds) { return backOff(milliseconds, stop, sleep); });
    co_return co_await reading;
}

} // namespace murmela::SelfClient
