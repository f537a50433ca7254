/*
 * Keeps one session contract per process behind a mutex, refreshes it over HTTP and passes its
 * leeway on to the token refresh policy. A refresh checks freshness under the lock, releases it
 * for the request and takes it again to store the result. Readers get copies, so they never hold a
 * reference into the shared state.
 */
#include "account/SessionContractStore.h"

#include <mutex>

#include <QCoreApplication>
#include <QThread>

#include "account/AccountHttp.h"
#include "account/JWTHelper.h"
#include "base/JsonCodec.h"

namespace murmela {

// The header declares this with a deduced return type, which can be used only once the body has
// been seen, so the definition stands ahead of the decodeBody call below.
auto SessionContract::jsonFields()
{
    using namespace json;
    return std::tuple {field("access_ttl_sec", &SessionContract::accessTtlSec),
        field("refresh_ttl_sec", &SessionContract::refreshTtlSec),
        field("poll_interval_sec", &SessionContract::pollIntervalSec),
        field("access_refresh_leeway_sec", &SessionContract::accessRefreshLeewaySec),
        field("sse_path", &SessionContract::ssePath), field("loopback_host", &SessionContract::loopbackHost)};
}

namespace {

// The contract and its fetch time are written and cleared together under the lock, so a reader
// never sees one without the other.
struct State
{
    std::mutex lock;
    std::optional<SessionContract> cached;
    std::optional<QDateTime> fetchedAt;
};

State &state()
{
    static State instance;
    return instance;
}

void applyLeeway(qint64 seconds)
{
    // The lambda captures the number by value because it may run later from the event queue, after
    // this function has returned.
    const auto apply = [seconds] { RefreshPolicy::setAccessRefreshLeewaySeconds(double(seconds)); };
    QCoreApplication *application = QCoreApplication::instance();
    // With no application object there is no event loop to post to, so the value is set directly
    // on the calling thread.
    if (!application || QThread::currentThread() == application->thread())
        apply();
    else
        QMetaObject::invokeMethod(application, apply, Qt::QueuedConnection);
}

} // namespace

QCoro::Task<void> SessionContractStore::refresh(QString baseURL, bool force)
{
    auto pendingRefreshAt = refreshAt(baseURL, force, QDateTime::currentDateTimeUtc());
    co_await std::move(pendingRefreshAt);
}

QCoro::Task<void> SessionContractStore::refreshAt(QString baseURL, bool force, QDateTime now)
{
    {
        std::lock_guard guard(state().lock);
        // The limit is inclusive: a contract fetched at 10:00:00 is still fresh at 11:00:00, 3600
        // seconds later, and stale one second after that.
        const bool fresh = state().cached && state().fetchedAt && state().fetchedAt->secsTo(now) <= kFreshSeconds;
        if (!force && fresh)
            co_return;
    }
    const QUrl url = AccountHttp::joined(baseURL, QStringLiteral("/auth/session-contract"));
    if (!url.isValid())
        co_return;
    std::optional<SessionContract> contract;
    try {
        AccountHttp::Request request;
        request.url = url;
        AccountHttp::Extras extras;
        extras.headers.append(qMakePair(QByteArray("X-Murmela-Client"), QByteArray("macos")));
        auto pendingExchange = AccountHttp::exchange(request, extras);
        const AccountHttp::Reply reply = co_await std::move(pendingExchange);
        if (reply.status == 200)
            contract = AccountHttp::decodeBody<SessionContract>(reply.body);
    } catch (const std::exception &) {
        // Best effort: the defaults stand in.
    }
    // Returning before the store leaves the old fetch time in place too, so a stale contract is
    // tried again on the next call.
    if (!contract)
        co_return;
    {
        std::lock_guard guard(state().lock);
        state().cached = contract;
        // This is the time the caller passed in, taken before the request, so the contract's age
        // includes the time the request took.
        state().fetchedAt = now;
    }
    // An absent leeway, or one below 1, leaves the policy at whatever value it already has.
    if (contract->accessRefreshLeewaySec && *contract->accessRefreshLeewaySec >= 1)
        applyLeeway(*contract->accessRefreshLeewaySec);
}

QString SessionContractStore::ssePath()
{
    // Works on a copy, so the trimming happens without the lock. A path of only spaces counts as
    // absent and gives the default.
    const std::optional<SessionContract> contract = cached();
    if (contract && contract->ssePath) {
        const QString trimmed = contract->ssePath->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QLatin1String(kDefaultSsePath);
}

std::optional<SessionContract> SessionContractStore::cached()
{
    std::lock_guard guard(state().lock);
    return state().cached;
}

void SessionContractStore::reset()
{
    std::lock_guard guard(state().lock);
    state().cached.reset();
    state().fetchedAt.reset();
}

} // namespace murmela
