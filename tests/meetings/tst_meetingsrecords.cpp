/*
 * Checks how the meeting records are read from JSON and written back to it, with no service
 * involved. Literal JSON goes through json::decode, where an empty optional means the record was
 * refused, and records built in place go through json::encode, where the set of keys is compared.
 * The last test fixes the identity strings of segments and citations. The tests share no state, so
 * they can run in any order.
 */
#include <QtTest>

#include <QJsonDocument>

#include "meetings/client/MeetingsRecords.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::MeetingsClient;

namespace {

// A literal that is not valid JSON comes back as an empty object rather than an error, so a typo
// in a test shows up as missing fields.
QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Sorted, so the expected lists are written in alphabetical order whatever order the record writes
// its fields in.
QStringList keys(const QJsonObject &o)
{
    QStringList k = o.keys();
    k.sort();
    return k;
}

} // namespace

class TestMeetingsRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Which answers read, by record: a required field missing or mistyped fails the whole record.
    void readsOrRefuses_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        QTest::newRow("meeting with only id") << "meeting" << QByteArray(R"({"id":"m1"})") << true;
        QTest::newRow("meeting without id") << "meeting" << QByteArray(R"({"title":"x"})") << false;
        // For an optional field, null counts the same as a missing key.
        QTest::newRow("meeting with null title") << "meeting" << QByteArray(R"({"id":"m1","title":null})") << true;
        // An empty display_name is accepted here, while the next row shows that leaving the key
        // out is not. The segment names no speaker and still reads.
        QTest::newRow("transcript complete")
            << "transcript"
            << QByteArray(R"({"speakers":[{"id":"S1","label":"A","display_name":""}],)"
                          R"("segments":[{"start_ms":1500,"end_ms":4200,"text":"hi"}]})")
            << true;
        QTest::newRow("speaker without display_name")
            << "transcript" << QByteArray(R"({"speakers":[{"id":"S1","label":"A"}],"segments":[]})") << false;
        QTest::newRow("speaker without label")
            << "transcript" << QByteArray(R"({"speakers":[{"id":"S1","display_name":"A"}],"segments":[]})") << false;
        QTest::newRow("segment without text")
            << "transcript" << QByteArray(R"({"speakers":[],"segments":[{"start_ms":1,"end_ms":2}]})") << false;
        QTest::newRow("segment without start")
            << "transcript" << QByteArray(R"({"speakers":[],"segments":[{"end_ms":2,"text":"x"}]})") << false;
        QTest::newRow("ask without citations")
            << "ask" << QByteArray(R"({"answer":"a","remaining_this_hour":3})") << true;
        QTest::newRow("ask without remaining") << "ask" << QByteArray(R"({"answer":"a"})") << false;
        // No field of the presign answer is required, so whoever uses upload_url has to look
        // whether it is there.
        QTest::newRow("presign from empty object") << "presign" << QByteArray("{}") << true;
        QTest::newRow("fractional usage")
            << "usage" << QByteArray(R"({"minutes_used":12.5,"minutes_limit":600})") << true;
        QTest::newRow("usage without limit") << "usage" << QByteArray(R"({"minutes_used":1})") << false;
    }
    void readsOrRefuses()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        // Starts as false, so a record name without a branch below looks like a refusal. A new
        // record needs its branch before its rows mean anything.
        bool read = false;
        if (record == QLatin1String("meeting"))
            read = json::decode<Meeting>(o).has_value();
        else if (record == QLatin1String("transcript"))
            read = json::decode<TranscriptBody>(o).has_value();
        else if (record == QLatin1String("ask"))
            read = json::decode<AskResponse>(o).has_value();
        else if (record == QLatin1String("presign"))
            read = json::decode<AudioPresignResponse>(o).has_value();
        else if (record == QLatin1String("usage"))
            read = json::decode<Usage>(o).has_value();
        QCOMPARE(read, reads);
    }

    // Looks at the values after a successful read. The results are dereferenced unchecked, because
    // the table above already shows that these shapes decode.
    void readValuesKeepTheirMeaning()
    {
        const auto usage = json::decode<Usage>(object(R"({"minutes_used":12.5,"minutes_limit":600})"));
        // The minutes are a fraction and must not be rounded to 12 or 13.
        QCOMPARE(usage->minutes_used, 12.5);
        const auto meeting = json::decode<Meeting>(object(R"({"id":"m1"})"));
        QVERIFY(!meeting->title && !meeting->summary_md && !meeting->duration_ms);
        const auto ask = json::decode<AskResponse>(object(R"({"answer":"a","remaining_this_hour":3})"));
        // Missing citations stay unset instead of turning into an empty list.
        QVERIFY(!ask->citations);
        const auto transcript = json::decode<TranscriptBody>(
            object(R"({"speakers":[],"segments":[{"start_ms":1500,"end_ms":4200,"text":"x"}]})"));
        // The speaker is the last part of the identity and is empty here, so the string ends in a
        // dash.
        QCOMPARE(transcript->segments.first().identity(), QStringLiteral("1500-4200-"));
    }

    // An unset optional leaves its key out, whereas an empty list is still written: the blank
    // transcript below has both "segments" and "speakers".
    void writtenBodiesLeaveAbsentFieldsOut()
    {
        CreateBody create {QStringLiteral("Standup"), QStringLiteral("mic"), 60000, std::nullopt};
        QCOMPARE(keys(json::encode(create)),
            (QStringList {QStringLiteral("planned_duration_ms"), QStringLiteral("source"), QStringLiteral("title")}));
        // Setting the optional on the same record is all it takes for the key to appear.
        create.language = QStringLiteral("de");
        QCOMPARE(json::encode(create).value(QStringLiteral("language")).toString(), QStringLiteral("de"));
        TranscriptBody transcript;
        QCOMPARE(
            keys(json::encode(transcript)), (QStringList {QStringLiteral("segments"), QStringLiteral("speakers")}));
    }

    // Both identities start with the two times, but they end differently: a segment takes its
    // first field, S1, while a citation takes its last field, X, and not S9.
    void identities()
    {
        QCOMPARE((TranscriptSegment {QStringLiteral("S1"), 1500, 4200, QStringLiteral("t")}.identity()),
            QStringLiteral("1500-4200-S1"));
        QCOMPARE((AskCitation {QStringLiteral("S9"), 1500, 4200, QStringLiteral("X")}.identity()),
            QStringLiteral("1500-4200-X"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMeetingsRecords)
#include "tst_meetingsrecords.moc"
