/*
 * Holds one account session: it is restored from storage, started by a password or browser
 * sign-in, renewed with the refresh token and ended by a logout or the service's refusal. The
 * session fields sit behind m_lock, are read as copies and are announced by signals only after the
 * lock is released. The store may be destroyed during any wait, so coroutines keep a QPointer and
 * test it before touching members again. Refreshes run through one shared flight, and tokens are
 * sent for refresh only to the host that issued them. Sign-in and refresh both end in
 * persistTokens(), followed by a change notice and a profile load.
 */
#include "account/AuthStore.h"

#include <chrono>
#include <exception>

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <QCoro/QCoroTimer>

#include "account/AccountHttp.h"
#include "account/JWTHelper.h"
#include "account/UrlError.h"
#include "base/Coro.h"
#include "base/JsonCodec.h"
#include "base/MurmelaLog.h"
#include "base/NotificationCenter.h"
#include "base/Paths.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "storage/LocalDatabase.h"

namespace murmela {

namespace {

// Decoded from the login, register and refresh replies alike. The refresh token is optional
// because a refresh may answer with a new access token only; performRefreshRequest() then keeps
// the old one.
struct TokenResponse
{
    QString accessToken;
    std::optional<QString> refreshToken;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {
            field("access_token", &TokenResponse::accessToken), field("refresh_token", &TokenResponse::refreshToken)};
    }
};

// Decoded from the profile reply; an absent name clears the display name rather than failing the
// load.
struct AuthProfile
{
    QString email;
    std::optional<QString> name;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("email", &AuthProfile::email), field("name", &AuthProfile::name)};
    }
};

// Every value is written as a JSON string, so a map with refresh_token set to abc becomes
// {"refresh_token":"abc"}.
QByteArray jsonBody(const QMap<QString, QString> &members)
{
    QJsonObject object;
    for (auto it = members.begin(); it != members.end(); ++it)
        object.insert(it.key(), it.value());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The service's own refusal: a JSON object with a text member "error".
std::optional<QString> serviceErrorText(const QByteArray &body)
{
    const auto object = json::parseObject(body);
    // A proxy's HTML page or an empty body ends here, so it can never pass for a refusal by the
    // service.
    if (!object)
        return std::nullopt;
    const QJsonValue error = object->value(QLatin1String("error"));
    // An empty text still counts: {"error":""} is a refusal, while {"error":5} or an object
    // without the member is not.
    return error.isString() ? std::optional(error.toString()) : std::nullopt;
}

// Ends a coroutine of a store that was destroyed while it waited.
void ensureAlive(const QPointer<AuthStore> &store)
{
    if (!store)
        throw AuthError(AuthError::Kind::notLoggedIn);
}

// The status is half of the test: performRefreshRequest() also wants the service's error text
// before it ends the session.
bool isRefusal(int status)
{
    return status == 400 || status == 401 || status == 403;
}

} // namespace

AuthStore::AuthStore(AuthTokenStorage storage, QObject *parent)
    : QObject(parent)
    , m_storage(storage)
{
    clearLegacyDeviceLoginArtifacts();
    // A constructor cannot wait, so the restore runs detached. With a storage that answers at
    // once, sessionRestored() is emitted before a caller can connect to it, which is why
    // restored() tests the flag first.
    detach(restore(), QStringLiteral("Auth: restore"));
}

AuthStore::~AuthStore() = default;

QCoro::Task<void> AuthStore::restore()
{
    const QPointer<AuthStore> self(this);
    auto pendingLoad = m_storage.load();
    const std::optional<StoredAuthTokens> record = co_await std::move(pendingLoad);
    if (!self)
        co_return;
    if (record) {
        // The guard ends with this block. isLoggedIn() below takes the same non-recursive mutex
        // and would deadlock if it were still held.
        std::lock_guard guard(m_lock);
        m_session.accessToken = record->accessToken;
        m_session.refreshToken = record->refreshToken;
        m_session.email = record->email;
        // An access token alone does not sign the user in.
        m_session.loggedIn = record->refreshToken.has_value();
    }
    if (m_storage.backend() == AuthTokenStorage::Backend::File)
        MurmelaLog::info(QStringLiteral("Auth: file storage (~/.murmela/auth-tokens.json), no Secret Service"));
    if (isLoggedIn()) {
        MurmelaLog::info(QStringLiteral("Auth: restored cloud session"));
        Q_EMIT isLoggedInChanged(true);
        Q_EMIT emailChanged();
    }
    // Set even when no record was found: it says that the storage was read, not that a user is
    // signed in. It precedes the signal so that a listener calling restored() returns at once
    // instead of waiting for a second emission.
    m_restored = true;
    Q_EMIT sessionRestored();
}

