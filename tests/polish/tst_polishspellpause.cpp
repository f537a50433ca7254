/*
 * Checks a spelling correction and the marks made from pauses between timed segments. The spelling
 * rows need only raw text. The pause rows also pass segments, which a local helper turns into the
 * records of the C interface; a pause runs from the end of one segment to the start of the next,
 * and its mark goes in where the segments are found in the text.
 */
#include <QtTest>

#include <limits>
#include <vector>

#include "PolishCall.h"
#include "support/TestMain.h"

namespace {

// Owns its text, while the C record holds only a pointer. Times are in milliseconds.
struct Segment
{
    QString text;
    qint64 startMs;
    qint64 endMs;
};

// murmela_polish with timed segments and nothing else.
QString polishedWithSegments(const QString &raw, const QList<Segment> &segments)
{
    // Held in a named variable so that the bytes live until the call has returned.
    const QByteArray rawBytes = raw.toUtf8();
    std::vector<QByteArray> texts;
    // The records keep bare pointers into these byte arrays, so texts must outlive the call and
    // its elements must not change once a pointer is taken. Reserving also spares them from being
    // moved.
    texts.reserve(size_t(segments.size()));
    std::vector<MurmelaPauseSegment> records;
    for (const Segment &segment : segments) {
        texts.push_back(segment.text.toUtf8());
        // Points into the stored copy, so the text has to be pushed first.
        records.push_back({segment.startMs, segment.endMs, texts.back().constData()});
    }
    return PolishCall::take(
        murmela_polish(rawBytes.constData(), nullptr, nullptr, 0, nullptr, 0, records.data(), records.size()))
        .value_or(QStringLiteral("<NULL>"));
}

} // namespace

// Lets the test table hold this list as a column. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace and before the first use of the type in a column or
// QFETCH.
Q_DECLARE_METATYPE(QList<Segment>)

// Fixed spelling corrections and punctuation from the pauses between timed segments, through the
// C interface (default thresholds: a full stop from 800 ms, a comma from 450 ms).
class TestPolishSpellPause : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spelling_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");

        QTest::newRow("alot") << u"thanks alot"_qs << u"Thanks a lot."_qs;
        QTest::newRow("Alot keeps its capital") << u"Alot of people came"_qs << u"A lot of people came."_qs;
        QTest::newRow("capital at the start after punctuation")
            << u"alot of people came"_qs << u"A lot of people came."_qs;
        QTest::newRow("whole word only") << u"the alots are here"_qs << u"The alots are here."_qs;
        // One Cyrillic word makes the text Russian, so the English correction is left out.
        QTest::newRow("Russian text keeps alot") << u"это alot"_qs << u"Это alot."_qs;

        // Correct Russian is left as it was said.
        QTest::newRow("по этому поводу") << u"по этому поводу"_qs << u"По этому поводу."_qs;
        QTest::newRow("это же") << u"это же просто"_qs << u"Это же просто."_qs;
        QTest::newRow("что бы ни было") << u"что бы ни было"_qs << u"Что бы ни было?"_qs;
        QTest::newRow("то же самое") << u"он сказал то же самое"_qs << u"Он сказал то же самое."_qs;
        QTest::newRow("так же как") << u"я делаю так же как ты"_qs << u"Я делаю так же как ты."_qs;
    }

    void spelling()
    {
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(polished(raw), expected);
    }

    void pauses_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QList<Segment>>("segments");
        QTest::addColumn<QString>("expected");
        const QString raw = u"hello world how are you"_qs;
        // The first segment ends at 1000, so the pause is secondStart minus 1000: 1900 gives 900
        // ms and a full stop, 1500 gives 500 ms and a comma, 1300 gives 300 ms and nothing.
        const auto two = [](qint64 secondStart) {
            return QList<Segment> {{u"hello world"_qs, 0, 1000}, {u"how are you"_qs, secondStart, 2500}};
        };

        QTest::newRow("long pause: full stop and capital") << raw << two(1900) << u"Hello world. How are you."_qs;
        QTest::newRow("shorter pause: comma") << raw << two(1500) << u"Hello world, how are you."_qs;
        QTest::newRow("short pause: nothing") << raw << two(1300) << u"Hello world how are you."_qs;
        // A pause of exactly 800 ms already counts as long.
        QTest::newRow("exactly the thresholds") << raw << two(1800) << u"Hello world. How are you."_qs;
        // The pause is 900 ms, but the text already has a full stop there and must not get
        // another.
        QTest::newRow("marks already there")
            << u"Hello world. How are you?"_qs
            << QList<Segment> {{u" Hello world."_qs, 0, 1000}, {u" How are you?"_qs, 1900, 2500}}
            << u"Hello world. How are you?"_qs;
        // The pauses are 900, 500 and 50 ms, which give a full stop, a comma and nothing.
        QTest::newRow("four segments") << u"one two three four"_qs
                                       << QList<Segment> {{u"one"_qs, 0, 100}, {u"two"_qs, 1000, 1100},
                                              {u"three"_qs, 1600, 1700}, {u"four"_qs, 1750, 1800}}
                                       << u"One. Two, three four."_qs;
        // The second segment starts 2000 ms before the first one ends; the negative pause adds no
        // mark.
        QTest::newRow("overlap counts as no pause")
            << raw << QList<Segment> {{u"hello world"_qs, 0, 3000}, {u"how are you"_qs, 1000, 4000}}
            << u"Hello world how are you."_qs;
        // The largest value minus the smallest does not fit in 64 bits, so a plain subtraction
        // would overflow. The row expects a long pause.
        QTest::newRow("extreme times") << raw
                                       << QList<Segment> {{u"hello world"_qs, 0, std::numeric_limits<qint64>::min()},
                                              {u"how are you"_qs, std::numeric_limits<qint64>::max(), 0}}
                                       << u"Hello world. How are you."_qs;
        QTest::newRow("Russian capital after a full stop")
            << u"привет мир как дела"_qs << QList<Segment> {{u"привет мир"_qs, 0, 1000}, {u"как дела"_qs, 2000, 2500}}
            << u"Привет мир. Как дела."_qs;
        // "um" is gone from the text by the time the segments are looked up, so the first one is
        // not found and its 900 ms pause adds nothing.
        QTest::newRow("words changed by a filler")
            << u"um hello world how are you"_qs
            << QList<Segment> {{u"um hello world"_qs, 0, 1000}, {u"how are you"_qs, 1900, 2500}}
            << u"Hello world how are you."_qs;
        // Without the blank segment only one is left, so there is no pause to measure.
        QTest::newRow("blank segment ignored")
            << raw << QList<Segment> {{u"hello world how are you"_qs, 0, 1000}, {u"  "_qs, 1900, 2500}}
            << u"Hello world how are you."_qs;
        // The search respects case: "Hello World" does not match "hello world", so no mark is
        // placed.
        QTest::newRow("segment not found as written")
            << raw << QList<Segment> {{u"Hello World"_qs, 0, 1000}, {u"how are you"_qs, 1900, 2500}}
            << u"Hello world how are you."_qs;
    }

    void pauses()
    {
        QFETCH(QString, raw);
        QFETCH(QList<Segment>, segments);
        QFETCH(QString, expected);
        QCOMPARE(polishedWithSegments(raw, segments), expected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestPolishSpellPause)
#include "tst_polishspellpause.moc"
