/*
 * Signs the computer in through the browser. loginViaBrowser() starts a loopback server, registers
 * the login with the account service, opens the approval page and then races three ways of
 * learning the result: a callback to the loopback server, a server-sent event, and plain polling.
 * The first two only signal that approval may have happened; in all three the tokens come from
 * pollOnce(). The ways share one Race record, whose first decisive result settles the login, and
 * race() returns only after all of them have ended.
 */
#include "account/DeviceLoginService.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>

#include "account/AccountHttp.h"
#include "account/BrowserOpener.h"
#include "account/LoopbackAuthServer.h"
#include "account/SessionContractStore.h"
#include "base/AsyncTimeout.h"
#include "base/JsonCodec.h"
#include "base/Latch.h"
#include "base/Urls.h"
#include "foundation/L10n/AppLanguageStore.h"

namespace murmela {

namespace {

QString describe(DeviceLoginError::Kind kind)
{
    switch (kind) {
    case DeviceLoginError::Kind::invalidURL:
        return AppLanguageStore::shared().t(u"login.invalidAddress");
    case DeviceLoginError::Kind::startFailed:
        return QStringLiteral("Device login start failed");
    case DeviceLoginError::Kind::timedOut:
        return QStringLiteral("Browser sign-in timed out");
    case DeviceLoginError::Kind::expired:
        return QStringLiteral("Device login expired");
    }
    return {};
}

// The reply to the start request. The optional fields may be absent, and startDevice() fills in
// for them.
struct StartBody
{
    QString deviceID;
    std::optional<QString> userCode;
    QString verificationURL;
    std::optional<QString> verificationURIComplete;
    qint64 expiresIn = 0;
    qint64 interval = 0;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("device_id", &StartBody::deviceID), field("user_code", &StartBody::userCode),
            field("verification_url", &StartBody::verificationURL),
            field("verification_uri_complete", &StartBody::verificationURIComplete),
            field("expires_in", &StartBody::expiresIn), field("interval", &StartBody::interval)};
    }
};

// The reply to a poll. The tokens are optional because a login still waiting for approval has
// none; pollOnce() checks both the status and the access token.
struct PollBody
{
    QString status;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> email;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("status", &PollBody::status), field("access_token", &PollBody::accessToken),
            field("refresh_token", &PollBody::refreshToken), field("email", &PollBody::email)};
    }
};

using MaybeTokens = std::optional<DeviceLoginTokens>;

// The outcome of the three ways, in the order their results arrive. One thread.
struct Race
{
    // The value passed to decided.fire() comes back from its wait(), and race() switches on it.
    enum : int { Won = 1, Failed, AllEmpty, CallerCancelled };

    Latch decided;
    Latch allEnded;
    // Counts ways that ended in whatever manner, while `empty` counts only those that ended
    // without tokens and without an exception.
    int ended = 0;
    int empty = 0;
    MaybeTokens tokens;
    std::exception_ptr error;
    std::stop_source stop;
};

// Runs one way to its end and records the result in the shared Race. Holding the pointer by value
// keeps the record alive for as long as this coroutine runs.
QCoro::Task<void> runWay(std::shared_ptr<Race> race, QCoro::Task<MaybeTokens> way)
{
    try {
        MaybeTokens tokens = co_await std::move(way);
        // Tokens are stored before the latch fires, so race() can rely on them once it sees Won.
        // Tokens that come after the decision are dropped.
        if (tokens && !race->decided.isFired()) {
            race->tokens = std::move(tokens);
            race->decided.fire(Race::Won);
        } else if (!tokens && ++race->empty == 3) {
            race->decided.fire(Race::AllEmpty);
        }
    } catch (...) {
        // Results of ways that end after the outcome is decided are discarded.
        if (!race->decided.isFired()) {
            race->error = std::current_exception();
            race->decided.fire(Race::Failed);
        }
    }
    // Reached after success, emptiness and failure alike, since the catch above swallows the
    // exception. A way that skipped this count would leave race() waiting forever.
    if (++race->ended == 3)
        race->allEnded.fire();
}

