/*
 * Checks where the HUD panel lands on a screen and when it stays there, first through geometry
 * functions called directly, then through a HUD driven by fakes. Slots ending in _data fill a
 * table, and Qt Test runs the slot without that ending once per row. The HUD tests build an
 * HUDFixture, change its screens, pointer, windows or clock, call the HUD or the panel's drag
 * callbacks, and read panelFrame back. Coordinates are y-down, so an origin is a top left corner.
 * Dragged origins are kept in WindowFrameStore, so a temporary home is set up before a fixture
 * exists.
 */
#include <QTest>

#include "base/UserDefaults.h"
#include "dictation/hud/FakeHUD.h"
#include "dictation/hud/HUDPanelLayout.h"
#include "dictation/hud/HUDPlacement.h"
#include "foundation/WindowFrameStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using test::HUDFixture;
using test::makeScreen;

namespace {

// The visible frame of the fixture's screen: 1440 x 900 without a 25-point top bar and a
// 70-point bottom dock, so its bottom edge is at y = 830.
const QRectF kVisible(0, 25, 1440, 805);

} // namespace

// Fixtures are locals of the test slots and the temporary home is a member, so a HUD is destroyed
// before cleanup() drops the home it was used with.
class TestHUDPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and each data row, and cleanup() after it. A
    // new home per run keeps an origin saved by one test, such as (4, 300) after the drag test,
    // out of the next.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    // The rules read the input differently: for "anchored" it is the panel's horizontal centre and
    // its bottom edge, for the others its top left corner. The first row gives x = 696 - 76 / 2 =
    // 658 and y = 830 - 44 = 786.
    void clampAndAnchor_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QPointF>("input");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("anchored, idle at the default centre")
            << "anchored" << QPointF(696, 830) << QSizeF(76, 44) << QPointF(658, 786);
        QTest::newRow("anchored, capture pill")
            << "anchored" << QPointF(696, 830) << QSizeF(116, 34) << QPointF(638, 796);
        // Unclamped, x would be 20 - 58 = -38, so the 8-point side margin applies. On the right
        // the same margin gives 1440 - 76 - 8 = 1356.
        QTest::newRow("anchored, 8 from the left edge")
            << "anchored" << QPointF(20, 830) << QSizeF(116, 34) << QPointF(8, 796);
        QTest::newRow("anchored, 8 from the right edge")
            << "anchored" << QPointF(1430, 830) << QSizeF(76, 44) << QPointF(1356, 786);
        QTest::newRow("custom, inside") << "custom" << QPointF(300, 400) << QSizeF(76, 44) << QPointF(300, 400);
        // A custom origin keeps 2 points from the edges of the visible frame, not of the whole
        // screen, so the top limit is 25 + 2 = 27.
        QTest::newRow("custom, past the top left") << "custom" << QPointF(-50, 0) << QSizeF(76, 44) << QPointF(2, 27);
        // The far limits are 1440 - 76 - 2 = 1362 and 830 - 44 - 2 = 784. For a panel of 2000 x
        // 1000 the same sums give -562 and -172 and the limits cross: horizontally the far one
        // wins over 2, vertically the near one, 27, wins.
        QTest::newRow("custom, past the bottom right")
            << "custom" << QPointF(5000, 5000) << QSizeF(76, 44) << QPointF(1362, 784);
        // Too large a panel keeps its right edge and its top on the screen.
        QTest::newRow("custom, larger than the screen")
            << "custom" << QPointF(0, 0) << QSizeF(2000, 1000) << QPointF(-562, 27);
        // Snapping needs a gap of less than 20 points and leaves the panel 4 points from the edge.
        QTest::newRow("snap, 19 from the left") << "snap" << QPointF(19, 400) << QSizeF(76, 44) << QPointF(4, 400);
        QTest::newRow("snap, 20 from the left stays")
            << "snap" << QPointF(20, 400) << QSizeF(76, 44) << QPointF(20, 400);
        // The gap is measured from the panel's far edge: 1440 - (1350 + 76) = 14, so x snaps to
        // 1440 - 76 - 4 = 1360.
        QTest::newRow("snap, near the right") << "snap" << QPointF(1350, 400) << QSizeF(76, 44) << QPointF(1360, 400);
        // The gap is 830 - 824 = 6, so y becomes 830 - 44 - 4 = 782. At the top the gap is 40 - 25
        // = 15 and y becomes 25 + 4 = 29.
        QTest::newRow("snap, near the bottom") << "snap" << QPointF(500, 780) << QSizeF(76, 44) << QPointF(500, 782);
        QTest::newRow("snap, near the top") << "snap" << QPointF(500, 40) << QSizeF(76, 44) << QPointF(500, 29);
        // The old size is the 76 x 44 in the test body. The centre is at 300 + 38 = 338, so x is
        // 338 - 60 = 278; the bottom is at 444, so y is 444 - 34 = 410.
        QTest::newRow("resize 76 to 120 keeps the centre and the bottom")
            << "resize" << QPointF(300, 400) << QSizeF(120, 34) << QPointF(278, 410);
    }

    // The rule column picks the function. Any text other than the three compared here runs the
    // resize rule, so a new rule needs its own branch.
    void clampAndAnchor()
    {
        QFETCH(QString, rule);
        QFETCH(QPointF, input);
        QFETCH(QSizeF, size);
        QPointF result;
        if (rule == QLatin1String("anchored"))
            result = HUDPlacement::anchoredOrigin(input.x(), input.y(), size, kVisible);
        else if (rule == QLatin1String("custom"))
            result = HUDPlacement::customClamp(input, size, kVisible);
        else if (rule == QLatin1String("snap"))
            result = HUDPlacement::snapToEdge(QRectF(input, size), kVisible);
        else
            result = HUDPlacement::resizedCustomOrigin(input, QSizeF(76, 44), size);
        // QTEST compares with the named column of the current row. The == of QPointF is fuzzy, so
        // tiny rounding differences do not fail a row.
        QTEST(result, "expected");
    }

    // The bottom presets end at y = 830, and the side ones keep 12 points from the edge: 1440 - 76
    // - 12 = 1352. They do not count as a custom position, while the top one does.
    void presets_data()
    {
        QTest::addColumn<HudAnchorPreset>("preset");
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<bool>("custom");
        QTest::newRow("bottom centre") << HudAnchorPreset::BottomCenter << QPointF(658, 786) << false;
        QTest::newRow("bottom left") << HudAnchorPreset::BottomLeft << QPointF(12, 786) << false;
        QTest::newRow("bottom right") << HudAnchorPreset::BottomRight << QPointF(1352, 786) << false;
        // 2 points below the top of the visible frame.
        QTest::newRow("top centre") << HudAnchorPreset::TopCenter << QPointF(658, 27) << true;
    }

    // Since the top preset is a custom position and the bottom ones are not, returnToAnchor() has
    // to reach the preset's origin in both states.
    void presets()
    {
        QFETCH(HudAnchorPreset, preset);
        HUDFixture f;
        f.hud->applyAnchorPreset(preset);
        // Lets anything the preset queued run before the panel is examined. The check of the
        // pointer comes next because the lines after it read through it.
        QCoreApplication::processEvents();
        QVERIFY(f.panel);
        QTEST(f.panel->panelFrame.topLeft(), "origin");
        QTEST(f.hud->usesCustomPosition(), "custom");
        QCOMPARE(f.model().displayMode.get(), RecordingHUDModel::DisplayMode::Idle);
        // The next dictation and the return after it keep the preset's place.
        f.show();
        f.hud->returnToAnchor(false, true, true);
        QTEST(f.panel->panelFrame.topLeft(), "origin");
    }

    // The Custom preset brings no coordinates of its own and keeps the place the panel was dragged
    // to. (300, 300) is far from the edges, so neither clamping nor snapping could alter it.
    void customPresetKeepsTheOrigin()
    {
        HUDFixture f;
        f.hud->presentIdle();
        f.panel->onDragMove(QPointF(300, 300));
        f.hud->applyAnchorPreset(HudAnchorPreset::Custom);
        QCoreApplication::processEvents();
        QVERIFY(f.hud->usesCustomPosition());
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(300, 300));
    }

    // During a recording the origin is tied to the pill size: applying an unchanged configuration
    // must not move the panel under the user, even if the screen has changed.
    void recordingLocksItsOrigin()
    {
        HUDFixture f;
        HudConfig config;
        config.equalizerMode = HudEqualizerMode::Minimal;
        f.hud->applyHudConfig(config);
        f.show();
        const QPointF locked = f.panel->panelFrame.topLeft();
        // The Minimal pill is 116 x 34, so x is 696 - 58 = 638 and y is 830 - 34 = 796.
        QCOMPARE(locked, QPointF(638, 796));
        // The anchor moves (a dock appears on the right); the same pill size stays put.
        f.screens->list[0].visible = QRectF(0, 25, 1000, 805);
        f.hud->applyHudConfig(config);
        QCOMPARE(f.panel->panelFrame.topLeft(), locked);
        // Another pill size takes a new origin.
        config.equalizerMode = HudEqualizerMode::Grid;
        f.hud->applyHudConfig(config);
        // Grid is as wide as Minimal but 2 points taller, so x remains 638 and y becomes 830 - 36
        // = 794, which keeps the bottom edge at 830.
        QCOMPARE(f.panel->panelFrame.size(), QSizeF(116, 36));
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(638, 794));
    }

    // A move puts the panel exactly where asked, even inside the 20-point snapping range; snapping
    // waits for the end of the drag.
    void dragSnapsSavesAndReports()
    {
        HUDFixture f;
        std::optional<QPointF> reported;
        int dragged = 0;
        f.hud->setPositionHandlers([&](QPointF origin) { reported = origin; }, [&] { ++dragged; });
        f.hud->presentIdle();
        f.panel->onDragMove(QPointF(15, 300));
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(15, 300));
        f.panel->onDragEnd();
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(4, 300));
        // The handler and the store receive the origin after snapping, with x = 4, not the 15 at
        // which the drag ended.
        QCOMPARE(reported, std::optional(QPointF(4, 300)));
        QCOMPARE(dragged, 1);
        QCOMPARE(WindowFrameStore::loadHudOriginsByScreen().value(QStringLiteral("screen_DP-1")), QPointF(4, 300));
        // The next return to the anchor keeps the custom place.
        f.hud->returnToAnchor(false, true, true);
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(4, 300));
    }

    // The drag ends 15 points from the left, which would snap to 4 with the option on.
    void dragWithoutSnapping()
    {
        HUDFixture f;
        HudConfig config;
        config.snapToEdges = false;
        f.hud->applyHudConfig(config);
        f.hud->presentIdle();
        f.panel->onDragMove(QPointF(15, 300));
        f.panel->onDragEnd();
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(15, 300));
    }

    // Origins are stored per screen, and the entry of the main screen, index 1 here, wins over the
    // (10, 10) passed to loadSavedPosition().
    void savedOriginsPerScreen()
    {
        // Two screens side by side; the primary is the right one.
        HUDFixture f;
        f.screens->list = {makeScreen(QStringLiteral("HDMI-1"), {0, 0, 1920, 1080}),
            makeScreen(QStringLiteral("DP-2"), {1920, 0, 1440, 900})};
        f.screens->mainIndex = 1;
        WindowFrameStore::saveHudOrigin(QPointF(100, 100), QStringLiteral("screen_HDMI-1"));
        WindowFrameStore::saveHudOrigin(QPointF(2500, 500), QStringLiteral("screen_DP-2"));
        f.hud->loadSavedPosition(10.0, 10.0);
        f.hud->presentIdle();
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(2500, 500));

        // Dragged over to the left screen: saved under its key, the right screen's entry kept.
        f.panel->onDragMove(QPointF(1950, 600));
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(1950, 600));
        f.panel->onDragMove(QPointF(1870, 600)); // its centre crossed the seam: kept on the left screen
        // The centre is at 1870 + 38 = 1908, left of the seam at 1920, so x is limited to 1920 -
        // 76 - 2 = 1842.
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(1842, 600));
        f.panel->onDragMove(QPointF(700, 600));
        f.panel->onDragEnd();
        const WindowFrameStore::HudOrigins origins = WindowFrameStore::loadHudOriginsByScreen();
        QCOMPARE(origins.value(QStringLiteral("screen_HDMI-1")), QPointF(700, 600));
        // The move to (1950, 600) on this screen left no trace in the store, because the drag
        // ended on the other one.
        QCOMPARE(origins.value(QStringLiteral("screen_DP-2")), QPointF(2500, 500));
    }

    // A configured position needs both coordinates. With x alone it is ignored and the HUD appears
    // at its default anchor.
    void savedPositionFallsBackToTheConfiguration_data()
    {
        QTest::addColumn<std::optional<double>>("x");
        QTest::addColumn<std::optional<double>>("y");
        QTest::addColumn<bool>("custom");
        QTest::newRow("both given") << std::optional<double>(300) << std::optional<double>(200) << true;
        QTest::newRow("only x") << std::optional<double>(300) << std::optional<double>() << false;
        QTest::newRow("neither") << std::optional<double>() << std::optional<double>() << false;
    }

    void savedPositionFallsBackToTheConfiguration()
    {
        QFETCH(std::optional<double>, x);
        QFETCH(std::optional<double>, y);
        HUDFixture f;
        f.hud->loadSavedPosition(x, y);
        QTEST(f.hud->usesCustomPosition(), "custom");
        f.hud->presentIdle();
        QCOMPARE(f.panel->panelFrame.topLeft(), f.hud->usesCustomPosition() ? QPointF(300, 200) : QPointF(658, 786));
    }

    // The drag leaves a custom origin on the second screen. When that screen is gone, the return
    // brings the panel onto the remaining one: x becomes 1440 - 76 - 2 = 1362, while y = 500
    // already fits and is kept.
    void originOfAVanishedScreenIsClampedBack()
    {
        HUDFixture f;
        f.screens->list.append(makeScreen(QStringLiteral("DP-2"), {1440, 0, 1920, 1080}));
        f.hud->presentIdle();
        f.panel->onDragMove(QPointF(2000, 500));
        f.panel->onDragEnd();
        f.screens->list.removeLast(); // unplugged
        f.hud->returnToAnchor(false, true, false);
        QVERIFY(
            HUDPlacement::isOnSomeVisibleFrame(f.screens->list, HUDPlacement::visibilityProbe(f.panel->panelFrame)));
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(1362, 500));
    }

    // Visible means reaching into the area free of bar and dock. A panel whose top is at 830
    // merely touches it and does not count; one at 790 ends at 834, 4 points into the dock, and
    // does.
    void visibilityProbe_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<bool>("visible");
        QTest::newRow("at the anchor") << QRectF(658, 786, 76, 44) << true;
        QTest::newRow("parked") << QRectF(-10000, -10000, 76, 44) << false;
        QTest::newRow("in the dock") << QRectF(658, 830, 76, 44) << false;
        QTest::newRow("just reaching in") << QRectF(658, 790, 76, 44) << true;
    }

    void visibilityProbe()
    {
        QFETCH(QRectF, frame);
        const QList<HUDScreen> screens {makeScreen(QStringLiteral("DP-1"), {0, 0, 1440, 900}, kVisible)};
        QTEST(HUDPlacement::isOnSomeVisibleFrame(screens, HUDPlacement::visibilityProbe(frame)), "visible");
    }

    // The application's window decides first, then the pointer, then the main screen. A window
    // point outside all screens is treated like a missing one.
    void screenOfTheDictationTarget_data()
    {
        QTest::addColumn<QList<HUDScreen>>("screens");
        QTest::addColumn<std::optional<QPointF>>("window");
        QTest::addColumn<std::optional<QPointF>>("pointer");
        QTest::addColumn<QString>("expected");
        const HUDScreen upper = makeScreen(QStringLiteral("upper"), {0, 0, 1920, 1080});
        const HUDScreen lower = makeScreen(QStringLiteral("lower"), {0, 1080, 1920, 1080});
        const HUDScreen left = makeScreen(QStringLiteral("left"), {0, 0, 1920, 1080});
        const HUDScreen right = makeScreen(QStringLiteral("right"), {1920, 0, 2560, 1440});
        const QList<HUDScreen> stacked {upper, lower};
        const QList<HUDScreen> sideBySide {left, right};
        using P = std::optional<QPointF>;
        // A window on the lower of two stacked screens: both coordinates are y-down, so no flip
        // may send it to the upper one.
        QTest::newRow("stacked, window below") << stacked << P(QPointF(200, 1300)) << P() << "lower";
        // The pointer is on the lower screen here, which shows that the window overrules it.
        QTest::newRow("stacked, window above") << stacked << P(QPointF(200, 900)) << P(QPointF(5, 1500)) << "upper";
        // A shared edge belongs to the screen that begins there, so y = 1080 is on the lower one.
        // QRectF::contains() counts its edges as inside and would accept both screens.
        QTest::newRow("stacked, on the seam") << stacked << P(QPointF(200, 1080)) << P() << "lower";
        QTest::newRow("side by side, window right") << sideBySide << P(QPointF(2000, 100)) << P() << "right";
        QTest::newRow("side by side, window left") << sideBySide << P(QPointF(1919, 100)) << P() << "left";
        QTest::newRow("no window: the pointer's screen") << sideBySide << P() << P(QPointF(3000, 50)) << "right";
        QTest::newRow("window off every screen: the pointer's")
            << stacked << P(QPointF(-500, -500)) << P(QPointF(10, 1200)) << "lower";
        QTest::newRow("neither: the main screen") << stacked << P() << P() << "upper";
    }

    void screenOfTheDictationTarget()
    {
        QFETCH(QList<HUDScreen>, screens);
        QFETCH(std::optional<QPointF>, window);
        QFETCH(std::optional<QPointF>, pointer);
        QFETCH(QString, expected);
        HUDFixture f;
        f.screens->list = screens;
        f.screens->pointer = pointer;
        if (window)
            f.screens->windows[QStringLiteral("Gedit")] = *window;
        const auto screen = f.hud->screenForDictationAnchor(QStringLiteral("Gedit"));
        // The result is an optional that is read through from here on, so an empty one has to end
        // the test.
        QVERIFY(screen);
        QCOMPARE(screen->name, expected);

        // The HUD then shows at the bottom of that screen.
        f.show(false, QStringLiteral("Gedit"));
        const QRectF frame = f.panel->panelFrame;
        QCOMPARE(frame.bottom(), screen->visible.bottom());
        QVERIFY(HUDPlacement::contains(screen->frame, frame.center()));
    }

    void ownAndUnknownApplicationsHaveNoScreen_data()
    {
        QTest::addColumn<std::optional<QString>>("appId");
        QTest::newRow("none") << std::optional<QString>();
        QTest::newRow("unknown") << std::optional<QString>(QStringLiteral("unknown"));
        QTest::newRow("ourselves") << std::optional<QString>(QStringLiteral("murmela"));
    }

    // A window at (10, 10), on the fixture's screen, is registered under the given id. An empty
    // result therefore comes from refusing the id, not from finding no window.
    void ownAndUnknownApplicationsHaveNoScreen()
    {
        QFETCH(std::optional<QString>, appId);
        HUDFixture f;
        if (appId)
            f.screens->windows[*appId] = QPointF(10, 10);
        QVERIFY(!f.hud->screenForAppBundle(appId));
    }

    // The panel first comes up at the default origin and is then moved: 658 + 3.7 = 661.7 and 786
    // - 2.2 = 783.8. Fractions are kept, and 783.8 is still inside the custom limit of 784. The
    // second handler is empty, so a nudge has to work without it.
    void nudgeShowsAHiddenHUDThenMovesIt()
    {
        HUDFixture f;
        std::optional<QPointF> reported;
        f.hud->setPositionHandlers([&](QPointF origin) { reported = origin; }, {});
        f.hud->nudgePosition(3.7, -2.2);
        QCoreApplication::processEvents();
        QVERIFY(f.panel && f.panel->orderedIn);
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(661.7, 783.8));
        QCOMPARE(reported, std::optional(QPointF(661.7, 783.8)));
        QVERIFY(f.model().positioningHighlight);
        // The highlight ends by the fake clock, so the test advances it instead of waiting.
        f.clock->advance(0.81);
        QVERIFY(!f.model().positioningHighlight);
    }

    // A reveal keeps its highlight longer than a nudge does: still on after 2.4, off after 2.6 in
    // total.
    void revealHighlightsForAWhile()
    {
        HUDFixture f;
        f.hud->revealForPositioning();
        QCoreApplication::processEvents();
        QVERIFY(f.model().positioningHighlight);
        f.clock->advance(2.4);
        QVERIFY(f.model().positioningHighlight);
        f.clock->advance(0.2);
        QVERIFY(!f.model().positioningHighlight);
    }

    // The pill is the panel less 8 points at each side and 10 at the top; the overlay is the panel
    // less 2 points at each side, at full height. For Whisper that is 64 - 16 = 48 by 32 - 10 =
    // 22, and 64 - 4 = 60 by 32.
    void panelSizes_data()
    {
        QTest::addColumn<HudEqualizerMode>("mode");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QRectF>("pill");
        QTest::addColumn<QRectF>("overlay");
        QTest::newRow("whisper") << HudEqualizerMode::Whisper << QSizeF(64, 32) << QRectF(8, 10, 48, 22)
                                 << QRectF(2, 0, 60, 32);
        QTest::newRow("line") << HudEqualizerMode::Line << QSizeF(76, 28) << QRectF(8, 10, 60, 18)
                              << QRectF(2, 0, 72, 28);
        QTest::newRow("dot") << HudEqualizerMode::Dot << QSizeF(56, 28) << QRectF(8, 10, 40, 18)
                             << QRectF(2, 0, 52, 28);
        QTest::newRow("minimal") << HudEqualizerMode::Minimal << QSizeF(116, 34) << QRectF(8, 10, 100, 24)
                                 << QRectF(2, 0, 112, 34);
        // Each pill sits on the panel's bottom edge.
        QTest::newRow("grid") << HudEqualizerMode::Grid << QSizeF(116, 36) << QRectF(8, 10, 100, 26)
                              << QRectF(2, 0, 112, 36);
    }

    void panelSizes()
    {
        QFETCH(HudEqualizerMode, mode);
        QFETCH(QSizeF, size);
        RecordingHUDModel model;
        model.equalizerMode = mode;
        // With the display active and a capture being prepared, the panel size follows the
        // equalizer mode.
        model.displayMode = RecordingHUDModel::DisplayMode::Active;
        model.isPreparingCapture = true;
        QCOMPARE(HUDPanelLayout::panelSize(model), size);
        QTEST(HUDPanelLayout::pillFrame(size, mode), "pill");
        QTEST(*HUDPanelLayout::clickOverlayFrame(model, size, false), "overlay");
        // A notice wins over the pill.
        model.polishFixCount = 2;
        model.showErrorToast = true;
        QCOMPARE(HUDPanelLayout::panelSize(model), QSizeF(120, 44));
    }

    // The usual side margins would leave 40 - 16 = 24 points. The expected 36 shows that a narrow
    // panel does not shrink its pill that far.
    void narrowPill() { QCOMPARE(HUDPanelLayout::pillFrame(QSizeF(40, 34), HudEqualizerMode::Minimal).width(), 36.0); }

private:
    std::unique_ptr<test::TempHome> m_home;
};

// The Q_OBJECT class is declared in this source file, so its moc code has to be included below;
// without it the program would not link.
MURMELA_TEST_GUILESS_MAIN(TestHUDPlacement)
#include "tst_hudplacement.moc"
