/*
 * Each path gets a GET and a PUT handler that share one Domain through a bare pointer, so a change
 * a test makes there shows in the next answer. A PUT looks at the overrides first, then changes
 * the copy, then builds its answer.
 */
#include "support/FakeSyncDomains.h"

#include <utility>

#include <QJsonDocument>
#include <QJsonObject>

#include "support/FakeService.h"

namespace murmela::test {

FakeSyncDomains::FakeSyncDomains(FakeService &service, const QString &prefix)
{
    // The handlers keep the addresses of these members, so this object must stay in place for as
    // long as `service` takes requests.
    route(service, prefix + QStringLiteral("/sync/dictionary"), &dictionary, false);
    route(service, prefix + QStringLiteral("/sync/snippets"), &snippets, false);
    route(service, prefix + QStringLiteral("/sync/history"), &history, true);
}

void FakeSyncDomains::route(FakeService &service, const QString &path, Domain *domain, bool appends)
{
    service.setHandler("GET", path, [domain](const RecordedRequest &) {
        if (domain->getBody)
            return FakeResponse::raw(200, *domain->getBody, "application/json");
        return FakeResponse::json(
            200, QJsonObject {{QStringLiteral("version"), domain->version}, {QStringLiteral("items"), domain->items}});
    });
    service.setHandler("PUT", path, [domain, appends](const RecordedRequest &request) {
        if (domain->putStatus != 200)
            return FakeResponse::json(
                domain->putStatus, QJsonObject {{QStringLiteral("error"), QStringLiteral("refused")}});
        if (domain->putBody)
            return FakeResponse::raw(200, *domain->putBody, "application/json");
        // A body without an "items" array counts as an empty list: it empties a replaced copy,
        // adds nothing to an appended one, and still raises the version.
        const QJsonArray pushed = request.jsonBody().value(QStringLiteral("items")).toArray();
        // With [a] at version 4, a push of [b] leaves [a, b] when appending, else [b]; both are
        // then version 5.
        if (appends) {
            for (const QJsonValue &item : pushed)
                domain->items.append(item);
        } else {
            domain->items = pushed;
        }
        ++domain->version;
        // Comes after the change and clears the flag, so a repeated push is answered normally, and
        // one that appends adds its items twice.
        if (std::exchange(domain->loseNextAnswer, false))
            return FakeResponse::json(502, QJsonObject {{QStringLiteral("error"), QStringLiteral("gateway")}});
        QJsonObject answer {{QStringLiteral("version"), domain->version}};
        if (!domain->conflicts.isUndefined())
            answer.insert(QStringLiteral("conflicts"), domain->conflicts);
        return FakeResponse::json(200, answer);
    });
}

} // namespace murmela::test
