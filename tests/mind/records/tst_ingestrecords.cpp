/*
 * Checks the JSON of records that bring material in: imported notes, transcripts, watches, feeds,
 * polls and site analyses. Valid and spoiled texts go through decode and encode by way of a map
 * from type name to coder. Request bodies, some built by factory functions that tidy their input,
 * are compared byte for byte. The last slot exercises the values derived from decoded records,
 * such as a watch's run state or a feed's shown title, by changing one member at a time and asking
 * again.
 */
#include <QtTest>

#include "mind/records/FeedRecords.h"
#include "mind/records/ImportRecords.h"
#include "mind/records/MindAPIItemList.h"
#include "mind/records/SiteRecords.h"
#include "mind/records/WatchRecords.h"
#include "support/TestMain.h"

#include "RecordRows.h"

using namespace murmela;
using namespace murmela::MindClient;
using murmela::test::reencode;
using murmela::test::row;
using murmela::test::withMember;

namespace {

// The word true stands here once, so a row can replace it and touch enabled alone. A second true
// value would be altered along with it.
const QByteArray kWatch = R"({"id":"w","notebook_id":"n","watch_kind":"folder","target_uri":"folder:local:/d",)"
                          R"("cadence":"daily","enabled":true,"last_status":"","created_at":"c","updated_at":"u"})";
// Has no title, which the readers slot relies on to see the feed's address shown in its place.
const QByteArray kFeed
    = R"({"id":"f","notebook_id":"n","feed_url":"feed.example/rss","enabled":false,"created_at":"c","updated_at":"u"})";
const QByteArray kPage = R"({"url":"a","title":"A","source":"sitemap","page_type":"article","quality_hint":0.7,)"
                         R"("selected":true})";
// Built from kPage, so it has to stay below it: constants in one file are initialized from top to
// bottom. It holds two true values, sitemap_found and the page's selected, which is why rows
// replace the key together with its value.
const QByteArray kAnalysis
    = R"({"base":"site.example","host":"site.example","phase":"done","sitemap_found":true,"pages":[)" + kPage
    + R"(],"discovered":12,"max_ingest":50})";

// Notion pages and feeds use the generic envelope, while the two watch lists have response types
// of their own with a stricter rule for a missing items key.
const QMap<QString, test::Reencode> kIngestCoders {
    {QStringLiteral("NotionPages"), &reencode<MindAPIItemList<NotionPage>>},
    {QStringLiteral("YouTubeTranscriptResponse"), &reencode<YouTubeTranscriptResponse>},
    {QStringLiteral("SourceWatch"), &reencode<SourceWatch>},
    {QStringLiteral("NotebookWatchesResponse"), &reencode<NotebookWatchesResponse>},
    {QStringLiteral("WatchesResponse"), &reencode<WatchesResponse>},
    {QStringLiteral("Feeds"), &reencode<MindAPIItemList<RSSFeed>>},
    {QStringLiteral("PollRSSFeedResponse"), &reencode<PollRSSFeedResponse>},
    {QStringLiteral("PollPodcastResponse"), &reencode<PollPodcastResponse>},
    {QStringLiteral("SiteAnalyzeResult"), &reencode<SiteAnalyzeResult>},
    {QStringLiteral("SiteIngestResponse"), &reencode<SiteIngestResponse>}};

} // namespace

