/*
 * Decodes highlight, source-action and article-analysis JSON into records, encodes them back and
 * compares the result, then checks the exact bytes of request bodies. A round-trip row names its
 * record type by string, and the coder map turns that string into a decode-and-encode function, so
 * the second column of a row has to match a key of the map. Request bodies are already encoded
 * while their table is built, which leaves the test slot two byte arrays to compare. The other
 * slots cover identity, equality, the colour list and the percentage derived from a confidence.
 * Rows edit copies of the shared JSON constants.
 */
#include <QtTest>

#include "mind/records/HighlightRecords.h"
#include "mind/records/MindAPIItemList.h"
#include "mind/records/SourceActionRecords.h"
#include "support/TestMain.h"

#include "RecordRows.h"

using namespace murmela;
using namespace murmela::MindClient;
using murmela::test::reencode;
using murmela::test::row;
using murmela::test::withMember;

namespace {

// Carries no optional key, so rows can add one with withMember or spoil one by text replacement.
// The replacements rely on "blue" and created_from standing here once each; a second occurrence
// would be changed along with the first.
const QByteArray kHighlight = R"({"id":"h","notebook_id":"n","kind":"manual","quote":"q","color":"blue",)"
                              R"("created_from":"dictate","created_at":"c","updated_at":"u"})";
// The end_offset is 2^53 + 1, the first whole number a double cannot hold; a decoder that went
// through double would yield 9007199254740992. The note is present but empty, a case an encoder
// could confuse with no note.
const QByteArray kHighlightFull
    = R"({"id":"h","notebook_id":"n","source_id":"s","kind":"text_span","quote":"q","prefix":"p","suffix":"x",)"
      R"("page":4,"start_offset":10,"end_offset":9007199254740993,"color":"yellow","note":"","created_from":"source_select",)"
      R"("created_at":"c","updated_at":"u","deleted_at":"d"})";

// A new record type needs an entry here as well as its rows. ExtractedActionItems has no response
// type of its own and goes through the generic list envelope.
const QMap<QString, test::Reencode> kHighlightCoders {{QStringLiteral("Highlight"), &reencode<Highlight>},
    {QStringLiteral("HighlightsResponse"), &reencode<HighlightsResponse>},
    {QStringLiteral("ExtractedActionItems"), &reencode<MindAPIItemList<ExtractedActionItem>>},
    {QStringLiteral("SourceActionResult"), &reencode<SourceActionResult>},
    {QStringLiteral("ArticleAnalysis"), &reencode<ArticleAnalysis>}};

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name with the _data suffix has
// added. identityEqualityAndColours has no table and runs once.
class TestHighlightRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrips_data()
    {
        // The columns have to exist before the first row is added, because a row's values are
        // checked against them.
        test::addRoundTripColumns();
        row("highlight, required only", "Highlight", kHighlight);
        row("highlight, every key", "Highlight", kHighlightFull);
        // The fourth argument is the text expected back. Null in an optional key decodes to no
        // value, and a key without a value is not written, so the plain highlight returns.
        row("highlight, null optionals", "Highlight",
            withMember(kHighlight, R"("source_id":null,"page":null,"note":null,"deleted_at":null)"), kHighlight);
        const char *const requiredKeys[] = {"color", "created_from", "updated_at"};
        for (const char *key : requiredKeys) {
            QByteArray without = kHighlight;
            // Renaming the key, for example "color": to "x_color":, keeps the JSON well formed, so
            // the missing key is the sole defect. Quotes and colon are part of the pattern so that
            // a value with the same text is not hit.
            without.replace("\"" + QByteArray(key) + "\":", "\"x_" + QByteArray(key) + "\":");
            // The name is put together at run time. The temporary behind qPrintable lives until
            // the end of this statement, and Qt Test copies the name before that.
            QTest::newRow(qPrintable(QStringLiteral("highlight without %1").arg(QLatin1String(key))))
                << QStringLiteral("Highlight") << without << QByteArray();
        }
        // replace() edits in place, hence the copy of the constant. The key is still there, so
        // this is a different case from the missing color above.
        row("highlight, null color", "Highlight", QByteArray(kHighlight).replace("\"blue\"", "null"), "");
        // The digits are in quotes: a page given as text is not converted to a number.
        row("highlight, text page", "Highlight", withMember(kHighlight, R"("page":"4")"), "");
        row("highlights, none", "HighlightsResponse", R"({"highlights":[]})");
        row("highlights", "HighlightsResponse", "{\"highlights\":[" + kHighlight + "," + kHighlightFull + "]}");
        row("highlights, key missing", "HighlightsResponse", "{}", "");
        // One bad element spoils the whole list; it is not dropped to leave a shorter one.
        row("highlights, one without created_from", "HighlightsResponse",
            "{\"highlights\":[" + QByteArray(kHighlight).replace("created_from", "other") + "]}", "");
        // The done value of false has to come back as a written key, distinct from the first item,
        // which has no done at all.
        row("action items", "ExtractedActionItems",
            R"({"items":[{"text":"call Ann"},{"text":"send it","date":"Friday","done":false}]})");
        row("action item with text done", "ExtractedActionItems", R"({"items":[{"text":"t","done":"no"}]})", "");
        row("action item without text", "ExtractedActionItems", R"({"items":[{"date":"d"}]})", "");
        row("result, action only", "SourceActionResult", R"({"action":"summarize"})");
        row("result, every key", "SourceActionResult",
            "{\"action\":\"eli5\",\"output_sink\":\"artifact\",\"stub\":true,\"highlight\":" + kHighlight
                + R"(,"artifact":{"id":"a","notebook_id":"n","type":"briefing","title":"t","created_at":"c"},)"
                  R"("body_text":"b"})");
        row("result without action", "SourceActionResult", R"({"body_text":"b"})", "");
        row("result whose highlight lacks created_from", "SourceActionResult",
            "{\"action\":\"a\",\"highlight\":" + QByteArray(kHighlight).replace("created_from", "other") + "}", "");
        row("analysis, summary only", "ArticleAnalysis", R"({"summary":"s"})");
        // The second section has no bullets and the second claim no confidence, which shows that
        // keys can be optional inside nested records too.
        row("analysis, every key", "ArticleAnalysis",
            R"({"version":2,"summary":"s","outline":[{"heading":"h","bullets":["b"]},{"heading":"h2"}],)"
            R"("claims":[{"text":"c","confidence":0.5},{"text":"d"}],"open_questions":["q"],"confidence":0.876,)"
            R"("engine":"e","analyzed_at":"t"})");
        row("analysis without summary", "ArticleAnalysis", R"({"engine":"e"})", "");
        row("analysis with a section without heading", "ArticleAnalysis",
            R"({"summary":"s","outline":[{"bullets":[]}]})", "");
        // A version of 1.5 is neither rounded nor cut to a whole number.
        row("analysis with fractional version", "ArticleAnalysis", R"({"summary":"s","version":1.5})", "");
    }

