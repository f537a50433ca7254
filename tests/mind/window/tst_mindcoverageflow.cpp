/*
 * Exercises what follows an answer that reports a gap in the notebook's sources. The automatic
 * flow searches with the query proposed in the answer, picks some of the hits, ingests them, polls
 * until the new sources settle and asks the question once more. The user can also search and
 * ingest by hand, where the picking and the polling are left out. The fake service replays the
 * steps and counts the requests; responses added for one address are used in turn and the last one
 * repeats. Time comes from the fixture's clock, so waiting costs no real seconds.
 */
#include <QtTest>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/window/MindWindowModel.h"
#include "support/TestMain.h"
#include "mind/MindWindowFixture.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

const QString kNotebook = u"/v1/mind/notebooks/A"_s;

// Wraps bare addresses as search hits for the picker. The titles differ from each other, but the
// expected picks depend on the addresses alone.
QList<MindClient::ResearchHit> hitsOf(const QStringList &urls)
{
    QList<MindClient::ResearchHit> hits;
    for (const QString &url : urls)
        hits.append({url, u"Title of "_s + url, std::nullopt, std::nullopt});
    return hits;
}

QJsonObject hitJson(const QString &url)
{
    return {{u"url"_s, url}, {u"title"_s, u"Listing"_s}};
}

// Builds a stream's closing event with the two fields that steer the flow. The default query is
// padded with spaces so that the search request can show that it was trimmed; a query of spaces
// alone counts as no proposal.
QByteArray answerEvent(bool gap, const QString &query = u" used cars "_s)
{
    QJsonObject answer {{u"answer"_s, u"Not in the sources"_s}, {u"message_id"_s, u""_s}, {u"coverage_gap"_s, gap},
        {u"find_sources_query"_s, query}};
    return "data: " + QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

} // namespace

