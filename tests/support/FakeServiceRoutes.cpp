/*
 * Fills a FakeService with canned answers so that a client can go through sign-in, a meeting's
 * life or a compose request with no real server. Fixed answers are plain routes, while answers
 * that depend on the request body or on earlier requests are handlers. Handlers run after these
 * functions have returned, so they capture copies or shared state and never the reference
 * parameters.
 */
#include "support/FakeServiceRoutes.h"

#include <memory>

#include <QJsonObject>

#include "support/FakeService.h"

namespace murmela::test {

void routeSignedInAccount(FakeService &service, const QString &email)
{
    service.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
    service.addRoute("GET", QStringLiteral("/v1/auth/me"),
        FakeResponse::json(
            200, QJsonObject {{QStringLiteral("email"), email}, {QStringLiteral("name"), QStringLiteral("E2E")}}));
}

void routeMeeting(FakeService &service, const FakeMeeting &meeting)
{
    const QString path = QStringLiteral("/v1/meetings/") + meeting.id;
    service.addRoute("GET", QStringLiteral("/v1/meetings/usage"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("year_month"), QStringLiteral("2026-12")},
                {QStringLiteral("minutes_used"), 12.5}, {QStringLiteral("minutes_limit"), 600}}));
    // A handler rather than a fixed route, because the answer repeats the title the client posted.
    // A body without a title gives an answer without that key, as a QJsonObject does not store an
    // undefined value.
    service.setHandler("POST", QStringLiteral("/v1/meetings"), [id = meeting.id](const RecordedRequest &request) {
        return FakeResponse::json(200,
            QJsonObject {{QStringLiteral("id"), id},
                {QStringLiteral("title"), request.jsonBody().value(QStringLiteral("title"))},
                {QStringLiteral("status"), QStringLiteral("created")}});
    });
    // The upload address is built during this call from the port the service has now, so the
    // service must be started first: until then the port is 0. With the default path the client is
    // sent to /storage/mt1.wav on this same fake, where the PUT route below answers.
    service.addRoute("POST", path + QStringLiteral("/audio"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("upload_url"), service.baseUrl(meeting.storagePath).toString()},
                {QStringLiteral("backend"), QStringLiteral("s3")}}));
    service.addRoute("PUT", meeting.storagePath, FakeResponse::raw(200, {}));
    service.addRoute("POST", path + QStringLiteral("/audio/complete"),
        FakeResponse::json(200,
            QJsonObject {
                {QStringLiteral("id"), meeting.id}, {QStringLiteral("status"), QStringLiteral("processing")}}));
    service.addRoute("PUT", path + QStringLiteral("/transcript"),
        FakeResponse::json(200, QJsonObject {{QStringLiteral("meeting_id"), meeting.id}}));
    // The title here is the one in `meeting`, whatever title the client posted.
    service.addRoute("GET", path,
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("id"), meeting.id}, {QStringLiteral("title"), meeting.title},
                {QStringLiteral("status"), QStringLiteral("ready")}, {QStringLiteral("summary_md"), meeting.summary}}));
    service.addRoute("GET", path + QStringLiteral("/transcript"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("meeting_id"), meeting.id}, {QStringLiteral("speakers"), meeting.speakers},
                {QStringLiteral("segments"), meeting.segments}}));
    service.addRoute("GET", QStringLiteral("/v1/meetings/templates"),
        FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), meeting.templates}}));
}

void routeCompose(FakeService &service, const QString &draft)
{
    // Both handlers below hold this one array, so what a POST adds is what the next GET lists.
    const auto history = std::make_shared<QJsonArray>();
    service.addRoute("GET", QStringLiteral("/v1/self/persona"),
        FakeResponse::json(200,
            QJsonObject {{QStringLiteral("bio"), QStringLiteral("Brief and warm.")},
                {QStringLiteral("roles"), QJsonArray {}}, {QStringLiteral("goals"), QJsonArray {}},
                {QStringLiteral("values"), QJsonArray {}}, {QStringLiteral("locale"), QStringLiteral("en")},
                {QStringLiteral("updated_at"), QStringLiteral("2026-12-01T10:00:00Z")}}));
    service.setHandler("GET", QStringLiteral("/v1/self/compose/history"), [history](const RecordedRequest &) {
        return FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), *history}});
    });
    service.setHandler("POST", QStringLiteral("/v1/self/compose"), [history, draft](const RecordedRequest &request) {
        const QJsonObject body = request.jsonBody();
        // The id is made from the size before the insert: the first request becomes h1 and the
        // second h2, leaving the list as h2, h1. The time is the same for every entry, so it
        // cannot be used to sort them.
        history->prepend(QJsonObject {{QStringLiteral("id"), QStringLiteral("h%1").arg(history->size() + 1)},
            {QStringLiteral("intent"), body.value(QStringLiteral("intent"))},
            {QStringLiteral("profile"), body.value(QStringLiteral("profile"))},
            {QStringLiteral("thread"), body.value(QStringLiteral("thread"))}, {QStringLiteral("draft"), draft},
            {QStringLiteral("created_at"), QStringLiteral("2026-12-28T10:00:00Z")}});
        return FakeResponse::json(200,
            QJsonObject {{QStringLiteral("draft"), draft},
                {QStringLiteral("intent"), body.value(QStringLiteral("intent"))},
                {QStringLiteral("profile"), body.value(QStringLiteral("profile"))}});
    });
}

} // namespace murmela::test