    void roundTrips() { test::checkRoundTrip(kHighlightCoders); }

    void requestBodies_data()
    {
        // Plain bytes in both columns let bodies of different types share one table.
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        // The expected texts list their keys alphabetically, the order in which QJsonObject keeps
        // them, not the order of assignment here. The unset source_id and page do not appear.
        HighlightCreateBody dictated;
        dictated.kind = QStringLiteral("manual");
        dictated.quote = QStringLiteral("q");
        dictated.color = QStringLiteral("blue");
        dictated.note = QStringLiteral("dictate");
        dictated.created_from = QStringLiteral("dictate");
        QTest::newRow("dictated highlight") << encodeRecordText(dictated)
                                            << QByteArray(R"({"color":"blue","created_from":"dictate","kind":"manual",)"
                                                          R"("note":"dictate","quote":"q"})");
        // The copy keeps created_from, so "dictate" shows up in the expected text again. Resetting
        // the note removes its key, whereas an empty note would still be written.
        HighlightCreateBody cited = dictated;
        cited.source_id = QStringLiteral("s");
        cited.page = 3;
        cited.note.reset();
        QTest::newRow("cited passage") << encodeRecordText(cited)
                                       << QByteArray(R"({"color":"blue","created_from":"dictate","kind":"manual",)"
                                                     R"("page":3,"quote":"q","source_id":"s"})");
        // QString() still counts as a given note and is written as empty text, which clears the
        // note. The next row gives neither member and writes neither key.
        QTest::newRow("patch, cleared note")
            << encodeRecordText(HighlightPatchBody {QString(), QStringLiteral("green")})
            << QByteArray(R"({"color":"green","note":""})");
        QTest::newRow("patch, nothing") << encodeRecordText(HighlightPatchBody {}) << QByteArray("{}");
        // A persist value of false is written out, not left for the receiver to assume.
        QTest::newRow("extract, not kept")
            << encodeRecordText(ExtractActionsBody {QStringLiteral("t"), QStringLiteral("n"), false})
            << QByteArray(R"({"notebook_id":"n","persist":false,"text":"t"})");
        // forSource supplies the target_type itself; the caller passes the id and the action.
        QTest::newRow("summarize a source")
            << encodeRecordText(SourceActionRunBody::forSource(QStringLiteral("s1"), QStringLiteral("summarize")))
            << QByteArray(R"({"action":"summarize","target_id":"s1","target_type":"source"})");
    }