QCoro::Task<void> AuthStore::restored()
{
    // The signal comes once per store, so waiting for it after the restore would never end.
    if (!m_restored) {
        auto pendingQCoro = qCoro(this, &AuthStore::sessionRestored);
        co_await std::move(pendingQCoro);
    }
}

void AuthStore::clearLegacyDeviceLoginArtifacts()
{
    QFile::remove(Paths::dataDir() + QStringLiteral("/device-login-pending.json"));
}

// Copies all the fields under one lock, so they belong to the same moment. Must not be called
// while m_lock is held.
AuthStore::Session AuthStore::session() const
{
    std::lock_guard guard(m_lock);
    return m_session;
}

bool AuthStore::isLoggedIn() const
{
    return session().loggedIn;
}

std::optional<QString> AuthStore::email() const
{
    return session().email;
}

std::optional<QString> AuthStore::accessToken() const
{
    return session().accessToken;
}

std::optional<QString> AuthStore::refreshToken() const
{
    return session().refreshToken;
}

QString AuthStore::syncAccount() const
{
    // One snapshot for both fields: separate calls to isLoggedIn() and email() could straddle a
    // sign-out.
    const Session current = session();
    return current.loggedIn ? current.email.value_or(QString()) : QString();
}

std::optional<QString> AuthStore::validToken() const
{
    const std::optional<QString> token = accessToken();
    // Decided from the token and the leeway alone, without a request. A missing token and an
    // expired one look the same to callers, who refresh in both cases or report that the cloud
    // cannot be used.
    if (!token || JWTHelper::isExpired(*token, RefreshPolicy::accessRefreshLeewaySeconds()))
        return std::nullopt;
    return token;
}

// Stricter than validToken(): a record restored with an access token but no refresh token is not
// signed in, so it is refused here even while that token is still valid.
bool AuthStore::canUseCloud() const
{
    const Session current = session();
    return current.loggedIn && current.refreshToken && validToken();
}

