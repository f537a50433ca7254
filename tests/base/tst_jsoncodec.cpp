/*
 * Checks date conversion, enum raw values and the JSON codec by means of small sample structs.
 * Each struct lists its members in a static jsonFields tuple, which ties them to their keys. The
 * kind of entry and the member's type decide what a missing, null or unreadable key does: fail the
 * decode, leave an optional empty, or keep the member's initializer. The data-driven tests feed
 * JSON text through parsed() and compare the outcome with the columns of the row.
 */
#include <QtTest>

#include "base/Dates.h"
#include "base/JsonCodec.h"
#include "support/TestMain.h"

namespace {

enum class Flavour { Plain, Spicy };
// Pairs each value with its JSON text for both directions; a text outside this list gives no
// value, or the fallback if one was passed.
MURMELA_RAW_VALUES(Flavour, {Flavour::Plain, "plain"}, {Flavour::Spicy, "spicy"})

struct Inner
{
    QString name;
    static auto jsonFields() { return std::tuple {murmela::json::field("name", &Inner::name)}; }
};

// Mixes strict and tolerant keys. A plain field is required, an optional one may be absent or null
// but not mistyped, and a fieldOr key keeps its initializer when absent or unreadable.
struct Sample
{
    QString id;
    std::optional<QString> note;
    int count = 3;
    Flavour flavour = Flavour::Plain;
    QDateTime created;
    std::optional<QDateTime> seen;
    QList<Inner> items;

