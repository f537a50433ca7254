#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include "base/Error.h"

namespace murmela {

// A non-success HTTP answer of a service client: domain the client's name, code the status,
// message the reply's text, and the delay the service asked for in its Retry-After header.
class HttpStatusError final : public Error
{
public:
    HttpStatusError(QString domain, int status, QString message, std::optional<int> retryAfterSeconds = {})
        : Error(std::move(domain), status, std::move(message))
        , m_retryAfterSeconds(retryAfterSeconds)
    {
    }

    std::optional<int> retryAfterSeconds() const { return m_retryAfterSeconds; }

private:
    std::optional<int> m_retryAfterSeconds;
};

// The one retry policy for reading requests to the account service: up to two retries of a
// busy service (429, 502, 503, 504 of the "SelfClient" domain) or a shaky connection, 400 ms
// then 800 ms apart unless the service's Retry-After says otherwise. Errors pass unchanged.
class ClientFetchRetry final
{
public:
    ClientFetchRetry() = delete;

    static constexpr int kMaxRetries = 2;
    static constexpr int kFirstBackoffMs = 400;
    static constexpr int kBackoffCapMs = 8000;
    static constexpr int kRetryAfterCapMs = 60000;
    static constexpr const char *kHttpDomain = "SelfClient";

    // How a wait is spent; the default suspends the caller on a timer.
    using Sleep = std::function<QCoro::Task<void>(int milliseconds)>;

    // The operation's value, or its last error once retries are spent or it is not retryable.
    // `label` names the request for the caller's reading; it changes nothing.
    template <typename Operation>
    static auto withRetry(QString label, Operation operation, Sleep sleep = {}) -> decltype(operation())
    {
        Q_UNUSED(label);
        for (int attempt = 0;; ++attempt) {
            std::exception_ptr failure;
            std::optional<int> retryAfter;
            try {
                auto pendingOperation = operation();
                co_return co_await std::move(pendingOperation);
            } catch (const std::exception &error) {
                if (attempt >= kMaxRetries || !isRetryableError(error))
                    throw;
                failure = std::current_exception();
                if (const auto *http = dynamic_cast<const HttpStatusError *>(&error))
                    retryAfter = http->retryAfterSeconds();
            }
            const int wait = backoffMs(attempt, retryAfter);
            if (sleep) {
                auto pendingSleep = sleep(wait);
                co_await std::move(pendingSleep);
            } else {
                auto pendingSleepFor = QCoro::sleepFor(std::chrono::milliseconds(wait));
                co_await std::move(pendingSleepFor);
            }
        }
    }

    // The whole seconds of a Retry-After header value ("7", " +7 "); absent for anything else,
    // including 0, negatives, fractions and the date form.
    static std::optional<int> retryAfterSeconds(const std::optional<QByteArray> &header);
    static bool isRetryableHTTP(int status);
    static bool isRetryableError(const std::exception &error);
    // The wait before retry `attempt` (0 for the first).
    static int backoffMs(int attempt, std::optional<int> retryAfterSeconds);
};

} // namespace murmela