bool AuthStore::isAcceptedService(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // An address typed without a scheme parses as a path with no host and is refused here.
    if (!url.isValid() || url.host().isEmpty() || !AccountHttp::isPlainBase(address))
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

void AuthStore::checkService(const QString &address)
{
    // The form is tested first because isAcceptedService() refuses malformed addresses too; in the
    // other order a typing mistake would be reported as an insecure service.
    if (!AccountHttp::isPlainBase(address) || !AccountHttp::address(address.trimmed()).isValid())
        throw AuthError(AuthError::Kind::invalidURL);
    if (!isAcceptedService(address))
        throw AuthError(AuthError::Kind::insecureService);
}

QString AuthStore::service() const
{
    std::lock_guard guard(m_lock);
    // A sign-in during this run outranks the configured address, which counts only for a session
    // read from storage.
    return m_session.service.value_or(m_restoredService);
}

void AuthStore::setRestoredService(const QString &address)
{
    std::lock_guard guard(m_lock);
    m_restoredService = address;
}

bool AuthStore::servesAt(const QString &baseURL) const
{
    const QString issuer = service();
    // A restored session may have no known issuer; its tokens are then accepted for whatever
    // address the caller uses.
    if (issuer.isEmpty())
        return true;
    // The host, not the port: the service's own twin on :8443 is the same service.
    const QString issuerHost = QUrl(issuer.trimmed()).host().toLower();
    // Whole host names are compared, so a token issued by api.example.org does not go to
    // example.org. Without the emptiness test, two addresses that yield no host would compare
    // equal.
    return !issuerHost.isEmpty() && QUrl(baseURL.trimmed()).host().toLower() == issuerHost;
}

// An empty result means either that no token is held or that it belongs to another service;
// ensureServes() tells the two apart by throwing.
std::optional<QString> AuthStore::accessTokenFor(const QString &baseURL) const
{
    return servesAt(baseURL) ? accessToken() : std::nullopt;
}

void AuthStore::ensureServes(const QString &baseURL) const
{
    if (!servesAt(baseURL))
        throw AuthError(AuthError::Kind::otherService);
}

// Emits only on a real change, and after the inner block has released the lock: a directly
// connected slot may call isLoggedIn(), which locks the same mutex. setEmail() follows the same
// pattern.
void AuthStore::setLoggedIn(bool loggedIn)
{
    {
        std::lock_guard guard(m_lock);
        if (m_session.loggedIn == loggedIn)
            return;
        m_session.loggedIn = loggedIn;
    }
    Q_EMIT isLoggedInChanged(loggedIn);
}

void AuthStore::setEmail(const std::optional<QString> &email)
{
    {
        std::lock_guard guard(m_lock);
        if (m_session.email == email)
            return;
        m_session.email = email;
    }
    Q_EMIT emailChanged();
}

// Unlike the session fields, the display name and the last error are not guarded by m_lock, so
// they belong to the main thread alone.
void AuthStore::setDisplayName(const std::optional<QString> &name)
{
    if (m_displayName == name)
        return;
    m_displayName = name;
    Q_EMIT displayNameChanged();
}

void AuthStore::setLastError(const std::optional<QString> &text)
{
    if (m_lastError == text)
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
}

QCoro::Task<QString> AuthStore::validAccessToken(QString baseURL)
{
    const QPointer<AuthStore> self(this);
    // Before the restore ends the session looks signed out, and a call made at start-up would fail
    // although a stored session exists.
    auto pendingRestored = restored();
    co_await std::move(pendingRestored);
    ensureAlive(self);
    // Comes before the token is looked at, so that even a valid token is withheld from another
    // service.
    ensureServes(baseURL);
    if (const std::optional<QString> token = validToken())
        co_return *token;
    auto pendingRefreshSession = refreshSession(baseURL);
    co_await std::move(pendingRefreshSession);
    ensureAlive(self);
    // The shared flight yields no token, so the new one is read back from the session. A logout
    // during the wait leaves none, and the call then ends in notLoggedIn.
    if (const std::optional<QString> token = validToken())
        co_return *token;
    throw AuthError(AuthError::Kind::notLoggedIn);
}

QCoro::Task<void> AuthStore::validateSession(QString baseURL)
{
    const QPointer<AuthStore> self(this);
    auto pendingRestored = restored();
    co_await std::move(pendingRestored);
    ensureAlive(self);
    if (!isLoggedIn())
        co_return;
    // A valid token needs no refresh; a failure of the profile load is only logged and does not
    // reach lastError.
    if (validToken()) {
        auto pendingRefreshProfile = refreshProfile(baseURL);
        co_await std::move(pendingRefreshProfile);
        co_return;
    }
    // The text is carried out of the handler so that the store is known to be alive before
    // setLastError() touches it.
    std::optional<QString> failure;
    try {
        auto pendingRefreshSession = refreshSession(baseURL);
        co_await std::move(pendingRefreshSession);
    } catch (const std::exception &error) {
        failure = AccountHttp::describe(error);
    }
    ensureAlive(self);
    if (failure) {
        setLastError(failure);
        co_return;
    }
    auto pendingRefreshProfile = refreshProfile(baseURL);
    co_await std::move(pendingRefreshProfile);
}

// The arguments are taken by value: a coroutine can outlive the caller's statement, and references
// to its temporaries would dangle.
QCoro::Task<void> AuthStore::login(QString baseURL, QString email, QString password)
{
    // Built before the co_await: g++ 12 cannot take an initializer list inside one.
    QMap<QString, QString> body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    auto pendingLoginFlow = loginFlow(baseURL, QStringLiteral("auth/login"), body, email);
    co_await std::move(pendingLoginFlow);
}

// The reply is handled exactly like a login's, so a successful registration also signs the user
// in.
QCoro::Task<void> AuthStore::registerAccount(QString baseURL, QString email, QString password, QString name)
{
    QMap<QString, QString> body;
    body.insert(QStringLiteral("email"), email);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("name"), name);
    auto pendingLoginFlow = loginFlow(baseURL, QStringLiteral("auth/register"), body, email);
    co_await std::move(pendingLoginFlow);
}

