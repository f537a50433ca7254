/*
 * Answers whether the account service is up, and at which of two bases. check() gives back the
 * last result while it is fresh and fits the asked base or its twin; otherwise refresh() sends one
 * pass through the single flight, which probes the base, then the twin, and leaves the outcome to
 * settle(). The result, its time, the last error and the logged-once flag are plain members that
 * these steps share without a lock; just the pointer to the installed instance is atomic. Bases
 * are compared in normalised form, but stored and probed as they were given.
 */
#include "account/APIHealth.h"

#include <atomic>

#include <QUrl>

#include "account/AccountHttp.h"
#include "base/Error.h"
#include "base/MurmelaLog.h"
#include "base/Urls.h"

namespace murmela {

namespace {

std::atomic<APIHealth *> g_installed {nullptr};

// The components of a base as both helpers read it: slashes trimmed, one trailing "/" of the
// path dropped, an empty path read as "/v1".
std::optional<QUrl> components(const QString &text)
{
    QUrl url(Urls::trimmedSlashes(text), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QString path = url.path();
    if (path.endsWith(u'/'))
        path.chop(1);
    // A base of just scheme and host thus compares equal to the same base written out with "/v1".
    if (path.isEmpty() && !url.host().isEmpty())
        path = QStringLiteral("/v1");
    url.setPath(path);
    return url;
}

} // namespace

APIHealth::APIHealth(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
}

APIHealth &APIHealth::shared()
{
    // The installed instance is asked for first, so the default one is not built until a call
    // finds none installed.
    if (APIHealth *installed = g_installed.load())
        return *installed;
    static APIHealth instance;
    return instance;
}

void APIHealth::setShared(APIHealth *instance)
{
    g_installed.store(instance);
}

QString APIHealth::normalizeAPIBase(const QString &text)
{
    const QString trimmed = Urls::trimmedSlashes(text);
    std::optional<QUrl> url = components(text);
    if (!url)
        return trimmed;
    // QUrl reports a missing port as -1 and setPort(-1) removes it. Port 8443 is kept, so a base
    // and its twin stay different texts here.
    if (url->port() == 443)
        url->setPort(-1);
    const QString result = url->toString();
    return result.isEmpty() ? trimmed : result;
}

std::optional<QString> APIHealth::alternateURL(const QString &text)
{
    std::optional<QUrl> url = components(text);
    if (!url || url->host().isEmpty())
        return std::nullopt;
    // No port and 443 both lead to 8443, and 8443 leads back to no port. A base on port 9000, say,
    // has no twin and gets nullopt.
    const int port = url->port();
    if (port == 8443)
        url->setPort(-1);
    else if (port == -1 || port == 443)
        url->setPort(8443);
    else
        return std::nullopt;
    const QString result = url->toString();
    return result.isEmpty() ? std::nullopt : std::optional(result);
}

QCoro::Task<bool> APIHealth::check(QString baseURL, Persist persist)
{
    // Whole seconds count: a result 44 s old is reused, one 45 s old is not. A failed pass is
    // cached just the same, so callers get false without a new probe until it expires.
    const bool fresh = m_lastCheck.isValid() && m_lastCheck.secsTo(m_clock()) < kCacheSeconds;
    if (fresh && isActiveFor(baseURL))
        co_return m_isReachable;
    co_return co_await refresh(baseURL, std::move(persist));
}

bool APIHealth::isActiveFor(const QString &baseURL) const
{
    if (!m_activeBaseURL || baseURL.isEmpty())
        return false;
    const QString active = normalizeAPIBase(*m_activeBaseURL);
    if (active == normalizeAPIBase(baseURL))
        return true;
    // The active base may be the twin that answered for `baseURL`, so the twin is compared too.
    const QString alternate = alternateURL(baseURL).value_or(QString());
    return !alternate.isEmpty() && normalizeAPIBase(alternate) == active;
}

QString APIHealth::activeBaseFor(const QString &configured) const
{
    // The dereference relies on isActiveFor() being false while no base is active.
    return isActiveFor(configured) ? *m_activeBaseURL : configured;
}

QCoro::Task<bool> APIHealth::refresh(QString baseURL, Persist persist)
{
    // performRefresh() takes both arguments by value, so they live in its own frame and outlast
    // this lambda. `this` is captured bare: the object must outlive the pass.
    SingleFlight<bool>::Operation pass = [this, baseURL, persist] { return performRefresh(baseURL, persist); };
    co_return co_await m_flight.run(std::move(pass));
}

void APIHealth::sayFailure(const QString &line)
{
    // The failures of one run of unanswered probes are said once: the first refresh's.
    if (!m_saidUnreachable)
        MurmelaLog::error(line);
}

void APIHealth::settle(bool reachable, const QString &base)
{
    // The exchange clears the flag and tells whether it was set, so a recovery is logged once per
    // outage. The flag is set here, after both probes, which lets the first failed pass log the
    // failure of each.
    if (reachable && std::exchange(m_saidUnreachable, false))
        MurmelaLog::info(QStringLiteral("API health: the service answers again"));
    else if (!reachable && !m_saidUnreachable) {
        m_saidUnreachable = true;
        MurmelaLog::info(
            QStringLiteral("API health: the service does not answer; its failures are not logged again until it does"));
    }
    m_isReachable = reachable;
    m_activeBaseURL = base;
    // When the twin answers, this also clears the error that the probe of the first base left
    // behind.
    if (reachable)
        m_lastError.reset();
    m_lastCheck = m_clock();
}

QCoro::Task<bool> APIHealth::performRefresh(QString baseURL, Persist persist)
{
    auto pendingProbe = probe(baseURL);
    if (co_await std::move(pendingProbe)) {
        settle(true, baseURL);
        co_return true;
    }
    const std::optional<QString> alternate = alternateURL(baseURL);
    bool alternateAnswers = false;
    if (alternate && *alternate != baseURL) {
        auto probing = probe(*alternate);
        alternateAnswers = co_await std::move(probing);
    }
    // The state is settled before `persist` runs, so an action that reads this object already
    // finds the twin active.
    if (alternateAnswers) {
        settle(true, *alternate);
        MurmelaLog::info(QStringLiteral("API health: using fallback URL (") + *alternate + QLatin1Char(')'));
        if (persist)
            persist(*alternate);
        co_return true;
    }
    settle(false, baseURL);
    co_return false;
}

QCoro::Task<bool> APIHealth::probe(QString base)
{
    const QUrl url = AccountHttp::joined(base, QStringLiteral("/health"));
    if (!url.isValid()) {
        m_lastError = QStringLiteral("invalid URL");
        sayFailure(QStringLiteral("API health invalid URL: ") + base);
        co_return false;
    }
    std::optional<QString> failure;
    AccountHttp::Reply reply;
    try {
        // Named, not a braced temporary: g++ 12 mishandles those inside co_await.
        const AccountHttp::Request request {"GET", url, std::nullopt, std::nullopt, kProbeTimeoutMs};
        auto pendingExchange = AccountHttp::exchange(request);
        reply = co_await std::move(pendingExchange);
    } catch (const Error &error) {
        failure = error.message();
    }
    if (failure) {
        m_lastError = failure;
        sayFailure(QStringLiteral("API health failed ") + base + QStringLiteral(": ") + *failure);
        co_return false;
    }
    if (reply.status == 200) {
        MurmelaLog::info(QStringLiteral("API health ok: ") + base);
        co_return true;
    }
    // Any status but 200 ends here, 204 included; a 503 leaves "HTTP 503" as the last error.
    m_lastError = QStringLiteral("HTTP ") + QString::number(reply.status);
    sayFailure(QStringLiteral("API health HTTP error ") + base + QStringLiteral(": ") + *m_lastError);
    co_return false;
}

} // namespace murmela