// The first two tests are driven by tables. readers is not, since its steps build on one another
// by changing the same record.
class TestIngestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrips_data()
    {
        test::addRoundTripColumns();
        row("notion pages", "NotionPages", R"({"items":[{"id":"p","title":"T"},{"id":"q","title":"U","url":"u"}]})");
        row("notion page without title", "NotionPages", R"({"items":[{"id":"p"}]})", "");
        row("transcript, no segments", "YouTubeTranscriptResponse", R"({"video_id":"v","text":"","segments":[]})");
        // A start may be fractional or whole. The whole 3 comes back as 3 in JSON, although the
        // segment's identity spells it 3.0.
        row("transcript", "YouTubeTranscriptResponse",
            R"({"video_id":"v","text":"t","segments":[{"start_sec":75.5,"text":"Hello world"},{"start_sec":3,"text":"Hi"}]})");
        row("transcript segment without start", "YouTubeTranscriptResponse",
            R"({"video_id":"v","text":"t","segments":[{"text":"Hi"}]})", "");
        row("watch, required only", "SourceWatch", kWatch);
        // meta is free-form JSON, so the null nested inside it is kept, unlike a null in an
        // optional key of the record itself, which disappears. last_run_at keeps its half second.
        row("watch, every key", "SourceWatch",
            withMember(
                kWatch, R"("meta":{"k":[1,{"z":null}]},"last_run_at":"2024-05-01T09:30:00.5Z","last_error":"e")"));
        row("watch, null cadence", "SourceWatch", QByteArray(kWatch).replace("\"daily\"", "null"), "");
        // Quoting the value makes it text, and the text "true" is not taken for a boolean.
        row("watch, text enabled", "SourceWatch", QByteArray(kWatch).replace("true", "\"true\""), "");
        row("notebook watches, none", "NotebookWatchesResponse", R"({"items":[]})");
        // The items key is required here, whereas decodeItemList reads a missing one as an empty
        // list.
        row("notebook watches, key missing", "NotebookWatchesResponse", "{}", "");
        row("watches", "WatchesResponse", "{\"items\":[" + kWatch + "]}");
        row("watches with one lacking last_status", "WatchesResponse",
            "{\"items\":[" + QByteArray(kWatch).replace("last_status", "status") + "]}", "");
        // The raw string needs the x delimiter because its content holds a closing parenthesis
        // followed by a quote, in (podcast)", which would end a plain R"( literal early.
        row("feeds", "Feeds", "{\"items\":[" + kFeed + "," + withMember(kFeed, R"x("title":"Talk (podcast)")x") + "]}");
        // The key is renamed to "on", so the value is still there but under a name the record does
        // not know.
        row("feed without enabled", "Feeds", "{\"items\":[" + QByteArray(kFeed).replace("enabled", "on") + "]}", "");
        row("poll, zero", "PollRSSFeedResponse", R"({"ingested":0})");
        // 2^53 + 1 has to come back digit for digit, which a count held as a double could not do.
        row("podcast poll", "PollPodcastResponse", R"({"ingested":9007199254740993})");
        row("poll, fraction", "PollRSSFeedResponse", R"({"ingested":1.5})", "");
        row("poll, missing", "PollPodcastResponse", "{}", "");
        row("analysis", "SiteAnalyzeResult", kAnalysis);
        // One replacement both adds word_estimate and turns the selection off, so a false
        // selection is covered too.
        row("analysis, page with estimate", "SiteAnalyzeResult",
            QByteArray(kAnalysis).replace("\"selected\":true", "\"word_estimate\":900,\"selected\":false"));
        // The trailing comma is removed with the member; otherwise the text would fail as
        // malformed JSON and not for the missing key.
        row("analysis, page without quality", "SiteAnalyzeResult",
            QByteArray(kAnalysis).replace("\"quality_hint\":0.7,", ""), "");
        row("analysis, page with null selection", "SiteAnalyzeResult",
            QByteArray(kAnalysis).replace("\"selected\":true", "\"selected\":null"), "");
        // A zero count is a valid answer, and both the analysis and the items may be absent.
        row("ingest, count only", "SiteIngestResponse", R"({"count":0})");
        row("ingest, every key", "SiteIngestResponse",
            "{\"count\":1,\"analysis\":" + kAnalysis
                + R"(,"items":[{"id":"s","notebook_id":"n","type":"url","title":"T","status":"pending",)"
                  R"("created_at":"c","updated_at":"u"}]})");
        row("ingest without count", "SiteIngestResponse", "{\"analysis\":" + kAnalysis + "}", "");
    }

    void roundTrips() { test::checkRoundTrip(kIngestCoders); }

    void requestBodies_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        // The empty braces in first place leave the note's id unset, so no id key is written.
        QTest::newRow("apple note without id")
            << encodeRecordText(ImportAppleNotesBody {{AppleNotesItem {{}, QStringLiteral("T"), QStringLiteral("B")}}})
            << QByteArray(R"({"items":[{"body":"B","title":"T"}]})");
        // An empty file list is written as [], not left out.
        QTest::newRow("no vault files") << encodeRecordText(ImportObsidianFilesBody {})
                                        << QByteArray(R"({"files":[]})");
        // forFolder drops the trailing slash, puts folder:local: in front and fills in the daily
        // cadence: /data/Research/ becomes folder:local:/data/Research.
        QTest::newRow("folder watch") << encodeRecordText(
            CreateSourceWatchBody::forFolder(QStringLiteral("/data/Research/")))
                                      << QByteArray(R"({"cadence":"daily","target_uri":"folder:local:/data/Research",)"
                                                    R"("watch_kind":"folder"})");
        // from() strips the leading space and the trailing line break.
        QTest::newRow("analyze, typed with a line break")
            << encodeRecordText(AnalyzeSiteBody::from(QStringLiteral(" site.example\n")))
            << QByteArray(R"({"base_url":"site.example"})");
        // The page is duplicated and its copy renamed, so the analysis holds the pages a and b, in
        // that order.
        SiteAnalyzeResult analysis = decodeRecord<SiteAnalyzeResult>(kAnalysis);
        analysis.pages.append(analysis.pages.first());
        analysis.pages.last().url = QStringLiteral("b");
        // The choice is passed as b, a but written as a, b: the analysis decides the order of the
        // addresses, not the caller.
        QTest::newRow("ingest in the analysis's order")
            << encodeRecordText(IngestSiteBody::from(analysis, {QStringLiteral("b"), QStringLiteral("a")}))
            << QByteArray(R"({"base_url":"site.example","skip_analyze":true,"urls":["a","b"]})");
    }

    void requestBodies()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QCOMPARE(written, expected);
    }

    void readers()
    {
        const auto transcript = decodeRecord<YouTubeTranscriptResponse>(QByteArray(
            R"({"video_id":"v","text":"t","segments":[{"start_sec":75.5,"text":"Hello world"},{"start_sec":3,"text":"Hi"}]})"));
        // The identity joins the start, a dash and the first eight characters of the text, so
        // "Hello world" is cut to "Hello wo". A shorter text, like "Hi" below, is used whole.
        QCOMPARE(transcript.segments.at(0).identity(), QStringLiteral("75.5-Hello wo"));
        QCOMPARE(transcript.segments.at(1).identity(), QStringLiteral("3.0-Hi"));

        SourceWatch watch = decodeRecord<SourceWatch>(kWatch);
        QVERIFY(watch.isFolderWatch());
        QCOMPARE(watch.runState(), SourceWatch::RunState::Pending);
        watch.last_status = QStringLiteral("OK");
        QCOMPARE(watch.runState(), SourceWatch::RunState::Ok);
        watch.last_status = QStringLiteral("paused");
        // "paused" has no state of its own and falls back to Pending, replacing the Ok reached
        // just before.
        QCOMPARE(watch.runState(), SourceWatch::RunState::Pending);
        watch.watch_kind = QStringLiteral("Folder");
        // The kind is compared with regard to case, so "Folder" is not a folder watch.
        QVERIFY(!watch.isFolderWatch());

        RSSFeed feed = decodeRecord<RSSFeed>(kFeed);
        QCOMPARE(feed.shownTitle(), feed.feed_url);
        QVERIFY(!feed.isPodcast());
        feed.title = QString();
        // A title that is set but blank counts like a missing one, and the address is shown.
        QCOMPARE(feed.shownTitle(), feed.feed_url);
        feed.title = QStringLiteral("Talk (Podcast)");
        // The podcast mark in the title is case-sensitive: "(Podcast)" does not count, "(podcast)"
        // does.
        QVERIFY(!feed.isPodcast());
        feed.title = QStringLiteral("Talk (podcast)");
        QVERIFY(feed.isPodcast());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestIngestRecords)
#include "tst_ingestrecords.moc"
