#pragma once

#include <functional>
#include <optional>
#include <stop_token>

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "base/Error.h"

namespace murmela {

class LoopbackAuthServer;

// The tokens of a browser sign-in.
struct DeviceLoginTokens
{
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> email;
};

// A browser sign-in's own failures, domain "DeviceLoginError"; message() is the description.
class DeviceLoginError final : public Error
{
public:
    enum class Kind { invalidURL = 1, startFailed, timedOut, expired };

    static constexpr const char *kDomain = "DeviceLoginError";

    explicit DeviceLoginError(Kind kind);

    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// Browser sign-in with a device code. The service hands out a code; the approval page opens in
// the browser; then three ways wait at once for the approval: the loopback callback, the
// service's event stream and polling. The first to learn of it fetches the tokens and the other
// two are cancelled. Holds no state between sign-ins; nothing is written to disk.
class DeviceLoginService final
{
public:
    DeviceLoginService() = delete;

    // Called once with the user code and its lifetime in seconds, before the browser opens.
    using OnStarted = std::function<void(const QString &userCode, int expiresIn)>;

    static constexpr const char *kNoUserCode = "\u2014\u2014\u2014\u2014";

    // The start reply as the sign-in uses it.
    struct StartParsed
    {
        QString deviceID;
        QString userCode;
        QString verificationURIComplete;
        int expiresIn = 0;
        int interval = 1;
    };

    // Runs a whole sign-in against `baseURL` (the configured API base, with its version path).
    // Throws DeviceLoginError, UrlError, a JSON decoding Error, or CancelledError when `stop` is
    // requested. The loopback server is stopped on every exit.
    static QCoro::Task<DeviceLoginTokens> loginViaBrowser(
        QString baseURL, OnStarted onStarted = {}, std::stop_token stop = {});

    static QCoro::Task<StartParsed> startDevice(QString apiBase, quint16 loopbackPort, QString loopbackState);
    // Tokens once approved; none while pending. Throws `expired` on HTTP 410, and transport and
    // decoding failures.
    static QCoro::Task<std::optional<DeviceLoginTokens>> pollOnce(
        QString apiBase, QString deviceID, std::stop_token stop = {});
    // True when the event stream reports the approval. Never throws.
    static QCoro::Task<bool> waitSSE(QString apiBase, QString deviceID, int timeoutSeconds, std::stop_token stop = {});

    // The event-stream address for `ssePath` (a whole address, a "/v1/…" path that replaces the
    // base's own version segment, or a path below the base) with the one query item device_id.
    static QUrl eventStreamUrl(const QString &apiBase, const QString &ssePath, const QString &deviceID);
    // 32 lower-case hexadecimal characters from a random UUID.
    static QString newStateToken();
    // The computer's name as the service shows it.
    static QString displayName();

private:
    static QCoro::Task<DeviceLoginTokens> race(
        LoopbackAuthServer *server, QString apiBase, StartParsed start, std::stop_token callerStop);
};

} // namespace murmela
