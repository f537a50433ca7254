#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include <QString>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include "base/Error.h"
#include "foundation/NetworkMonitor.h"

namespace murmela {

// The stop switch of one batch of uploads: set once by the user, read by every upload of it.
class MindUploadCancelFlag final
{
public:
    void cancel()
    {
        std::lock_guard locked(m_lock);
        m_value = true;
    }
    bool isCancelled() const
    {
        std::lock_guard locked(m_lock);
        return m_value;
    }

private:
    mutable std::mutex m_lock;
    bool m_value = false;
};

// The rules every file upload of a notebook follows: a local check of the file before it is sent,
// and a few more attempts after a failure that may pass by itself.
namespace MindUploadReliability {

inline constexpr const char *kDomain = "MindUploadReliability";
// What both uploaders allow: 200 MiB a file, three attempts.
inline constexpr qint64 kMaxUploadBytes = 209'715'200;
inline constexpr int kMaxAttempts = 3;

// A file that cannot be sent as it is: missing, empty or too large. The message names the file.
class PreflightError final : public Error
{
public:
    explicit PreflightError(QString message)
        : Error(QString::fromLatin1(kDomain), 1, std::move(message))
    {
    }
};

// Refused because the machine is offline.
class OfflineError final : public Error
{
public:
    OfflineError();
};

// Stopped by the user (or the caller) before the file went through.
class Cancelled final : public Error
{
public:
    Cancelled();
};

// Throws PreflightError unless `path` is a regular file of 1 to `maxBytes` bytes. Any thread.
void preflight(const QString &path, qint64 maxBytes);

// Whether another attempt may be sent by itself: a failure before the request reached the service
// (no connection, no host), HTTP 408, 429 and 503 from the Mind client. A failure after the
// service may have taken it (a dropped connection, a time-out, another 5xx, the transient texts)
// only for a request the service removes duplicates of (`deduplicated`, by a key it carries);
// otherwise it is the user's to send again. Never cancellation, being offline or a refused file.
bool isRetriable(const std::exception &error, bool deduplicated = false);

// The wait after failed attempt `attempt` (from 1): min(8 s, 0.6 s x 2^(attempt-1) + jitter),
// jitter in nanoseconds between 0 and 0.2 s.
std::chrono::nanoseconds backoff(int attempt, double jitterNanoseconds);
// A uniform draw from 0 to 0.2 s, both ends possible, in nanoseconds.
double randomJitterNanoseconds();

// The one line after a batch that did not go cleanly; none when every file went through.
std::optional<QString> batchSummary(int succeeded, int failed, int cancelled);

// How the waits and the network test are done; the defaults are the real ones.
struct RetryEnvironment
{
    std::function<QCoro::Task<void>(std::chrono::nanoseconds)> sleep;
    std::function<bool()> isOnline;
    std::function<double()> jitter;
};

// Runs `operation` up to `maxAttempts` times (at least once): before each attempt the cancel and
// network tests, after a retriable failure the back-off wait. An upload carries no key the
// service removes duplicates by: one that may have arrived is not sent again. Throws Cancelled, OfflineError, or
// the last failure of the operation.
template <typename Operation>
auto withRetry(int maxAttempts, std::function<bool()> isCancelled, std::function<QCoro::Task<void>(int)> onAttempt,
    Operation operation, RetryEnvironment environment = {}) -> decltype(operation())
{
    const int attempts = std::max(maxAttempts, 1);
    for (int n = 1;; ++n) {
        if (isCancelled && isCancelled())
            throw Cancelled();
        const bool online = environment.isOnline ? environment.isOnline() : NetworkMonitor::shared().isOnline();
        if (!online)
            throw OfflineError();
        if (onAttempt) {
            auto pendingOnAttempt = onAttempt(n);
            co_await std::move(pendingOnAttempt);
        }
        try {
            auto pendingOperation = operation();
            co_return co_await std::move(pendingOperation);
        } catch (const std::exception &error) {
            if (isCancelled && isCancelled())
                throw Cancelled();
            if (n >= attempts || !isRetriable(error))
                throw;
        }
        // Reached only after a failure worth another attempt.
        const auto wait = backoff(n, environment.jitter ? environment.jitter() : randomJitterNanoseconds());
        if (environment.sleep) {
            auto pendingSleep = environment.sleep(wait);
            co_await std::move(pendingSleep);
        } else {
            auto pendingSleepFor = QCoro::sleepFor(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
            co_await std::move(pendingSleepFor);
        }
    }
}

} // namespace MindUploadReliability

} // namespace murmela
