#include "account/AccountHttp.h"

#include <memory>
#include <utility>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "account/UrlError.h"
#include "base/Latch.h"
#include "base/Urls.h"

namespace murmela::AccountHttp {

void DeleteLater::operator()(QObject *object) const
{
    if (object)
        object->deleteLater();
}

void releaseMemoryWhenGone(QNetworkReply *reply)
{
#ifdef __GLIBC__
    QObject::connect(reply, &QObject::destroyed, [] { malloc_trim(0); });
#else
    Q_UNUSED(reply);
#endif
}

namespace {

// The main-thread managers still alive; only touched on the main thread.
QList<QPointer<QNetworkAccessManager>> &mainThreadManagers()
{
    static QList<QPointer<QNetworkAccessManager>> managers;
    return managers;
}

void deleteMainThreadManagers()
{
    const auto managers = std::exchange(mainThreadManagers(), {});
    for (const QPointer<QNetworkAccessManager> &manager : managers)
        delete manager.data();
}

} // namespace

struct ThreadNetworks::Private
{
    std::function<void(QNetworkAccessManager &)> setup;
    QThreadStorage<QNetworkAccessManager *> others;
    QPointer<QNetworkAccessManager> main;

    QNetworkAccessManager *make() const
    {
        auto *manager = new QNetworkAccessManager;
        if (setup)
            setup(*manager);
        return manager;
    }
};

ThreadNetworks::ThreadNetworks(std::function<void(QNetworkAccessManager &)> setup)
    : d(std::make_unique<Private>())
{
    d->setup = std::move(setup);
}

ThreadNetworks::~ThreadNetworks() = default;

QNetworkAccessManager &ThreadNetworks::local()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        if (!d->others.hasLocalData())
            d->others.setLocalData(d->make());
        return *d->others.localData();
    }
    if (!d->main) {
        d->main = d->make();
        if (mainThreadManagers().isEmpty())
            qAddPostRoutine(deleteMainThreadManagers);
        mainThreadManagers().append(d->main);
    }
    return *d->main;
}

QNetworkAccessManager &network()
{
    static ThreadNetworks networks;
    return networks.local();
}

std::optional<QByteArray> Reply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QUrl address(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || !url.userInfo().isEmpty())
        return {};
    return url;
}

bool isPlainBase(const QString &base)
{
    const QUrl url(base.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

QUrl joined(const QString &base, const QString &path)
{
    return isPlainBase(base) ? address(Urls::trimmedSlashes(base) + path) : QUrl();
}

QUrl appended(const QString &base, const QString &path)
{
    return isPlainBase(base) ? address(base + path) : QUrl();
}

QUrl withQueryItem(QUrl url, const QString &name, const QString &value)
{
    url.setQuery(
        QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)), QUrl::StrictMode);
    return url;
}

QString pathSegment(const QString &identifier)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

bool isDotSegment(const QString &identifier)
{
    return identifier == QLatin1String(".") || identifier == QLatin1String("..");
}

