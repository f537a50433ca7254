/*
 * Pins down which colour MindColorContrast::readable returns: the request itself, a light or dark
 * fallback, or plain white or black. The first test fixes the contrast ratios over mid-grey, and
 * the data rows then pick minimums above or below those figures to force each outcome.
 */
#include <QTest>

#include "foundation/appearance/MindColorContrast.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

QColor colorOf(double r, double g, double b, double a = 1)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

const QColor kMidGrey = colorOf(0.5, 0.5, 0.5);
// These two are the replacements expected from readable(), so they have to change together with
// its fallbacks.
const QColor kLightFallback = colorOf(0.973, 0.980, 0.988);
const QColor kDarkFallback = colorOf(0.067, 0.094, 0.153);

// Rounds to two decimals so ratios can be compared with written figures: 3.9767 becomes 398 / 100
// = 3.98.
double rounded(double ratio)
{
    return std::round(ratio * 100) / 100;
}

} // namespace

class TestMindColorContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The ratios the readable rule weighs over mid-grey: the requested 55 % white, both fallbacks
    // and black.
    void theMidGreyFigures()
    {
        // Alpha does not enter the ratio: 55 % white measures 3.98, the same as opaque white.
        // Blended with the grey first it would be only about 2.3.
        QCOMPARE(rounded(MindColorContrast::contrastRatio(colorOf(1, 1, 1, 0.55), kMidGrey)), 3.98);
        QCOMPARE(rounded(MindColorContrast::contrastRatio(kLightFallback, kMidGrey)), 3.80);
        QCOMPARE(rounded(MindColorContrast::contrastRatio(kDarkFallback, kMidGrey)), 4.46);
        QCOMPARE(rounded(MindColorContrast::contrastRatio(Qt::black, kMidGrey)), 5.28);
    }

    void readable_data()
    {
        QTest::addColumn<QList<QColor>>("backgrounds");
        QTest::addColumn<QColor>("requested");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<QColor>("expected");

        const QColor white55 = colorOf(1, 1, 1, 0.55);
        QTest::newRow("no backgrounds") << QList<QColor> {} << white55 << 4.5 << white55;
        const QColor faint = colorOf(0.5, 0.5, 0.5, 0.4);
        // At alpha 0.4 the request is returned unmeasured; this grey reaches just 3.98 on white,
        // far below 21.
        QTest::newRow("translucent request") << QList<QColor> {Qt::white} << faint << 21.0 << faint;
        QTest::newRow("55% white over grey passes 3") << QList<QColor> {kMidGrey} << white55 << 3.0 << white55;
        // Light 3.80 and dark 4.46 both miss 4.5: black (5.28) beats white (3.98).
        QTest::newRow("grey at 4.5 falls to black") << QList<QColor> {kMidGrey} << white55 << 4.5 << QColor(Qt::black);
        // Dark beats light (1.18 to 1.05) but misses; white and black tie at 1, white wins.
        QTest::newRow("white over white and black")
            << QList<QColor> {Qt::white, Qt::black} << QColor(Qt::white) << 3.0 << QColor(Qt::white);
        // Mid-grey reads 3.98 over white and 5.28 over black, so it is kept.
        QTest::newRow("grey over white and black")
            << QList<QColor> {Qt::white, Qt::black} << kMidGrey << 3.0 << kMidGrey;
        // This row and the next enclose the cut-off: a background counts from alpha 0.5 upwards.
        QTest::newRow("background alpha 0.49 ignored")
            << QList<QColor> {colorOf(1, 1, 1, 0.49)} << QColor(Qt::white) << 4.5 << QColor(Qt::white);
        // Now the white background is measured. White on it gives 1 and the light fallback about
        // 1.05, so the dark one is chosen.
        QTest::newRow("background alpha 0.5 counts")
            << QList<QColor> {colorOf(1, 1, 1, 0.5)} << QColor(Qt::white) << 4.5 << kDarkFallback;
        // The requested near-black reaches only about 1.2 on black.
        QTest::newRow("light fallback on black")
            << QList<QColor> {QColor(Qt::black)} << colorOf(0.1, 0.1, 0.1) << 4.5 << kLightFallback;
    }

    void readable()
    {
        QFETCH(QList<QColor>, backgrounds);
        QFETCH(QColor, requested);
        QFETCH(double, minimum);
        QFETCH(QColor, expected);
        // rgba() packs each channel into 8 bits, so finer differences in QColor's 16-bit channels
        // do not fail a row.
        QCOMPARE(MindColorContrast::readable(backgrounds, requested, minimum).rgba(), expected.rgba());
    }

    // A ratio exactly at the minimum passes.
    void equalityPasses()
    {
        // Taken from the function itself, because a rounded 5.28 would not lie exactly on the
        // boundary. A strict comparison in readable() would replace the grey here.
        const double ratio = MindColorContrast::contrastRatio(kMidGrey, Qt::black);
        QCOMPARE(MindColorContrast::readable({Qt::black}, kMidGrey, ratio).rgba(), kMidGrey.rgba());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindColorContrast)
#include "tst_mindcolorcontrast.moc"
