/*
 * Exercises the note routing, recipe banner, upload strip, quick action, insight, research wizard
 * and related sources code against a local fake HTTP service. A typical case registers canned
 * replies on the service, runs a coroutine to its end with runTask, then checks both the result
 * and the requests the service recorded, so that "nothing was sent" is proved and not assumed.
 * Small JSON builders supply the replies, and the _data slots hold the input tables for the slots
 * of the same name. The installed host, the routing cache and the stored defaults outlive a single
 * case, so init() resets them before each test function and each data row, and cleanup() takes the
 * host away again.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "mind/client/MindClient.h"
#include "mind/chat/MindChatHighlights.h"
#include "mind/ingest/MindRelatedSources.h"
#include "mind/ingest/MindResearchWizardModel.h"
#include "mind/ingest/MindRoutingService.h"
#include "mind/ingest/MindScriptsLite.h"
#include "mind/ingest/MindSourceActions.h"
#include "mind/ingest/MindUploadQueueItem.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using namespace murmela::test;

using Status = MindUploadQueueItem::Status;

namespace {

using murmela::test::t;

// The id doubles as the title, and "meta" is added only when it has content, so a source built
// without it lacks the key altogether.
QJsonObject sourceJson(const QString &id, const QJsonObject &meta = {})
{
    QJsonObject source {{u"id"_s, id}, {u"notebook_id"_s, u"n1"_s}, {u"type"_s, u"url"_s}, {u"title"_s, id},
        {u"status"_s, u"ready"_s}, {u"created_at"_s, u"2026-12-19T10:00:00Z"_s},
        {u"updated_at"_s, u"2026-12-19T10:00:00Z"_s}};
    if (!meta.isEmpty())
        source.insert(u"meta"_s, meta);
    return source;
}

// Goes through the JSON decoder and dereferences the result unchecked, so sourceJson must keep
// supplying whatever the decoder requires.
MindClient::Source source(const QString &id, const QJsonObject &meta = {})
{
    return *json::decode<MindClient::Source>(sourceJson(id, meta));
}

// The recipe is a QJsonValue so that a table can pass a wrong type, such as the number 7. Without
// a time the "at" key is left out, which is not the same as an empty text.
QJsonObject runRecord(const QJsonValue &recipe, const std::optional<QString> &at = {})
{
    QJsonObject record {{u"recipe"_s, recipe}};
    if (at)
        record.insert(u"at"_s, *at);
    return {{u"scripts_lite_last_run"_s, record}};
}

// Steps count from 1: two steps give st1 with "query 1" and st2 with "query 2". The wizard tests
// rely on both the ids and the query texts.
QJsonObject planJson(const QString &goal, int steps, bool summary = true)
{
    QJsonArray list;
    for (int i = 1; i <= steps; ++i)
        list.append(QJsonObject {{u"id"_s, u"st%1"_s.arg(i)}, {u"query"_s, u"query %1"_s.arg(i)}});
    QJsonObject plan {{u"goal"_s, goal}, {u"steps"_s, list}};
    if (summary)
        plan.insert(u"summary"_s, u"How to find out"_s);
    return plan;
}

// Each title is built from its URL, so a test can tell whether a title stayed with the right page.
// A URL passed twice gives two results.
QJsonObject hitsJson(const QStringList &urls)
{
    QJsonArray results;
    for (const QString &url : urls)
        results.append(QJsonObject {{u"url"_s, url}, {u"title"_s, u"Title of "_s + url}});
    return {{u"query"_s, u"q"_s}, {u"results"_s, results}};
}

// Rows share one id and filename; the upload table varies only the status and the raw progress.
MindUploadQueueItem item(Status status, int progress)
{
    MindUploadQueueItem row;
    row.id = u"/tmp/f"_s;
    row.filename = u"f"_s;
    row.status = status;
    row.progress = progress;
    return row;
}

} // namespace

// The second share of the Mind ingest: note routing, the recipe banner's run records, the research
// wizard, related sources, the upload strip's figures, quick actions and saved insights.
class TestMindIngestSecond : public QObject
{
    Q_OBJECT

private:
    // Lives for one test case. A test may reset it early to leave the address without anyone
    // answering.
    std::unique_ptr<FakeService> m_fake;
    // Installed by pointer, so a change made here during a test, such as dropping the token to
    // sign out, applies to the installed host directly.
    TestMindHost m_host;
    // Kept as text apart from the service, so it stays usable as an address after m_fake has been
    // reset.
    QString m_base;

    // Takes a whole response, not a mode, so that error statuses, bodies that are not JSON and
    // dropped connections can be routed too.
    void routeMode(const FakeResponse &response) { m_fake->addRoute("GET", u"/v1/sync/preferences"_s, response); }

    void routeModeText(const QString &mode)
    {
        routeMode(FakeResponse::json(200, QJsonObject {{u"mind_auto_routing"_s, mode}}));
    }

    // Carries three tag ids while tags() knows only t1 and t3, so t2 stands for a tag the caller
    // cannot resolve.
    NoteItem note(const QString &body)
    {
        NoteItem n;
        n.id = u"note-1"_s;
        n.folderID = u"inbox"_s;
        n.body = body;
        n.tagIDs = {u"t1"_s, u"t2"_s, u"t3"_s};
        return n;
    }

    // Listed in the reverse of the note's order and without t2. This lets a test tell slugs sent
    // in the note's order from slugs sent in this list's order.
    QList<NoteTag> tags()
    {
        NoteTag one;
        one.id = u"t1"_s;
        one.slug = u"paper"_s;
        NoteTag three;
        three.id = u"t3"_s;
        three.slug = u"ideas"_s;
        return {three, one};
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, and skips that run if a
    // check in here fails. The address is read only once the service has started.
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_fake = std::make_unique<FakeService>();
        QVERIFY(m_fake->start());
        m_base = m_fake->baseUrl(u"/v1/"_s).toString();
        // A fresh host brings back the token that a signed-out case may have dropped.
        m_host = TestMindHost();
        m_host.base = m_base;
        MindHost::install(&m_host);
        // Without this, a mode read by one row would leak into the next: after a row that read
        // "preview", the "server error" row would get that mode back instead of "off".
        MindRoutingService::resetCache();
        // Empties the stored defaults, so nothing one case keeps there reaches the next.
        for (const QString &key : UserDefaults::shared().keys())
            UserDefaults::shared().remove(key);
    }

    // The host is uninstalled before the service goes, so the installed host never points at a
    // stopped service. Resetting m_fake is harmless when a test has already done so.
    void cleanup()
    {
        MindHost::install(nullptr);
        m_fake.reset();
    }

    // Only "preview", exactly, turns offers on; a missing or non-text preference is "preview";
    // a preference that cannot be read counts as off, so no note body leaves.
    void routingModeDecidesTheOffer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // When true, the connection is dropped without an answer and the row's status and body are
        // not used.
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("offered");
        QTest::newRow("preview") << 200 << QByteArray(R"({"mind_auto_routing":"preview"})") << false << u"preview"_s
                                 << true;
        // The mode is handed back as the service spelled it; only the offer's comparison is
        // strict, so "Preview" is returned but offers nothing.
        QTest::newRow("Preview") << 200 << QByteArray(R"({"mind_auto_routing":"Preview"})") << false << u"Preview"_s
                                 << false;
        QTest::newRow("off") << 200 << QByteArray(R"({"mind_auto_routing":"off"})") << false << u"off"_s << false;
        // A readable object without the key is a successful read with the default mode, unlike the
        // failed reads further down, which give "off".
        QTest::newRow("no key") << 200 << QByteArray(R"({"other":1})") << false << u"preview"_s << true;
        QTest::newRow("not text") << 200 << QByteArray(R"({"mind_auto_routing":true})") << false << u"preview"_s
                                  << true;
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"down"})") << false << u"off"_s << false;
        // The body is valid and says "preview", yet the status alone makes this a failed read.
        QTest::newRow("201 is not 200") << 201 << QByteArray(R"({"mind_auto_routing":"preview"})") << false << u"off"_s
                                        << false;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << false << u"off"_s << false;
        // Valid JSON is not enough: the top level has to be an object.
        QTest::newRow("an array") << 200 << QByteArray("[1]") << false << u"off"_s << false;
        QTest::newRow("no answer") << 200 << QByteArray() << true << u"off"_s << false;
    }
    void routingModeDecidesTheOffer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hangUp);
        QFETCH(bool, offered);
        routeMode(hangUp ? FakeResponse::hungUp() : FakeResponse::raw(status, body, "application/json"));
        // Routed in every row, so a row without an offer is not explained by a missing or failing
        // preview route.
        m_fake->addRoute("POST", u"/v1/mind/route/preview"_s,
            FakeResponse::json(200, QJsonObject {{u"ingest_preview"_s, true}, {u"notebook_id"_s, u"nb"_s}}));
        QTEST(runTask(MindRoutingService::routingMode(m_base, u"tok"_s)), "mode");
        const auto suggestion = runTask(MindRoutingService::maybeOffer(note(u"words"_s), tags(), m_base, u"tok"_s));
        QCOMPARE(suggestion.has_value(), offered);
        // An empty suggestion could also follow a request that was sent and turned down, so the
        // request count is what shows that the note stayed here.
        QCOMPARE(m_fake->count("POST", u"/v1/mind/route/preview"_s), offered ? 1 : 0);
    }

    // A mode read is kept for 300 s; after that a failed read falls back to the last mode read,
    // however old, so an "off" stays off.
    void routingModeCacheAndFallback()
    {
        // The tests pass the time in, so the cache ages by arithmetic on this one start value and
        // no waiting is needed.
        const QDateTime start = QDateTime::currentDateTimeUtc();
        QString mode = u"off"_s;
        int status = 200;
        // Captures mode and status by reference: changing the locals between calls changes the
        // next reply.
        m_fake->setHandler("GET", u"/v1/sync/preferences"_s, [&](const RecordedRequest &) {
            return FakeResponse::json(status, QJsonObject {{u"mind_auto_routing"_s, mode}});
        });
        QCOMPARE(runTask(MindRoutingService::routingMode(m_base, u"tok"_s, start)), u"off"_s);
        mode = u"preview"_s;
        // At 299 s the kept "off" is still returned although the service would now say "preview",
        // and the count stays at one request.
        QCOMPARE(runTask(MindRoutingService::routingMode(m_base, u"tok"_s, start.addSecs(299))), u"off"_s);
        QCOMPARE(m_fake->count("GET", u"/v1/sync/preferences"_s), 1);
        // An age of exactly 300 s is no longer fresh, so this is the second request.
        QCOMPARE(runTask(MindRoutingService::routingMode(m_base, u"tok"_s, start.addSecs(300))), u"preview"_s);

        mode = u"off"_s;
        // The age counts from the latest read at 300 s, so at 700 s the mode is 400 s old and is
        // asked for again.
        QCOMPARE(runTask(MindRoutingService::routingMode(m_base, u"tok"_s, start.addSecs(700))), u"off"_s);
        status = 503;
        QCOMPARE(runTask(MindRoutingService::routingMode(m_base, u"tok"_s, start.addSecs(5000))), u"off"_s);
        // The four requests are those at 0, 300, 700 and 5000 s. The failed one counts as well,
        // since the service did receive it.
        QCOMPARE(m_fake->count("GET", u"/v1/sync/preferences"_s), 4);
        // No address at all: nothing is trusted, not even the last mode.
        QCOMPARE(runTask(MindRoutingService::routingMode(u"not a url"_s, u"tok"_s, start.addSecs(9000))), u"off"_s);
    }

    // The offer sends the body as stored, every tag id and the slugs of the tags known; a blank
    // body sends nothing.
    void offerSendsTheNoteAsStored()
    {
        routeModeText(u"preview"_s);
        m_fake->addRoute("POST", u"/v1/mind/route/preview"_s,
            FakeResponse::json(200, QJsonObject {{u"ingest_preview"_s, true}, {u"notebook_id"_s, u"nb"_s}}));
        // Spaces, a newline and a tab count as blank, even though the mode allows an offer.
        QVERIFY(!runTask(MindRoutingService::maybeOffer(note(u" \n\t"_s), tags(), m_base, u"tok"_s)));
        QCOMPARE(m_fake->count("POST", u"/v1/mind/route/preview"_s), 0);

        QVERIFY(runTask(MindRoutingService::maybeOffer(note(u"  spaced words \n"_s), tags(), m_base, u"tok"_s)));
        // value(0) gives an empty record if nothing was sent, so the comparisons below fail
        // cleanly instead of reading past the end of the list.
        const RecordedRequest sent = m_fake->requests("POST", u"/v1/mind/route/preview"_s).value(0);
        const QJsonObject body = sent.jsonBody();
        // Trimming decides only whether the body is blank; the text that is sent keeps its outer
        // spaces and newline.
        QCOMPARE(body.value(u"text"_s).toString(), u"  spaced words \n"_s);
        QCOMPARE(body.value(u"note_id"_s).toString(), u"note-1"_s);
        QCOMPARE(body.value(u"folder_id"_s).toString(), u"inbox"_s);
        QCOMPARE(body.value(u"tag_ids"_s).toArray(), QJsonArray({u"t1"_s, u"t2"_s, u"t3"_s}));
        // Follows the note's order: t1 gives "paper", t2 is unknown and skipped, t3 gives "ideas".
        // Hence there are two slugs against three ids, and the two arrays cannot be paired by
        // index.
        QCOMPARE(body.value(u"tag_slug"_s).toArray(), QJsonArray({u"paper"_s, u"ideas"_s}));
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
    }

    void suggestionFromAReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("confidence");
        QTest::newRow("full") << QByteArray(
            R"({"ingest_preview":true,"notebook_id":"nb","notebook_title":"Work","confidence":0.8,"matched_by":"rule"})")
                              << true << u"Work"_s << 0.8;
        // A null title falls back to the notebook id, "nb", and a missing confidence to 0, so
        // neither of them prevents an offer.
        QTest::newRow("no title, no confidence")
            << QByteArray(R"({"ingest_preview":true,"notebook_id":"nb","notebook_title":null})") << true << u"nb"_s
            << 0.0;
        // A notebook id alone is not an offer; the flag has to be true as well.
        QTest::newRow("no routing offered")
            << QByteArray(R"({"ingest_preview":false,"notebook_id":"nb"})") << false << QString() << 0.0;
        QTest::newRow("no flag") << QByteArray(R"({"notebook_id":"nb"})") << false << QString() << 0.0;
        QTest::newRow("no notebook") << QByteArray(R"({"ingest_preview":true,"notebook_id":""})") << false << QString()
                                     << 0.0;
    }
    void suggestionFromAReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, stored);
        // Decoding has to succeed for the rows without an offer too: it is suggestionFrom that
        // turns a reply down, not the decoder.
        const auto response
            = json::decode<MindRoutingService::PreviewResponse>(QJsonDocument::fromJson(reply).object());
        QVERIFY(response);
        const auto suggestion = MindRoutingService::suggestionFrom(*response, u"note-1"_s);
        QCOMPARE(suggestion.has_value(), stored);
        // Rows without a suggestion end here, as the checks below dereference it.
        if (!stored)
            return;
        QCOMPARE(suggestion->noteID, u"note-1"_s);
        QTEST(suggestion->notebookTitle, "title");
        QTEST(suggestion->confidence, "confidence");
    }

    // Filing counts only when the service answers 201 Created.
    void applyIsTrueOnlyOn201_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("filed");
        QTest::newRow("201") << 201 << true;
        // An ordinary success is not enough, because 200 does not say that anything was created.
        QTest::newRow("200") << 200 << false;
        QTest::newRow("409") << 409 << false;
        QTest::newRow("500") << 500 << false;
    }
    void applyIsTrueOnlyOn201()
    {
        QFETCH(int, status);
        m_fake->addRoute("POST", u"/v1/mind/route/apply"_s, FakeResponse::json(status, QJsonObject {}));
        QTEST(runTask(MindRoutingService::apply(u"note-1"_s, u"nb"_s, m_base, u"tok"_s)), "filed");
        const QJsonObject body = m_fake->requests("POST", u"/v1/mind/route/apply"_s).value(0).jsonBody();
        // Compares the whole object, so an extra field would fail as well. The outer parentheses
        // are needed because the macro would otherwise split the braced list at its commas.
        QCOMPARE(body, (QJsonObject {{u"note_id"_s, u"note-1"_s}, {u"notebook_id"_s, u"nb"_s}}));
        // With the service gone the same address no longer answers, and the call has to report
        // false for that too.
        m_fake.reset();
        QVERIFY(!runTask(MindRoutingService::apply(u"note-1"_s, u"nb"_s, m_base, u"tok"_s)));
    }

    // The banner's run is the first source in list order with a record that names a recipe.
    void recipeRunOfTheFirstSource_data()
    {
        QTest::addColumn<QList<MindClient::Source>>("sources");
        QTest::addColumn<QString>("sourceID");
        QTest::addColumn<QString>("key");
        // The key joins a fixed prefix, the source id, the recipe and the run time with colons.
        // Both sources have a valid record, so this row also pins down that list order decides,
        // not the time.
        QTest::newRow("first of two") << QList {source(u"a"_s, runRecord(u"after_ready_analyze"_s, u"T1"_s)),
            source(u"b"_s, runRecord(u"after_research_briefing"_s, u"T2"_s))}
                                      << u"a"_s << u"mind-scripts-lite-dismiss:a:after_ready_analyze:T1"_s;
        // A record without a time still counts; its key simply ends in the colon.
        QTest::newRow("no time") << QList {source(u"a"_s, runRecord(u"after_ready_related"_s))} << u"a"_s
                                 << u"mind-scripts-lite-dismiss:a:after_ready_related:"_s;
        // Three sources are passed over: a has an empty recipe, b has a number for one, and c has
        // text where the record should be an object. The first usable record is d's.
        QTest::newRow("empty and mistyped recipes passed over") << QList {source(u"a"_s, runRecord(u""_s, u"T"_s)),
            source(u"b"_s, runRecord(7, u"T"_s)), source(u"c"_s, QJsonObject {{u"scripts_lite_last_run"_s, u"text"_s}}),
            source(u"d"_s, runRecord(u"r"_s, u"T"_s))} << u"d"_s << u"mind-scripts-lite-dismiss:d:r:T"_s;
        // An empty source id in this table means that no hit is expected.
        QTest::newRow("no meta") << QList {source(u"a"_s), source(u"b"_s, QJsonObject {{u"x"_s, 1}})} << QString()
                                 << QString();
    }
    void recipeRunOfTheFirstSource()
    {
        QFETCH(QList<MindClient::Source>, sources);
        QFETCH(QString, sourceID);
        const auto hit = MindScriptsLite::hit(sources);
        QCOMPARE(hit.has_value(), !sourceID.isEmpty());
        if (!hit)
            return;
        QCOMPARE(hit->sourceID, sourceID);
        QTEST(hit->key, "key");
    }

    // A dismissal is kept per source, recipe and run time: a new run of the same recipe is told
    // again, and the first source's dismissal does not move the banner to the second source.
    void recipeDismissalKeys()
    {
        // Both sources have a run to tell, so a dismissal that wrongly affected the choice would
        // show up as a move to b.
        QList sources {source(u"a"_s, runRecord(u"after_ready_analyze"_s, u"T1"_s)),
            source(u"b"_s, runRecord(u"after_research_briefing"_s, u"T2"_s))};
        const auto first = MindScriptsLite::hit(sources);
        QVERIFY(!MindScriptsLite::isDismissed(first->key));
        MindScriptsLite::dismiss(first->key);
        QVERIFY(MindScriptsLite::isDismissed(first->key));
        // hit() takes no account of dismissals. The caller has to check the key itself, and so
        // hides the banner rather than showing b's run.
        QCOMPARE(MindScriptsLite::hit(sources)->sourceID, u"a"_s);
        // Same source and recipe with a later time, T3 for T1, gives a key that has not been
        // dismissed.
        sources[0] = source(u"a"_s, runRecord(u"after_ready_analyze"_s, u"T3"_s));
        QVERIFY(!MindScriptsLite::isDismissed(MindScriptsLite::hit(sources)->key));
        // Back to the dismissed time T1 but with another recipe, which again makes a different
        // key.
        sources[0] = source(u"a"_s, runRecord(u"after_ready_related"_s, u"T1"_s));
        QVERIFY(!MindScriptsLite::isDismissed(MindScriptsLite::hit(sources)->key));

        QCOMPARE(MindScriptsLite::label(u"after_ready_analyze"_s), t(u"mind.scriptsLite.ranAnalyze"));
        QCOMPARE(MindScriptsLite::label(u"after_research_briefing"_s), t(u"mind.scriptsLite.ranBriefing"));
        // This recipe has no text of its own, so the general text is used with the raw recipe name
        // filled in.
        QCOMPARE(MindScriptsLite::label(u"after_ready_related"_s),
            AppLanguageStore::fillPlaceholders(t(u"mind.scriptsLite.ranGeneric"), {u"after_ready_related"_s}));
    }

    void uploadStripPercentages_data()
    {
        QTest::addColumn<QList<MindUploadQueueItem>>("items");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<int>("overall");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("active");
        // No rows must give 0 overall, a case where a plain average would divide by zero.
        QTest::newRow("empty") << QList<MindUploadQueueItem> {} << QList<int> {} << 0 << 0 << 0;
        // The sum 100 + 15 + 0 over three rows is 38.3, shown as 38. Pending counts as active
        // alongside uploading.
        QTest::newRow("done, uploading, pending")
            << QList {item(Status::done, 100), item(Status::uploading, 15), item(Status::pending, 0)}
            << QList {100, 15, 0} << 38 << 1 << 2;
        // 10 is raised to 55 and 99 lowered to 95. The overall figure averages the shown values,
        // (55 + 95) / 2 = 75; the raw ones would give 54.
        QTest::newRow("processing clamps to 55..95")
            << QList {item(Status::processing, 10), item(Status::processing, 99)} << QList {55, 95} << 75 << 0 << 2;
        // A retrying row follows the same limits as an uploading one: 140 becomes 100 and -5
        // becomes 0, which averages 50.
        QTest::newRow("uploading clamps to 0..100")
            << QList {item(Status::uploading, 140), item(Status::retrying, -5)} << QList {100, 0} << 50 << 0 << 2;
        // An error keeps its 40, a cancelled row shows 0 whatever it had reached, and a done row
        // shows 100 even with a raw 3. The average of 140 / 3 = 46.7 is cut to 46, not rounded,
        // and none of the three is active.
        QTest::newRow("final rows") << QList {item(Status::error, 40), item(Status::cancelled, 30),
            item(Status::done, 3)} << QList {40, 0, 100}
                                    << 46 << 1 << 0;
    }
    void uploadStripPercentages()
    {
        QFETCH(QList<MindUploadQueueItem>, items);
        QFETCH(QList<int>, shown);
        QList<int> percents;
        for (const MindUploadQueueItem &row : items)
            percents.append(row.shownPercent());
        QCOMPARE(percents, shown);
        QTEST(MindUploadQueue::overallPercent(items), "overall");
        QTEST(MindUploadQueue::doneCount(items), "done");
        QTEST(MindUploadQueue::activeCount(items), "active");
    }

    // An action counts as done only when the service answered 2xx with a result it can read.
    void quickActionOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("requests");
        QTest::newRow("done") << 200 << QJsonObject {{u"action"_s, u"summarize"_s}} << true
                              << t(u"mind.sourceActions.done") << 1;
        // The status is a success, but a reply without "action" cannot be read as a result and
        // gives the error text.
        QTest::newRow("no action in the answer")
            << 200 << QJsonObject {{u"stub"_s, true}} << true << t(u"mind.sourceActions.error") << 1;
        QTest::newRow("404") << 404 << QJsonObject {{u"error"_s, u"no source"_s}} << true
                             << t(u"mind.sourceActions.error") << 1;
        // The service would have answered with success, so the error text and the zero requests
        // come from the missing token alone.
        QTest::newRow("signed out") << 200 << QJsonObject {{u"action"_s, u"summarize"_s}} << false
                                    << t(u"mind.sourceActions.error") << 0;
    }
    void quickActionOutcome()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, reply);
        QFETCH(bool, signedIn);
        if (!signedIn)
            m_host.token.reset();
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/actions"_s, FakeResponse::json(status, reply));
        // The request asks for eli5 while the replies name summarize: the outcome depends on a
        // readable action being present, not on its matching the one asked for.
        QTEST(
            runTask(MindSourceActions::run(u"n1"_s, u"highlight"_s, u"h9"_s, MindSourceActions::Action::eli5)), "text");
        const auto sent = m_fake->requests("POST", u"/v1/mind/notebooks/n1/actions"_s);
        QTEST(int(sent.size()), "requests");
        // The signed-out row sends nothing, and first() must not be called on an empty list.
        if (!sent.isEmpty())
            QCOMPARE(sent.first().jsonBody(),
                (QJsonObject {
                    {u"target_type"_s, u"highlight"_s}, {u"target_id"_s, u"h9"_s}, {u"action"_s, u"eli5"_s}}));
    }

    // A saved insight quotes the first 4,000 characters of the trimmed answer and names the first
    // eight cited chunks; a blank answer sends nothing.
    void insightBody()
    {
        // A complete highlight, so the save can read its result. Its values are fixed and
        // unrelated to the request; the checks look at what was sent.
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/highlights"_s,
            FakeResponse::json(201,
                QJsonObject {{u"id"_s, u"h1"_s}, {u"notebook_id"_s, u"n1"_s}, {u"kind"_s, u"chat_span"_s},
                    {u"quote"_s, u"q"_s}, {u"color"_s, u"green"_s}, {u"created_from"_s, u"insight"_s},
                    {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}}));
        MindChatMessage answer;
        answer.role = MindChatMessage::Role::Assistant;
        answer.text = u" \n "_s;
        QVERIFY(!runTask(mindSaveInsight(u"n1"_s, answer)));
        QCOMPARE(m_fake->count("POST", u"/v1/mind/notebooks/n1/highlights"_s), 0);

        // Trimming leaves 5000 characters, of which 4000 are kept. Cutting before trimming would
        // leave the two leading spaces inside the limit and only 3998 x.
        answer.text = u"  "_s + QString(5000, u'x') + u"\n"_s;
        // Twelve citations exceed the limit of eight, so c8 to c11 must be missing from the note.
        // The source id is taken from the first citation, s0.
        for (int i = 0; i < 12; ++i) {
            MindChatCitation cited;
            cited.sourceID = u"s%1"_s.arg(i);
            cited.chunkID = u"c%1"_s.arg(i);
            answer.citations.append(cited);
        }
        QVERIFY(runTask(mindSaveInsight(u"n1"_s, answer)));
        QJsonObject body = m_fake->requests("POST", u"/v1/mind/notebooks/n1/highlights"_s).value(0).jsonBody();
        QCOMPARE(body.value(u"quote"_s).toString(), QString(4000, u'x'));
        QCOMPARE(body.value(u"source_id"_s).toString(), u"s0"_s);
        QCOMPARE(body.value(u"note"_s).toString(), u"citations: c0,c1,c2,c3,c4,c5,c6,c7"_s);

        // With no chunk ids left, the note field is omitted rather than sent as a bare prefix,
        // while the citations still supply the source id.
        for (MindChatCitation &cited : answer.citations)
            cited.chunkID.clear();
        QVERIFY(runTask(mindSaveInsight(u"n1"_s, answer)));
        // Index 1 is the second save that reached the service, as the blank answer above was never
        // recorded.
        body = m_fake->requests("POST", u"/v1/mind/notebooks/n1/highlights"_s).value(1).jsonBody();
        QVERIFY(!body.contains(u"note"_s));
        QCOMPARE(body.value(u"source_id"_s).toString(), u"s0"_s);

        // Signing out stops the save before any request, so the count stays at two.
        m_host.token.reset();
        QVERIFY(!runTask(mindSaveInsight(u"n1"_s, answer)));
        QCOMPARE(m_fake->count("POST", u"/v1/mind/notebooks/n1/highlights"_s), 2);
    }

    // Opening the wizard restores the notebook's saved plan with its first step marked; the
    // goal is the host's, else the plan's.
    void wizardRestoresTheSavedPlan_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("goal");
        QTest::newRow("host's goal kept") << u"My goal"_s << u"My goal"_s;
        QTest::newRow("plan's goal") << QString() << u"Saved goal"_s;
    }
    void wizardRestoresTheSavedPlan()
    {
        QFETCH(QString, initial);
        m_fake->addRoute(
            "GET", u"/v1/mind/notebooks/n1/research/plan"_s, FakeResponse::json(200, planJson(u"Saved goal"_s, 2)));
        // After the notebook id and the starting goal come the callbacks for ingested sources and
        // for closing, both left empty here.
        MindResearchWizardModel model({u"n1"_s, initial, {}, {}});
        runTask(model.appear());
        QVERIFY(model.plan());
        QTEST(model.goal(), "goal");
        QCOMPARE(model.activeStepID(), std::optional(u"st1"_s));
        // Loading has to leave the wizard idle again, or its actions would look as if they were
        // still running.
        QVERIFY(!model.busy());
        QVERIFY(!model.errorText());
    }

    // No saved plan (404), a failed load or no account: nothing shows, no message.
    void wizardWithoutSavedPlan_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("404") << 404 << true;
        QTest::newRow("500") << 500 << true;
        // The route answers 200 with a usable plan, so an empty wizard in this row can only come
        // from the missing token.
        QTest::newRow("signed out") << 200 << false;
    }
    void wizardWithoutSavedPlan()
    {
        QFETCH(int, status);
        QFETCH(bool, signedIn);
        if (!signedIn)
            m_host.token.reset();
        m_fake->addRoute(
            "GET", u"/v1/mind/notebooks/n1/research/plan"_s, FakeResponse::json(status, planJson(u"g"_s, 1)));
        MindResearchWizardModel model({u"n1"_s, {}, {}, {}});
        runTask(model.appear());
        QVERIFY(!model.plan());
        QVERIFY(!model.errorText());
        QVERIFY(model.goal().isEmpty());

        // Signed out, the actions show neither progress nor a message.
        model.setGoal(u"g"_s);
        // A goal is set by now, so in the signed-out row it is the missing account, not an empty
        // goal, that holds back the plan request.
        if (!signedIn) {
            runTask(model.runPlan());
            QVERIFY(!model.errorText());
            QCOMPARE(m_fake->count("POST", u"/v1/mind/notebooks/n1/research/plan"_s), 0);
        }
    }

    // Plan, search a step (all results picked, the step marked), a second step replaces the
    // results, a suggestion search leaves the mark, and the picked pages are ingested once.
    void wizardPlanSearchIngest()
    {
        // The wizard starts without a saved plan, so the plan checked later must come from
        // runPlan().
        m_fake->addRoute("GET", u"/v1/mind/notebooks/n1/research/plan"_s, FakeResponse::json(404, QJsonObject {}));
        m_fake->addRoute(
            "POST", u"/v1/mind/notebooks/n1/research/plan"_s, FakeResponse::json(200, planJson(u" goal "_s, 2)));
        // Answers by query text. Anything but the two step queries gets an object without
        // "results", which has to read as an empty list.
        m_fake->setHandler("POST", u"/v1/mind/notebooks/n1/research"_s, [](const RecordedRequest &request) {
            const QString query = request.jsonBody().value(u"query"_s).toString();
            if (query == u"query 1")
                return FakeResponse::json(200, hitsJson({u"https://a.example/1"_s, u"https://a.example/2"_s}));
            // One page is listed twice on purpose: the results keep all three rows, while the
            // selection is a set of URLs and holds two.
            if (query == u"query 2")
                return FakeResponse::json(
                    200, hitsJson({u"https://b.example/1"_s, u"https://b.example/1"_s, u"https://b.example/2"_s}));
            return FakeResponse::json(200, QJsonObject {{u"query"_s, query}});
        });
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/research/coverage-gap"_s,
            FakeResponse::json(200,
                QJsonObject {{u"detected"_s, true}, {u"goal"_s, u"g"_s}, {u"suggestions"_s, QJsonArray {u"more"_s}}}));
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/research/ingest"_s,
            FakeResponse::json(200, QJsonObject {{u"count"_s, 1}, {u"sources"_s, QJsonArray {sourceJson(u"s1"_s)}}}));
        // One entry is added per callback call, so a second call would show up as a second list.
        QList<QStringList> ingested;
        int closed = 0;
        MindResearchWizardModel model({u"n1"_s, {},
            [&](const QList<MindClient::Source> &sources) {
                QStringList ids;
                for (const auto &s : sources)
                    ids.append(s.id);
                ingested.append(ids);
            },
            [&] { ++closed; }});
        runTask(model.appear());
        // A goal of white space alone does not allow asking; a real one does, and is then sent
        // with its outer spaces as typed.
        model.setGoal(u"   \n"_s);
        QVERIFY(!model.canAsk());
        model.setGoal(u" goal "_s);
        QVERIFY(model.canAsk());
        runTask(model.runPlan());
        QCOMPARE(m_fake->requests("POST", u"/v1/mind/notebooks/n1/research/plan"_s).value(0).jsonBody(),
            (QJsonObject {{u"goal"_s, u" goal "_s}}));
        QCOMPARE(model.plan()->steps.size(), 2);
        QCOMPARE(model.activeStepID(), std::optional(u"st1"_s));

        runTask(model.runSearch(u"query 1"_s, u"st1"_s));
        QCOMPARE(m_fake->requests("POST", u"/v1/mind/notebooks/n1/research"_s).value(0).jsonBody(),
            (QJsonObject {{u"query"_s, u"query 1"_s}, {u"max_results"_s, 5}}));
        QCOMPARE(model.hits().size(), 2);
        // A search starts with all its results picked, so the user unticks pages instead of
        // ticking them.
        QCOMPARE(model.selected(), (QSet<QString> {u"https://a.example/1"_s, u"https://a.example/2"_s}));
        runTask(model.runSearch(u"query 2"_s, u"st2"_s));
        QCOMPARE(model.hits().size(), 3);
        QCOMPARE(model.activeStepID(), std::optional(u"st2"_s));
        // Nothing from the first step may remain picked, or pages no longer on screen would be
        // ingested.
        QCOMPARE(model.selected(), (QSet<QString> {u"https://b.example/1"_s, u"https://b.example/2"_s}));
        // Only listed results can be picked; unticking all leaves nothing to ingest.
        model.setSelected(u"https://a.example/1"_s, true);
        // With both listed pages unticked, canIngest() would still be true if the earlier pick of
        // a page from the first step had been accepted.
        model.setSelected(u"https://b.example/1"_s, false);
        model.setSelected(u"https://b.example/2"_s, false);
        QVERIFY(!model.canIngest());
        model.setSelected(u"https://b.example/1"_s, true);

        // Looking for gaps is separate from searching, so the three results have to survive it.
        runTask(model.runGap());
        QVERIFY(model.gap() && model.gap()->detected);
        QCOMPARE(model.hits().size(), 3);

        runTask(model.runIngest());
        const QJsonObject body
            = m_fake->requests("POST", u"/v1/mind/notebooks/n1/research/ingest"_s).value(0).jsonBody();
        // The page was listed twice but goes out once, and the titles hold an entry only for the
        // page picked.
        QCOMPARE(body.value(u"urls"_s).toArray(), QJsonArray {u"https://b.example/1"_s});
        QCOMPARE(body.value(u"titles"_s).toObject(),
            (QJsonObject {{u"https://b.example/1"_s, u"Title of https://b.example/1"_s}}));
        QCOMPARE(body.value(u"auto_briefing"_s).toBool(), true);
        // The host receives the sources decoded from the reply, here s1, in a single call, and the
        // wizard asks to be closed once.
        QCOMPARE(ingested, QList<QStringList> {QStringList {u"s1"_s}});
        QCOMPARE(closed, 1);
        QCOMPARE(model.hits().size(), 3);

        // A suggestion becomes the goal; its search without results leaves nothing picked and
        // the step's mark where it was.
        runTask(model.searchSuggestion(u"more"_s));
        QCOMPARE(model.goal(), u"more"_s);
        QVERIFY(model.hits().isEmpty());
        QVERIFY(model.selected().isEmpty());
        QCOMPARE(model.activeStepID(), std::optional(u"st2"_s));
    }

    // A failed request shows the service's text and keeps the rest; the next operation clears it.
    void wizardShowsAFailure()
    {
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/research/plan"_s,
            FakeResponse::json(502, QJsonObject {{u"error"_s, u"search is down"_s}}));
        // "suggestions" is left out: a reply that detects no gap has to be readable without it.
        m_fake->addRoute("POST", u"/v1/mind/notebooks/n1/research/coverage-gap"_s,
            FakeResponse::json(200, QJsonObject {{u"detected"_s, false}, {u"goal"_s, u"g"_s}}));
        MindResearchWizardModel model({u"n1"_s, u"g"_s, {}, {}});
        // appear() is not called in this test, so the goal is set directly before asking.
        model.setGoal(u"g"_s);
        runTask(model.runPlan());
        // The expected text is looked up under mind.error.service; the reply's own words, "search
        // is down", are not what is compared.
        QCOMPARE(model.errorText(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        QVERIFY(!model.busy());
        QVERIFY(!model.plan());
        runTask(model.runGap());
        // The gap request succeeded, so the message from the failed plan request must be gone.
        QVERIFY(!model.errorText());
        QVERIFY(model.gap() && !model.gap()->detected);
    }

    // The strip's load: the service's list as it comes; a failure keeps what was shown; a load
    // for an earlier source that ends late changes nothing.
    void relatedSourcesLoad()
    {
        // Builds a reply with one entry per id, in the order given, so the order of the items can
        // be checked.
        const auto related = [](const QStringList &ids) {
            QJsonArray list;
            for (const QString &id : ids)
                list.append(QJsonObject {
                    {u"source_id"_s, id}, {u"title"_s, u"T "_s + id}, {u"score"_s, 0.5}, {u"reason"_s, u"r"_s}});
            return QJsonObject {{u"source_id"_s, u"x"_s}, {u"related"_s, list}};
        };
        m_fake->addRoute("GET", u"/v1/mind/sources/a/related"_s, FakeResponse::json(200, related({u"r1"_s, u"r2"_s})));
        m_fake->addRoute("GET", u"/v1/mind/sources/b/related"_s, FakeResponse::json(500, QJsonObject {}));
        MindRelatedSources model;
        runTask(model.load(m_base, u"tok"_s, u"a"_s));
        QCOMPARE(model.items().size(), 2);
        QCOMPARE(model.items().at(1).source_id, u"r2"_s);
        // The load asks for at most six related sources.
        QCOMPARE(
            m_fake->requests("GET", u"/v1/mind/sources/a/related"_s).value(0).query.queryItemValue(u"limit"_s), u"6"_s);
        // Source b answers 500, so the two items loaded for a stay on show, and loading still has
        // to end.
        runTask(model.load(m_base, u"tok"_s, u"b"_s));
        QCOMPARE(model.items().size(), 2);
        QVERIFY(!model.loading());

        m_fake->addRoute("GET", u"/v1/mind/sources/c/related"_s, FakeResponse::json(200, related({u"c1"_s})));
        // Replies are held and the spy is connected before the load starts; otherwise the reply
        // could arrive, or the signal pass, before the test is listening.
        m_fake->holdResponses();
        QSignalSpy held(m_fake.get(), &FakeService::responseHeld);
        // A QCoro task starts running when it is called, so the request is already on its way here
        // without being awaited.
        QCoro::Task<void> late = model.load(m_base, u"tok"_s, u"c"_s);
        // Waits until the service is holding the reply, so that the cancel falls in the middle of
        // a request.
        QVERIFY(held.wait());
        // Takes effect at once: loading ends here, while the request itself is still open.
        model.cancel();
        QVERIFY(!model.loading());
        // The list shown is not that source's: the strip asks again when it comes back.
        QVERIFY(model.sourceID().isEmpty());
        m_fake->releaseHeld();
        // The task is run to its end while the model still exists, since the coroutine belongs to
        // a call on that local object. Tasks can only be moved, not copied.
        runTask(std::move(late));
        // Source c's reply has one item, so two items show that the late answer was dropped.
        QCOMPARE(model.items().size(), 2);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file, so
// its generated meta-object code has to be compiled in this same unit.
MURMELA_TEST_MAIN(TestMindIngestSecond)
#include "tst_mindingestsecond.moc"
