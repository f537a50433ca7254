/*
 * These tests run the two ways of handing dictated content to Mind, a history row sent through the
 * pipeline and a quote saved as a highlight, against a local fake HTTP service. Each test
 * registers replies, sets switches on the host object, runs the coroutine to its end, then checks
 * both the result and the requests the service recorded. The two calls fail differently: the
 * pipeline throws an Error, while the highlight bridge returns an empty result. Service and host
 * are replaced before each test, so routes, counters and switches never carry over.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>

#include "base/Error.h"
#include "mind/MindDictateHighlightBridge.h"
#include "mind/MindPipelineService.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "TestMindHost.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// Both timestamps hold the bare text "t", as no test here looks at them. The title matters,
// because the inbox is found by it.
QJsonObject notebookJson(const QString &id, const QString &title)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title},
        {QStringLiteral("created_at"), QStringLiteral("t")}, {QStringLiteral("updated_at"), QStringLiteral("t")}};
}

QJsonObject highlightJson(const QString &notebookID)
{
    return {{QStringLiteral("id"), QStringLiteral("h1")}, {QStringLiteral("notebook_id"), notebookID},
        {QStringLiteral("kind"), QStringLiteral("manual")}, {QStringLiteral("quote"), QStringLiteral("q")},
        {QStringLiteral("color"), QStringLiteral("blue")}, {QStringLiteral("created_from"), QStringLiteral("dictate")},
        {QStringLiteral("created_at"), QStringLiteral("t")}, {QStringLiteral("updated_at"), QStringLiteral("t")}};
}

// Turns the thrown Error into a return value so that its parts can be compared. A call that
// succeeds yields domain "none" with code -1, which matches no expectation below, so an unexpected
// success fails the test.
Error pipelineError(MindHost *host, const QString &historyID = QStringLiteral("hist_mac_7"))
{
    try {
        runTask(MindPipelineService::sendHistoryToMind(host, historyID, QStringLiteral("n1"), true));
    } catch (const Error &e) {
        return e;
    }
    return Error(QStringLiteral("none"), -1, QString());
}

} // namespace

class TestMindHandovers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FakeService> m_fake;
    TestMindHost m_host;

private Q_SLOTS:
    // QtTest runs this before each test function and again before each data row. If the service
    // does not start, the test body is skipped.
    void init()
    {
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        // The address must be set after this reset, which would otherwise wipe it. The reset also
        // restores the token and the sync switches that some tests change.
        m_host = TestMindHost();
        m_host.base = m_fake->baseUrl(QStringLiteral("/v1/")).toString();
    }

    void pipelineUploadsHistoryThenPostsTheRow()
    {
        // note_id is an explicit null here, which must decode to an absent noteID and not to an
        // error or an empty id.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/pipeline/history"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("note_id"), QJsonValue::Null},
                    {QStringLiteral("source_id"), QStringLiteral("s1")},
                    {QStringLiteral("notebook_id"), QStringLiteral("n1")},
                    {QStringLiteral("history_id"), QStringLiteral("hist_mac_7")}}));
        const auto result = runTask(
            MindPipelineService::sendHistoryToMind(&m_host, QStringLiteral("hist_mac_7"), QStringLiteral("n1"), true));
        QCOMPARE(result.sourceID, QStringLiteral("s1"));
        QVERIFY(!result.noteID);
        QCOMPARE(m_host.syncCalls, 1);
        // The upload is only counted by the host and never reaches the fake service, so the first
        // recorded request is the pipeline post itself.
        const RecordedRequest request = m_fake->requests().first();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.jsonBody(),
            (QJsonObject {{QStringLiteral("history_id"), QStringLiteral("hist_mac_7")},
                {QStringLiteral("notebook_id"), QStringLiteral("n1")}, {QStringLiteral("create_note"), true}}));
    }

    void pipelinePushesNoHistoryWhileHistorySyncIsOff()
    {
        // This reply leaves the note_id key out altogether, where the test above sends null; both
        // must decode.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/pipeline/history"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("source_id"), QStringLiteral("s1")},
                    {QStringLiteral("notebook_id"), QStringLiteral("n1")},
                    {QStringLiteral("history_id"), QStringLiteral("hist_mac_7")}}));
        m_host.historySync = false;
        const auto result = runTask(
            MindPipelineService::sendHistoryToMind(&m_host, QStringLiteral("hist_mac_7"), QStringLiteral("n1"), true));
        QCOMPARE(result.historyID, QStringLiteral("hist_mac_7"));
        // With history sync off the upload is skipped but the hand-over still goes on: no sync
        // call, exactly one request.
        QCOMPARE(m_host.syncCalls, 0);
        QCOMPARE(m_fake->requests().size(), 1);
    }

    void pipelineFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // An "error" text in a JSON body becomes the message as it is. The second row's body is
        // not JSON, so the message is built from the status instead: 500 gives "HTTP 500".
        QTest::newRow("service text") << 400 << QByteArray(R"({"error":"notebook is locked"})")
                                      << QStringLiteral("notebook is locked");
        QTest::newRow("no text") << 500 << QByteArray("oops") << QStringLiteral("HTTP 500");
    }

    void pipelineFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/pipeline/history"), FakeResponse::raw(status, body));
        const Error error = pipelineError(&m_host);
        // Domain and code are the same for both statuses; the status shows up only in the fallback
        // message.
        QCOMPARE(error.domain(), QStringLiteral("MindPipeline"));
        QCOMPARE(error.code(), 1);
        QCOMPARE(error.message(), message);
    }

    // Walks through the preconditions one at a time, repairing the previous failure before causing
    // the next, so each error can come only from the step being tested.
    void pipelineStopsBeforeSendingWhenItCannot()
    {
        Error error = pipelineError(nullptr);
        QCOMPARE(error.message(), QStringLiteral("App unavailable"));
        // Code 0 sets a missing host apart from a refusal by the service, which carries code 1.
        QCOMPARE(error.code(), 0);

        // Signed out, the token error comes through with its own domain. The sync count of zero
        // shows that the token is asked for before any history is uploaded.
        m_host.token.reset();
        QCOMPARE(pipelineError(&m_host).domain(), QStringLiteral("AuthStore"));
        QCOMPARE(m_host.syncCalls, 0);

        m_host.token = QStringLiteral("tok");
        // An upload that fails ends the hand-over, and its error is passed on unchanged instead of
        // being wrapped as a MindPipeline error.
        m_host.failSync = true;
        QCOMPARE(pipelineError(&m_host).domain(), QStringLiteral("SyncService"));

        m_host.failSync = false;
        m_host.base = QStringLiteral("no address");
        error = pipelineError(&m_host);
        QCOMPARE(error.domain(), QStringLiteral("MindPipeline"));
        QCOMPARE(error.message(), QStringLiteral("Invalid API URL"));
        // Covers all four failures above: none of them, the failed upload included, let a request
        // out.
        QCOMPARE(m_fake->requests().size(), 0);
    }

    // A non-empty cloud id wins. When it is unset or empty, the id is built from the local row
    // number, so row 7 gives "hist_mac_7"; with the cloud id "hist_mac_3" the row number no longer
    // counts.
    void historyIdIsTheCloudIdOrTheLocalRow()
    {
        HistoryEntry entry;
        entry.id = 7;
        QCOMPARE(MindPipelineService::cloudHistoryID(entry), QStringLiteral("hist_mac_7"));
        entry.cloudId = QString();
        QCOMPARE(MindPipelineService::cloudHistoryID(entry), QStringLiteral("hist_mac_7"));
        entry.cloudId = QStringLiteral("hist_mac_3");
        QCOMPARE(MindPipelineService::cloudHistoryID(entry), QStringLiteral("hist_mac_3"));
    }

    void highlightGoesToThePreferredNotebookWithTheDictateBody()
    {
        m_fake->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                    QJsonArray {notebookJson(QStringLiteral("n1"), QStringLiteral("A")),
                        notebookJson(QStringLiteral("n2"), QStringLiteral("B"))}}}));
        // Only n2 has a highlights route, although n1 comes first in the list, so picking the
        // first notebook instead of the preferred one would not succeed.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n2/highlights"),
            FakeResponse::json(200, highlightJson(QStringLiteral("n2"))));
        // The quote is trimmed first and cut to 4000 characters afterwards. Here 4100 letters
        // remain after trimming and 4000 are sent; cutting first would keep three leading blanks
        // and leave only 3997 letters.
        const QString quote = QStringLiteral("\n  ") + QString(4100, u'x') + QStringLiteral(" \n");
        const auto saved = runTask(
            MindDictateHighlightBridge::saveAsHighlight(&m_host, quote, QStringLiteral("n2"), QStringLiteral("Inbox")));
        QVERIFY(saved);
        const auto posts = m_fake->requests("POST", QStringLiteral("/v1/mind/notebooks/n2/highlights"));
        QCOMPARE(posts.size(), 1);
        // Compares the whole body, so an added or missing key fails as well as a wrong value.
        QCOMPARE(posts.first().jsonBody(),
            (QJsonObject {{QStringLiteral("kind"), QStringLiteral("manual")},
                {QStringLiteral("quote"), QString(4000, u'x')}, {QStringLiteral("color"), QStringLiteral("blue")},
                {QStringLiteral("note"), QStringLiteral("dictate")},
                {QStringLiteral("created_from"), QStringLiteral("dictate")}}));
    }

    void highlightFallsBackToCaptureNotebookThenInbox_data()
    {
        QTest::addColumn<QString>("capture");
        QTest::addColumn<bool>("inboxListed");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("creates");
        // The preferred notebook is never listed in these rows, so the choice falls to the capture
        // notebook, then to a listed notebook with the inbox title, then to a new one. "gone" is a
        // capture id that is not in the list, so it is passed over for "in". In the last row
        // nothing matches, and one create supplies the id "new".
        QTest::newRow("capture notebook") << QStringLiteral("n1") << true << QStringLiteral("n1") << 0;
        QTest::newRow("inbox listed") << QStringLiteral("gone") << true << QStringLiteral("in") << 0;
        QTest::newRow("inbox created") << QString() << false << QStringLiteral("new") << 1;
    }

    void highlightFallsBackToCaptureNotebookThenInbox()
    {
        QFETCH(QString, capture);
        QFETCH(bool, inboxListed);
        QFETCH(QString, target);
        QFETCH(int, creates);
        QJsonArray items {notebookJson(QStringLiteral("n1"), QStringLiteral("A"))};
        if (inboxListed)
            items.append(notebookJson(QStringLiteral("in"), QStringLiteral("Inbox")));
        m_fake->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), items}}));
        // The plain path answers the creation of a notebook, while the wildcard route below takes
        // the highlight post for whichever notebook was chosen. That lets the counts at the end,
        // not a missing route, tell where the highlight went.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200, notebookJson(QStringLiteral("new"), QStringLiteral("Inbox"))));
        m_fake->addRoute(
            "POST", QStringLiteral("/v1/mind/notebooks/*"), FakeResponse::json(200, highlightJson(target)));
        // An empty capture column means that the host keeps its default, not that it holds an
        // empty id.
        if (!capture.isEmpty())
            m_host.captureNotebook = capture;
        const auto saved = runTask(MindDictateHighlightBridge::saveAsHighlight(
            &m_host, QStringLiteral("said"), QStringLiteral("missing"), QStringLiteral("Inbox")));
        QVERIFY(saved);
        QCOMPARE(m_fake->count("POST", QStringLiteral("/v1/mind/notebooks")), creates);
        QCOMPARE(
            m_fake->count("POST", QStringLiteral("/v1/mind/notebooks/") + target + QStringLiteral("/highlights")), 1);
    }

    // Each failure must come back as an empty result. An exception would escape runTask and fail
    // the test.
    void highlightGivesNothingOnEveryFailure()
    {
        QVERIFY(!runTask(
            MindDictateHighlightBridge::saveAsHighlight(&m_host, QStringLiteral(" \n"), {}, QStringLiteral("Inbox"))));
        QVERIFY(!runTask(
            MindDictateHighlightBridge::saveAsHighlight(nullptr, QStringLiteral("x"), {}, QStringLiteral("Inbox"))));
        m_host.token.reset();
        QVERIFY(!runTask(
            MindDictateHighlightBridge::saveAsHighlight(&m_host, QStringLiteral("x"), {}, QStringLiteral("Inbox"))));
        // Blank text, a missing host and a missing token all stop the save before even the
        // notebook list is fetched.
        QCOMPARE(m_fake->requests().size(), 0);

        m_host.token = QStringLiteral("tok");
        m_fake->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("items"), QJsonArray {notebookJson(QStringLiteral("n1"), QStringLiteral("A"))}}}));
        // Here the notebook is found and only the last step fails, so the error reply to the
        // highlight post must also end as an empty result.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/highlights"),
            FakeResponse::json(500, QJsonObject {{QStringLiteral("error"), QStringLiteral("down")}}));
        QVERIFY(!runTask(MindDictateHighlightBridge::saveAsHighlight(
            &m_host, QStringLiteral("x"), QStringLiteral("n1"), QStringLiteral("Inbox"))));
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is declared in a .cpp file;
// without it the meta-object code would be missing at link time.
MURMELA_TEST_GUILESS_MAIN(TestMindHandovers)
#include "tst_mindhandovers.moc"