class TestMindCoverageFlow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Marketplace hits come first. Car listings on one known host are a fallback for when no
    // marketplace matches, and any other hit is left to the user.
    void automaticPick_data()
    {
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QStringList>("marketplaces");
        QTest::addColumn<QStringList>("picked");

        const QStringList market {u"https://shop.example/a"_s, u"https://shop.example/b"_s, u"https://shop.example/c"_s,
            u"https://shop.example/d"_s, u"https://shop.example/e"_s};
        const QString car1 = u"https://www.avito.ru/moskva/avtomobili/bmw_1"_s;
        const QString car2 = u"https://www.avito.ru/kazan/avtomobili/lada_2"_s;
        const QString car3 = u"https://www.avito.ru/omsk/avtomobili/kia_3"_s;
        const QString news = u"https://news.example/cars"_s;
        // The slash at the end of the marketplace does not prevent a match, and all five matching
        // hits are taken: the limit of two belongs to the car listings. The news page in front is
        // passed over.
        QTest::newRow("marketplace with a trailing slash, all five")
            << (QStringList {news} + market) << QStringList {u"https://shop.example/"_s} << market;
        // A marketplace may be given without a scheme; "shop.example" is found inside
        // "m.shop.example", so a subdomain qualifies too.
        QTest::newRow("marketplace as a part of the address")
            << QStringList {news, u"https://m.shop.example/x"_s} << QStringList {u"shop.example"_s}
            << QStringList {u"https://m.shop.example/x"_s};
        // The listing under kvartiry is on the right host but in another section and is skipped.
        // car1 and car2 fill the two places, so car3 is left out.
        QTest::newRow("no marketplace: the first two car listings")
            << QStringList {news, car1, u"https://www.avito.ru/moskva/kvartiry/9"_s, car2, car3} << QStringList()
            << QStringList {car1, car2};
        // A configured marketplace that matches nothing does not block the fallback.
        QTest::newRow("no marketplace hit: car listings instead")
            << QStringList {car1, news} << QStringList {u"https://shop.example"_s} << QStringList {car1};
        // Capital letters in the host are enough to miss the car listings, so the result is empty.
        QTest::newRow("the host is matched case by case")
            << QStringList {u"https://www.AVITO.ru/moskva/avtomobili/bmw"_s} << QStringList() << QStringList();
        // An empty pick is a valid result; the flow then has nothing to ingest and ends after the
        // search.
        QTest::newRow("nothing qualifies") << QStringList {news} << QStringList() << QStringList();
    }

    void automaticPick()
    {
        QFETCH(QStringList, hits);
        QFETCH(QStringList, marketplaces);
        QFETCH(QStringList, picked);
        QCOMPARE(MindWindowModel::pickAutoIngestUrls(hitsOf(hits), marketplaces), picked);
    }

    // The source waited for is never listed, so the time limit is what ends the wait. Without it
    // the flow would poll forever and the model would stay busy.
    void theWaitGivesUpAfterNinetySeconds()
    {
        MindWindowFixture f;
        f.route(u"A"_s, {}, {});
        f.fake.addRoute("GET", kNotebook + u"/sources"_s,
            MindWindowFixture::items({MindWindowFixture::source(u"A"_s, u"other"_s, u"processing"_s)}));
        auto model = f.openModel(u"A"_s);
        const QDateTime start = f.clock.now();

        runTask(model->waitForSourcesReady(u"A"_s, {u"never"_s, QString()}));

        // The comparison is exact because the clock moves by the model's own sleeps.
        QCOMPARE(f.clock.now(), start.addSecs(90));
        // 45 listings over 90 seconds make one every two seconds. The first comes at once, before
        // any sleep.
        QCOMPARE(f.fake.count("GET", kNotebook + u"/sources"_s), 45);
        // The notebook opened without sources, so this one came from the polling: each listing
        // updates the model even if the wait fails.
        QCOMPARE(model->sources().first().id, u"other"_s);
    }

    void aGapIsClosedAndTheQuestionAskedOnce_data()
    {
        QTest::addColumn<bool>("ingestFails");
        QTest::newRow("sources added") << false;
        // Then the wait covers all of the notebook's sources, and the question is still asked.
        QTest::newRow("the ingest fails") << true;
    }

    void aGapIsClosedAndTheQuestionAskedOnce()
    {
        QFETCH(bool, ingestFails);
        MindWindowFixture f;
        f.route(u"A"_s, {}, {});
        // Both answers report a gap: the repeated question must not start a second flow.
        f.fake.addRoute("POST", kNotebook + u"/chat"_s, FakeResponse::events({answerEvent(true)}));
        // Of the two hits, the automatic pick accepts the car listing alone, which the ingest
        // request below confirms.
        f.fake.addRoute("POST", kNotebook + u"/research"_s,
            FakeResponse::json(200,
                QJsonObject {{u"query"_s, u"used cars"_s},
                    {u"results"_s,
                        QJsonArray {hitJson(u"https://news.example/x"_s),
                            hitJson(u"https://www.avito.ru/moskva/avtomobili/bmw_1"_s)}}}));
        f.fake.addRoute("POST", kNotebook + u"/research/ingest"_s,
            ingestFails
                ? FakeResponse::json(500, QJsonObject {{u"error"_s, u"down"_s}})
                : FakeResponse::json(200,
                    QJsonObject {{u"count"_s, 1},
                        {u"sources"_s, QJsonArray {MindWindowFixture::source(u"A"_s, u"s1"_s, u"processing"_s)}}}));
        // The first listing shows s1 still processing and the second shows it failed. A failed
        // source counts as settled, otherwise the wait would run on to its time limit.
        const QString listing = kNotebook + u"/sources"_s;
        f.fake.addRoute(
            "GET", listing, MindWindowFixture::items({MindWindowFixture::source(u"A"_s, u"s1"_s, u"processing"_s)}));
        f.fake.addRoute(
            "GET", listing, MindWindowFixture::items({MindWindowFixture::source(u"A"_s, u"s1"_s, u"failed"_s)}));
        auto model = f.openModel(u"A"_s);
        // Records the flow's captions in order, with "-" for no step. Several change signals can
        // carry the same caption, so a repeat of the last entry is dropped.
        QStringList captions;
        connect(model.get(), &MindWindowModel::changed, this, [&] {
            const QString caption = model->chatState().autoFlowStep.value_or(u"-"_s);
            if (captions.isEmpty() || captions.last() != caption)
                captions.append(caption);
        });
        model->setChatInput(u"Which car?"_s);

        // The send does not return until the whole flow, with the repeated question, is over.
        runTask(model->sendChat(u"A"_s));

        QCOMPARE(f.fake.count("POST", kNotebook + u"/chat"_s), 2);
        QCOMPARE(f.fake.count("POST", kNotebook + u"/research"_s), 1);
        // The proposal was " used cars " and arrives trimmed.
        QCOMPARE(f.fake.requests("POST", kNotebook + u"/research"_s).first().jsonBody().value(u"query"_s).toString(),
            u"used cars"_s);
        const QJsonObject ingest = f.fake.requests("POST", kNotebook + u"/research/ingest"_s).first().jsonBody();
        QCOMPARE(ingest.value(u"urls"_s).toArray(), QJsonArray {u"https://www.avito.ru/moskva/avtomobili/bmw_1"_s});
        // One listing, one sleep, a second listing: the wait ends as soon as s1 has settled. The
        // numbers are the same when the ingest failed, since s1 is then watched as one of the
        // notebook's sources.
        QCOMPARE(f.fake.count("GET", listing), 2);
        QCOMPARE(f.clock.sleeps, 1);
        QCOMPARE(f.fake.requests("POST", kNotebook + u"/chat"_s).last().jsonBody().value(u"message"_s).toString(),
            u"Which car?"_s);
        // Looks the captions up by key, so the expected list holds in whatever language the texts
        // are loaded.
        const auto t = [](const char16_t *key) { return AppLanguageStore::shared().t(key); };
        QCOMPARE(captions,
            (QStringList {u"-"_s, t(u"mind.chat.autoFlowSearch"), t(u"mind.chat.autoFlowIngest"),
                t(u"mind.chat.autoFlowWait"), t(u"mind.chat.autoFlowReask"), u"-"_s}));
        // The repeated question's own gap stays for the user; nothing runs any more.
        QVERIFY(model->chatState().coverageGap);
        // The optional is spelled out because QCOMPARE needs the same type on both sides.
        QCOMPARE(model->chatState().pendingReAsk, std::optional(u"Which car?"_s));
        QVERIFY(model->chatState().researchHits.isEmpty());
        QVERIFY(!model->busy());
        QVERIFY(!model->chatSendInFlight());
        QVERIFY(!model->errorMessage().has_value());
    }

    // Covers the path by hand: search, change the selection, ingest. With a question pending, the
    // ingest asks it again without waiting for the sources; with none, it asks nothing.
    void theManualIngestAsksThePendingQuestionAtOnce_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::newRow("a question pending") << true;
        QTest::newRow("none pending") << false;
    }

    void theManualIngestAsksThePendingQuestionAtOnce()
    {
        QFETCH(bool, pending);
        MindWindowFixture f;
        f.route(u"A"_s, {}, {});
        const QString chat = kNotebook + u"/chat"_s;
        // A gap without a proposed query starts no flow.
        f.fake.addRoute("POST", chat, FakeResponse::events({answerEvent(pending, u"  "_s)}));
        // The repeated question gets an answer without a gap, so nothing is left pending
        // afterwards in either row.
        f.fake.addRoute("POST", chat, FakeResponse::events({answerEvent(false)}));
        const QString one = u"https://one.example/"_s;
        const QString two = u"https://two.example/"_s;
        const QString three = u"https://three.example/"_s;
        f.fake.addRoute("POST", kNotebook + u"/research"_s,
            FakeResponse::json(200,
                QJsonObject {{u"query"_s, u"q"_s},
                    {u"results"_s,
                        QJsonArray {QJsonObject {{u"url"_s, one}, {u"title"_s, u"One"_s}},
                            QJsonObject {{u"url"_s, two}, {u"title"_s, u"Two"_s}},
                            QJsonObject {{u"url"_s, three}, {u"title"_s, u""_s}}}}}));
        f.fake.addRoute("POST", kNotebook + u"/research/ingest"_s,
            FakeResponse::json(200,
                QJsonObject {{u"count"_s, 1},
                    {u"sources"_s, QJsonArray {MindWindowFixture::source(u"A"_s, u"s1"_s, u"processing"_s)}}}));
        auto model = f.openModel(u"A"_s);
        model->setChatInput(u"Which car?"_s);
        runTask(model->sendChat(u"A"_s));
        QCOMPARE(model->chatState().pendingReAsk.has_value(), pending);
        // The gap alone did not start a search, as there was no query to search with.
        QCOMPARE(f.fake.count("POST", kNotebook + u"/research"_s), 0);

        // No proposal and an empty composer: the last question is searched.
        runTask(model->findSourcesFromChat(u"A"_s));
        QCOMPARE(f.fake.requests("POST", kNotebook + u"/research"_s).first().jsonBody().value(u"query"_s).toString(),
            u"Which car?"_s);
        QCOMPARE(model->chatState().researchHits.size(), 3);
        // All the hits start out selected; the user takes away what is not wanted.
        QCOMPARE(model->chatState().researchSelected, (QSet<QString> {one, two, three}));
        // A search by hand shows no flow caption and, as the next check says, stops before the
        // ingest.
        QVERIFY(!model->chatState().autoFlowStep.has_value());
        QCOMPARE(f.fake.count("POST", kNotebook + u"/research/ingest"_s), 0);

        model->setResearchSelected({one, three});
        runTask(model->ingestResearchHits(u"A"_s));
        const QJsonObject ingest = f.fake.requests("POST", kNotebook + u"/research/ingest"_s).first().jsonBody();
        // The selection is a set and has no order, but the request lists the addresses in the
        // order of the hits.
        QCOMPARE(ingest.value(u"urls"_s).toArray(), (QJsonArray {one, three}));
        // The third hit has an empty title, so its address is sent without an entry here.
        QCOMPARE(ingest.value(u"titles"_s).toObject(), (QJsonObject {{one, u"One"_s}}));
        // Two questions when one was pending, the second being the repeat; otherwise just the
        // first.
        QCOMPARE(f.fake.count("POST", chat), pending ? 2 : 1);
        // No listing was fetched although s1 is still processing, so the question did not wait for
        // it.
        QCOMPARE(f.fake.count("GET", kNotebook + u"/sources"_s), 0);
        QVERIFY(!model->chatState().pendingReAsk.has_value());
        QVERIFY(model->chatState().researchHits.isEmpty());
        QVERIFY(!model->busy());
    }

    // The panes' record: a plain send of the input with the automatic search allowed, and a search
    // that neither ingests nor asks again.
    void thePanesCallbacksSendPlainlyAndSearchWithoutIngesting()
    {
        MindWindowFixture f;
        f.route(u"A"_s, {}, {});
        const QString chat = kNotebook + u"/chat"_s;
        const QString research = kNotebook + u"/research"_s;
        f.fake.addRoute("POST", chat, FakeResponse::events({answerEvent(true)}));
        // The single hit is a news page, which the automatic pick refuses. The flow after the send
        // therefore ends with the search, and no ingest or second question follows.
        f.fake.addRoute("POST", research,
            FakeResponse::json(200,
                QJsonObject {
                    {u"query"_s, u"used cars"_s}, {u"results"_s, QJsonArray {hitJson(u"https://news.example/x"_s)}}}));
        auto model = f.openModel(u"A"_s);
        // Taken before the input is set: the callback gets just the notebook and reads the
        // composer's text when it is called.
        const MindDetailPaneCallbacks callbacks = model->mindDetailCallbacks();
        model->setChatInput(u"Which car?"_s);

        runTask(callbacks.sendChat(u"A"_s));
        QCOMPARE(f.fake.count("POST", chat), 1);
        QCOMPARE(f.fake.requests("POST", chat).first().jsonBody().value(u"message"_s).toString(), u"Which car?"_s);
        QCOMPARE(f.fake.count("POST", research), 1);

        runTask(callbacks.findSourcesFromChat(u"A"_s));
        // The second search comes from the callback; the first was the automatic one. The hit is
        // now offered to the user, while the counts of ingests and questions stay where they were.
        QCOMPARE(f.fake.count("POST", research), 2);
        QCOMPARE(model->chatState().researchHits.size(), 1);
        QCOMPARE(f.fake.count("POST", kNotebook + u"/research/ingest"_s), 0);
        QCOMPARE(f.fake.count("POST", chat), 1);
        QVERIFY(!model->busy());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindCoverageFlow)
#include "tst_mindcoverageflow.moc"
