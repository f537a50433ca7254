#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QUrl>

#include "foundation/CrashReportScanner.h"

namespace murmela {

class AuthStore;
class CrashTelemetry;

// Sends error and crash reports to the account service, at most one per fingerprint an hour
// (the send times are kept in the user defaults, so this holds across restarts). Every entry
// point may be called from any thread, returns at once and never throws.
class TelemetryClient final
{
public:
    TelemetryClient() = delete;

    static constexpr const char *kSentFingerprintsKey = "murmela.telemetry.sentFingerprints";
    static constexpr int kTimeoutMs = 8000;

    // The general report; `accessToken` none or empty sends without authorisation.
    static void reportError(const QString &fingerprint, const QString &message, const QString &stack,
        const QString &requestID, const QMap<QString, QString> &extra, const QString &baseURL,
        const std::optional<QString> &accessToken);
    // One crash of the crash-report scanner, as a report with fingerprint "macos_crash_<id>".
    static void reportCrash(const CrashReportScanner::Signature &signature, const QString &baseURL,
        const std::optional<QString> &accessToken);

    // Makes the resilience guard's crash processing send through this client, with the access
    // token of `auth` refreshed first (`auth` must outlive the guard's use).
    static void installAsCrashTelemetry(AuthStore &auth);
    // What installAsCrashTelemetry installs.
    static std::shared_ptr<CrashTelemetry> crashTelemetry(AuthStore &auth);

    // The report address: "telemetry/errors" after a path that ends in /v1 or holds /v1/, else
    // "v1/telemetry/errors", joined with one "/". Invalid when the base does not parse.
    static QUrl reportURL(const QString &baseURL);
    // The report object as posted.
    static QJsonObject reportBody(const QString &fingerprint, const QString &message, const QString &stack,
        const QString &requestID, const QMap<QString, QString> &extra);

    // What "now" is for the de-duplication; the system clock unless a test replaces it (an
    // empty function restores it).
    using Clock = std::function<QDateTime()>;
    static void setClock(Clock clock);
};

} // namespace murmela
