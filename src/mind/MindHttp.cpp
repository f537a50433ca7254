/*
 * Sends one HTTP request per exchange() call and either buffers the answer or hands it piece by
 * piece to a reader. Timers, a stop token, the size cap and the reader can all end a request
 * early; they meet in cutShort, which records the reason in a shared ExchangeState and aborts the
 * reply. After the reply finishes, exchange() turns that reason into an exception or returns the
 * HTTP status, whatever it is. The address helpers do the escaping beforehand, and errorText reads
 * a failure body afterwards.
 */
#include "mind/MindHttp.h"

#include <atomic>
#include <exception>
#include <memory>

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include "account/AccountHttp.h"
#include "account/UrlError.h"
#include "base/JsonCodec.h"
#include "base/Urls.h"

namespace murmela::MindHttp {

namespace {

// Uploads keep no cookies: what one upload's answer sets must not ride along with the next.
class NoCookies final : public QNetworkCookieJar
{
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

QNetworkAccessManager &uploadNetwork()
{
    // The callback gives a manager its own cookie jar, and the manager takes ownership of it.
    // These uploads therefore share no cookies with the managers from AccountHttp::network().
    static AccountHttp::ThreadNetworks networks(
        [](QNetworkAccessManager &manager) { manager.setCookieJar(new NoCookies); });
    return networks.local();
}

// Why an exchange ended before its reply finished by itself.
enum class Cut : int { None, Idle, Total, Stop, ReaderDone, ReaderFailed, TooLarge };

// Shared by the frame, the stop callback, the timers and the queued abort, so it stays alive for
// an abort that runs after the exchange has returned.
struct ExchangeState
{
    // Atomic because a stop request may arrive on another thread.
    std::atomic<int> cut {int(Cut::None)};
    // Becomes null by itself when the reply is destroyed.
    QPointer<QNetworkReply> reply;
    // Set once the status is known, so that reader.accepts is asked only once and streaming does
    // not change midway.
    bool decided = false;
    bool streaming = false;
    QByteArray body;
    std::exception_ptr readerError;
};

// The first reason wins; the abort is queued, since it finishes the reply at once and the caller
// may be inside one of the reply's signals or on another thread.
void cutShort(const std::shared_ptr<ExchangeState> &state, Cut reason)
{
    // The exchange succeeds only while the value is still None: after an Idle cut, a later Stop
    // changes nothing and the caller sees a timeout.
    int expected = int(Cut::None);
    if (!state->cut.compare_exchange_strong(expected, int(reason)) || !state->reply)
        return;
    QMetaObject::invokeMethod(
        state->reply.data(),
        [state] {
            if (state->reply)
                state->reply->abort();
        },
        Qt::QueuedConnection);
}

} // namespace

// Header names are compared without regard to case. The first match wins, and an absent header
// looks the same as an empty one.
QByteArray Reply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The path must bring its own leading slash: "host/v1/" and "/mind" give "host/v1/mind".
QString joined(const QString &base, const QString &path)
{
    return Urls::trimmedSlashes(base) + path;
}

QString segment(const QString &identifier)
{
    // An empty segment would call the collection above the item.
    if (identifier.isEmpty())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The request names no item (empty identifier)."));
    // "." and ".." would climb out of the path. Escaped as %2E they would not stay escaped: the
    // URL layer decodes the unreserved dot and removes the segment. They name no item here.
    if (identifier == QLatin1String(".") || identifier == QLatin1String(".."))
        throw UrlError(UrlError::Code::badURL, QStringLiteral("The request names no item (\"%1\").").arg(identifier));
    // Escapes the UTF-8 bytes, slashes included: "a/b" becomes "a%2Fb" and "ü" becomes "%C3%BC".
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

// Returns an invalid URL instead of throwing; exchange() rejects it later.
QUrl address(const QString &text, const QueryItems &items)
{
    QUrl url = AccountHttp::address(text);
    if (!url.isValid() || items.isEmpty())
        return url;
    QByteArray query;
    for (const auto &[name, value] : items) {
        if (!query.isEmpty())
            query += '&';
        // Name and value are escaped separately, so only the separators added here stay bare: q
        // with "a&b" gives "q=a%26b".
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// Fails before anything is sent on an invalid address or an earlier stop request. Otherwise it
// waits for the finished reply and throws for cuts and transport failures, while an HTTP error
// status is returned as a normal Reply.
QCoro::Task<Reply> exchange(Exchange x, BodyReader reader)
{
    if (!x.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("unsupported URL"));
    if (x.stop.stop_requested())
        throw UrlError(UrlError::Code::cancelled, QStringLiteral("cancelled"));
    QNetworkRequest request(x.url);
    // A redirect is a failure status for the caller, not something to follow.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Authorization", "Bearer " + x.token.toUtf8());
    if (x.body || x.bodyDevice)
        request.setHeader(QNetworkRequest::ContentTypeHeader, x.contentType);
    // Applied after the headers above, so a caller's header of the same name replaces them.
    for (const auto &[name, value] : x.headers)
        request.setRawHeader(name, value);
    QNetworkAccessManager &manager = x.session == Session::Upload ? uploadNetwork() : AccountHttp::network();
    // A body device takes precedence over a byte body and must stay open and valid until the reply
    // finishes. With neither, an empty body is sent.
    AccountHttp::ReplyPtr reply(x.bodyDevice
            ? manager.sendCustomRequest(request, x.method, x.bodyDevice)
            : manager.sendCustomRequest(request, x.method, x.body.value_or(QByteArray())));

    auto state = std::make_shared<ExchangeState>();
    state->reply = reply.get();
    // Connections die with this context, so nothing reaches this frame once it has returned.
    QObject context;
    // Runs on the thread that requests the stop, or at once if the stop has come since the check
    // above.
    std::stop_callback onStop(x.stop, [state] { cutShort(state, Cut::Stop); });

    QTimer idle;
    idle.setSingleShot(true);
    QObject::connect(&idle, &QTimer::timeout, &context, [state] { cutShort(state, Cut::Idle); });
    // The idle timer measures silence and is restarted by progress in either direction; the total
    // timer below is never restarted and bounds the whole request.
    idle.start(x.idleMs);
    QTimer total;
    total.setSingleShot(true);
    QObject::connect(&total, &QTimer::timeout, &context, [state] { cutShort(state, Cut::Total); });
    if (x.totalMs)
        total.start(*x.totalMs);
    const auto alive = [&idle] { idle.start(); };
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &context, alive);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &context, alive);

    const qint64 cap = x.maxReplyBytes;
    // Runs on new headers, on new data and once more after the end. It does nothing after a cut,
    // so a reader gets no bytes once it has said it is done.
    const auto take = [state, &reader, cap] {
        QNetworkReply *r = state->reply;
        if (!r || state->cut != int(Cut::None))
            return;
        const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!state->decided && status.isValid()) {
            state->decided = true;
            state->streaming = reader.accepts && reader.accepts(status.toInt(), r->rawHeader("Content-Type"));
        }
        if (!state->streaming) {
            // Refused before it is read: a reply of hundreds of megabytes would be held whole.
            const qint64 announced = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            // Without a Content-Length the announced size is 0 and the second test decides: with a
            // cap of 10, 6 bytes held and 5 waiting are refused, while 6 and 4 pass. Streamed
            // replies skip this cap, so their reader must set its own limit.
            if (announced > cap || state->body.size() + r->bytesAvailable() > cap) {
                state->body.clear();
                cutShort(state, Cut::TooLarge);
                return;
            }
            state->body += r->readAll();
            return;
        }
        const QByteArray bytes = r->readAll();
        if (bytes.isEmpty())
            return;
        try {
            if (reader.onBytes(bytes))
                cutShort(state, Cut::ReaderDone);
        } catch (...) {
            // Qt does not support exceptions passing through its signal delivery, so the error is
            // kept here and rethrown once the reply has finished.
            state->readerError = std::current_exception();
            cutShort(state, Cut::ReaderFailed);
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context, take);
    QObject::connect(reply.get(), &QIODevice::readyRead, &context, take);
    co_await reply.get();
    idle.stop();
    total.stop();
    // Picks up bytes that no signal has delivered yet. It must come before the cut is read, since
    // this last pass can itself set one.
    take();

    const auto cut = Cut(state->cut.load());
    // The reader's own exception goes to the caller unchanged. ReaderDone has no branch below,
    // because stopping early at the reader's wish is a normal end.
    if (state->readerError)
        std::rethrow_exception(state->readerError);
    if (cut == Cut::Idle || cut == Cut::Total)
        throw UrlError(UrlError::Code::timedOut, QStringLiteral("The request timed out."));
    if (cut == Cut::Stop)
        throw UrlError(UrlError::Code::cancelled, QStringLiteral("cancelled"));
    if (cut == Cut::TooLarge)
        throw UrlError(UrlError::Code::dataLengthExceedsMaximum,
            QStringLiteral("The service's answer is larger than %1 MB and was not read.").arg(cap / (1024 * 1024)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only a missing status counts as a transport failure. The reply's error code is not tested
    // first, as Qt also sets it for statuses such as 404 and after an abort.
    if (!status.isValid())
        throw UrlError(UrlError::codeFor(reply->error(), false), reply->errorString());
    // Bytes given to a reader are not repeated in the body.
    co_return Reply {status.toInt(), std::move(state->body), reply->rawHeaderPairs()};
}

// One value that is not text disqualifies the whole object: {"error":"x"} gives "x", but
// {"error":"x","code":5} gives nothing.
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