    static auto jsonFields()
    {
        using namespace murmela::json;
        // The coding argument makes created a number of seconds counted from 2001-01-01 UTC; seen
        // has none and is written as ISO 8601 text.
        return std::tuple {field("id", &Sample::id), field("note", &Sample::note), fieldOr("count", &Sample::count),
            fieldOr("flavour", &Sample::flavour), field("created", &Sample::created, DateCoding::ReferenceSeconds),
            field("seen_at", &Sample::seen), fieldOr("items", &Sample::items)};
    }
};

// Keys that may be absent but must be readable when present.
struct Strict
{
    int level = 2;
    // An optional with a preset: an absent or null key leaves 5, not an empty value. Since
    // encoding leaves out an empty limit, decoding that output gives 5 again.
    std::optional<int> limit = 5;
    Inner inner {QStringLiteral("none")};
    static auto jsonFields()
    {
        using namespace murmela::json;
        // fieldDefault forgives only an absent or null key. A value that is present but mistyped
        // or out of range fails the whole decode, where fieldOr would keep the default.
        return std::tuple {fieldDefault("level", &Strict::level), fieldDefault("limit", &Strict::limit),
            fieldDefault("inner", &Strict::inner)};
    }
};

// Pairs a required 64-bit member with an optional 32-bit one, to test the limits of both widths.
struct Wide
{
    qint64 value = 0;
    std::optional<qint32> narrow;
    static auto jsonFields()
    {
        using namespace murmela::json;
        return std::tuple {field("value", &Wide::value), field("narrow", &Wide::narrow)};
    }
};

// Text that does not parse, or whose top level is not an object, gives an empty object, so a typo
// in a row shows up as missing keys and not as a parse error.
QJsonObject parsed(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

class TestJsonCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isoDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("msecs"); // -1: rejected
        // Each accepted row is this instant, plus the milliseconds of its fraction.
        const qint64 base = QDateTime(QDate(2025, 3, 1), QTime(9, 15, 42), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("plain") << "2025-03-01T09:15:42Z" << base;
        QTest::newRow("fraction") << "2025-03-01T09:15:42.5Z" << base + 500;
        // Only milliseconds are kept, so .123456 counts as 123.
        QTest::newRow("micro") << "2025-03-01T09:15:42.123456Z" << base + 123;
        // 11:15:42 at two hours ahead of UTC is 09:15:42 UTC, hence the same base.
        QTest::newRow("offset") << "2025-03-01T11:15:42+02:00" << base;
        // Text without a zone is read as UTC, and a space may stand in for the T.
        QTest::newRow("no zone") << "2025-03-01 09:15:42" << base;
        QTest::newRow("garbage") << "yesterday" << qint64(-1);
        QTest::newRow("bad month") << "2025-13-01T09:15:42Z" << qint64(-1);
    }

    void isoDates()
    {
        QFETCH(QString, text);
        QFETCH(qint64, msecs);
        const auto date = murmela::Dates::fromIso8601(text);
        if (msecs < 0) {
            QVERIFY(!date);
            return;
        }
        QVERIFY(date);
        QCOMPARE(date->toMSecsSinceEpoch(), msecs);
        // The first 19 characters end with the seconds, so rows with and without a fraction share
        // one expected text. The offset row also shows that the output is in UTC.
        QCOMPARE(murmela::Dates::toIso8601(*date).left(19), QStringLiteral("2025-03-01T09:15:42"));
    }

    // The stored form read from its bytes gives the full reader's instant; any other text is left
    // to the full reader.
    void storedSecondsReadAsTheFullReader_data()
    {
        QTest::addColumn<QByteArray>("text");
        // False means that storedSeconds declines the text, not that the text is invalid: isoDates
        // shows fromIso8601 reading fractions and offsets.
        QTest::addColumn<bool>("taken");
        QTest::newRow("plain") << QByteArray("2025-03-01T09:15:42Z") << true;
        QTest::newRow("the epoch") << QByteArray("1970-01-01T00:00:00Z") << true;
        // One second before the epoch, so the expected result is -1; a negative count is a valid
        // answer and must not be used as a failure mark.
        QTest::newRow("before the epoch") << QByteArray("1969-12-31T23:59:59Z") << true;
        QTest::newRow("leap day") << QByteArray("2024-02-29T12:00:00Z") << true;
        // 2000 is divisible by 400 and so a leap year; 1900, further down, is divisible by 100
        // only and is not.
        QTest::newRow("leap day of 2000") << QByteArray("2000-02-29T00:00:01Z") << true;
        QTest::newRow("the first year") << QByteArray("0001-01-01T00:00:00Z") << true;
        QTest::newRow("last second") << QByteArray("9999-12-31T23:59:59Z") << true;
        QTest::newRow("digits 9, 8, 7") << QByteArray("1999-09-28T19:59:58Z") << true;
        QTest::newRow("no leap day") << QByteArray("2023-02-29T12:00:00Z") << false;
        QTest::newRow("no leap day of 1900") << QByteArray("1900-02-29T12:00:00Z") << false;
        QTest::newRow("year 0") << QByteArray("0000-01-01T00:00:00Z") << false;
        QTest::newRow("month 0") << QByteArray("2025-00-01T00:00:00Z") << false;
        QTest::newRow("month 13") << QByteArray("2025-13-01T00:00:00Z") << false;
        QTest::newRow("day 0") << QByteArray("2025-03-00T00:00:00Z") << false;
        QTest::newRow("day 31 of April") << QByteArray("2025-04-31T00:00:00Z") << false;
        QTest::newRow("hour 24") << QByteArray("2025-03-01T24:00:00Z") << false;
        QTest::newRow("minute 60") << QByteArray("2025-03-01T09:60:00Z") << false;
        QTest::newRow("second 60") << QByteArray("2025-03-01T09:15:60Z") << false;
        QTest::newRow("a letter") << QByteArray("2025-0a-01T09:15:42Z") << false;
        // The slash comes just before 0 in ASCII, so this row tests the lower edge of the digit
        // range.
        QTest::newRow("a byte below 0") << QByteArray("2025-03-01T09:1/:42Z") << false;
        QTest::newRow("fraction") << QByteArray("2025-03-01T09:15:42.5Z") << false;
        QTest::newRow("offset") << QByteArray("2025-03-01T11:15:42+02:00") << false;
        QTest::newRow("lowercase zone") << QByteArray("2025-03-01T09:15:42z") << false;
        QTest::newRow("space for T") << QByteArray("2025-03-01 09:15:42Z") << false;
        QTest::newRow("no zone") << QByteArray("2025-03-01T09:15:42") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void storedSecondsReadAsTheFullReader()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, taken);
        const std::optional<qint64> seconds = murmela::Dates::storedSeconds(text);
        QCOMPARE(seconds.has_value(), taken);
        if (taken) {
            const auto full = murmela::Dates::fromIso8601(QString::fromLatin1(text));
            QVERIFY(full);
            QCOMPARE(*seconds, full->toSecsSinceEpoch());
        }
    }

    void referenceSeconds()
    {
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
        QCOMPARE(murmela::Dates::toReferenceSeconds(reference), 0.0);
        // 86400.25 seconds are one day and 250 ms, which is 86400250 ms after the reference.
        QCOMPARE(murmela::Dates::fromReferenceSeconds(86400.25), reference.addMSecs(86400250));
    }

    void rawValues()
    {
        QCOMPARE(murmela::toRaw(Flavour::Spicy), QStringLiteral("spicy"));
        QCOMPARE(murmela::fromRaw<Flavour>(u"plain"), std::optional(Flavour::Plain));
        QVERIFY(!murmela::fromRaw<Flavour>(u"sweet"));
        // The fallback is not the first enumerator, so a zero-initialized result would not pass.
        QCOMPARE(murmela::fromRaw(u"sweet", Flavour::Spicy), Flavour::Spicy);
    }

