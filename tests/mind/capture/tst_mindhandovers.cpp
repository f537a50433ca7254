/*
 * Runs the two ways dictated text is handed to Mind, a history row sent through the pipeline and a
 * quote saved as a highlight, against a fake HTTP service and a fake host. A test registers routes
 * in m_fake, sets fields of m_host such as the token or the base address, and runs the coroutine
 * to its end with runTask. It then checks both the returned value and the requests the fake
 * recorded. The pipeline reports failure by throwing Error and the highlight bridge by an empty
 * optional, so the first goes through pipelineError and the second is tested with a plain
 * negation.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonObject>

#include "base/Error.h"
#include "mind/capture/MindDictateHighlightBridge.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/capture/MindPipelineService.h"
#include "mind/capture/CaptureRouting.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

// The times are the filler "t", because no test here compares them; the id and the title are what
// the notebook choice could depend on.
QJsonObject notebookRecord(const QString &id, const QString &title)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("title"), title},
        {QStringLiteral("created_at"), QStringLiteral("t")}, {QStringLiteral("updated_at"), QStringLiteral("t")}};
}

// The id is fixed at "h1", so results of different cases differ only in the notebook id.
QJsonObject highlightJson(const QString &notebookID)
{
    return {{QStringLiteral("id"), QStringLiteral("h1")}, {QStringLiteral("notebook_id"), notebookID},
        {QStringLiteral("kind"), QStringLiteral("manual")}, {QStringLiteral("quote"), QStringLiteral("q")},
        {QStringLiteral("color"), QStringLiteral("blue")}, {QStringLiteral("created_from"), QStringLiteral("dictate")},
        {QStringLiteral("created_at"), QStringLiteral("t")}, {QStringLiteral("updated_at"), QStringLiteral("t")}};
}

// Turns the thrown Error into a return value, so that domain, code and message can be compared one
// by one. When nothing is thrown it returns the domain "none" with code -1, which no test expects,
// so a failure that did not happen breaks the comparison instead of passing unnoticed.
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
    // QtTest runs all slots on one object, so these two members live on from test to test and init
    // has to reset them.
    std::unique_ptr<FakeService> m_fake;
    TestMindHost m_host;

private Q_SLOTS:
    // QtTest calls this before each test function and also before each data row.
    // highlightGivesNothingOnEveryFailure calls it by hand as well, to start a new case inside one
    // test.
    void init()
    {
        QVERIFY(restartFake(m_fake, m_host));
        // The cache belongs to the class and not to m_host, so resetting the host alone would
        // leave in it what an earlier row had put there.
        CaptureRouting::resetCache();
        // Texts such as "App unavailable" and "Inbox" are compared literally, so the language must
        // not depend on the machine.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    }

    void pipelineUploadsHistoryThenPostsTheRow()
    {
        // note_id is sent as an explicit null, which has to be read as no note at all: noteID is
        // empty below although create_note was true.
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
        // The host counts the history upload itself. It does not show up among the requests of the
        // fake, which is why the first recorded request is already the pipeline post.
        QCOMPARE(m_host.syncCalls, 1);
        const RecordedRequest request = m_fake->requests().first();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // The whole object is compared, so an additional key in the body fails the test just like
        // a missing one.
        QCOMPARE(request.jsonBody(),
            (QJsonObject {{QStringLiteral("history_id"), QStringLiteral("hist_mac_7")},
                {QStringLiteral("notebook_id"), QStringLiteral("n1")}, {QStringLiteral("create_note"), true}}));
    }

    // Turning history sync off skips the upload but not the hand-over: syncCalls stays 0 while the
    // one post still goes out with the same history id.
    void pipelinePushesNoHistoryWhileHistorySyncIsOff()
    {
        // This answer has no note_id key, where the test above sends null; both forms must decode.
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/pipeline/history"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("source_id"), QStringLiteral("s1")},
                    {QStringLiteral("notebook_id"), QStringLiteral("n1")},
                    {QStringLiteral("history_id"), QStringLiteral("hist_mac_7")}}));
        m_host.historySync = false;
        const auto result = runTask(
            MindPipelineService::sendHistoryToMind(&m_host, QStringLiteral("hist_mac_7"), QStringLiteral("n1"), true));
        QCOMPARE(result.historyID, QStringLiteral("hist_mac_7"));
        QCOMPARE(m_host.syncCalls, 0);
        QCOMPARE(m_fake->requests().size(), 1);
    }

    // The message comes from the "error" field of the answer when there is one. A body that is not
    // JSON falls back to the status: 500 with "oops" gives "HTTP 500".
    void pipelineFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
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
        // Domain and code are the same for both rows. The code is 1 for a refused request and does
        // not carry the HTTP status, which can only be seen in the fallback message.
        QCOMPARE(error.domain(), QStringLiteral("MindPipeline"));
        QCOMPARE(error.code(), 1);
        QCOMPARE(error.message(), message);
    }

    // Walks through the obstacles in the order the service meets them: host, token, history
    // upload, address. Each step removes the previous obstacle before it sets the next, otherwise
    // the earlier check would answer again.
    void pipelineStopsBeforeSendingWhenItCannot()
    {
        Error error = pipelineError(nullptr);
        QCOMPARE(error.message(), QStringLiteral("App unavailable"));
        QCOMPARE(error.code(), 0);

        // The token is checked before the upload, so syncCalls is still 0 after this step.
        m_host.token.reset();
        QCOMPARE(pipelineError(&m_host).domain(), QStringLiteral("AuthStore"));
        QCOMPARE(m_host.syncCalls, 0);

        // With the token back, the call gets as far as the upload. Its error comes through with
        // its own domain and is not wrapped as "MindPipeline".
        m_host.token = QStringLiteral("tok");
        m_host.failSync = true;
        QCOMPARE(pipelineError(&m_host).domain(), QStringLiteral("SyncService"));

        m_host.failSync = false;
        // The text is no usable URL, so the call ends with code-side checks alone. The request
        // count of 0 below covers all four steps, since the fake is not restarted in between.
        m_host.base = QStringLiteral("no address");
        error = pipelineError(&m_host);
        QCOMPARE(error.domain(), QStringLiteral("MindPipeline"));
        QCOMPARE(error.message(), QStringLiteral("Invalid API URL"));
        QCOMPARE(m_fake->requests().size(), 0);
    }

    // An unset and an empty cloudId both lead to the id made from the local row, 7 giving
    // "hist_mac_7". The last step uses "hist_mac_3" for the same row 7, which shows that a real
    // cloud id wins over the local one.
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

    // The preferred id is passed with blanks around it and names the second notebook. Falling back
    // to the first listed one would therefore post to n1, for which no highlight route is
    // registered.
    void highlightGoesToThePreferredNotebookWithTheDictateBody()
    {
        m_fake->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                    QJsonArray {notebookRecord(QStringLiteral("n1"), QStringLiteral("A")),
                        notebookRecord(QStringLiteral("n2"), QStringLiteral("B"))}}}));
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n2/highlights"),
            FakeResponse::json(200, highlightJson(QStringLiteral("n2"))));
        // 4,100 letters with a combining accent each: 8,200 code units, cut at 4,000 letters.
        QString accented;
        for (int i = 0; i < 4100; ++i)
            accented += QStringLiteral("e\u0301");
        // The blanks must go before the cut. If the cut came first, the three leading characters
        // would count towards the 4,000 and only 3,997 letters would be left.
        const QString quote = QStringLiteral("\n  ") + accented + QStringLiteral(" \n");
        const auto saved
            = runTask(MindDictateHighlightBridge::saveAsHighlight(&m_host, quote, QStringLiteral("  n2\n")));
        QCOMPARE(saved, (MindDictateHighlightBridge::Result {QStringLiteral("n2"), QStringLiteral("h1")}));
        const auto posts = m_fake->requests("POST", QStringLiteral("/v1/mind/notebooks/n2/highlights"));
        QCOMPARE(posts.size(), 1);
        // 4,000 letters of two code units each are the 8,000 units kept here, so the last letter
        // still has its accent.
        QCOMPARE(posts.first().jsonBody(),
            (QJsonObject {{QStringLiteral("kind"), QStringLiteral("manual")},
                {QStringLiteral("quote"), accented.left(8000)}, {QStringLiteral("color"), QStringLiteral("blue")},
                {QStringLiteral("note"), QStringLiteral("dictate")},
                {QStringLiteral("created_from"), QStringLiteral("dictate")}}));
        // The caller's notebook was usable: the capture preferences were not read.
        QCOMPARE(m_fake->count("GET", QStringLiteral("/v1/sync/preferences")), 0);
    }

    // The choice goes down a ladder: the preferred notebook if it is listed, then the capture
    // default if it is listed, then the first one listed. A new inbox is made only for an empty
    // list. A null preferred text means the caller named no notebook, while "gone" is an id that
    // was named but is not in the list.
    void highlightNotebookChoice_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QString>("captureDefault");
        QTest::addColumn<QString>("target");
        QTest::newRow("preferred, trimmed") << QStringList {u"n1"_s, u"n2"_s} << u" n2\n"_s << u"n1"_s << u"n2"_s;
        // n2 is the second entry, so reaching it proves that the trimmed default was used and not
        // the first listed notebook.
        QTest::newRow("capture default") << QStringList {u"n1"_s, u"n2"_s} << u"gone"_s << u" n2 "_s << u"n2"_s;
        QTest::newRow("no preferred, capture default")
            << QStringList {u"n1"_s, u"n2"_s} << QString() << u"n2"_s << u"n2"_s;
        QTest::newRow("first listed") << QStringList {u"n3"_s, u"n1"_s} << u"gone"_s << QString() << u"n3"_s;
        QTest::newRow("capture default not listed") << QStringList {u"n3"_s} << QString() << u"n9"_s << u"n3"_s;
        // The old bridge looked for a notebook titled like the inbox; a listed one is used now.
        QTest::newRow("inbox title not looked up")
            << QStringList {u"n1"_s, u"in"_s} << u"gone"_s << QString() << u"n1"_s;
        // n1 is both preferred and the default, yet neither counts while it is not in the list.
        QTest::newRow("inbox only for an empty list") << QStringList {} << u"n1"_s << u"n1"_s << u"new"_s;
    }

    // Checks each row twice: through saveAsHighlight with all its requests, then through
    // chooseNotebook alone on the same ids.
    void highlightNotebookChoice()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, preferred);
        QFETCH(QString, captureDefault);
        QFETCH(QString, target);
        QJsonArray items;
        // Only the id "in" gets the title "Inbox"; the others get their id in capitals. A lookup
        // by title would thus pick "in" and miss the expected n1.
        for (const QString &id : listed)
            items.append(notebookRecord(id, id == u"in" ? QStringLiteral("Inbox") : id.toUpper()));
        m_fake->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), items}}));
        // Capture is switched off in this answer, and the rows still expect its default notebook
        // to be used: the switch does not matter for a highlight.
        m_fake->addRoute("GET", QStringLiteral("/v1/sync/preferences"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("mind_capture_enabled"), false},
                    {QStringLiteral("mind_capture_default_notebook_id"), captureDefault}}));
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200, notebookRecord(QStringLiteral("new"), QStringLiteral("Inbox"))));
        // The answer names target whichever notebook was posted to. The count on the exact path
        // further down is what proves where the highlight went.
        m_fake->addRoute(
            "POST", QStringLiteral("/v1/mind/notebooks/*"), FakeResponse::json(200, highlightJson(target)));
        const auto saved = runTask(MindDictateHighlightBridge::saveAsHighlight(
            &m_host, QStringLiteral("said"), preferred.isNull() ? std::nullopt : std::optional<QString>(preferred)));
        QCOMPARE(saved, (MindDictateHighlightBridge::Result {target, QStringLiteral("h1")}));
        const auto creates = m_fake->requests("POST", QStringLiteral("/v1/mind/notebooks"));
        // A notebook is created for the empty list alone; in the other rows a create would mean
        // that a listed notebook was passed over.
        QCOMPARE(creates.size(), listed.isEmpty() ? 1 : 0);
        if (listed.isEmpty())
            QCOMPARE(creates.first().jsonBody().value(QStringLiteral("title")).toString(), QStringLiteral("Inbox"));
        QCOMPARE(
            m_fake->count("POST", QStringLiteral("/v1/mind/notebooks/") + target + QStringLiteral("/highlights")), 1);

        // Only the ids are filled in, since the choice does not look at titles.
        QList<MindClient::Notebook> notebooks;
        for (const QString &id : listed) {
            MindClient::Notebook notebook;
            notebook.id = id;
            notebooks.append(notebook);
        }
        const auto chosen = MindDictateHighlightBridge::chooseNotebook(
            notebooks, preferred.isNull() ? std::nullopt : std::optional<QString>(preferred), captureDefault);
        // For an empty list chooseNotebook returns nothing and leaves making the inbox to
        // saveAsHighlight, which is why target "new" is not expected here.
        QCOMPARE(chosen, listed.isEmpty() ? std::nullopt : std::optional<QString>(target));
    }

    // Goes from the earliest failure to the latest: blank text, no host, no token, refused list,
    // refused highlight. The first three end before any request, as the shared count of 0 shows.
    void highlightGivesNothingOnEveryFailure()
    {
        QVERIFY(!runTask(MindDictateHighlightBridge::saveAsHighlight(&m_host, QStringLiteral(" \n"), {})));
        QVERIFY(!runTask(MindDictateHighlightBridge::saveAsHighlight(nullptr, QStringLiteral("x"), {})));
        m_host.token.reset();
        QVERIFY(!runTask(MindDictateHighlightBridge::saveAsHighlight(&m_host, QStringLiteral("x"), {})));
        QCOMPARE(m_fake->requests().size(), 0);

        m_host.token = QStringLiteral("tok");
        // A refused list must not be taken for an empty one, or each failed read would create
        // another inbox.
        m_fake->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(401, QJsonObject {{QStringLiteral("error"), QStringLiteral("expired")}}));
        QVERIFY(!runTask(MindDictateHighlightBridge::saveAsHighlight(&m_host, QStringLiteral("x"), {})));
        QCOMPARE(m_fake->count("POST", QStringLiteral("/v1/mind/notebooks")), 0);

        // Starts afresh so that the refused list route from above does not answer the next case.
        init();
        m_fake->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                    QJsonArray {notebookRecord(QStringLiteral("n1"), QStringLiteral("A"))}}}));
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/n1/highlights"),
            FakeResponse::json(500, QJsonObject {{QStringLiteral("error"), QStringLiteral("down")}}));
        QVERIFY(
            !runTask(MindDictateHighlightBridge::saveAsHighlight(&m_host, QStringLiteral("x"), QStringLiteral("n1"))));

        // The inbox is made, the highlight then refused: no result, and the new notebook stays.
        init();
        m_fake->addRoute("GET", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), QJsonArray {}}}));
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks"),
            FakeResponse::json(200, notebookRecord(QStringLiteral("new"), QStringLiteral("Inbox"))));
        m_fake->addRoute("POST", QStringLiteral("/v1/mind/notebooks/new/highlights"),
            FakeResponse::json(500, QJsonObject {{QStringLiteral("error"), QStringLiteral("down")}}));
        QVERIFY(!runTask(MindDictateHighlightBridge::saveAsHighlight(&m_host, QStringLiteral("x"), {})));
        QCOMPARE(m_fake->count("POST", QStringLiteral("/v1/mind/notebooks")), 1);
        QCOMPARE(m_fake->count("DELETE", QStringLiteral("/v1/mind/notebooks/new")), 0);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindHandovers)
#include "tst_mindhandovers.moc"
