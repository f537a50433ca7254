/*
 * Checks where ClipboardSearchHighlight finds the words of a search and how it colours them. Spans
 * are pairs of start and length, counted in the UTF-16 units of the original text, and are
 * compared in order.
 */
#include <QtTest>

#include "clipboard/ClipboardSearchHighlight.h"
#include "support/TestMain.h"

using namespace murmela;

using Spans = QList<ClipboardHighlightSpan>;
// Declaring the element type is enough for a column of type QList of it.
Q_DECLARE_METATYPE(ClipboardHighlightSpan)

// Where the search words stand in an entry's own text.
class TestClipboardHighlight : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spansOfTheSearchWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<Spans>("spans");
        QTest::newRow("blank search") << "banana"
                                      << " \n " << Spans {};
        // The second "ana" starts at 3, inside the match at 1 to 3, and is passed over.
        QTest::newRow("occurrences do not overlap") << "banana"
                                                    << "ana" << Spans {{1, 3}};
        // Spans are grouped by search word, not by position: both of foo, then both of bar.
        QTest::newRow("every word, any letter case") << "FOO and Bar, foobar"
                                                     << "Foo  bar" << Spans {{0, 3}, {13, 3}, {8, 3}, {16, 3}};
        // "İ" lowers to two characters: positions after it still fall on the text's own.
        QTest::newRow("lower-casing lengthens") << "İstanbul İzmir"
                                                << "stanbul zmir" << Spans {{1, 7}, {10, 4}};
        QTest::newRow("the lengthened character itself") << "xİx"
                                                         << "i" << Spans {{1, 1}};
        // Each emoji takes two units, so the letters start at 2 and 6.
        QTest::newRow("beyond the basic plane") << "😀Ab😀ab"
                                                << "AB" << Spans {{2, 2}, {6, 2}};
    }
    void spansOfTheSearchWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(Spans, spans);
        QCOMPARE(ClipboardSearchHighlight::spans(text, query), spans);
    }

    void marksWithTheHighlightColours()
    {
        const auto formats = ClipboardSearchHighlight::formats(u"banana"_qs, u"nan"_qs, Qt::black);
        QCOMPARE(formats.size(), 1);
        QCOMPARE(formats[0].start, 2);
        QCOMPARE(formats[0].length, 3);
        const QColor background = formats[0].format.background().color();
        // rgb() leaves out transparency, so the alpha is checked separately, with a tolerance for
        // rounding.
        QCOMPARE(background.rgb(), QColor(Qt::yellow).rgb());
        QVERIFY(qAbs(background.alphaF() - 0.35) < 0.01);
        QCOMPARE(formats[0].format.foreground().color(), QColor(Qt::black));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestClipboardHighlight)
#include "tst_clipboardhighlight.moc"