    void roundTrip()
    {
        // Each member gets a value other than its initializer, so one that is lost on the way out
        // or back cannot pass by default.
        Sample sample;
        sample.id = QStringLiteral("a1");
        sample.note = QStringLiteral("hello");
        sample.count = 9;
        sample.flavour = Flavour::Spicy;
        sample.created = murmela::Dates::fromReferenceSeconds(1000.5);
        sample.seen = QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
        sample.items = {Inner {QStringLiteral("x")}};
        const QJsonObject json = murmela::json::encode(sample);
        QCOMPARE(json.value(QStringLiteral("created")).toDouble(), 1000.5);
        QCOMPARE(json.value(QStringLiteral("seen_at")).toString(), QStringLiteral("2024-05-06T07:08:09Z"));
        const auto back = murmela::json::decode<Sample>(json);
        // A failed QVERIFY leaves the test, so the lines below do not dereference an empty result.
        QVERIFY(back);
        QCOMPARE(back->id, sample.id);
        QCOMPARE(back->note, sample.note);
        QCOMPARE(back->count, 9);
        QCOMPARE(back->flavour, Flavour::Spicy);
        QCOMPARE(back->created, sample.created);
        QCOMPARE(back->seen, sample.seen);
        QCOMPARE(back->items.size(), 1);
        QCOMPARE(back->items.first().name, QStringLiteral("x"));

        // An empty optional leaves its key out of the object; it is not written as null.
        sample.note.reset();
        QVERIFY(!murmela::json::encode(sample).contains(QStringLiteral("note")));
    }

