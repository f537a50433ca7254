/*
 * Gives the process one replaceable MindHost pointer and turns a host into a base and token pair
 * for a single call. Both mindHostSession forms end in the one taking a host, where an empty token
 * or a standard exception becomes an empty result.
 */
#include "mind/MindHost.h"

#include <atomic>

#include "base/Error.h"

namespace murmela {

namespace {
// Atomic, so that the pointer can be installed and read on different threads; the object behind it
// is not owned here.
std::atomic<MindHost *> g_host {nullptr};
}

MindHost *MindHost::installed()
{
    return g_host.load();
}

void MindHost::install(MindHost *host)
{
    g_host.store(host);
}

QCoro::Task<QString> MindHost::refreshedAccessToken(QString baseURL)
{
    // A host that cannot force a refresh hands out what it holds.
    QCoro::Task<QString> held = validAccessToken(baseURL);
    co_return co_await std::move(held);
}

QCoro::Task<std::optional<MindHostSession>> mindHostSession()
{
    MindHost *host = MindHost::installed();
    if (!host)
        co_return std::nullopt;
    auto asking = mindHostSession(*host);
    co_return co_await asking;
}

// The host is held by reference across a suspension, so it must outlive the returned task.
QCoro::Task<std::optional<MindHostSession>> mindHostSession(MindHost &host)
{
    const QString base = host.apiBaseURL();
    try {
        auto pendingValidAccessToken = host.validAccessToken(base);
        QString token = co_await std::move(pendingValidAccessToken);
        if (token.isEmpty())
            co_return std::nullopt;
        co_return MindHostSession {base, std::move(token)};
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<QString> SignedOutMindHost::validAccessToken(QString)
{
    throw Error(QStringLiteral("AuthStore"), 401, QStringLiteral("Not signed in"));
    // Never reached, but it makes this function a coroutine, so the error travels in the task and
    // surfaces at co_await instead of at the call.
    co_return QString();
}

QCoro::Task<void> SignedOutMindHost::syncHistory(QString, QString)
{
    co_return;
}

} // namespace murmela