QCoro::Task<void> AuthStore::loginFlow(QString baseURL, QString path, QMap<QString, QString> body, QString email)
{
    const QPointer<AuthStore> self(this);
    // restore() overwrites the session when it finds a record, so a sign-in that finished before
    // it would lose its tokens to the stored ones.
    auto pendingRestored = restored();
    co_await std::move(pendingRestored);
    ensureAlive(self);
    checkService(baseURL);
    const QUrl url = AccountHttp::joined(baseURL, QLatin1Char('/') + path);
    if (!url.isValid())
        throw AuthError(AuthError::Kind::invalidURL);
    // Named, not a braced temporary: g++ 12 mishandles those inside co_await.
    const AccountHttp::Request request {"POST", url, jsonBody(body), std::nullopt};
    auto pendingExchange = AccountHttp::exchange(request);
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    ensureAlive(self);
    if (!reply.isSuccess())
        throw parseAuthFailure(reply.status, reply.body);
    // Decoding may throw, and like the status test it comes before the first write to the session,
    // so a failed sign-in leaves the current one as it was.
    const auto tokens = AccountHttp::decodeBody<TokenResponse>(reply.body);
    auto pendingCompleteSignIn
        = completeSignIn(baseURL, tokens.accessToken, tokens.refreshToken, email, QStringLiteral("cloud login"));
    co_await std::move(pendingCompleteSignIn);
}

QCoro::Task<void> AuthStore::loginViaBrowser(
    QString baseURL, DeviceLoginService::OnStarted onStarted, std::stop_token stop)
{
    const QPointer<AuthStore> self(this);
    checkService(baseURL);
    auto pendingLoginViaBrowser = DeviceLoginService::loginViaBrowser(baseURL, std::move(onStarted), stop);
    // Here the e-mail comes with the tokens and may be absent, whereas loginFlow() uses the one
    // its caller passed.
    const DeviceLoginTokens tokens = co_await std::move(pendingLoginViaBrowser);
    ensureAlive(self);
    auto pendingCompleteSignIn = completeSignIn(
        baseURL, tokens.accessToken, tokens.refreshToken, tokens.email, QStringLiteral("browser device login"));
    co_await std::move(pendingCompleteSignIn);
}

QCoro::Task<void> AuthStore::completeSignIn(
    QString baseURL, QString access, std::optional<QString> refresh, std::optional<QString> email, QString how)
{
    // A failed write does not fail the sign-in: the session works from memory until the process
    // ends, and only the log line differs.
    const bool kept = persistTokens(access, refresh, email);
    {
        std::lock_guard guard(m_lock);
        // Recorded before signedInTo(), so that a slot asking service() or servesAt() already gets
        // the new issuer.
        m_session.service = baseURL;
    }
    Q_EMIT signedInTo(baseURL);
    const bool blank = !email || email->trimmed().isEmpty();
    // The insights are claimed before the signed-in state is announced, so listeners find the
    // owner in place. A blank e-mail is replaced by the fixed name "account".
    LocalDatabase::shared().claimInsightsOwner(blank ? QStringLiteral("account") : *email);
    setLoggedIn(true);
    // An absent e-mail clears that of the former account; the profile load below can then supply
    // the right one.
    setEmail(email);
    // Removes the text that a failed validateSession() may have left.
    setLastError(std::nullopt);
    // That a sign-in succeeded, not who signed in.
    MurmelaLog::info(QStringLiteral("Auth: ") + how
        + (kept ? QStringLiteral(" OK") : QStringLiteral(" OK for this run; the sign-in was not stored")));
    notifyAuthChanged();
    auto pendingRefreshProfile = refreshProfile(baseURL);
    co_await std::move(pendingRefreshProfile);
}