    // Rows that decode must leave count, flavour and items at their defaults, because decodeRules
    // checks these for each of them. For the other rows, error is the exact text of the reason.
    void decodeRules_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QString>("error");
        QTest::newRow("minimal") << R"({"id":"a","created":0})" << true << QString();
        QTest::newRow("missing required") << R"({"created":0})" << false << R"(missing key "id")";
        QTest::newRow("mistyped required") << R"({"id":5,"created":0})" << false << R"(key "id" has the wrong type)";
        QTest::newRow("null optional") << R"({"id":"a","created":0,"note":null})" << true << QString();
        QTest::newRow("mistyped optional")
            << R"({"id":"a","created":0,"note":4})" << false << R"(key "note" has the wrong type)";
        QTest::newRow("mistyped defaulted")
            << R"({"id":"a","created":0,"count":"x","flavour":"sweet"})" << true << QString();
        // 2.5 is not cut to 2: a number with a fraction is unreadable as an int, so count stays 3.
        QTest::newRow("fraction in int") << R"({"id":"a","created":0,"count":2.5})" << true << QString();
        // The number in name makes the Inner unreadable. As items is a fieldOr key, the list stays
        // empty and the Sample still decodes.
        QTest::newRow("bad list element") << R"({"id":"a","created":0,"items":[{"name":1}]})" << true << QString();
    }

    void decodeRules()
    {
        QFETCH(QString, json);
        QFETCH(bool, decodes);
        QFETCH(QString, error);
        QString reason;
        // The temporary byte array lives until the end of this statement, so the pointer stays
        // valid while parsed() reads it.
        const auto sample = murmela::json::decode<Sample>(parsed(json.toUtf8().constData()), &reason);
        QCOMPARE(bool(sample), decodes);
        if (!decodes) {
            QCOMPARE(reason, error);
            return;
        }
        // Defaulted fields keep their defaults when unreadable.
        QCOMPARE(sample->count, 3);
        QCOMPARE(sample->flavour, Flavour::Plain);
        QVERIFY(sample->items.isEmpty());
    }

    void integersAreExact_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<qint64>("value");
        // This is 2^53 + 1, the first whole number a double cannot hold; read through a double it
        // would come back as 9007199254740992.
        QTest::newRow("above 2^53") << R"({"value":9007199254740993})" << true << qint64(9007199254740993LL);
        QTest::newRow("64-bit max") << R"({"value":9223372036854775807})" << true << std::numeric_limits<qint64>::max();
        QTest::newRow("64-bit min") << R"({"value":-9223372036854775808})" << true
                                    << std::numeric_limits<qint64>::min();
        // What counts is the value and not the spelling: 3.0 and 1e18 are whole and fit, so both
        // are accepted.
        QTest::newRow("whole double") << R"({"value":3.0})" << true << qint64(3);
        QTest::newRow("exponent") << R"({"value":1e18})" << true << qint64(1000000000000000000LL);
        // One above the 64-bit maximum. The value is required, so the decode fails; it is neither
        // clamped nor rounded.
        QTest::newRow("beyond 64 bits") << R"({"value":9223372036854775808})" << false << qint64(0);
        QTest::newRow("fraction") << R"({"value":0.5})" << false << qint64(0);
        QTest::newRow("string") << R"({"value":"5"})" << false << qint64(0);
        QTest::newRow("boolean") << R"({"value":true})" << false << qint64(0);
        // 2147483648 is one above the 32-bit maximum. The optional key is present but does not
        // fit, which fails the decode even though value itself is fine.
        QTest::newRow("narrow overflow") << R"({"value":1,"narrow":2147483648})" << false << qint64(0);
    }

    void integersAreExact()
    {
        QFETCH(QString, json);
        QFETCH(bool, decodes);
        QFETCH(qint64, value);
        const auto wide = murmela::json::decode<Wide>(parsed(json.toUtf8().constData()));
        QCOMPARE(bool(wide), decodes);
        if (decodes) {
            QCOMPARE(wide->value, value);
            // toInteger reads the number without passing through a double, so the check adds no
            // rounding of its own for the large rows.
            QCOMPARE(murmela::json::encode(*wide).value(QStringLiteral("value")).toInteger(), value);
        }
    }

    void presetFields_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("limit"); // -1: empty
        QTest::newRow("absent") << "{}" << true << 2 << 5;
        QTest::newRow("null") << R"({"level":null,"limit":null})" << true << 2 << 5;
        QTest::newRow("present") << R"({"level":7,"limit":9})" << true << 7 << 9;
        // Rows that do not decode carry zeros for level and limit; presetFields returns before it
        // looks at them.
        QTest::newRow("mistyped") << R"({"level":"7"})" << false << 0 << 0;
        QTest::newRow("mistyped optional") << R"({"limit":true})" << false << 0 << 0;
        // The inner object is present but lacks its required name, and that failure carries up to
        // the whole Strict.
        QTest::newRow("bad nested") << R"({"inner":{}})" << false << 0 << 0;
        QTest::newRow("beyond 64 bits") << R"({"level":1e300})" << false << 0 << 0;
        // 4294967296 is 2^32, whose low 32 bits are all zero, so a bare cast to int would quietly
        // give 0.
        QTest::newRow("beyond int") << R"({"level":4294967296})" << false << 0 << 0;
    }

    void presetFields()
    {
        QFETCH(QString, json);
        QFETCH(bool, decodes);
        QFETCH(int, level);
        QFETCH(int, limit);
        const auto strict = murmela::json::decode<Strict>(parsed(json.toUtf8().constData()));
        QCOMPARE(bool(strict), decodes);
        if (!strict)
            return;
        QCOMPARE(strict->level, level);
        QCOMPARE(strict->limit.value_or(-1), limit);
        // What leaves a key out is an empty optional, not a value equal to its default: level
        // still holds 2 here and is written.
        Strict empty;
        empty.limit.reset();
        QVERIFY(!murmela::json::encode(empty).contains(QStringLiteral("limit")));
        QVERIFY(murmela::json::encode(empty).contains(QStringLiteral("level")));
    }

    void fallbacksAreNamed()
    {
        QStringList missing, unreadable;
        // limit is absent, level holds text, and inner is there but its name is a number. The
        // nested key is reported by its dotted path, and an absent key is kept apart from an
        // unreadable one.
        murmela::json::findFallbacks<Strict>(parsed(R"({"level":"x","inner":{"name":3}})"), &missing, &unreadable);
        QCOMPARE(missing, QStringList {QStringLiteral("limit")});
        QCOMPARE(unreadable, (QStringList {QStringLiteral("level"), QStringLiteral("inner.name")}));
    }

    void decodeOrThrowNamesTheKey()
    {
        try {
            // id is given, so the missing created is the only required key that can be blamed.
            murmela::json::decodeOrThrow<Sample>(parsed(R"({"id":"a"})"));
            QFAIL("no exception");
        } catch (const murmela::Error &e) {
            QCOMPARE(e.domain(), QStringLiteral("json"));
            QVERIFY(e.message().contains(QStringLiteral("created")));
        }
    }

    void parseHelpers()
    {
        QVERIFY(murmela::json::parseObject("{\"a\":1}"));
        QString error;
        // An array is valid JSON of the wrong kind and gets this fixed reason. For the cut-off
        // text below only the failure is checked, not its wording.
        QVERIFY(!murmela::json::parseObject("[1]", &error));
        QCOMPARE(error, QStringLiteral("not a JSON object"));
        QVERIFY(!murmela::json::parseObject("{\"a\":", &error));
        QVERIFY(murmela::json::parseArray("[1]"));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestJsonCodec)
#include "tst_jsoncodec.moc"
