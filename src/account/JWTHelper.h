#pragma once

#include <QString>

namespace murmela {

// Reads the expiry of an access token in JWT form.
class JWTHelper final
{
public:
    JWTHelper() = delete;

    // True when `token` expires within `leewaySeconds` from now, or is not shaped like a JWT at
    // all (fewer than two pieces). A payload that cannot be read, or that has no numeric "exp",
    // counts as not expired: the service decides.
    static bool isExpired(const QString &token, double leewaySeconds);
    // As isExpired(), against `nowSeconds` (seconds since 1970).
    static bool isExpiredAt(const QString &token, double leewaySeconds, double nowSeconds);
};

// The process-wide refresh leeway: how long before its expiry an access token already counts as
// expired. 300 s at start; the session contract may set any value of 1 or more. Thread-safe.
class RefreshPolicy final
{
public:
    RefreshPolicy() = delete;

    static constexpr double kDefaultLeewaySeconds = 300;

    static double accessRefreshLeewaySeconds();
    // Ignores values below 1.
    static void setAccessRefreshLeewaySeconds(double seconds);
};

} // namespace murmela
