/*
 * Builds account request addresses and sends the requests, either as one exchange with a whole
 * reply or as a stream read line by line. The address helpers give an empty QUrl for input they
 * refuse, so callers test isValid() before sending. Both ways of sending fill in a Transfer and
 * leave the work to transfer(). Network managers are kept per thread, and those of the main thread
 * are deleted when the application object goes.
 */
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
    // deleteLater() leaves the deletion to the event loop, so an object can be let go from within
    // one of its own signals.
    if (object)
        object->deleteLater();
}

void releaseMemoryWhenGone(QNetworkReply *reply)
{
#ifdef __GLIBC__
    // destroyed() comes from ~QObject, after the reply's derived destructors have run, so the
    // memory they freed can go back to the system.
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
    // The list is emptied before the deletions. A manager that is already gone reads as null
    // through its QPointer, and deleting null does nothing.
    const auto managers = std::exchange(mainThreadManagers(), {});
    for (const QPointer<QNetworkAccessManager> &manager : managers)
        delete manager.data();
}

} // namespace

// QThreadStorage owns the managers in `others` and deletes each when its thread ends. `main` only
// watches its manager, which deleteMainThreadManagers() deletes.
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
    // Without an application object there is no main thread to compare with, so the per-thread
    // storage serves that case too.
    if (!app || QThread::currentThread() != app->thread()) {
        if (!d->others.hasLocalData())
            d->others.setLocalData(d->make());
        return *d->others.localData();
    }
    if (!d->main) {
        d->main = d->make();
        // An empty list means that the routine is not registered for this application yet. Later
        // managers just join the list.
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
    // The first match wins when a header is repeated.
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
    // Text with a user name or password in it is refused as well, so credentials cannot travel
    // inside an address.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || !url.userInfo().isEmpty())
        return {};
    return url;
}

bool isPlainBase(const QString &base)
{
    const QUrl url(base.trimmed(), QUrl::StrictMode);
    // A query or fragment would swallow the path added later: a base ending in "?a=1" plus
    // "/health" would make "/health" part of the query.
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
    // Replaces any query the address had. Both parts are encoded first, so a value "a&b" becomes
    // "a%26b" and cannot start a second item.
    url.setQuery(
        QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)), QUrl::StrictMode);
    return url;
}

QString pathSegment(const QString &identifier)
{
    // A slash is encoded too: "a/b" becomes "a%2Fb" and stays one segment. Dots are left as they
    // are, which is why isDotSegment() exists.
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

bool isDotSegment(const QString &identifier)
{
    return identifier == QLatin1String(".") || identifier == QLatin1String("..");
}

QCoro::Task<Reply> exchange(Request request, Extras extras)
{
    // Every method takes the send-once path: Qt writes a PUT, DELETE or GET again by itself on a
    // new connection when a kept one closes, and the service may have taken the first.
    Transfer once;
    once.method = request.method;
    once.url = request.url;
    once.bearerToken = request.bearerToken;
    once.body = request.jsonBody;
    once.bodyDevice = extras.bodyDevice;
    once.contentType = request.contentType;
    once.headers = extras.headers;
    // One limit serves as both idle and total time, so a reply that keeps trickling in is bounded
    // as well.
    once.idleMs = request.timeoutMs;
    once.totalMs = request.timeoutMs;
    once.stop = extras.stop;
    once.redirects = Redirects::NoLessSafe;
    auto sending = transfer(std::move(once));
    co_return co_await sending;
}

QCoro::Task<bool> streamLines(Request request, LineHandler onLine, std::stop_token stop)
{
    if (!request.url.isValid() || stop.stop_requested())
        co_return false;
    Transfer x;
    x.url = request.url;
    x.headers = {{"Accept", "text/event-stream"}};
    // Only the idle limit comes from the request; the total keeps its default.
    x.idleMs = request.timeoutMs;
    x.stop = stop;
    x.redirects = Redirects::NoLessSafe;
    bool stopped = false;
    // The lambdas refer to `stopped`, `onLine` and `lines`, which live in this coroutine's frame
    // and so last across the await below.
    StreamLines lines(
        kMaxBodyBytes,
        [&stopped, &onLine](const QByteArray &line) {
            stopped = onLine(line);
            return stopped;
        },
        stop);
    BodyReader reader;
    // The body of any other status is not accepted, so an error page does not reach the line
    // handler.
    reader.accepts = [](int status, const QByteArray &) { return status == 200; };
    reader.onBytes = [&lines](const QByteArray &bytes) { return lines.feed(bytes); };
    try {
        auto sending = transfer(std::move(x), std::move(reader));
        const Reply reply = co_await sending;
        // Skipped once the handler has returned true, so it is not called again after ending the
        // stream.
        if (reply.status == 200 && !stopped)
            lines.finish();
    } catch (const std::exception &) {
        co_return false;
    }
    // True means that the handler ended the stream. A stream that ran out, failed or was stopped
    // from outside gives false.
    co_return stopped && !stop.stop_requested();
}

} // namespace murmela::AccountHttp
