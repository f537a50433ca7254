/*
 * Checks the HUD's palettes, microphone anchor, equalizer bars and shadows without opening a
 * window. Most checks call a drawing or layout function directly and compare its colours, sizes or
 * heights with literal tables; the others paint into a transparent QImage and examine the alpha of
 * its pixels. Qt Test runs a slot once for each row of the slot named like it with _data added,
 * and QFETCH copies the row's columns into locals. Times are passed in as plain numbers, except in
 * the close pulse test, which lets the event loop run. The appearance test alone changes shared
 * state, the AppearanceStore, and puts a null source back at its end.
 */
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include "dictation/hud/ui/EqualizerCanvas.h"
#include "dictation/hud/ui/HudChromePalette.h"
#include "dictation/hud/ui/HudMicAnchorView.h"
#include "foundation/appearance/AppearanceStore.h"
#include "support/FakeSystemAppearance.h"
#include "support/HudMetaTypes.h"
#include "support/TestMain.h"

using namespace murmela;
using Phase = RecordingHUDModel::Phase;

// Lets the enum travel through QVariant, which addColumn and QFETCH rely on. It has to stand
// outside any namespace and before the first use as a column type.
Q_DECLARE_METATYPE(HudColorScheme)

namespace {

// Takes doubles so that the tables can use plain literals; the explicit casts narrow them to the
// floats given to fromRgbF.
QColor rgba(double r, double g, double b, double a)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

// QColor keeps its channels as integers, so a fraction such as 0.55 does not come back exactly.
// The tolerance of 0.01 absorbs that and still tells apart close table values such as 0.68 and
// 0.72. Alpha counts like the other channels.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.redF() - b.redF()) < 0.01 && std::abs(a.greenF() - b.greenF()) < 0.01
        && std::abs(a.blueF() - b.blueF()) < 0.01 && std::abs(a.alphaF() - b.alphaF()) < 0.01;
}

// Wave of the listening formula at time t for bar i.
double wave(double i, double t)
{
    // The three sines have amplitudes 1, 0.65 and 0.4, together 2.05. Adding 2.25 and dividing by
    // 4.3 keeps the result between about 0.05 and 1, never zero or negative. For bar 3 at time 1.3
    // it is about 0.55.
    return (std::sin(0.85 * i + 3.4 * t) + 0.65 * std::sin(5.2 * t - 0.55 * i) + 0.4 * std::sin(1.25 * i + 2.1 * t)
               + 2.25)
        / 4.3;
}

// Alpha runs from 0 to 255, so the threshold of 8 leaves out traces fainter than about 3 percent.
// The image must start out transparent, or its background would be counted too.
int paintedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 8 ? 1 : 0;
    return count;
}

} // namespace

