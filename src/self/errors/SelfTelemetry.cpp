#include "self/errors/SelfTelemetry.h"

#include <QMap>

#include "account/TelemetryClient.h"
#include "base/Error.h"
#include "self/client/SelfClient.h"
#include "self/errors/SelfApiErrors.h"

namespace murmela::SelfTelemetry {

void reportApiFailure(const std::exception &error, const QString &screen, const QString &endpoint,
    const QString &baseURL, const std::optional<QString> &accessToken)
{
    const SelfErrorKind kind = SelfApiErrors::classify(error);
    if (kind != SelfErrorKind::unavailable && kind != SelfErrorKind::generic)
        return;
    const QString kindWord
        = kind == SelfErrorKind::unavailable ? QStringLiteral("unavailable") : QStringLiteral("generic");
    int status = 0;
    if (const auto *own = dynamic_cast<const Error *>(&error);
        own && own->domain() == QLatin1String(SelfClient::kErrorDomain))
        status = own->code();
    const QString suffix = status >= 1 ? QStringLiteral("_http%1").arg(status) : QString();
    // The service groups its reports by this form, which the other platforms' clients share.
    const QString fingerprint = QStringLiteral("macos_self_") + kindWord + QLatin1Char('_') + screen + suffix;
    const QString label = endpoint.isEmpty() ? screen : endpoint;
    // The origin and the status or transport code, as the log has them: the service's body may
    // echo what was sent.
    const QString message = QStringLiteral("Self ") + label + QStringLiteral(": ") + SelfApiErrors::logText(error);
    const QMap<QString, QString> extra {{QStringLiteral("screen"), screen},
        {QStringLiteral("surface"), QStringLiteral("self")}, {QStringLiteral("endpoint"), label},
        {QStringLiteral("kind"), kindWord}};
    TelemetryClient::reportError(fingerprint, message, QString(), QString(), extra, baseURL, accessToken);
}

} // namespace murmela::SelfTelemetry
