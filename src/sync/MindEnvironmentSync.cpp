/*
 * Pushes local changes of the Mind environment into the preference object that the service stores
 * whole. Both public pushes run the same cycle, which marks the change, waits for the cycle before
 * it, reads the stored object, merges the patch and writes the object back. The marks are
 * confirmed only after an accepted write. The cycles form a chain through a shared last turn, so
 * each one has to end its turn whatever happened to its request.
 */
#include "sync/MindEnvironmentSync.h"

#include <memory>

#include <QJsonDocument>

#include <QCoro/QCoroSignal>

#include "account/AccountHttp.h"
#include "account/PreferenceDomainsClient.h"
#include "account/SingleFlight.h"
#include "sync/PreferenceSyncMarks.h"
#include "sync/SyncRequest.h"

namespace murmela {

QString MindEnvironmentMarks::overrides()
{
    return QLatin1String(kPrefix) + QStringLiteral("overrides");
}

QString MindEnvironmentMarks::layoutMember(const QString &member)
{
    // The member "scope" is marked as "mind_environment_prefs/scope", so each layout member is
    // confirmed apart from the others.
    return QLatin1String(kPrefix) + member;
}

namespace SyncService {

namespace {

const QString kPrefsKey = QStringLiteral("mind_environment_prefs");
const QString kOverridesKey = QStringLiteral("overrides");

// One read-merge-write cycle at a time, in the order they were asked for: a cycle that read the
// object before another's write would write back what that one changed.
struct Turn
{
    FlightLatch latch;
    // Tells a later cycle that the signal has already been sent; waiting for it then would never
    // end.
    bool done = false;
};

std::shared_ptr<Turn> &lastTurn()
{
    static std::shared_ptr<Turn> turn;
    return turn;
}

// The mind domain of a domains reply, sent as an object or as the JSON text of one.
QJsonObject mindDomain(const QJsonValue &value)
{
    if (value.isObject())
        return value.toObject();
    if (value.isString()) {
        const QJsonDocument parsed = QJsonDocument::fromJson(value.toString().toUtf8());
        if (parsed.isObject())
            return parsed.object();
    }
    return {};
}

// The stored "mind_environment_prefs" object; none when the read did not give a usable reply.
QCoro::Task<std::optional<QJsonObject>> readPrefs(QString baseURL, QString token)
{
    const QUrl url = AccountHttp::joined(baseURL, QStringLiteral("/sync/preferences/domains"));
    if (!url.isValid())
        co_return std::nullopt;
    std::optional<QByteArray> body;
    try {
        auto pendingGet = Request::get(url, token);
        body = co_await std::move(pendingGet);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    if (!body)
        co_return std::nullopt;
    const std::optional<QJsonObject> reply = json::parseObject(*body);
    if (!reply || !reply->value(QStringLiteral("domains")).isObject())
        co_return std::nullopt;
    const QJsonObject mind
        = mindDomain(reply->value(QStringLiteral("domains")).toObject().value(QStringLiteral("mind")));
    // A reply without the object gives an empty one, not none: the first push can then create it.
    // None is kept for a failed read, after which nothing may be written.
    co_return mind.value(kPrefsKey).toObject();
}

enum class Merge { overrides, layout };

QCoro::Task<void> cycle(QString baseURL, QString token, Merge merge, QJsonObject patch, QStringList removeKeys)
{
    // Marked at the call, before waiting for a turn: a pull meanwhile must not take it back.
    PreferenceSyncMarks &marks = PreferenceSyncMarks::shared();
    // Holds the stamp of each mark made here, to be handed back when the write is accepted.
    QList<QPair<QString, PreferenceSyncMarks::Stamp>> stamps;
    if (merge == Merge::overrides) {
        stamps.append({MindEnvironmentMarks::overrides(), marks.mark(MindEnvironmentMarks::overrides())});
    } else {
        for (auto it = patch.constBegin(); it != patch.constEnd(); ++it)
            stamps.append({MindEnvironmentMarks::layoutMember(it.key()),
                marks.mark(MindEnvironmentMarks::layoutMember(it.key()))});
    }

    // No suspension lies between reading the last turn and replacing it, which keeps the chain in
    // call order: with A, B and C, B waits for A and C waits for B.
    const std::shared_ptr<Turn> previous = lastTurn();
    const auto turn = std::make_shared<Turn>();
    lastTurn() = turn;
    if (previous && !previous->done) {
        auto pendingQCoro = qCoro(&previous->latch, &FlightLatch::landed);
        co_await std::move(pendingQCoro);
    }

    bool accepted = false;
    try {
        auto pendingReadPrefs = readPrefs(baseURL, token);
        std::optional<QJsonObject> prefs = co_await std::move(pendingReadPrefs);
        // Without the stored object there is nothing to merge into, and writing the patch alone
        // would drop the members it does not name.
        if (prefs) {
            if (merge == Merge::overrides) {
                QJsonObject overrides = prefs->value(kOverridesKey).toObject();
                for (auto it = patch.constBegin(); it != patch.constEnd(); ++it)
                    overrides.insert(it.key(), it.value());
                // Removal comes after the inserts, so a key named in both the patch and the list
                // ends up absent.
                for (const QString &key : removeKeys)
                    overrides.remove(key);
                prefs->insert(kOverridesKey, overrides);
            } else {
                for (auto it = patch.constBegin(); it != patch.constEnd(); ++it)
                    prefs->insert(it.key(), it.value());
            }
            const QJsonObject domainPatch {{kPrefsKey, *prefs}};
            auto pendingPutDomain
                = PreferenceDomainsClient::putDomain(PreferenceDomain::mind, domainPatch, baseURL, token);
            accepted = co_await std::move(pendingPutDomain);
        }
    } catch (const std::exception &) {
        accepted = false;
    }
    if (accepted) {
        PreferenceSyncMarks &after = PreferenceSyncMarks::shared();
        // The stamps of this call are passed, not fresh ones, so the confirmation speaks for the
        // change this cycle carried.
        for (const auto &[name, stamp] : stamps)
            after.confirm(name, stamp);
    }
    // Reached after success and failure alike, since the request's exceptions end above; a turn
    // left open would hold up every later cycle. The flag is set first because a cycle may look at
    // it once the signal has gone out.
    turn->done = true;
    Q_EMIT turn->latch.landed();
}

} // namespace

QCoro::Task<void> pushMindEnvironmentOverrides(
    QString baseURL, QString token, QJsonObject patch, QStringList removeKeys)
{
    QCoro::Task<void> running = cycle(baseURL, token, Merge::overrides, patch, removeKeys);
    co_await std::move(running);
}

QCoro::Task<void> pushMindEnvironmentLayoutMerge(QString baseURL, QString token, QJsonObject topLevelPatch)
{
    QCoro::Task<void> running = cycle(baseURL, token, Merge::layout, topLevelPatch, {});
    co_await std::move(running);
}

} // namespace SyncService

} // namespace murmela
