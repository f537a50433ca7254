#include "account/TelemetryClient.h"

#include <mutex>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

#include "account/AccountHttp.h"
#include "account/AuthStore.h"
#include "base/Coro.h"
#include "base/Dates.h"
#include "base/Graphemes.h"
#include "base/MurmelaLog.h"
#include "base/UserDefaults.h"
#include "foundation/MurmelaResilienceGuard.h"

namespace murmela {

namespace {

constexpr double kResendAfterSeconds = 3600;
constexpr double kForgetAfterSeconds = 86400;
constexpr int kMaxMessageCharacters = 2000;
constexpr int kMaxStackCharacters = 16000;
constexpr int kMaxCrashSymbols = 8;

struct ClockSlot
{
    std::mutex mutex;
    TelemetryClient::Clock clock;
};

ClockSlot &clockSlot()
{
    static ClockSlot slot;
    return slot;
}

double nowSeconds()
{
    TelemetryClient::Clock clock;
    {
        std::lock_guard lock(clockSlot().mutex);
        clock = clockSlot().clock;
    }
    const QDateTime now = clock ? clock() : QDateTime::currentDateTimeUtc();
    return double(now.toMSecsSinceEpoch()) / 1000.0;
}

QVariantMap sentTable()
{
    const QVariant stored = UserDefaults::shared().value(QString::fromLatin1(TelemetryClient::kSentFingerprintsKey));
    return stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

bool recentlySent(const QString &fingerprint)
{
    const QVariant sentAt = sentTable().value(fingerprint);
    return isNumber(sentAt) && nowSeconds() - sentAt.toDouble() < kResendAfterSeconds;
}

void markSent(const QString &fingerprint)
{
    const double now = nowSeconds();
    QVariantMap table = sentTable();
    table.insert(fingerprint, now);
    for (auto it = table.begin(); it != table.end();) {
        if (!isNumber(it.value()) || now - it.value().toDouble() >= kForgetAfterSeconds)
            it = table.erase(it);
        else
            ++it;
    }
    UserDefaults::shared().setValue(QString::fromLatin1(TelemetryClient::kSentFingerprintsKey), table);
}

QCoro::Task<void> send(AccountHttp::Request request)
{
    try {
        auto pendingExchange = AccountHttp::exchange(std::move(request));
        const AccountHttp::Reply reply = co_await std::move(pendingExchange);
        if (reply.status >= 300)
            MurmelaLog::info(QStringLiteral("Telemetry: report HTTP ") + QString::number(reply.status));
    } catch (const std::exception &error) {
        MurmelaLog::info(QStringLiteral("Telemetry: report failed — ") + AccountHttp::describe(error));
    }
}

void report(const QString &fingerprint, const QString &message, const QString &stack, const QString &requestID,
    const QMap<QString, QString> &extra, const QString &baseURL, const std::optional<QString> &accessToken)
{
    if (recentlySent(fingerprint))
        return;
    // Marked before anything is sent: a report that cannot go out is not retried for an hour.
    markSent(fingerprint);
    AccountHttp::Request request;
    request.method = "POST";
    request.url = TelemetryClient::reportURL(baseURL);
    if (!request.url.isValid())
        return;
    if (accessToken && !accessToken->isEmpty())
        request.bearerToken = *accessToken;
    request.timeoutMs = TelemetryClient::kTimeoutMs;
    request.jsonBody = QJsonDocument(TelemetryClient::reportBody(fingerprint, message, stack, requestID, extra))
                           .toJson(QJsonDocument::Compact);
    // Callers may be on threads without an event loop; the exchange runs on the main thread.
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(
        app, [request] { detach(send(request), QStringLiteral("telemetry report")); }, Qt::QueuedConnection);
}

QCoro::Task<void> reportCrashWithValidToken(AuthStore &auth, CrashReportScanner::Signature crash, QString baseURL)
{
    std::optional<QString> token;
    try {
        auto pendingToken = auth.validAccessToken(baseURL);
        token = co_await std::move(pendingToken);
    } catch (const std::exception &) {
        // No valid session: the report goes without one.
        token.reset();
    }
    TelemetryClient::reportCrash(crash, baseURL, token);
}

class GuardTelemetry final : public CrashTelemetry
{
public:
    explicit GuardTelemetry(AuthStore &auth)
        : m_auth(auth)
    {
    }

    std::optional<QString> storedAccessToken() override { return m_auth.accessToken(); }

    void reportCrash(const CrashReportScanner::Signature &crash, const QString &baseURL,
        const std::optional<QString> &accessToken) override
    {
        // A token goes only to the service that issued it, and never expired: it is refreshed
        // first, on the main thread where the account store lives.
        auto *app = QCoreApplication::instance();
        if (!accessToken || accessToken->isEmpty() || !m_auth.servesAt(baseURL) || !app) {
            TelemetryClient::reportCrash(crash, baseURL, std::nullopt);
            return;
        }
        AuthStore *auth = &m_auth;
        QMetaObject::invokeMethod(
            app,
            [auth, crash, baseURL] {
                detach(reportCrashWithValidToken(*auth, crash, baseURL), QStringLiteral("crash report"));
            },
            Qt::QueuedConnection);
    }

private:
    AuthStore &m_auth;
};

} // namespace

QUrl TelemetryClient::reportURL(const QString &baseURL)
{
    QUrl url = AccountHttp::address(baseURL);
    if (!url.isValid())
        return {};
    QString path = url.path();
    const QString tail = path.endsWith(QLatin1String("/v1")) || path.contains(QLatin1String("/v1/"))
        ? QStringLiteral("telemetry/errors")
        : QStringLiteral("v1/telemetry/errors");
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + tail);
    return url;
}

QJsonObject TelemetryClient::reportBody(const QString &fingerprint, const QString &message, const QString &stack,
    const QString &requestID, const QMap<QString, QString> &extra)
{
    QJsonObject extraObject;
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        extraObject.insert(it.key(), it.value());
    const QString version = QCoreApplication::applicationVersion();
    return QJsonObject {
        {QStringLiteral("platform"), QStringLiteral("macos")},
        {QStringLiteral("app_version"), version.isEmpty() ? QStringLiteral("0") : version},
        {QStringLiteral("fingerprint"), fingerprint},
        {QStringLiteral("message"), leadingGraphemes(message, kMaxMessageCharacters)},
        {QStringLiteral("stack"), leadingGraphemes(stack, kMaxStackCharacters)},
        {QStringLiteral("request_id"), requestID},
        {QStringLiteral("breadcrumbs"), QJsonArray()},
        {QStringLiteral("extra"), extraObject},
    };
}

void TelemetryClient::reportError(const QString &fingerprint, const QString &message, const QString &stack,
    const QString &requestID, const QMap<QString, QString> &extra, const QString &baseURL,
    const std::optional<QString> &accessToken)
{
    report(fingerprint, message, stack, requestID, extra, baseURL, accessToken);
}

void TelemetryClient::reportCrash(
    const CrashReportScanner::Signature &signature, const QString &baseURL, const std::optional<QString> &accessToken)
{
    const QString symbols = QStringList(signature.faultingSymbols.mid(0, kMaxCrashSymbols)).join(QStringLiteral(" | "));
    const QString message = QStringLiteral("Crash ") + signature.exceptionType + QStringLiteral(": ")
        + (symbols.isEmpty() ? signature.incidentID : symbols);
    const QMap<QString, QString> extra {
        {QStringLiteral("incident_id"), signature.incidentID},
        {QStringLiteral("exception_type"), signature.exceptionType},
        {QStringLiteral("timestamp"), Dates::toIso8601(signature.timestamp)},
    };
    report(QStringLiteral("macos_crash_") + signature.incidentID, message, symbols, QString(), extra, baseURL,
        accessToken);
}

std::shared_ptr<CrashTelemetry> TelemetryClient::crashTelemetry(AuthStore &auth)
{
    return std::make_shared<GuardTelemetry>(auth);
}

void TelemetryClient::installAsCrashTelemetry(AuthStore &auth)
{
    MurmelaResilienceGuard::setCrashTelemetry(crashTelemetry(auth));
}

void TelemetryClient::setClock(Clock clock)
{
    std::lock_guard lock(clockSlot().mutex);
    clockSlot().clock = std::move(clock);
}

} // namespace murmela