QCoro::Task<void> AuthStore::refreshSession(QString baseURL)
{
    const QPointer<AuthStore> self(this);
    auto pendingRestored = restored();
    co_await std::move(pendingRestored);
    ensureAlive(self);
    ensureServes(baseURL);
    // Tested before joining the flight, so a caller without a refresh token gets its own error and
    // starts no request.
    if (!refreshToken())
        throw AuthError(AuthError::Kind::noRefreshToken);
    SingleFlight<bool>::Operation attempts = [this, baseURL] { return refreshAttempts(baseURL); };
    auto pendingRun = m_refreshFlight.run(std::move(attempts));
    co_await std::move(pendingRun);
}

// Returns only by success; every other way out is an exception. The bool merely gives the shared
// flight a value to hand to its callers.
QCoro::Task<bool> AuthStore::refreshAttempts(QString baseURL)
{
    const QPointer<AuthStore> self(this);
    for (int attempt = 1;; ++attempt) {
        // Kept for after the handlers, since co_await is not allowed inside one and the pause
        // before the next attempt needs it.
        std::exception_ptr failure;
        // Starts at zero for each attempt, so a status noted for an earlier answer cannot decide
        // about a later failure that brought none.
        int status = 0;
        // Sent again only when the service cannot have acted on it: not reached, or busy before it
        // took it. One it may have acted on may have spent the refresh token (a service that
        // rotates them refuses a spent one, and that refusal signs the user out): the session is
        // kept with the token it has, and the next need of a token asks again.
        bool mayHaveActed = false;
        try {
            auto pendingPerformRefreshRequest = performRefreshRequest(baseURL, &status);
            co_await std::move(pendingPerformRefreshRequest);
            co_return true;
        } catch (const AuthError &error) {
            // A refused refresh has already signed out; nothing is retried.
            if (self && error.kind() == AuthError::Kind::sessionExpired && refreshToken())
                logout();
            // None of the AuthError kinds is retried. A destroyed store also arrives here as one,
            // hence the test of `self` before the members are used.
            throw;
        } catch (const UrlError &error) {
            // A cancelled request is passed on at once, without a pause or another attempt.
            if (error.urlCode() == UrlError::Code::cancelled)
                throw;
            failure = std::current_exception();
            // A noted 503 gives false, so the request is sent again; a noted 500 gives true and
            // ends the loop. With no status noted, the kind of transport failure decides.
            mayHaveActed = status != 0 ? !(status == 408 || status == 429 || status == 503)
                                       : mayHaveArrived(requestFailure(error));
        } catch (const std::exception &error) {
            failure = std::current_exception();
            mayHaveActed = mayHaveArrived(requestFailure(error));
        } catch (...) {
            failure = std::current_exception();
        }
        if (mayHaveActed)
            MurmelaLog::error(QStringLiteral("Auth: the refresh may have reached the service; not sent again"));
        // The caller gets the last failure with its own type, not a general one for the whole
        // loop.
        if (attempt >= kRefreshAttempts || mayHaveActed)
            std::rethrow_exception(failure);
        // Waits 1 << 0 = 1 s after the first attempt and 1 << 1 = 2 s after the second; the third
        // has already rethrown above.
        auto pendingSleepFor = QCoro::sleepFor(std::chrono::seconds(1 << (attempt - 1)));
        co_await std::move(pendingSleepFor);
        ensureAlive(self);
    }
}

