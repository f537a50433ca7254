/*
 * Pins theme resolution, palette colours, overlay textures and contrast arithmetic to fixed
 * expected values. A theme and the desktop's dark flag go in, and a palette and a texture come out
 * of two separate resolve() calls. Slots with a _data companion run once for each row it adds. The
 * functions under test are called statically and the results are plain values, so the tests share
 * no state and need no order.
 */
#include <QTest>

#include "foundation/appearance/AppearancePalette.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/appearance/UiTexture.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// Lets the expected colours be written as plain doubles and narrows them explicitly to the floats
// fromRgbF takes.
QColor rgb(double r, double g, double b, double a = 1.0)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

} // namespace

class TestAppearancePalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Seven themes with two desktop settings each make 14 rows. Only System has different values
    // for light and dark; the other themes must ignore the flag. Medium and Slate share one
    // palette.
    void everyThemeResolvesToItsPaletteAndTexture_data()
    {
        QTest::addColumn<UiTheme>("theme");
        QTest::addColumn<bool>("isDark");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<UiTexture>("texture");
        // Palettes are given by name, not by value, so that the test can also check which palettes
        // the result must not equal.
        const struct
        {
            UiTheme theme;
            const char *light;
            const char *dark;
            UiTexture lightTexture;
            UiTexture darkTexture;
        } rows[] = {
            {UiTheme::System, "light", "dark", UiTexture::Subtle, UiTexture::None},
            {UiTheme::Light, "light", "light", UiTexture::Subtle, UiTexture::Subtle},
            {UiTheme::Medium, "slate", "slate", UiTexture::Subtle, UiTexture::Subtle},
            {UiTheme::Paper, "paper", "paper", UiTexture::Paper, UiTexture::Paper},
            {UiTheme::Stone, "stone", "stone", UiTexture::Subtle, UiTexture::Subtle},
            {UiTheme::Slate, "slate", "slate", UiTexture::Subtle, UiTexture::Subtle},
            {UiTheme::Dark, "dark", "dark", UiTexture::None, UiTexture::None},
        };
        for (const auto &row : rows) {
            const QString name = toRaw(row.theme);
            // addRow() formats the tag printf-style, which is why the name is converted to a char
            // pointer.
            QTest::addRow("%s, light desktop", qPrintable(name))
                << row.theme << false << QString::fromLatin1(row.light) << row.lightTexture;
            QTest::addRow("%s, dark desktop", qPrintable(name))
                << row.theme << true << QString::fromLatin1(row.dark) << row.darkTexture;
        }
    }
    void everyThemeResolvesToItsPaletteAndTexture()
    {
        QFETCH(UiTheme, theme);
        QFETCH(bool, isDark);
        QFETCH(QString, palette);
        QFETCH(UiTexture, texture);
        // A name missing from this table would make value() return a default-constructed palette,
        // so a new palette has to be added here as well as in the rows.
        const QHash<QString, AppearancePalette> named {{u"light"_s, AppearancePalette::light()},
            {u"dark"_s, AppearancePalette::dark()}, {u"slate"_s, AppearancePalette::slate()},
            {u"paper"_s, AppearancePalette::paper()}, {u"stone"_s, AppearancePalette::stone()}};
        const AppearancePalette resolved = AppearancePalette::resolve(theme, isDark);
        QVERIFY(resolved == named.value(palette));
        // Equality must hold for the named palette and fail for the other four. This also keeps
        // the palettes distinct: if paper and stone became identical, the result would equal both
        // and the Paper rows would fail.
        for (auto it = named.cbegin(); it != named.cend(); ++it)
            QCOMPARE(resolved == it.value(), it.key() == palette);
        QCOMPARE(UiTextures::resolve(theme, isDark), texture);
    }

    void palettesCarryTheirColours()
    {
        const AppearancePalette light = AppearancePalette::light();
        QCOMPARE(light.page, rgb(0.957, 0.965, 0.973));
        QCOMPARE(light.panelFill, light.cardFill);
        // QColor keeps alpha in 16 bits, so 0.55 becomes 36044 of 65535, about 0.549996. QCOMPARE
        // is fuzzy for floats and accepts that; the f suffix keeps both sides the same type.
        QCOMPARE(light.cardActiveBorder.alphaF(), 0.55f);
        QVERIFY(!light.isClassic);

        const AppearancePalette dark = AppearancePalette::dark();
        QCOMPARE(dark.accent, rgb(0.204, 0.827, 0.6));
        QCOMPARE(dark.panelBorder, rgb(1, 1, 1, 0.1));
        QVERIFY(!dark.isClassic);

        // The three tinted palettes are the classic ones, and their active card border is tied to
        // the accent: same colour, alpha 0.55. Changing an accent therefore means changing that
        // border too.
        for (const AppearancePalette &tinted :
            {AppearancePalette::slate(), AppearancePalette::paper(), AppearancePalette::stone()}) {
            QVERIFY(tinted.isClassic);
            QColor accent = tinted.accent;
            accent.setAlphaF(0.55f);
            QCOMPARE(tinted.cardActiveBorder, accent);
        }
        // Slate is tinted but keeps the text colours of the light palette.
        QCOMPARE(AppearancePalette::slate().bodyText, light.bodyText);
        QCOMPARE(AppearancePalette::slate().mutedText, light.mutedText);
        QCOMPARE(AppearancePalette::paper().panelBorder, rgb(0.81, 0.77, 0.71, 0.85));
        QCOMPARE(AppearancePalette::stone().cardActiveFill, rgb(0.9, 0.9, 0.88, 0.95));
    }

    void overlaysDrawTheirMindTextures()
    {
        // None has no layer at all, rather than a layer with opacity zero, so callers have to test
        // the result before using it.
        QVERIFY(!UiTextures::overlayLayer(UiTexture::None));
        const auto subtle = UiTextures::overlayLayer(UiTexture::Subtle);
        // Has to come before the dereferences below; QVERIFY leaves the test if there is no layer.
        QVERIFY(subtle);
        QCOMPARE(subtle->texture, MindTextureId::NoiseFine);
        QVERIFY(qFuzzyCompare(subtle->opacity(), 0.02275));
        const auto paper = UiTextures::overlayLayer(UiTexture::Paper);
        QVERIFY(paper);
        QCOMPARE(paper->texture, MindTextureId::PaperGrain);
        QVERIFY(qFuzzyCompare(paper->opacity(), 0.0425));
        // Linen and canvas are not reached by the overlays above, so their path and base opacity
        // are checked directly.
        QCOMPARE(MindTextures::resourcePath(MindTextureId::LinenWeave), u":/textures/linen-weave.svg"_s);
        QCOMPARE(MindTextures::baseOpacity(MindTextureId::CanvasWarm), 0.048);
    }

    // WCAG divides the lighter luminance plus 0.05 by the darker plus 0.05. Black on white is 1.05
    // / 0.05 = 21, the maximum, and equal colours give 1, the minimum. Red has luminance 0.2126,
    // so 1.05 / 0.2626 is just under 4.0.
    void contrastMatchesKnownWcagRatios_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x33, 0x66, 0x99) << QColor(0x33, 0x66, 0x99) << 1.0;
        // This grey and the next differ by one step per channel and lie on either side of 4.5.
        QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("red on white") << QColor(Qt::red) << QColor(Qt::white) << 4.0;
        QTest::newRow("blue on white") << QColor(Qt::blue) << QColor(Qt::white) << 8.59;
        QTest::newRow("white on #595959") << QColor(Qt::white) << QColor(0x59, 0x59, 0x59) << 7.0;
    }
    void contrastMatchesKnownWcagRatios()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // The expected ratios are rounded to two decimals, hence the tolerance. The message prints
        // the computed ratio, which QVERIFY2 would not show by itself.
        QVERIFY2(qAbs(MindColorContrast::contrastRatio(a, b) - ratio) < 0.01,
            qPrintable(QString::number(MindColorContrast::contrastRatio(a, b))));
        // The lighter colour is always the numerator, so swapping the arguments changes nothing.
        QCOMPARE(MindColorContrast::contrastRatio(a, b), MindColorContrast::contrastRatio(b, a));
    }

    // Covers a request that is kept, one that is replaced, and the cases with nothing to measure.
    // The last minimum, 25, is above the possible 21, so no candidate can pass; over mid-grey
    // black reaches 5.28 and white 3.98, so black is returned.
    void readableKeepsOrReplacesTheRequestedColour()
    {
        const QColor translucentWhite = rgb(1, 1, 1, 0.55);
        const QList<QColor> darkSurfaces {rgb(0.06, 0.08, 0.1), rgb(0.1, 0.12, 0.15), rgb(0.08, 0.1, 0.13)};
        // White at 0.55 over dark chrome reads well enough: kept as asked.
        QCOMPARE(MindColorContrast::readable(darkSurfaces, translucentWhite, 3), translucentWhite);

        const QList<QColor> lightSurfaces {rgb(0.957, 0.965, 0.973), rgb(0.98, 0.984, 0.988), rgb(0.9, 0.9, 0.9)};
        // White reaches only about 1.25 even on the darkest of these surfaces, the 0.9 grey, so
        // the request misses 3.
        const QColor replaced = MindColorContrast::readable(lightSurfaces, translucentWhite, 3);
        QVERIFY(replaced != translucentWhite);
        // The replacement has to pass on each surface separately; a good average would not be
        // enough.
        for (const QColor &surface : lightSurfaces)
            QVERIFY(MindColorContrast::contrastRatio(replaced, surface) >= 3);

        // Mostly transparent backgrounds are not measured; with none left, the request stands.
        QCOMPARE(MindColorContrast::readable({rgb(1, 1, 1, 0.3)}, translucentWhite, 3), translucentWhite);
        QCOMPARE(MindColorContrast::readable({}, translucentWhite, 3), translucentWhite);
        // An impossible minimum still answers the best of white and black.
        QCOMPARE(MindColorContrast::readable({rgb(0.5, 0.5, 0.5)}, translucentWhite, 25), QColor(Qt::black));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestAppearancePalette)
#include "tst_appearancepalette.moc"
