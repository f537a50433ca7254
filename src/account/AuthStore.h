#pragma once

#include <mutex>
#include <optional>
#include <stop_token>

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include "account/AuthError.h"
#include "account/AuthTokenStorage.h"
#include "account/DeviceLoginService.h"
#include "account/SingleFlight.h"

namespace murmela {

// The user's session with the account service: whether the user is signed in, the account's
// e-mail and display name, the last session error and the token pair. Lives on the main thread;
// the token reads and syncAccount() may come from any thread. Every service client takes its
// bearer token from validAccessToken(). Concurrent refreshes are joined into one request whose
// result every caller shares, so a rotating refresh token is never presented twice.
class AuthStore final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kAuthChanged = "murmela.authChanged";
    static constexpr const char *kMainWindowRefresh = "murmela.mainWindow.refresh";
    static constexpr int kRefreshAttempts = 3;

    // Restores the session from `storage`; no request is made. The restore finishes at once
    // from the file, or once the Secret Service has answered.
    explicit AuthStore(AuthTokenStorage storage, QObject *parent = nullptr);
    ~AuthStore() override;

    // True once the stored session has been read; sessionRestored() is emitted then.
    bool isRestored() const { return m_restored; }
    QCoro::Task<void> restored();

    bool isLoggedIn() const;
    std::optional<QString> email() const;
    std::optional<QString> displayName() const { return m_displayName; }
    std::optional<QString> lastError() const { return m_lastError; }
    // The stored tokens as they are, with no expiry test.
    std::optional<QString> accessToken() const;
    std::optional<QString> refreshToken() const;
    // The signed-in account's e-mail, empty when signed out or not known yet (any thread).
    QString syncAccount() const;

    // Signed in with both tokens and an access token valid under the current leeway.
    bool canUseCloud() const;

    // Whether `address` may be a service that signs in and receives tokens: https, or http on a
    // loopback host (a service on this computer).
    static bool isAcceptedService(const QString &address);
    // Throws AuthError invalidURL for what is no plain service address (a user name or password,
    // a query or a fragment in it), insecureService for one isAcceptedService() refuses.
    static void checkService(const QString &address);
    // The address of the service that issued the tokens held: the one signed in to, or for a
    // restored session the one given to setRestoredService(). Empty when none is known.
    QString service() const;
    // The service a restored session belongs to when its record does not say (the address the
    // configuration names, which a sign-in stores).
    void setRestoredService(const QString &address);
    // Whether tokens may go to `baseURL`: it names the host of service(), or no service is known.
    bool servesAt(const QString &baseURL) const;
    // The stored access token when it may go to `baseURL`, with no expiry test.
    std::optional<QString> accessTokenFor(const QString &baseURL) const;

    // The stored access token when valid under the current leeway, else one from a (joined)
    // refresh. Throws what the refresh threw, or AuthError::notLoggedIn when the refreshed
    // token is not valid either. Never touches lastError.
    QCoro::Task<QString> validAccessToken(QString baseURL);
    // Refreshes when needed and loads the profile; a failure only sets lastError. Never throws.
    QCoro::Task<void> validateSession(QString baseURL);

    QCoro::Task<void> login(QString baseURL, QString email, QString password);
    // Registration ("register" is reserved in C++).
    QCoro::Task<void> registerAccount(QString baseURL, QString email, QString password, QString name);
    // POSTs `body` to base + "/" + path and starts the session from its token reply. A failure
    // leaves the current session untouched.
    QCoro::Task<void> loginFlow(QString baseURL, QString path, QMap<QString, QString> body, QString email);

    // Signs in through the browser with a device code (DeviceLoginService) and starts the
    // session from its tokens. A failure changes nothing.
    QCoro::Task<void> loginViaBrowser(
        QString baseURL, DeviceLoginService::OnStarted onStarted = {}, std::stop_token stop = {});
    // Starts the session from tokens obtained by another way of signing in: stores them with
    // `baseURL` as their service, makes the account the insights owner, announces signedInTo(),
    // logs "Auth: <how> OK" (never who), publishes the change and loads the profile.
    QCoro::Task<void> completeSignIn(
        QString baseURL, QString access, std::optional<QString> refresh, std::optional<QString> email, QString how);

    // Up to three refresh requests, 1 s and 2 s apart, joined with any refresh in flight; one the
    // service may have taken (no answer, a fault of its own, an answer that did not read) is not
    // sent again.
    QCoro::Task<void> refreshSession(QString baseURL);
    // One refresh request; `failedStatus`, when given, gets the status of an answer the session
    // was kept through (408, 429, 5xx).
    QCoro::Task<void> performRefreshRequest(QString baseURL, int *failedStatus = nullptr);
    // Loads the profile when signed in; failures are logged. Never throws.
    QCoro::Task<void> refreshProfile(QString baseURL);

    // Stores the pair (an absent `refresh` clears it) in memory and in storage; false when the
    // storage's write failed at once (AuthTokenStorage::save).
    bool persistTokens(
        const QString &access, const std::optional<QString> &refresh, const std::optional<QString> &email);
    // Deletes the local insight events, the tokens and their storage; the published sign-out
    // and the change notice follow on the event loop.
    void logout();
    // Posts "murmela.mainWindow.refresh" then "murmela.authChanged" on the event loop.
    void notifyAuthChanged();

    // The error for a refused reply: sessionExpired for an invalid refresh token, else server()
    // with a sentence of our own for its `status`; the service's words are never shown.
    static AuthError parseAuthFailure(int status, const QByteArray &body);
    // A sign-in failure's sentence for a reply of `status` whose "error" reads `serviceText`.
    static QString failureSentence(int status, const QString &serviceText);
    // Our sentence for a known phrase of the service (invalid credentials, invalid refresh
    // token); anything else as given.
    static QString friendlyMessage(const QString &text);

Q_SIGNALS:
    void sessionRestored();
    // A sign-in succeeded at `service`, before anyone hears of the change: the owner makes it the
    // account's service for every later request.
    void signedInTo(const QString &service);
    void isLoggedInChanged(bool isLoggedIn);
    void emailChanged();
    void displayNameChanged();
    void lastErrorChanged();

private:
    struct Session
    {
        bool loggedIn = false;
        std::optional<QString> accessToken;
        std::optional<QString> refreshToken;
        std::optional<QString> email;
        // The issuer of the tokens when signed in during this run.
        std::optional<QString> service;
    };

    QCoro::Task<void> restore();
    // Throws otherService when tokens may not go to `baseURL`.
    void ensureServes(const QString &baseURL) const;
    QCoro::Task<bool> refreshAttempts(QString baseURL);
    std::optional<QString> validToken() const;
    Session session() const;
    void setLoggedIn(bool loggedIn);
    void setEmail(const std::optional<QString> &email);
    void setDisplayName(const std::optional<QString> &name);
    void setLastError(const std::optional<QString> &text);
    static void clearLegacyDeviceLoginArtifacts();

    AuthTokenStorage m_storage;
    mutable std::mutex m_lock;
    Session m_session;
    std::optional<QString> m_displayName;
    std::optional<QString> m_lastError;
    QString m_restoredService;
    bool m_restored = false;
    SingleFlight<bool> m_refreshFlight;
};

} // namespace murmela