// The callback carries no tokens here; it only prompts a single poll. If that poll finds no
// approval yet, this way ends empty and the others go on. `server` is borrowed from
// loginViaBrowser(), which outlives this coroutine because race() waits for every way.
QCoro::Task<MaybeTokens> loopbackWay(
    LoopbackAuthServer *server, QString apiBase, QString deviceID, int expiresIn, std::stop_token stop)
{
    // Awaited on a line of its own: g++ 12 miscompiles co_await inside a condition.
    auto pendingWaitForCallback = server->waitForCallback(expiresIn, stop);
    const bool called = co_await std::move(pendingWaitForCallback);
    if (!called || stop.stop_requested())
        co_return std::nullopt;
    auto pendingPollOnce = DeviceLoginService::pollOnce(apiBase, deviceID, stop);
    co_return co_await std::move(pendingPollOnce);
}

QCoro::Task<MaybeTokens> eventStreamWay(QString apiBase, QString deviceID, int expiresIn, std::stop_token stop)
{
    auto pendingWaitSSE = DeviceLoginService::waitSSE(apiBase, deviceID, expiresIn, stop);
    const bool approved = co_await std::move(pendingWaitSSE);
    if (!approved || stop.stop_requested())
        co_return std::nullopt;
    auto pendingPollOnce = DeviceLoginService::pollOnce(apiBase, deviceID, stop);
    co_return co_await std::move(pendingPollOnce);
}

// Polls until tokens arrive, the lifetime runs out or a stop is requested. It sleeps before each
// poll and checks the deadline before each sleep, so with a lifetime of 10 s and an interval of 4
// s the polls come at about 4, 8 and 12 s. A lifetime of 0 ends it without a poll.
QCoro::Task<MaybeTokens> pollingWay(
    QString apiBase, QString deviceID, int expiresIn, int interval, std::stop_token stop)
{
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + qint64(expiresIn) * 1000;
    while (QDateTime::currentMSecsSinceEpoch() < deadline) {
        const std::chrono::milliseconds pause = std::chrono::seconds(interval);
        auto pendingSleepUnlessStopped = sleepUnlessStopped(pause, stop);
        const bool slept = co_await std::move(pendingSleepUnlessStopped);
        if (!slept || stop.stop_requested())
            co_return std::nullopt;
        auto pendingPollOnce = DeviceLoginService::pollOnce(apiBase, deviceID, stop);
        MaybeTokens tokens = co_await std::move(pendingPollOnce);
        if (tokens)
            co_return tokens;
    }
    co_return std::nullopt;
}

QUrl joinedOrThrow(const QString &apiBase, const QString &path)
{
    const QUrl url = AccountHttp::joined(apiBase, path);
    if (!url.isValid())
        throw DeviceLoginError(DeviceLoginError::Kind::invalidURL);
    return url;
}

int clampedSeconds(qint64 seconds)
{
    // A day bounds every wait; a negative lifetime ends the waiting at once.
    return int(std::clamp<qint64>(seconds, 0, 86400));
}

} // namespace

DeviceLoginError::DeviceLoginError(Kind kind)
    : Error(QLatin1String(kDomain), int(kind), describe(kind))
    , m_kind(kind)
{
}

QString DeviceLoginService::newStateToken()
{
    // Id128 is the form without braces or dashes, so the token is 32 hexadecimal digits.
    return QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128)).toLower();
}

QString DeviceLoginService::displayName()
{
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? QStringLiteral("Mac") : name;
}

