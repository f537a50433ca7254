/*
 * Checks decoding and writing for sources and research results, and the bodies of research
 * requests. Table rows name a type and its JSON, and a shared map supplies the function that
 * decodes and re-encodes it. Two more tests look past the round trip: one at the kinds of the
 * free-form values under a source's meta key, the other at the exact bytes of the request bodies.
 * Nearly all source rows derive from one sample by adding or replacing a member.
 */
#include <QtTest>

#include "mind/records/ResearchRecords.h"
#include "mind/records/SourceRecords.h"
#include "support/TestMain.h"

#include "RecordRows.h"

using namespace murmela;
using namespace murmela::MindClient;
using murmela::test::reencode;
using murmela::test::row;

namespace {

// Contains just the seven required keys. The capitals in "URL" and "Ready" matter: they show that
// decoding doesn't normalise case.
const QByteArray kSource = R"({"id":"s1","notebook_id":"n1","type":"URL","title":"Page","status":"Ready",)"
                           R"("created_at":"c","updated_at":"u"})";

// A row whose type name has no entry here has no coder to run, so add both together.
const QMap<QString, test::Reencode> kSourceCoders {{QStringLiteral("Source"), &reencode<Source>},
    {QStringLiteral("SourceBodyResponse"), &reencode<SourceBodyResponse>},
    {QStringLiteral("AutoTagSourceWrap"), &reencode<AutoTagSourceWrap>},
    {QStringLiteral("ResearchPlan"), &reencode<ResearchPlan>},
    {QStringLiteral("ResearchSearchResponse"), &reencode<ResearchSearchResponse>},
    {QStringLiteral("ResearchIngestResponse"), &reencode<ResearchIngestResponse>},
    {QStringLiteral("CoverageGapReflect"), &reencode<CoverageGapReflect>}};

} // namespace

class TestSourceRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrips_data()
    {
        test::addRoundTripColumns();
        row("source, required only", "Source", kSource);
        // Inside meta, nulls are data and stay, as "at" and "gone" show, and text such as "71.9"
        // stays text. The next row shows the opposite rule for the source's own optionals, where
        // null means absent.
        row("source, every key, meta kept as sent", "Source",
            test::withMember(kSource,
                R"("error_message":"e","chunk_count":12,"meta":{"quality_score":"71.9","duplicate_dismissed":true,)"
                R"("scripts_lite_last_run":{"recipe":"r","at":null},"list":[1,null,{"x":[]}],"gone":null})"));
        row("source, null optionals", "Source",
            test::withMember(kSource, R"("error_message":null,"chunk_count":null,"meta":null)"), kSource);
        const char *const requiredKeys[] = {"id", "notebook_id", "type", "title", "status", "created_at", "updated_at"};
        // Adds one row per required key, in which that key alone is unusable.
        for (const char *key : requiredKeys) {
            QByteArray without = kSource;
            // Renames the key instead of cutting the member out, which keeps the JSON valid. The
            // opening quote is part of the search text, so looking for "id": doesn't also hit
            // "notebook_id":. For id, the result starts with "other_id":"s1".
            without.replace(QByteArray("\"") + key + "\":", "\"other_" + QByteArray(key) + "\":");
            QTest::newRow(qPrintable(QStringLiteral("source without %1").arg(QLatin1String(key))))
                << QStringLiteral("Source") << without << QByteArray();
        }
        // replace() changes the array it is called on, so it works on a copy of the constant. The
        // result has "status":null, which counts as no value for a required key.
        row("source with null status", "Source", QByteArray(kSource).replace(R"("Ready")", "null"), "");
        row("source with text chunk count", "Source", test::withMember(kSource, R"("chunk_count":"5")"), "");
        // meta must be an object; an empty array is refused, not taken for an empty object.
        row("source with meta as array", "Source", test::withMember(kSource, R"("meta":[])"), "");
        row("body", "SourceBodyResponse", R"({"source_id":"s","body":"","updated_at":"u"})");
        row("body without updated_at", "SourceBodyResponse", R"({"source_id":"s","body":"b"})", "");
        row("tags, none", "AutoTagSourceWrap", R"({"tags":[]})");
        row("tags in order", "AutoTagSourceWrap", R"({"tags":["b","a"]})");
        row("tags missing", "AutoTagSourceWrap", "{}", "");
        // The steps key is required even when there are no steps: the row after this one accepts
        // an empty array.
        row("plan without steps key", "ResearchPlan", R"({"goal":"g"})", "");
        row("plan, empty steps", "ResearchPlan", R"({"goal":"g","steps":[]})");
        row("plan, every key", "ResearchPlan",
            R"({"goal":"g","summary":"s","steps":[{"id":"1","query":"q","rationale":"r"},{"id":"2","query":"q2"}],)"
            R"("heuristic":true})");
        row("plan whose step lacks query", "ResearchPlan", R"({"goal":"g","steps":[{"id":"1"}]})", "");
        // Here an absent list stays absent, whereas the query is required.
        row("search without results", "ResearchSearchResponse", R"({"query":"q"})");
        // Results are not merged by url: both entries come back, in order.
        row("search, same url twice", "ResearchSearchResponse",
            R"({"query":"q","results":[{"url":"u","title":"a","snippet":"s","score":3},{"url":"u","title":"b"}]})");
        row("search without query", "ResearchSearchResponse", R"({"results":[]})", "");
        // The count is required and not worked out from the sources, although one source is
        // present. The reverse, a count without sources, decodes.
        row("ingest without count", "ResearchIngestResponse", "{\"sources\":[" + kSource + "]}", "");
        row("ingest without sources", "ResearchIngestResponse", R"({"count":0})");
        row("ingest, every key", "ResearchIngestResponse", "{\"count\":1,\"sources\":[" + kSource + "]}");
        row("gap without detected", "CoverageGapReflect", R"({"goal":"g"})", "");
        row("gap, two keys", "CoverageGapReflect", R"({"detected":false,"goal":"g"})");
        row("gap, every key", "CoverageGapReflect",
            R"({"detected":true,"goal":"g","missing_themes":["m"],"suggestions":["s"],"coverage_reason":"r",)"
            R"("source_count":3})");
    }

    void roundTrips() { test::checkRoundTrip(kSourceCoders); }

    // Looks at the decoded meta values one by one, to show that the text "71.9" is not turned into
    // a number and that a null member is kept.
    void metaMembersKeepTheirKinds()
    {
        const auto source
            = decodeRecord<Source>(test::withMember(kSource, R"("meta":{"q":"71.9","d":true,"n":null,"x":5})"));
        // Dereferencing needs a meta that is set, which the input above ensures.
        const QMap<QString, JSONValue> meta = *source.meta;
        QCOMPARE(meta.value(QStringLiteral("q")).string(), std::optional<QString>(QStringLiteral("71.9")));
        QCOMPARE(meta.value(QStringLiteral("d")).boolean(), std::optional<bool>(true));
        // QMap::value() gives a default-constructed value for an unknown key, so contains() is
        // needed to show that the null came from the input.
        QVERIFY(meta.contains(QStringLiteral("n")) && meta.value(QStringLiteral("n")).isNull());
        QCOMPARE(meta.value(QStringLiteral("x")).number(), std::optional<double>(5.0));
        // Case is kept as sent; readers decide what it means.
        QCOMPARE(source.status, QStringLiteral("Ready"));
    }

    void researchBodiesWriteEveryKey_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        // An empty title map is still written, as {}. Request bodies here leave no key out, in
        // contrast to optional members of records.
        QTest::newRow("ingest, no titles")
            << encodeRecordText(ResearchIngestBody {{QStringLiteral("site-a")}, {}, false})
            << QByteArray(R"({"auto_briefing":false,"titles":{},"urls":["site-a"]})");
        // A null QString as a title is written as "", not as null; the gap row below checks the
        // same for a goal.
        QTest::newRow("ingest with titles") << encodeRecordText(
            ResearchIngestBody {{QStringLiteral("site-a")}, {{QStringLiteral("site-a"), QString()}}, true})
                                            << QByteArray(R"({"auto_briefing":true,"titles":{"site-a":""},)"
                                                          R"("urls":["site-a"]})");
        QTest::newRow("search") << encodeRecordText(ResearchSearchBody {QStringLiteral("q"), 5})
                                << QByteArray(R"({"max_results":5,"query":"q"})");
        QTest::newRow("plan") << encodeRecordText(ResearchPlanBody {QStringLiteral("g")})
                              << QByteArray(R"({"goal":"g"})");
        QTest::newRow("gap") << encodeRecordText(ResearchCoverageGapBody {QString()}) << QByteArray(R"({"goal":""})");
    }

    void researchBodiesWriteEveryKey()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        // Compares raw bytes, so key order and spacing count. The expected texts have their keys
        // in alphabetical order, for example auto_briefing, titles, urls, and no spaces.
        QCOMPARE(written, expected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSourceRecords)
#include "tst_sourcerecords.moc"
