/*
 * Exercises the JSON layer that the records are built on. It checks that free-form values keep
 * their type, how the list envelope treats empty, null and missing items, and that a failed decode
 * reports its kind and the path to the spot. Chat, source and audio records serve as samples,
 * since between them they hold nested records, lists, optional numbers and encoded audio. Audio
 * stands apart: its text is carried along unchanged and turned into bytes by a separate task.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include "base/Error.h"
#include "mind/records/ChatRecords.h"
#include "mind/records/JSONValue.h"
#include "mind/records/MindAPIItemList.h"
#include "mind/records/MindCoding.h"
#include "mind/records/SourceRecords.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::MindClient;
using Kind = DecodingError::Kind;

namespace {

// Expects a valid JSON value. Text that does not parse gives an empty array, and at(0) then
// returns an undefined value instead of failing.
QJsonValue parsedValue(const QByteArray &text)
{
    // Wrapped, so that a bare scalar parses too.
    return QJsonDocument::fromJson("[" + text + "]").array().at(0);
}

// A QJsonDocument holds an array or an object at its top level, so the value is wrapped in an
// array. The expected texts therefore have one more pair of brackets than the input: true becomes
// [true].
QByteArray written(const JSONValue &value)
{
    return QJsonDocument(QJsonArray {value.toJson()}).toJson(QJsonDocument::Compact);
}

} // namespace

// Lets both enums be used as column types in the test tables. The macro has to stand outside any
// namespace, which is why the names are fully qualified.
Q_DECLARE_METATYPE(murmela::MindClient::JSONValue::Kind)
Q_DECLARE_METATYPE(murmela::MindClient::DecodingError::Kind)

class TestMindCoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freeFormValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<JSONValue::Kind>("kind");
        QTest::addColumn<QByteArray>("writtenBack");
        // This row and the next guard against mixing up booleans and numbers, which are easily
        // converted into each other in C++.
        QTest::newRow("true is a boolean") << QByteArray("true") << JSONValue::Kind::Bool << QByteArray("[true]");
        QTest::newRow("zero is a number") << QByteArray("0") << JSONValue::Kind::Number << QByteArray("[0]");
        QTest::newRow("digit text is a string")
            << QByteArray("\"0\"") << JSONValue::Kind::String << QByteArray("[\"0\"]");
        QTest::newRow("null") << QByteArray("null") << JSONValue::Kind::Null << QByteArray("[null]");
        QTest::newRow("mixed array") << QByteArray(R"([1,"x",false,null,{}])") << JSONValue::Kind::Array
                                     << QByteArray(R"([[1,"x",false,null,{}]])");
        // Null members survive at both levels. A free-form value has no notion of an optional key,
        // so dropping them would change the data.
        QTest::newRow("null member kept") << QByteArray(R"({"a":null,"b":{"c":[null]}})") << JSONValue::Kind::Object
                                          << QByteArray(R"([{"a":null,"b":{"c":[null]}}])");
        // Held as a double: 2^53 + 1 comes back as the nearest double, 2^53.
        QTest::newRow("beyond 2^53 rounds")
            << QByteArray("9007199254740993") << JSONValue::Kind::Number << QByteArray("[9007199254740992]");
    }

    void freeFormValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(JSONValue::Kind, kind);
        QFETCH(QByteArray, writtenBack);
        const JSONValue value = JSONValue::fromJson(parsedValue(json));
        QCOMPARE(value.kind(), kind);
        QCOMPARE(written(value), writtenBack);
        // number() gives no value for a boolean; it does not offer 1 for true.
        if (kind == JSONValue::Kind::Bool)
            QVERIFY(!value.number());
        // The extra test on the text is needed because the row beyond 2^53 is a number too and
        // would fail a comparison with 0.0.
        if (kind == JSONValue::Kind::Number && json == "0")
            QCOMPARE(*value.number(), 0.0);
        // Only the mixed row has this kind. The fixed indexes rely on its five elements, so
        // another array row would need a check of its own.
        if (kind == JSONValue::Kind::Array) {
            const QList<JSONValue> elements = *value.array();
            const QList<JSONValue::Kind> kinds {
                elements[0].kind(), elements[1].kind(), elements[2].kind(), elements[3].kind(), elements[4].kind()};
            QCOMPARE(kinds,
                (QList<JSONValue::Kind> {JSONValue::Kind::Number, JSONValue::Kind::String, JSONValue::Kind::Bool,
                    JSONValue::Kind::Null, JSONValue::Kind::Object}));
        }
    }

    void itemListEnvelope_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("count"); // -1: fails
        // Holds just the keys a source needs. The row with two sources uses it twice, so it also
        // shows that equal ids are not merged.
        const QByteArray source = R"({"id":"s","notebook_id":"n","type":"text","title":"T","status":"ready",)"
                                  R"("created_at":"a","updated_at":"b"})";
        QTest::newRow("empty items") << QByteArray(R"({"items":[]})") << 0;
        // Null items and a missing key both count as an empty list, not as an error.
        QTest::newRow("null items") << QByteArray(R"({"items":null})") << 0;
        QTest::newRow("no items") << QByteArray("{}") << 0;
        // The unknown total is ignored; the count comes from the elements, 2 and not 9.
        QTest::newRow("two sources, extra keys")
            << QByteArray(R"({"total":9,"items":[)" + source + "," + source + "]}") << 2;
        // The first source is complete, the second lacks its status and dates. The result is a
        // failure and not a list of one.
        QTest::newRow("one source lacks a key")
            << QByteArray(R"({"items":[)" + source + R"(,{"id":"s","notebook_id":"n","type":"text","title":"T"}]})")
            << -1;
        QTest::newRow("items not an array") << QByteArray(R"({"items":{}})") << -1;
    }

    void itemListEnvelope()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, count);
        // Both ways out are checked. If a row marked -1 decodes after all, its size cannot equal
        // -1; if another row throws, its count is not -1.
        try {
            QCOMPARE(decodeItemList<Source>(json).size(), count);
        } catch (const DecodingError &) {
            QCOMPARE(count, -1);
        }
    }

    // Every failure names its kind and where it happened, nested records and lists included.
    void failuresNameKindAndKey_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<DecodingError::Kind>("kind");
        // The path is empty when the failure concerns the text as a whole, as in the first two
        // rows.
        QTest::addColumn<QString>("path");
        QTest::newRow("malformed") << QByteArray(R"({"answer":)") << Kind::MalformedJSON << QString();
        QTest::newRow("not an object") << QByteArray("[]") << Kind::WrongType << QString();
        QTest::newRow("missing") << QByteArray(R"({"answer":"a"})") << Kind::MissingKey << QStringLiteral("message_id");
        // A required key holding null is reported as NullValue, apart from a key that is absent.
        QTest::newRow("null required") << QByteArray(R"({"answer":"a","message_id":null})") << Kind::NullValue
                                       << QStringLiteral("message_id");
        QTest::newRow("number for string")
            << QByteArray(R"({"answer":1,"message_id":""})") << Kind::WrongType << QStringLiteral("answer");
        // Keys of nested records are joined with a dot. The other members of price_stats are
        // valid, so the path can only point at count.
        QTest::newRow("text for integer")
            << QByteArray(R"({"answer":"a","message_id":"","price_stats":{"count":"5","min_rub":1,"max_rub":1,)"
                          R"("avg_rub":1,"median_rub":1}})")
            << Kind::WrongType << QStringLiteral("price_stats.count");
        // A boolean is not accepted as the number 1.
        QTest::newRow("true for integer")
            << QByteArray(R"({"answer":"a","message_id":"","price_stats":{"count":true,"min_rub":1,"max_rub":1,)"
                          R"("avg_rub":1,"median_rub":1}})")
            << Kind::WrongType << QStringLiteral("price_stats.count");
        // count, min_rub and max_rub are valid here, so the failure is pinned to avg_rub; 1.5 is
        // not rounded.
        QTest::newRow("fraction for integer")
            << QByteArray(R"({"answer":"a","message_id":"","price_stats":{"count":1,"min_rub":1,"max_rub":1,)"
                          R"("avg_rub":1.5,"median_rub":1}})")
            << Kind::WrongType << QStringLiteral("price_stats.avg_rub");
        QTest::newRow("number for boolean") << QByteArray(R"({"answer":"a","message_id":"","coverage_gap":1})")
                                            << Kind::WrongType << QStringLiteral("coverage_gap");
        QTest::newRow("object for array") << QByteArray(R"({"answer":"a","message_id":"","citations":{}})")
                                          << Kind::WrongType << QStringLiteral("citations");
        // The path counts elements from zero: the citation whose own index member says 2 is the
        // second element, hence citations[1].
        QTest::newRow("element lacks a key")
            << QByteArray(R"({"answer":"a","message_id":"","citations":[{"index":1,"chunk_id":"c","source_id":"s",)"
                          R"("source_title":"t","excerpt":"e"},{"index":2,"chunk_id":"c","source_id":"s",)"
                          R"("source_title":"t"}]})")
            << Kind::MissingKey << QStringLiteral("citations[1].excerpt");
        // An element that is null fails the list and is named by its position, as it has no key of
        // its own.
        QTest::newRow("null element") << QByteArray(
            R"({"answer":"a","message_id":"","suggested_questions":["q",null]})")
                                      << Kind::NullValue << QStringLiteral("suggested_questions[1]");
    }

    void failuresNameKindAndKey()
    {
        QFETCH(QByteArray, json);
        QFETCH(DecodingError::Kind, kind);
        QFETCH(QString, path);
        try {
            // The result is dropped because a row passes only by throwing. If decoding succeeds,
            // QFAIL marks the row as failed and leaves the slot.
            decodeRecord<ChatResponse>(json);
            QFAIL("decoded");
        } catch (const DecodingError &error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.path(), path);
            // The domain is the same for each kind of failure, so callers have to look at kind()
            // to tell them apart.
            QCOMPARE(error.domain(), QStringLiteral("json"));
            // Checked only for rows with a path, since any message contains the empty string.
            if (!path.isEmpty())
                QVERIFY2(error.message().contains(path), qPrintable(error.message()));
        }
    }

    void optionalIntegerNullIsNoValue()
    {
        const auto source = decodeRecord<Source>(QByteArray(R"({"id":"s","notebook_id":"n","type":"text","title":"T",)"
                                                            R"("status":"ready","created_at":"a","updated_at":"b",)"
                                                            R"("chunk_count":null,"unknown":{"deep":[1]}})"));
        // Null in an optional integer becomes no value, not 0, and the key is then absent from the
        // encoded record.
        QVERIFY(!source.chunk_count);
        QVERIFY(!encodeRecord(source).contains(QStringLiteral("chunk_count")));
        // Unknown keys do not disturb decoding, but they are not kept either: a record that is
        // decoded and encoded again loses them.
        QVERIFY(!encodeRecord(source).contains(QStringLiteral("unknown")));
    }

    void audioIsDecodedOnlyWhenAsked()
    {
        const auto answer = decodeRecord<InteractiveAudioAskResponse>(
            QByteArray(R"({"answer":"a","audio_base64":"UklGRg==","audio_pending":false})"));
        // Playable means that audio is present and audio_pending is explicitly false; the last
        // check in this slot shows what happens without that key.
        QVERIFY(answer.hasPlayableAudio());
        // Kept as the text received until played.
        QCOMPARE(answer.audio_base64->base64Text(), QByteArray("UklGRg=="));
        // decoded() only returns a task, so it has to be run to get the bytes.
        QCOMPARE(test::runTask(answer.audio_base64->decoded()), QByteArray("RIFF"));
        // Decoding leaves the record as it was: the text received is what gets encoded.
        QCOMPARE(encodeRecord(answer).value(QStringLiteral("audio_base64")).toString(), QStringLiteral("UklGRg=="));

        // Constructing the value does not check the text. The asterisk is not a Base64 character,
        // but that is noticed only when the task runs, and it is reported under the audio domain,
        // not json.
        const Base64Audio broken(QByteArray("not*base64"));
        try {
            test::runTask(broken.decoded());
            QFAIL("decoded bad Base64");
        } catch (const Error &error) {
            QCOMPARE(error.domain(), QStringLiteral("audio"));
        }

        const auto pending
            = decodeRecord<InteractiveAudioAskResponse>(QByteArray(R"({"answer":"a","audio_base64":"UklGRg=="})"));
        // The audio is the same as above, but a missing audio_pending is not taken for false, so
        // the answer does not count as playable.
        QVERIFY(!pending.hasPlayableAudio());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindCoding)
#include "tst_mindcoding.moc"
