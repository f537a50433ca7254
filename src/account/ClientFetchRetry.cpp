/*
 * Decides whether a failed request is worth repeating and how long to wait first: withRetry()
 * rethrows what isRetryableError() rejects and otherwise sleeps for backoffMs().
 */
#include "account/ClientFetchRetry.h"

#include <algorithm>

#include "account/UrlError.h"

namespace murmela {

std::optional<int> ClientFetchRetry::retryAfterSeconds(const std::optional<QByteArray> &header)
{
    if (!header)
        return std::nullopt;
    const QByteArray text = header->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const qsizetype digitsFrom = (text.front() == '+' || text.front() == '-') ? 1 : 0;
    if (digitsFrom == text.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < '0' || text.at(i) > '9')
            return std::nullopt;
    }
    bool ok = false;
    // All digits by now, but a number too large for int still clears ok and counts as absent.
    const int seconds = text.toInt(&ok);
    if (!ok || seconds <= 0)
        return std::nullopt;
    return seconds;
}

bool ClientFetchRetry::isRetryableHTTP(int status)
{
    return status == 429 || status == 502 || status == 503 || status == 504;
}

bool ClientFetchRetry::isRetryableError(const std::exception &error)
{
    if (const std::optional<UrlError::Code> code = UrlError::codeOf(error))
        return *code == UrlError::Code::timedOut || UrlError::isUnreachable(*code);
    const auto *general = dynamic_cast<const Error *>(&error);
    return general && general->domain() == QLatin1String(kHttpDomain) && isRetryableHTTP(general->code());
}

int ClientFetchRetry::backoffMs(int attempt, std::optional<int> retryAfterSeconds)
{
    // The service's delay replaces the backoff and has its own cap: 7 gives 7000 ms, 120 gives
    // 60000.
    if (retryAfterSeconds && *retryAfterSeconds >= 1)
        return int(std::min<qint64>(qint64(*retryAfterSeconds) * 1000, kRetryAfterCapMs));
    // Shifting 64 bits with a clamped count cannot overflow: attempt 1 gives 800, attempt 5 gives
    // 12800, cut to 8000.
    return int(std::min<qint64>(qint64(kFirstBackoffMs) << std::clamp(attempt, 0, 30), kBackoffCapMs));
}

} // namespace murmela