QCoro::Task<void> AuthStore::performRefreshRequest(QString baseURL, int *failedStatus)
{
    const QPointer<AuthStore> self(this);
    // Repeated for each attempt, as is reading the refresh token: a sign-in or a logout during the
    // pause may have changed either.
    ensureServes(baseURL);
    const std::optional<QString> refresh = refreshToken();
    if (!refresh)
        throw AuthError(AuthError::Kind::noRefreshToken);
    const QUrl url = AccountHttp::joined(baseURL, QStringLiteral("/auth/refresh"));
    if (!url.isValid())
        throw AuthError(AuthError::Kind::invalidURL);
    QMap<QString, QString> body;
    body.insert(QStringLiteral("refresh_token"), *refresh);
    // Named, not a braced temporary: g++ 12 mishandles those inside co_await.
    const AccountHttp::Request request {"POST", url, jsonBody(body), std::nullopt};
    auto pendingExchange = AccountHttp::exchange(request);
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    ensureAlive(self);

    if (reply.isSuccess()) {
        const auto tokens = AccountHttp::decodeBody<TokenResponse>(reply.body);
        // A reply without a refresh token keeps the one just used; passing the absent value on
        // would clear it. With R stored and only B received, the pair becomes B and R.
        persistTokens(tokens.accessToken, tokens.refreshToken ? tokens.refreshToken : refresh, email());
        setLoggedIn(true);
        notifyAuthChanged();
        // Not awaited: the profile load asks for a valid token, and if the new one were already
        // within the leeway it would join the very flight it is running in and wait for itself.
        detach(refreshProfile(baseURL), QStringLiteral("Auth: profile refresh"));
        co_return;
    }
    const int status = reply.status;
    if (status == 408 || status == 429 || status >= 500) {
        // Written before the throw so that refreshAttempts() can read it in its handler. The
        // UrlError matters as well: an AuthError would bypass the retry.
        if (failedStatus)
            *failedStatus = status;
        throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("The service is busy (HTTP %1)").arg(status));
    }
    // Only the service's own refusal ends the session. A 404 or a page that is not its JSON
    // error (a mistyped API base, a proxy) must not sign out and delete local data.
    if (isRefusal(status) && serviceErrorText(reply.body)) {
        // Signs out whatever the wording. parseAuthFailure() answers sessionExpired only for some
        // texts, so the handler in refreshAttempts() could not be relied on to do it; with the
        // token gone, that handler does not sign out twice.
        logout();
        throw parseAuthFailure(status, reply.body);
    }
    MurmelaLog::error(QStringLiteral("Auth: refresh answered HTTP %1 without a refusal; session kept").arg(status));
    // Thrown as an AuthError, so an unexpected answer such as a 404 is reported at once and not
    // retried.
    throw AuthError::server(QStringLiteral("Unexpected answer from the service (HTTP %1)").arg(status));
}

QCoro::Task<void> AuthStore::refreshProfile(QString baseURL)
{
    if (!isLoggedIn())
        co_return;
    const QPointer<AuthStore> self(this);
    std::optional<QString> token;
    std::optional<QString> failure;
    try {
        // This may itself refresh the session, and even sign the user out when the refresh is
        // refused.
        auto pendingValidAccessToken = validAccessToken(baseURL);
        token = co_await std::move(pendingValidAccessToken);
    } catch (const std::exception &error) {
        failure = AccountHttp::describe(error);
    }
    // Tested before the failure is logged or a member is used; a destroyed store ends this
    // coroutine quietly, as nobody may be awaiting it.
    if (!self)
        co_return;
    const QString failureLine = QStringLiteral("Auth: profile refresh failed — ");
    if (failure) {
        MurmelaLog::error(failureLine + *failure);
        co_return;
    }
    const QUrl url = AccountHttp::joined(baseURL, QStringLiteral("/auth/me"));
    if (!url.isValid())
        co_return;
    AccountHttp::Reply reply;
    try {
        const AccountHttp::Request request {"GET", url, std::nullopt, token};
        auto pendingExchange = AccountHttp::exchange(request);
        reply = co_await std::move(pendingExchange);
    } catch (const std::exception &error) {
        failure = AccountHttp::describe(error);
    }
    if (!self)
        co_return;
    if (failure) {
        MurmelaLog::error(failureLine + *failure);
        co_return;
    }
    // Even a 401 is ignored here: only a refused refresh ends the session, never a refused profile
    // request.
    if (reply.status != 200)
        co_return;
    std::optional<AuthProfile> profile;
    try {
        profile = AccountHttp::decodeBody<AuthProfile>(reply.body);
    } catch (const std::exception &error) {
        MurmelaLog::error(failureLine + AccountHttp::describe(error));
        co_return;
    }
    // Changes the e-mail in memory only; the stored record receives it with the next refresh,
    // which passes email() to persistTokens().
    setEmail(profile->email);
    setDisplayName(profile->name);
    notifyAuthChanged();
}