QCoro::Task<DeviceLoginTokens> DeviceLoginService::loginViaBrowser(
    QString baseURL, OnStarted onStarted, std::stop_token stop)
{
    // Awaited before anything else; waitSSE() later takes the event stream's path from this same
    // store.
    auto pendingRefresh = SessionContractStore::refresh(baseURL, false);
    co_await std::move(pendingRefresh);
    const QString apiBase = Urls::trimmedSlashes(baseURL);
    const QString state = newStateToken();
    // Stopped by its destructor on every exit from here on.
    LoopbackAuthServer server(std::nullopt, state);
    // The server starts before the login is registered because the start request must name its
    // port.
    const quint16 port = server.start();
    auto pendingStartDevice = startDevice(apiBase, port, state);
    const StartParsed start = co_await std::move(pendingStartDevice);
    // Before the code is shown and the browser opened, so before any callback can arrive.
    server.setExpectedDeviceID(start.deviceID);
    if (onStarted)
        onStarted(start.userCode, start.expiresIn);
    // An address that does not parse strictly opens nothing, and the result of open() is ignored:
    // the code has already gone to onStarted, and the race runs either way.
    const QUrl page(start.verificationURIComplete, QUrl::StrictMode);
    if (page.isValid())
        BrowserOpener::open(page);
    auto pendingRace = race(&server, apiBase, start, stop);
    DeviceLoginTokens tokens = co_await std::move(pendingRace);
    server.stop();
    co_return tokens;
}

QCoro::Task<DeviceLoginService::StartParsed> DeviceLoginService::startDevice(
    QString apiBase, quint16 loopbackPort, QString loopbackState)
{
    const QUrl url = joinedOrThrow(apiBase, QStringLiteral("/auth/device/start"));
    const QJsonObject body {{QStringLiteral("client"), QStringLiteral("macos")},
        {QStringLiteral("platform"), QStringLiteral("macos")}, {QStringLiteral("loopback_port"), int(loopbackPort)},
        {QStringLiteral("loopback_state"), loopbackState}, {QStringLiteral("display_name"), displayName()}};
    AccountHttp::Request request;
    request.method = "POST";
    request.url = url;
    request.jsonBody = QJsonDocument(body).toJson(QJsonDocument::Compact);
    auto pendingExchange = AccountHttp::exchange(request);
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    // Only 200 is accepted; another success status such as 201 also fails the start.
    if (reply.status != 200)
        throw DeviceLoginError(DeviceLoginError::Kind::startFailed);
    const auto decoded = AccountHttp::decodeBody<StartBody>(reply.body);
    StartParsed parsed;
    parsed.deviceID = decoded.deviceID;
    parsed.userCode = decoded.userCode.value_or(QString()).trimmed();
    if (parsed.userCode.isEmpty())
        parsed.userCode = QString::fromUtf8(kNoUserCode);
    parsed.verificationURIComplete = decoded.verificationURIComplete.value_or(decoded.verificationURL);
    parsed.expiresIn = clampedSeconds(decoded.expiresIn);
    // At least one second, so that pollingWay() does not spin: 0 becomes 1, 5 stays 5 and 100000
    // becomes 86400.
    parsed.interval = std::max(1, clampedSeconds(decoded.interval));
    co_return parsed;
}

// Asks once whether the login is approved. Tokens mean yes, an absent value means not now, and an
// exception ends the whole login when it reaches runWay() before a decision.
QCoro::Task<std::optional<DeviceLoginTokens>> DeviceLoginService::pollOnce(
    QString apiBase, QString deviceID, std::stop_token stop)
{
    const QUrl url = joinedOrThrow(apiBase, QStringLiteral("/auth/device/poll"));
    AccountHttp::Request request;
    request.method = "POST";
    request.url = url;
    request.jsonBody
        = QJsonDocument(QJsonObject {{QStringLiteral("device_id"), deviceID}}).toJson(QJsonDocument::Compact);
    AccountHttp::Extras extras;
    extras.stop = stop;
    auto pendingExchange = AccountHttp::exchange(request, extras);
    const AccountHttp::Reply reply = co_await std::move(pendingExchange);
    if (reply.status == 410)
        throw DeviceLoginError(DeviceLoginError::Kind::expired);
    // Other statuses count as not approved yet, so a passing 500 costs pollingWay() one round and
    // not the login.
    if (reply.status != 200)
        co_return std::nullopt;
    const auto body = AccountHttp::decodeBody<PollBody>(reply.body);
    if (body.status != QLatin1String("approved") || !body.accessToken)
        co_return std::nullopt;
    co_return DeviceLoginTokens {*body.accessToken, body.refreshToken, body.email};
}

