/*
 * Runs the calls of TeamNotesService against a fake HTTP service and checks both the requests that
 * go out and the values that come back. A test queues canned answers by method and path, runs the
 * returned coroutine to its end, then reads the recorded requests. The fake is started afresh
 * before each test, so neither routes nor requests carry over and index 0 is the first request of
 * that test. Failures arrive as exceptions, which a test either expects directly or turns into a
 * URL error code.
 */
#include <QtTest>

#include "account/TeamNotesService.h"
#include "account/UrlError.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::TeamNoteFolderItem;
using murmela::TeamNoteItem;
using murmela::TeamNotesService;
using murmela::UrlError;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

namespace {

// A complete note in which only the id varies. It has no author email, which fetch() uses to see
// an absent optional field decode to nothing, and fetchDecodeFailures() removes a required field
// from it.
QJsonObject noteJson(const QString &id)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("folder_id"), QStringLiteral("f1")},
        {QStringLiteral("title"), QStringLiteral("T")}, {QStringLiteral("body"), QStringLiteral("B")},
        {QStringLiteral("author_user_id"), QStringLiteral("u1")}, {QStringLiteral("created_at"), QStringLiteral("c")},
        {QStringLiteral("updated_at"), QStringLiteral("u")}};
}

// A folder without a parent_id key, so it stands for a top-level folder until a test inserts one.
QJsonObject folderJson(const QString &id)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Team")},
        {QStringLiteral("sort_order"), 2}, {QStringLiteral("is_system"), false}};
}

// Gives the code of the UrlError the task threw, or nothing when it succeeded. Another kind of
// exception is not caught here and fails the test. The task is moved because a QCoro task cannot
// be copied.
template <typename T> std::optional<UrlError::Code> urlFailure(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const UrlError &error) {
        return error.urlCode();
    }
    return std::nullopt;
}

} // namespace