    void requestBodies()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QCOMPARE(written, expected);
    }

    void identityEqualityAndColours()
    {
        const auto items = decodeItemList<ExtractedActionItem>(
            QByteArray(R"({"items":[{"text":"call","date":"Mon"},{"text":"call","date":"Tue"}]})"));
        // Identity ignores the date: both items say "call", one for Mon and one for Tue. It is
        // therefore not unique within a list.
        QCOMPARE(items.at(0).identity(), items.at(1).identity());

        const Highlight full = decodeRecord<Highlight>(kHighlightFull);
        // The expected value is spelled as an optional of qint64 because QCOMPARE wants both sides
        // to have the same type.
        QCOMPARE(full.end_offset, std::optional<qint64>(9007199254740993LL));
        // The copies differ in deleted_at alone, which proves that this member takes part in the
        // comparison.
        Highlight undeleted = full;
        undeleted.deleted_at.reset();
        QVERIFY(full != undeleted);
        QVERIFY(full == decodeRecord<Highlight>(kHighlightFull));

        // The lists are compared element by element, so reordering the colours fails here as well.
        QCOMPARE(highlightColors(),
            (QStringList {QStringLiteral("yellow"), QStringLiteral("green"), QStringLiteral("blue"),
                QStringLiteral("pink"), QStringLiteral("orange"), QStringLiteral("purple")}));
    }

    void analysisConfidence_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("percent");
        QTest::newRow("absent") << QByteArray(R"({"summary":"s"})") << 0;
        // 0.876 is 87.6 percent and gives 87: the fraction is cut, as rounding would give 88.
        QTest::newRow("fraction cut") << QByteArray(R"({"summary":"s","confidence":0.876})") << 87;
        QTest::newRow("whole") << QByteArray(R"({"summary":"s","confidence":1})") << 100;
        // 1e300 times 100 is far outside the range of int, where a plain cast is undefined in C++.
        // The expected result is 0, the same as for an absent confidence.
        QTest::newRow("absurd") << QByteArray(R"({"summary":"s","confidence":1e300})") << 0;
    }

    void analysisConfidence()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, percent);
        QCOMPARE(decodeRecord<ArticleAnalysis>(json).confidencePercent(), percent);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so moc's output has to be included below it;
// without that the meta-object would be undefined at link time.
MURMELA_TEST_GUILESS_MAIN(TestHighlightRecords)
#include "tst_highlightrecords.moc"