// Builds the stream's address from a full address, a path that includes the version, or a path
// relative to the base. An empty URL means none could be built, and waitSSE() then returns false.
QUrl DeviceLoginService::eventStreamUrl(const QString &apiBase, const QString &ssePath, const QString &deviceID)
{
    QString address;
    if (ssePath.startsWith(QLatin1String("http"))) {
        address = ssePath;
    } else if (ssePath.startsWith(QLatin1String("/v1/"))) {
        QString base = apiBase;
        // Avoids a doubled version: a base ending in "/v1" with the path "/v1/events" gives one
        // "/v1/events", not "/v1/v1/events".
        if (base.endsWith(QLatin1String("/v1")))
            base.chop(3);
        address = base + ssePath;
    } else {
        address = apiBase + (ssePath.startsWith(u'/') ? ssePath : QLatin1Char('/') + ssePath);
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QUrl withDevice = AccountHttp::withQueryItem(url, QStringLiteral("device_id"), deviceID);
    return withDevice.isValid() ? withDevice : QUrl();
}

QCoro::Task<bool> DeviceLoginService::waitSSE(
    QString apiBase, QString deviceID, int timeoutSeconds, std::stop_token stop)
{
    if (timeoutSeconds <= 0)
        co_return false;
    AccountHttp::Request request;
    request.url = eventStreamUrl(apiBase, SessionContractStore::ssePath(), deviceID);
    if (!request.url.isValid())
        co_return false;
    // The lifetimes from startDevice() are at most 86400 s, so the product stays within 86,400,000
    // and fits an int.
    request.timeoutMs = timeoutSeconds * 1000;
    // Approval is recognised by the event's name or by its JSON data; the latter matches only when
    // written without spaces around the colon.
    const AccountHttp::LineHandler approved = [](const QByteArray &line) {
        return line.startsWith("event: approved") || line.contains("\"type\":\"approved\"");
    };
    co_return co_await AccountHttp::streamLines(request, approved, stop);
}

QCoro::Task<DeviceLoginTokens> DeviceLoginService::race(
    LoopbackAuthServer *server, QString apiBase, StartParsed start, std::stop_token callerStop)
{
    auto state = std::make_shared<Race>();
    // If the caller has already asked to stop, this runs at once, and the login is decided before
    // the ways begin.
    std::stop_callback onCallerStop(callerStop, [state] { state->decided.fire(Race::CallerCancelled); });
    // The ways watch the race's own stop source, not the caller's, so that a win or a failure can
    // end the others too.
    const std::stop_token stop = state->stop.get_token();
    QCoro::Task<void> loopback = runWay(state, loopbackWay(server, apiBase, start.deviceID, start.expiresIn, stop));
    QCoro::Task<void> events = runWay(state, eventStreamWay(apiBase, start.deviceID, start.expiresIn, stop));
    QCoro::Task<void> polling
        = runWay(state, pollingWay(apiBase, start.deviceID, start.expiresIn, start.interval, stop));

    const int outcome = co_await state->decided.wait();
    // Must precede the wait below, which could otherwise last until the remaining ways time out.
    state->stop.request_stop();
    // loopbackWay() uses a server that the caller destroys once this returns or throws, so no way
    // may still be running then.
    co_await state->allEnded.wait();
    switch (outcome) {
    case Race::Won:
        co_return std::move(*state->tokens);
    case Race::Failed:
        std::rethrow_exception(state->error);
    case Race::CallerCancelled:
        throw CancelledError();
    // All three ways came back empty, which is reported as a timeout.
    default:
        throw DeviceLoginError(DeviceLoginError::Kind::timedOut);
    }
}

} // namespace murmela