class TestTeamNotesService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        // The base ends in a slash while the routes below hold single slashes, so every test also
        // checks that the two are joined without doubling it.
        m_base = m_service->baseUrl(QStringLiteral("/v1/")).toString();
    }

    void cleanup() { m_service.reset(); }

    void fetch()
    {
        QJsonObject top = folderJson(QStringLiteral("f1"));
        QJsonObject child = folderJson(QStringLiteral("f2"));
        child.insert(QStringLiteral("parent_id"), QStringLiteral("f1"));
        QJsonObject nullParent = folderJson(QStringLiteral("f3"));
        // An explicit null must decode like a missing key: f3 ends up without a parent, just as f1
        // does.
        nullParent.insert(QStringLiteral("parent_id"), QJsonValue());
        m_service->addRoute("GET", QStringLiteral("/v1/team/notes"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("folders"), QJsonArray {top, child, nullParent}},
                    {QStringLiteral("items"), QJsonArray {noteJson(QStringLiteral("n1"))}}}));
        const auto snapshot = runTask(TeamNotesService::fetch(m_base, QStringLiteral("tok")));
        QCOMPARE(snapshot.folders.size(), 3);
        QVERIFY(!snapshot.folders.at(0).parentID);
        QCOMPARE(snapshot.folders.at(1).parentID, std::optional(QStringLiteral("f1")));
        QVERIFY(!snapshot.folders.at(2).parentID);
        QCOMPARE(snapshot.items.size(), 1);
        QVERIFY(!snapshot.items.at(0).authorEmail);
        QCOMPARE(m_service->requests().value(0).header("authorization"), QByteArray("Bearer tok"));
    }

    void fetchDecodeFailures()
    {
        QJsonObject noFolder = noteJson(QStringLiteral("n1"));
        noFolder.remove(QStringLiteral("folder_id"));
        // Answers added for the same route are handed out one per request in the order added. The
        // first lacks the items list and the second holds a note without folder_id, so two fetches
        // must throw; the third has both lists, though empty.
        m_service->addRoute("GET", QStringLiteral("/v1/team/notes"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("folders"), QJsonArray {}}}));
        m_service->addRoute("GET", QStringLiteral("/v1/team/notes"),
            FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("folders"), QJsonArray {}}, {QStringLiteral("items"), QJsonArray {noFolder}}}));
        m_service->addRoute("GET", QStringLiteral("/v1/team/notes"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("folders"), QJsonArray {}}, {QStringLiteral("items"), QJsonArray {}}}));
        QVERIFY_THROWS_EXCEPTION(murmela::Error, runTask(TeamNotesService::fetch(m_base, {})));
        QVERIFY_THROWS_EXCEPTION(murmela::Error, runTask(TeamNotesService::fetch(m_base, {})));
        // Empty lists are a valid answer and equal a default snapshot. A missing list is an error,
        // as the first fetch showed.
        QCOMPARE(runTask(TeamNotesService::fetch(m_base, {})), TeamNotesService::Snapshot {});
    }

    void writesAndTheirBodies()
    {
        m_service->addRoute("POST", QStringLiteral("/v1/team/notes/folders"),
            FakeResponse::json(201, folderJson(QStringLiteral("f9"))));
        m_service->addRoute(
            "POST", QStringLiteral("/v1/team/notes"), FakeResponse::json(201, noteJson(QStringLiteral("n2"))));
        m_service->addRoute(
            "PUT", QStringLiteral("/v1/team/notes/n2"), FakeResponse::json(200, noteJson(QStringLiteral("n2"))));
        // The body is not JSON, so the call can succeed only if remove() does not decode it.
        m_service->addRoute("DELETE", QStringLiteral("/v1/team/notes/n2"), FakeResponse::raw(200, "ignored"));

        QCOMPARE(
            runTask(TeamNotesService::createFolder(QStringLiteral("Plans"), std::nullopt, m_base, QStringLiteral("t")))
                .id,
            QStringLiteral("f9"));
        // The route has one answer, and the last answer of a route keeps being served, so this
        // call gets f9 again. Its request is what matters here; it is read below as folders.at(1).
        runTask(
            TeamNotesService::createFolder(QStringLiteral("Sub"), QStringLiteral("f9"), m_base, QStringLiteral("t")));
        QCOMPARE(runTask(TeamNotesService::publish(QStringLiteral("T"), QStringLiteral("B"), QStringLiteral("f1"),
                             m_base, QStringLiteral("t")))
                     .id,
            QStringLiteral("n2"));
        // No folder is given, so the body must leave the key out. The next call gives one and must
        // send it.
        runTask(TeamNotesService::update(QStringLiteral("n2"), QStringLiteral("T2"), QStringLiteral("B2"), std::nullopt,
            m_base, QStringLiteral("t")));
        runTask(TeamNotesService::update(QStringLiteral("n2"), QStringLiteral("T3"), QStringLiteral("B3"),
            QStringLiteral("f1"), m_base, QStringLiteral("t")));
        runTask(TeamNotesService::remove(QStringLiteral("n2"), m_base, QStringLiteral("t")));

        const auto folders = m_service->requests("POST", QStringLiteral("/v1/team/notes/folders"));
        // Comparing the whole object proves that parent_id is absent for a top-level folder, not
        // sent as null.
        QCOMPARE(folders.at(0).jsonBody(), (QJsonObject {{QStringLiteral("name"), QStringLiteral("Plans")}}));
        QCOMPARE(folders.at(1).jsonBody().value(QStringLiteral("parent_id")).toString(), QStringLiteral("f9"));
        // The folder requests went out earlier under a longer path. That index 0 is the published
        // note shows that requests() matches the whole path, not a prefix.
        QCOMPARE(m_service->requests("POST", QStringLiteral("/v1/team/notes")).at(0).jsonBody(),
            (QJsonObject {{QStringLiteral("title"), QStringLiteral("T")}, {QStringLiteral("body"), QStringLiteral("B")},
                {QStringLiteral("folder_id"), QStringLiteral("f1")}}));
        const auto updates = m_service->requests("PUT", QStringLiteral("/v1/team/notes/n2"));
        QCOMPARE(updates.at(0).jsonBody(),
            (QJsonObject {
                {QStringLiteral("title"), QStringLiteral("T2")}, {QStringLiteral("body"), QStringLiteral("B2")}}));
        QCOMPARE(updates.at(1).jsonBody().value(QStringLiteral("folder_id")).toString(), QStringLiteral("f1"));
        QCOMPARE(updates.at(0).header("content-type"), QByteArray("application/json"));
        QCOMPARE(m_service->count("DELETE", QStringLiteral("/v1/team/notes/n2")), 1);
    }

    void exactStatuses()
    {
        // Every body below except those of DELETE and GET is well formed, so the status alone must
        // cause the failure. Creating needs exactly 201, updating and removing exactly 200;
        // another success status, such as 204 for a removal, is refused.
        m_service->addRoute(
            "POST", QStringLiteral("/v1/team/notes"), FakeResponse::json(200, noteJson(QStringLiteral("n"))));
        m_service->addRoute(
            "POST", QStringLiteral("/v1/team/notes/folders"), FakeResponse::json(200, folderJson(QStringLiteral("f"))));
        m_service->addRoute("DELETE", QStringLiteral("/v1/team/notes/n"), FakeResponse::raw(204, {}));
        m_service->addRoute(
            "PUT", QStringLiteral("/v1/team/notes/n"), FakeResponse::json(201, noteJson(QStringLiteral("n"))));
        m_service->addRoute("GET", QStringLiteral("/v1/team/notes"), FakeResponse::json(500, QJsonObject {}));
        const auto bad = std::optional(UrlError::Code::badServerResponse);
        QCOMPARE(urlFailure(TeamNotesService::publish({}, {}, {}, m_base, {})), bad);
        QCOMPARE(urlFailure(TeamNotesService::createFolder({}, {}, m_base, {})), bad);
        QCOMPARE(urlFailure(TeamNotesService::remove(QStringLiteral("n"), m_base, {})), bad);
        QCOMPARE(urlFailure(TeamNotesService::update(QStringLiteral("n"), {}, {}, {}, m_base, {})), bad);
        QCOMPARE(urlFailure(TeamNotesService::fetch(m_base, {})), bad);
        // The text has no scheme or host, so the call fails on the address itself and reports
        // another code than a bad answer does.
        QCOMPARE(
            urlFailure(TeamNotesService::fetch(QStringLiteral("nowhere"), {})), std::optional(UrlError::Code::badURL));
    }

    void noteIdStaysOneSegment()
    {
        // Same address with or without the trailing slash; an id cannot walk to another path.
        m_service->addRoute("DELETE", QStringLiteral("/v1/team/notes/*"), FakeResponse::raw(200, {}));
        // The base already ends in a slash, so this one ends in two.
        runTask(TeamNotesService::remove(QStringLiteral("a"), m_base + QStringLiteral("/"), {}));
        // Put in unencoded, this id would resolve to /v1/auth/devices, because each ".." removes
        // one segment: first notes, then team.
        runTask(TeamNotesService::remove(QStringLiteral("../../auth/devices"), m_base, {}));
        const auto requests = m_service->requests();
        QCOMPARE(requests.at(0).path, QStringLiteral("/v1/team/notes/a"));
        // The fake decodes the path: the encoded id arrives whole under /v1/team/notes/.
        QCOMPARE(requests.at(1).path, QStringLiteral("/v1/team/notes/../../auth/devices"));
    }

private:
    std::unique_ptr<FakeService> m_service;
    // Address of the running fake, set again by init() for each new service.
    QString m_base;
};

MURMELA_TEST_GUILESS_MAIN(TestTeamNotesService)
#include "tst_teamnotesservice.moc"
