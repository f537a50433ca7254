#include <QTest>

#include "foundation/ui/LongText.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

class TestLongText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pieces cover the text in order, each at most a piece long, ending after a line break or a
    // space where one is in reach and never between the halves of a pair.
    void piecesCoverTheTextInBoundedSteps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("firstEndsWith");
        const QString pair = u"\U0001F600"_s;
        QTest::newRow("short") << u"A short answer"_s << u"r"_s;
        QTest::newRow("unbroken") << QString(5 * LongText::kPieceChars + 7, u'x') << u"x"_s;
        QTest::newRow("words") << u"word "_s.repeated(2 * LongText::kPieceChars) << u" "_s;
        QTest::newRow("lines and words") << (u"one two\n"_s.repeated(LongText::kPieceChars) + u"end"_s) << u"\n"_s;
        QTest::newRow("pairs") << pair.repeated(3 * LongText::kPieceChars) << QString(pair.back());
        QTest::newRow("a pair across the limit")
            << (QString(LongText::kPieceChars - 1, u'x') + pair.repeated(10)) << u"x"_s;
    }
    void piecesCoverTheTextInBoundedSteps()
    {
        QFETCH(QString, text);
        QFETCH(QString, firstEndsWith);
        qsizetype at = 0;
        int pieces = 0;
        while (at < text.size()) {
            const qsizetype end = LongText::pieceEnd(text, at, text.size());
            QVERIFY(end > at);
            QVERIFY(end - at <= LongText::kPieceChars);
            QVERIFY(!text.at(end - 1).isHighSurrogate());
            if (pieces == 0)
                QVERIFY(text.sliced(0, end).endsWith(firstEndsWith));
            at = end;
            ++pieces;
        }
        QCOMPARE(at, text.size());
        QVERIFY(pieces <= text.size() / (LongText::kPieceChars / 2) + 1);
        QString joined = LongText::inPieces(text);
        QCOMPARE(joined.remove(u'\n'), QString(text).remove(u'\n'));
    }

    // In place, at most the shown length; a text no longer is shown whole.
    void onlyTheBeginningIsShownInPlace()
    {
        QCOMPARE(LongText::shownLength(u"abc"_s), 3);
        QVERIFY(!LongText::isCut(QString(LongText::kShownChars, u'x')));
        QVERIFY(LongText::isCut(QString(LongText::kShownChars + 1, u'x')));
        QCOMPARE(LongText::shownLength(QString(1024 * 1024, u'x')), LongText::kShownChars);
        const QString pairs = u"\U0001F600"_s.repeated(LongText::kShownChars);
        QVERIFY(!pairs.at(LongText::shownLength(pairs) - 1).isHighSurrogate());
    }
};

MURMELA_TEST_MAIN(TestLongText)
#include "tst_longtext.moc"
