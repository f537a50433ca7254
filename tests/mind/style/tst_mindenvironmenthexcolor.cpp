/*
 * Checks the conversion between hex colour text and QColor in both directions. The table pairs
 * input texts with the canonical spelling they must come back as, and an empty canonical form
 * means the text has to be refused.
 */
#include <QTest>

#include "mind/style/MindEnvironmentHexColor.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

// The hex text of the environment's colour overrides, read and written.
class TestMindEnvironmentHexColor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hexForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        // Outer blanks, the newline included, are dropped and a short form doubles its digits: a,
        // b, c become AA, BB, CC.
        QTest::newRow("short with hash and blanks") << u"  #abc \n"_s << u"#AABBCC"_s;
        QTest::newRow("six without hash") << u"1a2B3c"_s << u"#1A2B3C"_s;
        QTest::newRow("six with hash") << u"#FFFFFF"_s << u"#FFFFFF"_s;
        QTest::newRow("five digits") << u"#12345"_s << QString();
        QTest::newRow("seven digits") << u"#1234567"_s << QString();
        QTest::newRow("eight digits") << u"#11223344"_s << QString();
        QTest::newRow("two hashes") << u"##abcdef"_s << QString();
        QTest::newRow("blank inside") << u"#ab cd ef"_s << QString();
        QTest::newRow("letter G") << u"#abcdeg"_s << QString();
        QTest::newRow("lone hash") << u"#"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void hexForms()
    {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        const std::optional<QColor> color = MindEnvironmentHexColor::color(text);
        QCOMPARE(color.has_value(), !canonical.isEmpty());
        if (color) {
            QCOMPARE(MindEnvironmentHexColor::hex(*color), canonical);
            // The accepted forms carry no alpha digits, so the parsed colour has to be fully
            // opaque.
            QCOMPARE(color->alphaF(), 1.0f);
        }
    }

    void hexRoundsHalvesUpAndDropsAlpha()
    {
        // Half of 255 is 127.5, which must become 128, hex 80, in the three channels.
        QCOMPARE(MindEnvironmentHexColor::hex(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), u"#808080"_s);
        QCOMPARE(MindEnvironmentHexColor::hex(QColor::fromRgbF(1, 0, 0, 0.2f)), u"#FF0000"_s);
        // An invalid QColor still yields text, namely black, so the result alone cannot tell a
        // caller that no colour was set.
        QCOMPARE(MindEnvironmentHexColor::hex(QColor()), u"#000000"_s);
        QVERIFY(!MindEnvironmentHexColor::color(std::nullopt));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindEnvironmentHexColor)
#include "tst_mindenvironmenthexcolor.moc"