bool AuthStore::persistTokens(
    const QString &access, const std::optional<QString> &refresh, const std::optional<QString> &email)
{
    StoredAuthTokens record;
    {
        std::lock_guard guard(m_lock);
        m_session.accessToken = access;
        m_session.refreshToken = refresh;
        // Built under the same lock as the session's change, so the record holds a matching pair.
        // An absent e-mail keeps the one already held.
        record = {access, refresh, email ? email : m_session.email};
    }
    if (email)
        setEmail(email);
    // Written after the lock is released, so readers on other threads do not wait for the storage.
    // The session in memory has changed whatever the result, and loggedIn is left to the caller.
    return m_storage.save(record);
}

void AuthStore::logout()
{
    LocalDatabase::shared().clearInsights();
    NotificationCenter::shared().post(QLatin1String(LocalDatabase::kInsightsDidChange));
    {
        // The tokens go at once, so no later call can send them, while isLoggedIn() stays true
        // until the queued block below has run. The issuer is kept; the next sign-in replaces it.
        std::lock_guard guard(m_lock);
        m_session.accessToken.reset();
        m_session.refreshToken.reset();
    }
    m_storage.clear();
    setDisplayName(std::nullopt);
    // With `this` as the context object, the queued block is dropped if the store is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            setLoggedIn(false);
            setEmail(std::nullopt);
            notifyAuthChanged();
        },
        Qt::QueuedConnection);
}

void AuthStore::notifyAuthChanged()
{
    // Queued so that listeners run after the current call has finished its changes, not in the
    // middle of them.
    QMetaObject::invokeMethod(
        this,
        [] {
            NotificationCenter::shared().post(QLatin1String(kMainWindowRefresh));
            NotificationCenter::shared().post(QLatin1String(kAuthChanged));
        },
        Qt::QueuedConnection);
}

AuthError AuthStore::parseAuthFailure(int status, const QByteArray &body)
{
    // A body without an error text becomes an empty string, which matches no phrase and leaves the
    // choice to the status.
    const QString lower = serviceErrorText(body).value_or(QString()).toLower();
    if (lower.contains(QLatin1String("refresh")) && lower.contains(QLatin1String("invalid")))
        return AuthError(AuthError::Kind::sessionExpired);
    // The status alone: the service's words may echo what was sent.
    MurmelaLog::error(QStringLiteral("Auth: the service refused the sign-in (HTTP %1)").arg(status));
    // "Invalid refresh token" has already returned as sessionExpired, since it contains both
    // words; "Invalid credentials" comes this far and gets its own sentence.
    return AuthError::server(failureSentence(status, lower));
}

QString AuthStore::failureSentence(int status, const QString &serviceText)
{
    const AppLanguageStore &language = AppLanguageStore::shared();
    // The phrase is tested before the other statuses, so a 400 saying "invalid credentials" is not
    // reported as a general refusal.
    if (serviceText.contains(QLatin1String("invalid credentials"), Qt::CaseInsensitive) || status == 401)
        return language.t(u"login.invalidCredentials");
    if (status == 403)
        return language.t(u"login.error.forbidden");
    if (status == 409)
        return language.t(u"login.error.accountExists");
    // 501 has to be caught before the test for 500 and above, which would call the service
    // unavailable.
    if (status == 404 || status == 405 || status == 501)
        return language.t(u"login.error.noService");
    if (status == 400 || status == 422)
        return language.t(u"login.error.refused");
    if (status == 429)
        return language.t(u"login.error.tooMany");
    if (status == 408 || status >= 500)
        return language.t(u"login.error.unavailable");
    // Takes whatever is left, such as 410 or an unexpected redirect.
    return language.t(u"login.error.failed");
}

QString AuthStore::friendlyMessage(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("invalid credentials")))
        return AppLanguageStore::shared().t(u"login.invalidCredentials");
    if (lower.contains(QLatin1String("invalid refresh")))
        return AppLanguageStore::shared().t(u"main.sessionExpired");
    if (lower.contains(QLatin1String("\"error\""))) {
        // Unwraps a whole JSON reply: {"error":"Quota reached"} gives "Quota reached". The inner
        // text is shorter than the JSON around it, so the recursion ends.
        if (const std::optional<QString> inner = serviceErrorText(text.toUtf8()))
            return friendlyMessage(*inner);
    }
    // Returned with its own capitals; the lower-case copy serves only the searches.
    return text;
}

} // namespace murmela

#include "moc_AuthStore.cpp"
