#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// The service's session contract, as GET /auth/session-contract sends it. Every member may be
// absent; only the leeway and the event path are used, the rest is kept.
struct SessionContract
{
    std::optional<qint64> accessTtlSec;
    std::optional<qint64> refreshTtlSec;
    std::optional<qint64> pollIntervalSec;
    std::optional<qint64> accessRefreshLeewaySec;
    std::optional<QString> ssePath;
    std::optional<QString> loopbackHost;

    static auto jsonFields();
};

// The last good session contract of this process (never written to disk), fetched best effort.
// Thread-safe; the lock is never held across a request.
class SessionContractStore final
{
public:
    SessionContractStore() = delete;

    static constexpr qint64 kFreshSeconds = 3600;
    static constexpr const char *kDefaultSsePath = "/v1/auth/device/events";

    // Fetches the contract when forced, when none is cached or when the cached one is older than
    // an hour; copies a leeway of 1 s or more into RefreshPolicy on the main thread. Any failure
    // keeps what was cached, silently. Never throws.
    static QCoro::Task<void> refresh(QString baseURL, bool force);
    // As refresh(), deciding freshness against `now`.
    static QCoro::Task<void> refreshAt(QString baseURL, bool force, QDateTime now);

    // The contract's event-stream path trimmed, or the default when it gives none.
    static QString ssePath();
    static std::optional<SessionContract> cached();
    // Forgets the cached contract, as a new process starts.
    static void reset();
};

} // namespace murmela