// Each private slot is a test or the data table of one. The class has no fields, so the tests pass
// nothing to each other through it and each builds its own inputs.
class TestHUDChrome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Both explicit themes appear under both schemes to show that the scheme does not change them.
    // Only the two Auto rows get their expected darkness from the scheme.
    void palettes_data()
    {
        QTest::addColumn<HudSurfaceTheme>("theme");
        QTest::addColumn<HudColorScheme>("scheme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark in light") << HudSurfaceTheme::Dark << HudColorScheme::Light << true;
        QTest::newRow("dark in dark") << HudSurfaceTheme::Dark << HudColorScheme::Dark << true;
        QTest::newRow("light in dark") << HudSurfaceTheme::Light << HudColorScheme::Dark << false;
        QTest::newRow("light in light") << HudSurfaceTheme::Light << HudColorScheme::Light << false;
        QTest::newRow("auto in dark") << HudSurfaceTheme::Auto << HudColorScheme::Dark << true;
        QTest::newRow("auto in light") << HudSurfaceTheme::Auto << HudColorScheme::Light << false;
    }

    // Comparing with the explicit theme matters for the Auto rows: Auto under a dark scheme must
    // equal the Dark palette as a whole. The colours are then checked against literals, so a
    // change that shifts both palettes alike is noticed as well.
    void palettes()
    {
        QFETCH(HudSurfaceTheme, theme);
        QFETCH(HudColorScheme, scheme);
        QFETCH(bool, dark);
        const HudChromePalette p = HudChromePalette::resolve(theme, scheme);
        QCOMPARE(p, HudChromePalette::resolve(dark ? HudSurfaceTheme::Dark : HudSurfaceTheme::Light, scheme));
        if (dark) {
            QVERIFY(near(p.surface, rgba(0, 0, 0, 1)));
            QVERIFY(near(p.content, rgba(1, 1, 1, 0.92)));
            QVERIFY(near(p.stroke, rgba(1, 1, 1, 0.58)));
            QVERIFY(near(p.bar, rgba(1, 1, 1, 1)));
            QVERIFY(near(p.barMuted, rgba(1, 1, 1, 0.38)));
            QVERIFY(near(p.shadow.color, rgba(0, 0, 0, 0.55)));
            QCOMPARE(p.shadow.radius, 6.0);
        } else {
            QVERIFY(near(p.surface, rgba(1, 1, 1, 1)));
            QVERIFY(near(p.content, rgba(0.12, 0.12, 0.12, 1)));
            QVERIFY(near(p.stroke, rgba(0, 0, 0, 0.14)));
            QVERIFY(near(p.bar, rgba(0.18, 0.18, 0.18, 1)));
            QVERIFY(near(p.barMuted, rgba(0.45, 0.45, 0.45, 1)));
            QVERIFY(near(p.shadow.color, rgba(0, 0, 0, 0.18)));
            QCOMPARE(p.shadow.radius, 8.0);
        }
        QCOMPARE(p.shadow.y, 2.0);
    }

    // Changes a fake desktop step by step and reads the colours again after each change, so a
    // value cached from an earlier step would fail. The order counts: the highlight fallback can
    // only be seen before an accent is set.
    void autoFollowsTheAppearanceStoreAndTheAccentThePortal()
    {
        test::FakeSystemAppearance desktop(true);
        AppearanceStore::shared().setSystemAppearance(&desktop);
        QCOMPARE(currentHudColorScheme(), HudColorScheme::Dark);
        desktop.setDark(false);
        QCOMPARE(currentHudColorScheme(), HudColorScheme::Light);
        // The fake has been given no accent yet, so the recording colour falls back to the
        // application palette's highlight.
        QCOMPARE(DesignTokens::recordingActive(), QGuiApplication::palette().color(QPalette::Highlight));
        desktop.setAccent(DesktopColor {0.8, 0.2, 0.4});
        QVERIFY(near(DesignTokens::recordingActive(), rgba(0.8, 0.2, 0.4, 1)));
        // An invalid QColor stands for no colour chosen and resolves to the desktop accent. A
        // valid one, green in the next check, wins over the desktop.
        QVERIFY(near(resolvedHudAccent(QColor()), rgba(0.8, 0.2, 0.4, 1)));
        QCOMPARE(resolvedHudAccent(QColor(Qt::green)), QColor(Qt::green));
        // The shared store outlives this function and was handed the address of a local object, so
        // that address is withdrawn before the object goes out of scope.
        AppearanceStore::shared().setSystemAppearance(nullptr);
        QVERIFY(near(DesignTokens::transcribingAccent(), rgba(0.72, 0.55, 1.0, 1.0)));
    }

    // The rows fix a precedence: recording beats transcribing, which beats an open menu, which
    // beats rest. Rows that set several states at once prove it. Each row is added for both themes
    // with the same opacities, since only the base colours differ between them.
    void anchorLooks_data()
    {
        QTest::addColumn<HudMicStyle>("style");
        QTest::addColumn<HudSurfaceTheme>("theme");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<double>("glyphOpacity"); // of accent while recording, else of content
        QTest::addColumn<double>("borderOpacity"); // of accent while recording, else of stroke; -1 none
        QTest::addColumn<double>("borderWidth");
        for (const HudSurfaceTheme theme : {HudSurfaceTheme::Dark, HudSurfaceTheme::Light}) {
            const char *t = theme == HudSurfaceTheme::Dark ? "dark" : "light";
            // Puts the theme in front of the row name, as in "dark ghost rest", so that names stay
            // distinct across the two passes of the loop.
            auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s %s", t, name); };
            row("ghost rest") << HudMicStyle::Ghost << theme << false << Phase::Listening << false << 0.48 << -1.0
                              << 0.0;
            row("ghost menu") << HudMicStyle::Ghost << theme << false << Phase::Listening << true << 0.62 << -1.0
                              << 0.0;
            // The menu is open too, yet the glyph has 0.42 and not the menu's 0.62, so
            // transcribing wins.
            row("ghost transcribing over menu")
                << HudMicStyle::Ghost << theme << false << Phase::Transcribing << true << 0.42 << -1.0 << 0.0;
            row("ghost recording over all")
                << HudMicStyle::Ghost << theme << true << Phase::Transcribing << true << 0.92 << -1.0 << 0.0;
            // Preview has no look of its own here: the dot appears as at rest.
            row("dot rest") << HudMicStyle::Dot << theme << false << Phase::Preview << false << 0.72 << 0.28 << 0.75;
            row("dot menu") << HudMicStyle::Dot << theme << false << Phase::Listening << true << 0.72 << 0.45 << 0.75;
            row("dot transcribing") << HudMicStyle::Dot << theme << false << Phase::Transcribing << false << 0.55
                                    << 0.28 << 0.75;
            row("dot recording") << HudMicStyle::Dot << theme << true << Phase::Listening << true << 0.90 << 0.85
                                 << 1.2;
            row("hairline rest") << HudMicStyle::Hairline << theme << false << Phase::Listening << false << 0.68 << 0.22
                                 << 0.65;
            row("hairline menu") << HudMicStyle::Hairline << theme << false << Phase::Listening << true << 0.68 << 0.38
                                 << 0.65;
            row("hairline transcribing") << HudMicStyle::Hairline << theme << false << Phase::Transcribing << false
                                         << 0.50 << 0.22 << 0.65;
            row("hairline recording") << HudMicStyle::Hairline << theme << true << Phase::Listening << false << 0.88
                                      << 0.75 << 1.0;
            row("capsule rest") << HudMicStyle::Capsule << theme << false << Phase::Listening << false << 0.92 << 0.7
                                << 1.15;
            row("capsule menu") << HudMicStyle::Capsule << theme << false << Phase::Listening << true << 0.92 << 0.85
                                << 1.15;
            // The border takes 0.55, below both the resting 0.7 and the open menu's 0.85.
            row("capsule transcribing over menu")
                << HudMicStyle::Capsule << theme << false << Phase::Transcribing << true << 0.7 << 0.55 << 1.15;
            row("capsule recording while transcribing")
                << HudMicStyle::Capsule << theme << true << Phase::Transcribing << false << 0.95 << 0.95 << 1.6;
        }
    }

    // Rebuilds the expected colour from its base, the accent while recording and a palette colour
    // otherwise, and the row's opacity. Transcribing without recording therefore still uses the
    // palette's content colour, not the accent.
    void anchorLooks()
    {
        QFETCH(HudMicStyle, style);
        QFETCH(HudSurfaceTheme, theme);
        QFETCH(bool, recording);
        QFETCH(Phase, phase);
        QFETCH(bool, menu);
        QFETCH(double, glyphOpacity);
        QFETCH(double, borderOpacity);
        QFETCH(double, borderWidth);
        const QColor accent(10, 120, 250);
        const HudChromePalette palette = HudChromePalette::resolve(theme, HudColorScheme::Light);
        // The values are matched to fields by position. The menu and recording flags are both
        // bool, and here the menu comes first although the table lists recording first, so
        // swapping them would compile and test the wrong state.
        const HudAnchorInputs in {phase, menu, recording, 1.0, 1.0, accent, palette, false};
        const HudAnchorLook look = HudMicAnchorView::look(style, in);
        QVERIFY(near(look.glyph, withOpacity(recording ? accent : palette.content, glyphOpacity)));
        // A negative opacity marks a style without a border, the ghost. Such a row must have no
        // body shape, and its width column is not compared.
        if (borderOpacity < 0) {
            QCOMPARE(look.body, HudAnchorShape::None);
        } else {
            QVERIFY(near(look.border, withOpacity(recording ? accent : palette.stroke, borderOpacity)));
            QCOMPARE(look.borderWidth, borderWidth);
        }
    }

    // Doubling the scale doubles frame and glyph, for the ghost from 14 to 28 and from 11 to 22,
    // while the pulse peak stays the same. The capsule keeps its 52 by 24 frame even at scale 2.
    void anchorSizes_data()
    {
        QTest::addColumn<HudMicStyle>("style");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSizeF>("frame");
        QTest::addColumn<double>("glyph");
        QTest::addColumn<double>("peak");
        QTest::newRow("ghost") << HudMicStyle::Ghost << 1.0 << QSizeF(14, 14) << 11.0 << 0.65;
        QTest::newRow("ghost doubled") << HudMicStyle::Ghost << 2.0 << QSizeF(28, 28) << 22.0 << 0.65;
        QTest::newRow("dot doubled") << HudMicStyle::Dot << 2.0 << QSizeF(32, 32) << 16.0 << 0.80;
        QTest::newRow("hairline doubled") << HudMicStyle::Hairline << 2.0 << QSizeF(76, 24) << 18.0 << 0.75;
        QTest::newRow("capsule ignores scale") << HudMicStyle::Capsule << 2.0 << QSizeF(52, 24) << 11.0 << 0.95;
    }

    void anchorSizes()
    {
        QFETCH(HudMicStyle, style);
        QFETCH(double, scale);
        QFETCH(QSizeF, frame);
        QFETCH(double, glyph);
        QFETCH(double, peak);
        HudAnchorInputs in;
        in.scale = scale;
        in.palette = HudChromePalette::resolve(HudSurfaceTheme::Dark, HudColorScheme::Dark);
        const HudAnchorLook look = HudMicAnchorView::look(style, in);
        QCOMPARE(look.frame, frame);
        QCOMPARE(look.glyphSize, glyph);
        QCOMPARE(look.pulsePeak, peak);
        // The inputs are used a second time with only the contrast flag changed. The capsule's
        // border then grows to 1.8, wider than the 1.15 and 1.6 it has in the table of looks.
        in.increasedContrast = true;
        if (style == HudMicStyle::Capsule)
            QCOMPARE(HudMicAnchorView::look(style, in).borderWidth, 1.8);
    }

    // Every row starts from the value 3, so the row with 3 is the unchanged case. Zero is a case
    // of its own: a change to it fires only where firesOnZero is set.
    void closePulse_data()
    {
        QTest::addColumn<bool>("firesOnZero");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<quint64>("next");
        QTest::addColumn<bool>("fires");
        // Qt Test expects the streamed type to be exactly the column's type, hence the quint64
        // around each literal.
        QTest::newRow("style change") << true << false << quint64(4) << true;
        QTest::newRow("style change to zero") << true << false << quint64(0) << true;
        QTest::newRow("capsule change to zero") << false << false << quint64(0) << false;
        QTest::newRow("capsule change") << false << false << quint64(4) << true;
        QTest::newRow("reduce motion") << true << true << quint64(4) << false;
        QTest::newRow("same value") << true << false << quint64(3) << false;
    }

    // The pulse reacts to a change of a counter and not to its value, so the test calls follow
    // twice on the same object.
    void closePulse()
    {
        QFETCH(bool, firesOnZero);
        QFETCH(bool, reduceMotion);
        QFETCH(quint64, next);
        QFETCH(bool, fires);
        HudClosePulse pulse;
        // The first value only sets the starting point. If it fired, a newly made pulse would
        // flash without anything having closed.
        pulse.follow(3, 0.8, reduceMotion, firesOnZero);
        QCOMPARE(pulse.opacity(), 0.0);
        pulse.follow(next, 0.8, reduceMotion, firesOnZero);
        // The opacity jumps to its peak within the call, before any event is handled. Going from 3
        // to 4 gives 0.8 at once, and the retrying check below then runs the event loop while it
        // fades.
        QCOMPARE(pulse.opacity(), fires ? 0.8 : 0.0);
        if (fires)
            QTRY_VERIFY(pulse.opacity() <= 0.01);
    }

    // Paints each style twice at the same opacity of 0 and changes only the pulse value, so
    // whatever appears the second time comes from the pulse.
    void ringIgnoresTheAnchorsOpacity()
    {
        // At opacity 0 only the close-pulse ring is drawn.
        HudAnchorInputs in;
        in.opacity = 0;
        in.accentColor = QColor(Qt::red);
        in.palette = HudChromePalette::resolve(HudSurfaceTheme::Dark, HudColorScheme::Dark);
        for (const HudMicStyle style :
            {HudMicStyle::Ghost, HudMicStyle::Dot, HudMicStyle::Hairline, HudMicStyle::Capsule}) {
            // Leaves room around the centre at (40, 30) for the ring of the widest anchor, the 52
            // point capsule.
            QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            HudMicAnchorView::paint(painter, QPointF(40, 30), style, in, 0);
            // The painter is ended before the pixels are read and the image is cleared, then begun
            // again for the second pass.
            painter.end();
            QCOMPARE(paintedPixels(image), 0);
            image.fill(Qt::transparent);
            painter.begin(&image);
            HudMicAnchorView::paint(painter, QPointF(40, 30), style, in, 0.9);
            painter.end();
            QVERIFY(paintedPixels(image) > 10);
        }
    }

    void barSpecs()
    {
        QCOMPARE(EqualizerCanvas::barSpecs(HudEqualizerMode::Whisper).size(), size_t(3));
        QCOMPARE(EqualizerCanvas::barSpecs(HudEqualizerMode::Line).size(), size_t(1));
        QCOMPARE(EqualizerCanvas::barSpecs(HudEqualizerMode::Studio).size(), size_t(7));
        // The grid's thirty cells are numbered row by row, six to a row: index 13 is 2 * 6 + 1,
        // hence row 2 and column 1.
        const auto grid = EqualizerCanvas::barSpecs(HudEqualizerMode::Grid);
        QCOMPARE(grid.size(), size_t(30));
        QCOMPARE(grid[13].index, 13);
        QCOMPARE(grid[13].column, 1);
        QCOMPARE(grid[13].row, 2);
        QCOMPARE(grid[13].dist, 0.6 + 0.16);
    }

    // Expected heights are a mode's base plus its span times some factors: 4 + 13 for Minimal, 3 +
    // 9 for Whisper and 2 + 8 for Grid. Real heights are positive, so -1 and -2 can serve as
    // markers.
    void barHeights_data()
    {
        QTest::addColumn<HudEqualizerMode>("mode");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("active");
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("dist");
        QTest::addColumn<double>("expected"); // -1: the breathing floor, -2: 0.88 of it
        // Has to equal the time set in barHeights, since the loud rows work out their wave here
        // and the canvas works out its own there.
        const double t = 1.3;
        const double w3 = wave(3, t);
        QTest::newRow("silent floor") << HudEqualizerMode::Minimal << Phase::Listening << true << 0.0 << 0.0 << -1.0;
        QTest::newRow("silent inactive") << HudEqualizerMode::Minimal << Phase::Listening << false << 0.0 << 0.0
                                         << -2.0;
        // With a wave of about 0.55, the last factor is 0.58 * 0.55 + 0.72, about 1.04, and the
        // height about 18.9. That is above 4 + 13, so a loud bar may pass the nominal span.
        QTest::newRow("full middle bar") << HudEqualizerMode::Minimal << Phase::Listening << true << 1.0 << 0.0
                                         << 4 + 13 * 1.1 * (0.58 * w3 + 0.72);
        QTest::newRow("above one is one")
            << HudEqualizerMode::Minimal << Phase::Listening << true << 7.0 << 0.0 << 4 + 13 * 1.1 * (0.58 * w3 + 0.72);
        // NaN fails every comparison, so the order in which the level is clamped decides where it
        // ends up. This row pins it to full level, not to silence.
        QTest::newRow("not a number is one") << HudEqualizerMode::Minimal << Phase::Listening << true << std::nan("")
                                             << 0.0 << 4 + 13 * 1.1 * (0.58 * w3 + 0.72);
        QTest::newRow("below zero is zero")
            << HudEqualizerMode::Minimal << Phase::Listening << true << -3.0 << 0.0 << -1.0;
        // A distance of 1 from the middle takes off 12 percent, which gives the 0.88, and the
        // height is about 7.2. No wave enters the formula, so this height does not depend on the
        // time.
        QTest::newRow("transcribing silent")
            << HudEqualizerMode::Minimal << Phase::Transcribing << true << 0.0 << 1.0 << 4 + 13 * 0.88 * 0.28;
        QTest::newRow("preview full grid")
            << HudEqualizerMode::Grid << Phase::Preview << true << 1.0 << 0.2 << 2 + 8 * (1 - 0.024) * 0.86;
        // The canvas is inactive here, yet the 0.88 used for an inactive listening bar does not
        // apply.
        QTest::newRow("whisper transcribing")
            << HudEqualizerMode::Whisper << Phase::Transcribing << false << 0.0 << 0.0 << 3 + 9 * 0.28;
    }

    // Compares to within 1e-9, so the formula's constants are pinned and not just its rough shape.
    void barHeights()
    {
        QFETCH(HudEqualizerMode, mode);
        QFETCH(Phase, phase);
        QFETCH(bool, active);
        QFETCH(double, level);
        QFETCH(double, dist);
        QFETCH(double, expected);
        const double t = 1.3;
        EqualizerCanvas canvas;
        canvas.level = level;
        canvas.phase = phase;
        canvas.mode = mode;
        canvas.time = t;
        canvas.isActive = active;
        // The height a silent bar keeps while listening: it moves with the wave between about 0.43
        // and 0.68 of the span. At time 1.3 it is about 0.56, which makes a Minimal bar about 11.3
        // high.
        const double floor = 0.26 * wave(3, t) + 0.42;
        // The markers are resolved with Minimal's 4 and 13, so only Minimal rows may use them.
        if (expected == -1.0)
            expected = 4 + 13 * (1 - 0.12 * dist) * floor;
        else if (expected == -2.0)
            expected = 4 + 13 * (1 - 0.12 * dist) * 0.88 * floor;
        // Bar 3 of 7 is the middle one. The distance is passed separately, so a row can give this
        // same bar any distance.
        QVERIFY2(std::abs(canvas.barHeight(3, dist, 7) - expected) < 1e-9,
            qPrintable(
                QString::number(canvas.barHeight(3, dist, 7)) + QStringLiteral(" vs ") + QString::number(expected)));
    }

    // Drives one set of peaks through rise, hold, fall, a new rise and the way down to zero. The
    // clock is an argument, so no time has to pass.
    void peaksHoldThenFall()
    {
        EqualizerCanvas canvas;
        canvas.mode = HudEqualizerMode::Minimal;
        EqualizerCanvas::Peaks peaks(0);
        const auto specs = EqualizerCanvas::barSpecs(canvas.mode);
        // A height of 2 counts as level 0 and 17 more as level 1. Bar 3 at 2 + 17 * 0.6 = 12.2
        // therefore gives a peak of 0.6, and the bars left at 2 stay at 0.
        std::vector<double> heights(specs.size(), 2.0);
        heights[3] = 2 + 17 * 0.6;
        canvas.refreshPeaks(peaks, specs, heights, 10.0);
        QCOMPARE(peaks.levels[3], 0.6);
        QCOMPARE(peaks.decayTimestamps[3], 10.0);
        QCOMPARE(peaks.levels[0], 0.0);
        heights[3] = 2.0;
        // At 11.5 the peak is exactly 1.5 old and still held, although the bar itself has already
        // dropped.
        canvas.refreshPeaks(peaks, specs, heights, 11.5);
        QCOMPARE(peaks.levels[3], 0.6);
        // Past the hold, this refresh and the next each take off 0.015: 0.6, then 0.585, then
        // 0.57.
        canvas.refreshPeaks(peaks, specs, heights, 11.6);
        QVERIFY(std::abs(peaks.levels[3] - 0.585) < 1e-12);
        canvas.refreshPeaks(peaks, specs, heights, 11.7);
        QVERIFY(std::abs(peaks.levels[3] - 0.57) < 1e-12);
        // Falling leaves the timestamp at the moment of the last rise. If each fall renewed it,
        // the hold would begin again and the peak would stop after every step.
        QCOMPARE(peaks.decayTimestamps[3], 10.0);
        // A higher target raises it at once and restarts the hold.
        heights[3] = 2 + 17 * 3.0;
        canvas.refreshPeaks(peaks, specs, heights, 12.0);
        // A bar three times the full height still gives a peak of 1.
        QCOMPARE(peaks.levels[3], 1.0);
        QCOMPARE(peaks.decayTimestamps[3], 12.0);
        // A height of 0 lies below the base of 2, so its target is negative; the peak must
        // nevertheless stop at exactly 0. All hundred refreshes come after the hold, which ends at
        // 13.5.
        heights[3] = 0;
        for (int i = 0; i < 100; ++i)
            canvas.refreshPeaks(peaks, specs, heights, 14.0 + i);
        QCOMPARE(peaks.levels[3], 0.0);
        // A spec outside the arrays is skipped.
        EqualizerCanvas::Peaks small(0);
        // Only two levels remain while the specs name more bars. The call must neither write past
        // the end nor enlarge the array.
        small.levels.resize(2);
        canvas.refreshPeaks(small, specs, heights, 1);
        QCOMPARE(small.levels.size(), size_t(2));
    }

    // Gives each mode the area it is drawn into, in points. Qt pairs this table with eachLookDraws
    // by name, so the shadow tests standing between them do not matter.
    void eachLookDraws_data()
    {
        QTest::addColumn<HudEqualizerMode>("mode");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("whisper") << HudEqualizerMode::Whisper << QSizeF(24, 14);
        QTest::newRow("line") << HudEqualizerMode::Line << QSizeF(36, 6);
        QTest::newRow("dot") << HudEqualizerMode::Dot << QSizeF(24, 8);
        QTest::newRow("minimal") << HudEqualizerMode::Minimal << QSizeF(76, 18);
        QTest::newRow("studio") << HudEqualizerMode::Studio << QSizeF(76, 18);
        QTest::newRow("grid") << HudEqualizerMode::Grid << QSizeF(76, 14);
    }

    // The last row has the least space: the shadow lies 2 points lower than the shape, so of the 3
    // points below only 1 is left for the fade.
    void shadowsFadeToNothing_data()
    {
        QTest::addColumn<QSizeF>("room"); // around the shape, in points
        QTest::newRow("ample room") << QSizeF(30, 30);
        QTest::newRow("a pill's room") << QSizeF(4, 4);
        QTest::newRow("wide, but tight below") << QSizeF(30, 3);
    }

    // Paints a shadow into an image that ends where the room ends and follows its alpha outwards
    // along two lines. A blur cut off by the image border would show as a last pixel that is still
    // dark.
    void shadowsFadeToNothing()
    {
        QFETCH(QSizeF, room);
        const int scale = 4;
        const QRectF box(room.width(), room.height(), 100, 30);
        // Four pixels to a point give even the tightest room some pixels to sample. A room of 4 by
        // 4 around the 100 by 30 box makes an image of 432 by 152.
        QImage image((box.size() + 2 * room).toSize() * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        QPainterPath shape;
        shape.addRoundedRect(box, 15, 15);
        // Only the shadow is painted, not the shape itself, so the sampled alpha belongs to the
        // shadow alone.
        hudShadow(painter, shape, ShadowStyle {QColor::fromRgbF(0, 0, 0, 0.55f), 6, 2});
        painter.end();

        // Straight down from the middle of the shadow's bottom edge (2 points below the shape's),
        // and straight out from its left end, from just past the smoothed edge.
        const int middle = image.width() / 2;
        QList<int> down;
        // With 3 points of room the samples start at (33 + 2) * 4 + 2 = 142 in an image 144 high.
        // That leaves two pixels, so the list is not empty when its first and last entries are
        // read.
        for (int y = int((box.bottom() + 2) * scale) + 2; y < image.height(); ++y)
            down.append(qAlpha(image.pixel(middle, y)));
        QList<int> out;
        for (int x = int(box.left() * scale) - 2; x >= 0; --x)
            out.append(qAlpha(image.pixel(x, image.height() / 2)));
        for (const QList<int> &line : {down, out}) {
            QVERIFY(line.first() > 0); // a shadow there is
            QVERIFY2(line.last() <= 2, qPrintable(QString::number(line.last()))); // nothing cut at the edge
            for (int i = 1; i < line.size(); ++i) {
                // The alpha may rise by up to 2 from one pixel to the next, which allows for
                // rounding in the blur; more would mean a band or a second edge.
                QVERIFY2(line[i] <= line[i - 1] + 2, qPrintable(QString::number(i)));
                // No step: where it ends, it has already faded.
                if (line[i] == 0)
                    QVERIFY2(line[i - 1] <= 8, qPrintable(QString::number(line[i - 1])));
            }
        }
    }

    // A smoke test: it asks only that each mode leaves visible pixels in both themes, and says
    // nothing about their shape or colour.
    void eachLookDraws()
    {
        QFETCH(HudEqualizerMode, mode);
        QFETCH(QSizeF, size);
        for (const HudSurfaceTheme theme : {HudSurfaceTheme::Dark, HudSurfaceTheme::Light}) {
            EqualizerCanvas canvas;
            canvas.level = 0.6;
            canvas.mode = mode;
            canvas.isActive = true;
            canvas.palette = HudChromePalette::resolve(theme, HudColorScheme::Light);
            // Enlarged four times so that the smallest looks cover enough pixels: the line's 36 by
            // 6 points become 144 by 24.
            QImage image(size.toSize() * 4, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.scale(4, 4);
            canvas.paint(painter, size, EqualizerCanvas::Peaks(0));
            painter.end();
            QVERIFY(paintedPixels(image) > 20);
        }
    }
};

// Q_OBJECT is used inside a .cpp file, so the code moc generates for the class is included below,
// after the class is complete.
MURMELA_TEST_MAIN(TestHUDChrome)
#include "tst_hudchrome.moc"
