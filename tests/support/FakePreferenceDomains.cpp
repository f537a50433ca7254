/*
 * Installs three handlers on the service that read the public members when a request comes, so a
 * test can change an answer at any time after construction. A PUT merges into the same map that
 * both GETs answer from. The handlers hold `this`, so the object must live as long as the service
 * may call them.
 */
#include "support/FakePreferenceDomains.h"

#include <QJsonDocument>

#include "support/FakeService.h"

namespace murmela::test {

FakePreferenceDomains::FakePreferenceDomains(FakeService &service, const QString &prefix)
{
    const QString domainsPath = prefix + QStringLiteral("/sync/preferences/domains");
    service.setHandler("GET", prefix + QStringLiteral("/sync/preferences"), [this](const RecordedRequest &) {
        if (recordBody)
            return FakeResponse::raw(recordStatus, *recordBody, "application/json");
        return FakeResponse::json(recordStatus, record());
    });
    service.setHandler("GET", domainsPath, [this](const RecordedRequest &) {
        if (domainsBody)
            return FakeResponse::raw(domainsStatus, *domainsBody, "application/json");
        QJsonObject served;
        for (auto it = domains.cbegin(); it != domains.cend(); ++it) {
            if (mindAsText && it.key() == QStringLiteral("mind"))
                served.insert(it.key(), QString::fromUtf8(QJsonDocument(it.value()).toJson(QJsonDocument::Compact)));
            else
                served.insert(it.key(), it.value());
        }
        return FakeResponse::json(domainsStatus, QJsonObject {{QStringLiteral("domains"), served}});
    });
    service.setHandler("PUT", domainsPath + QStringLiteral("/*"), [this, domainsPath](const RecordedRequest &request) {
        // The part after the slash: ".../domains/mind" gives "mind".
        const QString name = request.path.mid(domainsPath.size() + 1);
        const int status = putStatus.value(name, 200);
        if (status < 200 || status > 299)
            return FakeResponse::json(status, QJsonObject {{QStringLiteral("error"), QStringLiteral("refused")}});
        // Comes after the status check because operator[] adds a missing domain, which a refused
        // PUT must not do.
        QJsonObject &domain = domains[name];
        const QJsonObject patch = request.jsonBody();
        // Merges one level deep: a nested object is replaced whole, and keys the patch leaves out
        // stay.
        for (auto it = patch.constBegin(); it != patch.constEnd(); ++it)
            domain.insert(it.key(), it.value());
        return FakeResponse::json(status, QJsonObject {{QStringLiteral("ok"), true}});
    });
}

QJsonObject FakePreferenceDomains::record() const
{
    QJsonObject flat;
    for (const QJsonObject &domain : domains) {
        // Domains come in name order, so a key held by two takes the value of the later name.
        for (auto it = domain.constBegin(); it != domain.constEnd(); ++it)
            flat.insert(it.key(), it.value());
    }
    return flat;
}

} // namespace murmela::test
