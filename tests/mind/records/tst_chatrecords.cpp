/*
 * Checks the chat records: messages, history, answers with citations and prices, steps, citation
 * previews and spoken answers. Table rows go through a coder looked up by record name, and cover
 * which keys may be absent or null and which make the whole record fail. Two further cases look at
 * decoded values directly, since a comparison of JSON text would not show whether a large integer
 * stayed exact or how a step is read from the stream.
 */
#include <QtTest>

#include <QJsonObject>

#include "mind/records/ChatRecords.h"
#include "mind/records/MindAPIItemList.h"
#include "support/TestMain.h"

#include "RecordRows.h"

using namespace murmela;
using namespace murmela::MindClient;
using murmela::test::reencode;
using murmela::test::row;

namespace {

const QByteArray kCitation = R"({"index":1,"chunk_id":"c1","source_id":"s1","source_title":"T","excerpt":"e"})";
// The maximum of 9000000000 does not fit in 32 bits, so a narrower field would break the rows that
// use this text.
const QByteArray kPrices = R"({"count":3,"min_rub":100,"max_rub":9000000000,"avg_rub":400,"median_rub":300})";

// The keys are type names except History, which stands for the item list wrapper filled with
// messages.
const QMap<QString, test::Reencode> kChatCoders {{QStringLiteral("ChatMessage"), &reencode<ChatMessage>},
    {QStringLiteral("ChatResponse"), &reencode<ChatResponse>}, {QStringLiteral("PriceStats"), &reencode<PriceStats>},
    {QStringLiteral("ChatStep"), &reencode<ChatStep>}, {QStringLiteral("Citation"), &reencode<Citation>},
    {QStringLiteral("CitationPreview"), &reencode<CitationPreview>},
    {QStringLiteral("InteractiveAudioAskResponse"), &reencode<InteractiveAudioAskResponse>},
    {QStringLiteral("History"), &reencode<MindAPIItemList<ChatMessage>>}};

} // namespace

class TestChatRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrips_data()
    {
        test::addRoundTripColumns();
        // The role is no known one and must come back as it was. Timestamps are plain text too:
        // rows below pass with "t" as created_at.
        row("message without citations", "ChatMessage",
            R"({"id":"m","role":"moderator","content":"c","created_at":"2026-01-02T03:04:05Z"})");
        row("message with citations", "ChatMessage",
            "{\"id\":\"m\",\"role\":\"assistant\",\"content\":\"c\",\"created_at\":\"t\",\"citations\":[" + kCitation
                + "]}");
        row("message without created_at", "ChatMessage", R"({"id":"m","role":"user","content":"c"})", "");
        row("history", "History", R"({"items":[{"id":"m","role":"user","content":"c","created_at":"t"}]})");
        // An unknown key is dropped on writing. The message_id may be empty, but the rows below
        // show that it may not be absent or null.
        row("answer, two keys", "ChatResponse", R"({"answer":"a","message_id":"","extra":1})",
            R"({"answer":"a","message_id":""})");
        // kPrices loses its closing brace here so that query can be added inside the object; the
        // literal that follows closes it again.
        row("answer, every key", "ChatResponse",
            "{\"answer\":\"a\",\"citations\":[" + kCitation
                + R"(],"message_id":"m","suggested_questions":["q"],"coverage_gap":true,"find_sources_query":"f",)"
                  R"("marketplace_urls":["u"],"price_stats":)"
                + kPrices.chopped(1)
                + R"(,"query":"bike"},"price_confidence":"low","marketplace_blocked":false,)"
                  R"("marketplace_block_reason":"avito_ip_block"})");
        row("answer without message_id", "ChatResponse", R"({"answer":"a"})", "");
        row("answer with null message_id", "ChatResponse", R"({"answer":"a","message_id":null})", "");
        // Citations are optional, so null means none, whereas a list holding one incomplete
        // citation fails the whole answer in the next row.
        row("answer with null citations", "ChatResponse", R"({"answer":"a","message_id":"m","citations":null})",
            R"({"answer":"a","message_id":"m"})");
        row("answer whose citation lacks excerpt", "ChatResponse",
            R"({"answer":"a","message_id":"m","citations":[{"index":1,"chunk_id":"c","source_id":"s","source_title":"t"}]})",
            "");
        // Prices are whole numbers: 400.5 is refused, not rounded, and takes the answer down with
        // it. The text 400 occurs once in kPrices, so only the average changes.
        row("answer with fractional average price", "ChatResponse",
            "{\"answer\":\"a\",\"message_id\":\"m\",\"price_stats\":" + QByteArray(kPrices).replace("400", "400.5")
                + "}",
            "");
        row("prices", "PriceStats", kPrices);
        row("prices without median", "PriceStats", R"({"count":3,"min_rub":1,"max_rub":1,"avg_rub":1})", "");
        row("step", "ChatStep", R"({"id":"done"})");
        row("step, every key", "ChatStep", R"({"id":"hint","label":"l","detail":"d"})");
        row("citation", "Citation", kCitation);
        // The pattern "1," matches the index alone; in c1 and s1 a quote stands between the digit
        // and the comma.
        row("citation with text index", "Citation", QByteArray(kCitation).replace("1,", "\"1\","), "");
        row("preview, required only", "CitationPreview",
            R"({"chunk_id":"c","source_id":"s","source_title":"t","excerpt":"e"})");
        row("preview, start beyond 32 bits", "CitationPreview",
            R"({"chunk_id":"c","source_id":"s","source_title":"t","source_type":"audio","excerpt":"e","page":3,)"
            R"("start_ms":98765432109876})");
        row("audio answer, text only", "InteractiveAudioAskResponse", R"({"answer":"a"})");
        row("audio answer, every key", "InteractiveAudioAskResponse",
            "{\"answer\":\"a\",\"citations\":[" + kCitation
                + R"(],"message_id":"m","audio_mime":"audio/mpeg","audio_base64":"SUQz","audio_pending":false,)"
                  R"("audio_error":"e"})");
        // This is not valid base64, so it only survives if the text is kept undecoded. The last
        // letter lies outside Latin-1, so storage limited to one byte per character would lose it.
        row("audio answer, non-ASCII audio text kept exactly", "InteractiveAudioAskResponse",
            R"({"answer":"a","audio_base64":"ÿé?Ж"})");
        row("audio answer with numeric audio", "InteractiveAudioAskResponse", R"({"answer":"a","audio_base64":5})", "");
    }

    void roundTrips() { test::checkRoundTrip(kChatCoders); }

    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; read through a
    // double it would become 9007199254740992. The start value in the table row is below that
    // limit and would not reveal the loss.
    void startBeyond32BitsIsExact()
    {
        const auto preview = decodeRecord<CitationPreview>(QByteArray(
            R"({"chunk_id":"c","source_id":"s","source_title":"t","excerpt":"e","start_ms":9007199254740993})"));
        QCOMPARE(preview.start_ms, std::optional<qint64>(9007199254740993LL));
    }

    void stepEqualityAndStreamReading()
    {
        const ChatStep withDetail {QStringLiteral("thinking_step"), QStringLiteral("l"), QStringLiteral("d")};
        const ChatStep withoutDetail {QStringLiteral("thinking_step"), QStringLiteral("l"), std::nullopt};
        // Equality includes the detail, so a step that gains one counts as changed even with the
        // same id and label.
        QVERIFY(withDetail != withoutDetail);
        QVERIFY(withoutDetail == (ChatStep {QStringLiteral("thinking_step"), QStringLiteral("l"), std::nullopt}));

        // The stream's step member is read leniently: a non-string label is dropped, a non-string
        // id drops the step.
        const auto lenient = ChatStep::fromStreamMember(
            QJsonObject {{QStringLiteral("id"), QStringLiteral("hint")}, {QStringLiteral("label"), 4}});
        QVERIFY(lenient);
        QCOMPARE(*lenient, (ChatStep {QStringLiteral("hint"), std::nullopt, std::nullopt}));
        QVERIFY(!ChatStep::fromStreamMember(QJsonObject {{QStringLiteral("id"), 1}}));
        // A bare string is no step, even when its text would be a usable id; the member has to be
        // an object.
        QVERIFY(!ChatStep::fromStreamMember(QJsonValue(QStringLiteral("done"))));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestChatRecords)
#include "tst_chatrecords.moc"
