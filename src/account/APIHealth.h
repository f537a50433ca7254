#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include "account/SingleFlight.h"

namespace murmela {

// Whether the account service answers: one GET <base>/health with a 6 s limit, reachable only on
// exactly HTTP 200. Answers are reused for 45 s, one probe runs at a time (later callers share
// its answer), and when the base does not answer its :8443 twin is tried. Main thread only.
class APIHealth final
{
public:
    using Persist = std::function<void(const QString &alternateBase)>;
    using Clock = std::function<QDateTime()>;

    static constexpr int kProbeTimeoutMs = 6000;
    static constexpr int kCacheSeconds = 45;

    explicit APIHealth(Clock clock = {});

    // The process-wide instance: the installed one, else one made on first use.
    static APIHealth &shared();
    // Installs `instance` as the shared one (not owned; nullptr goes back to the default).
    static void setShared(APIHealth *instance);

    bool isReachable() const { return m_isReachable; }
    std::optional<QString> lastError() const { return m_lastError; }
    std::optional<QString> activeBaseURL() const { return m_activeBaseURL; }
    // The base that last answered when it is `configured` or its twin, else `configured`: a
    // probe of a service the account has left is not where its requests go.
    QString activeBaseFor(const QString &configured) const;
    // When the last pass completed; invalid before the first.
    QDateTime lastCheck() const { return m_lastCheck; }
    /// Whether a refresh is on its way.
    bool isRefreshing() const { return m_flight.isInFlight(); }

    // The cached answer while fresh for this base (or its twin), else refresh().
    QCoro::Task<bool> check(QString baseURL, Persist persist = {});
    // Always probes, or joins the probe in flight (whose base and persist action then hold).
    // `persist` receives the twin base once when only the twin answered.
    QCoro::Task<bool> refresh(QString baseURL, Persist persist = {});

    // `text` as compared (never sent): slashes trimmed, port 443 dropped, empty path "/v1".
    static QString normalizeAPIBase(const QString &text);
    // The same base with port 8443 added (no port or 443) or removed (8443); absent otherwise.
    static std::optional<QString> alternateURL(const QString &text);

private:
    // The last probe was of `baseURL` or its twin.
    bool isActiveFor(const QString &baseURL) const;
    QCoro::Task<bool> performRefresh(QString baseURL, Persist persist);
    QCoro::Task<bool> probe(QString base);
    void settle(bool reachable, const QString &base);
    void sayFailure(const QString &line);

    Clock m_clock;
    bool m_isReachable = true;
    // The run of failed refreshes going on has been logged.
    bool m_saidUnreachable = false;
    std::optional<QString> m_lastError;
    std::optional<QString> m_activeBaseURL;
    QDateTime m_lastCheck;
    SingleFlight<bool> m_flight;
};

} // namespace murmela