QCoro::Task<Reply> exchange(Request request, Extras extras)
{
    if (!request.url.isValid())
        throw UrlError(UrlError::Code::badURL, QStringLiteral("unsupported URL"));
    if (isPost(request.method)) {
        // Written once, on a connection of its own: Qt's resend on a dropped connection would
        // hand the service a POST it may have taken already.
        Transfer once;
        once.method = request.method;
        once.url = request.url;
        once.bearerToken = request.bearerToken;
        once.body = request.jsonBody;
        once.bodyDevice = extras.bodyDevice;
        once.contentType = request.contentType;
        once.headers = extras.headers;
        once.idleMs = request.timeoutMs;
        once.totalMs = request.timeoutMs;
        once.stop = extras.stop;
        auto sending = transfer(std::move(once));
        co_return co_await sending;
    }
    QNetworkRequest networkRequest(request.url);
    if (request.jsonBody || extras.bodyDevice)
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    if (request.bearerToken)
        networkRequest.setRawHeader("Authorization", "Bearer " + request.bearerToken->toUtf8());
    for (const auto &[name, value] : extras.headers)
        networkRequest.setRawHeader(name, value);
    ReplyPtr reply(extras.bodyDevice
            ? network().sendCustomRequest(networkRequest, request.method, extras.bodyDevice)
            : network().sendCustomRequest(networkRequest, request.method, request.jsonBody.value_or(QByteArray())));
    // Runs on the stopping thread: the abort is queued to the reply's own.
    QPointer<QNetworkReply> guarded(reply.get());
    std::stop_callback onStop(extras.stop, [guarded] {
        QMetaObject::invokeMethod(
            guarded, [guarded] { guarded ? guarded->abort() : void(); }, Qt::QueuedConnection);
    });

    // Our own time limit, so that its firing can be told from an abort by the user.
    bool timeLimitFired = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply.get(), [&timeLimitFired, guarded] {
        timeLimitFired = true;
        // Queued: the abort ends this coroutine, which owns the timer still emitting.
        QMetaObject::invokeMethod(
            guarded, [guarded] { guarded ? guarded->abort() : void(); }, Qt::QueuedConnection);
    });
    limit.start(request.timeoutMs);
    // Read as it arrives, so that an answer over the cap is dropped before it fills the memory.
    QByteArray body;
    bool tooLarge = false;
    const auto take = [&body, &tooLarge, guarded] {
        if (!guarded || tooLarge)
            return;
        const QVariant announced = guarded->header(QNetworkRequest::ContentLengthHeader);
        if ((announced.isValid() && announced.toLongLong() > kMaxBodyBytes)
            || body.size() + guarded->bytesAvailable() > kMaxBodyBytes) {
            tooLarge = true;
            body = QByteArray();
            releaseMemoryWhenGone(guarded);
            QMetaObject::invokeMethod(
                guarded, [guarded] { guarded ? guarded->abort() : void(); }, Qt::QueuedConnection);
            return;
        }
        body += guarded->readAll();
    };
    const QMetaObject::Connection onHeaders
        = QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), take);
    const QMetaObject::Connection onBytes = QObject::connect(reply.get(), &QIODevice::readyRead, reply.get(), take);
    co_await reply.get();
    limit.stop();
    take();
    // The reply outlives this frame until the event loop deletes it.
    QObject::disconnect(onHeaders);
    QObject::disconnect(onBytes);
    if (tooLarge) {
        throw UrlError(UrlError::Code::dataLengthExceedsMaximum,
            QStringLiteral("The answer is larger than %1 MiB.").arg(kMaxBodyBytes / (1024 * 1024)));
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || timeLimitFired) {
        const UrlError::Code code = UrlError::codeFor(reply->error(), timeLimitFired);
        throw UrlError(
            code, code == UrlError::Code::timedOut ? QStringLiteral("The request timed out.") : reply->errorString());
    }
    co_return Reply {status.toInt(), body, reply->rawHeaderPairs()};
}

QCoro::Task<bool> streamLines(Request request, LineHandler onLine, std::stop_token stop)
{
    if (!request.url.isValid() || stop.stop_requested())
        co_return false;
    QNetworkRequest networkRequest(request.url);
    networkRequest.setRawHeader("Accept", "text/event-stream");
    networkRequest.setTransferTimeout(request.timeoutMs);
    ReplyPtr reply(network().get(networkRequest));
    QNetworkReply *stream = reply.get();

    enum : int { Ended = 1, Stopped = 2 };
    auto done = std::make_shared<Latch>();
    QByteArray pending;
    const auto readLines = [&](bool final) {
        if (done->isFired())
            return;
        if (stream->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
            done->fire(Ended);
            return;
        }
        pending += stream->readAll();
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
            QByteArray line = pending.mid(start, end - start);
            start = end + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            if (stop.stop_requested() || onLine(line)) {
                done->fire(Stopped);
                return;
            }
        }
        pending.remove(0, start);
        if (final && !pending.isEmpty() && onLine(pending)) {
            done->fire(Stopped);
            return;
        }
        if (final)
            done->fire(Ended);
    };
    QObject::connect(stream, &QIODevice::readyRead, stream, [&readLines] { readLines(false); });
    QObject::connect(stream, &QNetworkReply::finished, stream, [&readLines] { readLines(true); });
    std::stop_callback onStop(stop, [done] { done->fire(Ended); });

    auto pendingWait = done->wait();
    const int outcome = co_await std::move(pendingWait);
    stream->disconnect();
    if (stream->isRunning())
        stream->abort();
    co_return outcome == Stopped && !stop.stop_requested();
}

} // namespace murmela::AccountHttp
