/*
 * Checks when the hover quick menu opens, stays and closes, first on the bare controller, then
 * through a whole HUD with fake panels. With the controller, a test sets the pointer, reports it
 * through enter() or leave(), moves the fake clock and reads the model. With the HUD, the pointer
 * is read from fake screens, and reactions.evaluate() runs after a model change so that the menu
 * panel follows. The clock is advanced in seconds, while the configured delays are in
 * milliseconds.
 */
#include <QSignalSpy>
#include <QTest>

#include "dictation/hud/FakeHUD.h"
#include "dictation/hud/HUDHoverMenuController.h"
#include "dictation/hud/RecordingHUDViewReactions.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakeHUDClock;
using DisplayMode = RecordingHUDModel::DisplayMode;

namespace {

// The controller over an idle model whose HUD panel sits at (600, 700, 76, 44).
struct HoverFixture
{
    // Must stay declared before the controller, which is built from it: members are initialised in
    // declaration order.
    std::shared_ptr<FakeHUDClock> clock = std::make_shared<FakeHUDClock>();
    RecordingHUDModel model;
    HUDHoverMenuController controller {clock};
    // Empty until enter() or leave() sets it. The controller reads it through pointerLocation, so
    // a test can also move the pointer without reporting it.
    std::optional<QPointF> pointer;
    QRectF frame {600, 700, 76, 44};
    QList<bool> expanded;
    HudConfig config;

    // The callbacks capture this and the controller holds the model's address, so a fixture must
    // not be copied or moved.
    HoverFixture()
    {
        model.displayMode = DisplayMode::Idle;
        model.showMenuOnHover = true;
        controller.model = &model;
        controller.panelFrame = [this] { return frame; };
        controller.pointerLocation = [this] { return pointer; };
        controller.onExpandedChange = [this](bool value) { expanded.append(value); };
    }

    void enter()
    {
        pointer = frame.center();
        controller.handlePointerHover(true, config);
    }
    void leave(QPointF to)
    {
        pointer = to;
        controller.handlePointerHover(false, config);
    }
    // Five seconds outlast the open delays used here, 200 and 350 ms. A failing QVERIFY returns
    // only from this helper, and the calling test runs on.
    void openNow()
    {
        enter();
        clock->advance(5);
        QVERIFY(model.optInHoverVisible);
    }
};

// A quick-menu panel that records its frame and whether it shows.
class FakeHoverPanel final : public HUDHoverPanel
{
public:
    QRectF panelFrame;
    bool visible = false;
    double alpha = 1;

    QRectF frame() const override { return panelFrame; }
    void setFrame(const QRectF &frame) override { panelFrame = frame; }
    void setOpacity(double opacity) override { alpha = opacity; }
    bool isVisible() const override { return visible; }
    void orderFront() override { visible = true; }
    void orderOut() override { visible = false; }
};

// The HUD fixture whose quick menu shows in a FakeHoverPanel.
struct HoverHUD : test::HUDFixture
{
    // Null until the factory runs, hence the null check in the waits below. It doesn't own the
    // panel, which goes to the HUD in a unique_ptr.
    FakeHoverPanel *hover = nullptr;

    HoverHUD()
    {
        hud->setHoverPanelFactory([this](RecordingHUDModel &) {
            auto made = std::make_unique<FakeHoverPanel>();
            hover = made.get();
            return made;
        });
    }
};

} // namespace

class TestHUDHoverMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensAfterItsClampedDelay_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("opensAtMs");
        QTest::newRow("50 is raised to 200") << 50 << 200;
        QTest::newRow("default 350") << 350 << 350;
    }

    void opensAfterItsClampedDelay()
    {
        QFETCH(int, delayMs);
        QFETCH(int, opensAtMs);
        HoverFixture f;
        f.config.menuTriggerDelayMs = delayMs;
        f.enter();
        // Stops 1 ms short. For the first row that is 0.199 s, where a delay of 50 not raised to
        // 200 would already have opened the menu.
        f.clock->advance((opensAtMs - 1) / 1000.0);
        QVERIFY(!f.model.optInHoverVisible);
        f.clock->advance(0.001);
        QVERIFY(f.model.optInHoverVisible);
        QCOMPARE(f.expanded, QList<bool> {true});
        QVERIFY(f.controller.isExpanded());
    }

    void leavingBeforeTheDelayCancelsTheOpen()
    {
        HoverFixture f;
        f.enter();
        // 0.2 s is inside the default 350 ms delay. The two seconds after leaving show that the
        // open was dropped and not just put off.
        f.clock->advance(0.2);
        f.leave({0, 0});
        f.clock->advance(2);
        QVERIFY(!f.model.optInHoverVisible);
        QVERIFY(f.expanded.isEmpty());
    }

    void closesAfterItsClampedDelay_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("closesAtMs");
        QTest::newRow("0 is raised to 100") << 0 << 100;
        QTest::newRow("default 280") << 280 << 280;
        QTest::newRow("5000 is cut to 1200") << 5000 << 1200;
    }

    void closesAfterItsClampedDelay()
    {
        QFETCH(int, delayMs);
        QFETCH(int, closesAtMs);
        HoverFixture f;
        f.config.menuCloseDelayMs = delayMs;
        f.openNow();
        f.leave({0, 0});
        // For 5000 the checks fall at 1.199 s and 1.2 s, for 0 at 0.099 s and 0.1 s, so both ends
        // of the clamp are pinned to the millisecond.
        f.clock->advance((closesAtMs - 1) / 1000.0);
        QVERIFY(f.model.optInHoverVisible);
        f.clock->advance(0.001);
        QVERIFY(!f.model.optInHoverVisible);
        QCOMPARE(f.model.pendingMenuCloseReason, std::optional(HUDHoverCloseReason::PointerExit));
        QCOMPARE(f.expanded, (QList<bool> {true, false}));
    }

    void comingBackWithinTheCloseDelayKeepsItOpen()
    {
        HoverFixture f;
        f.openNow();
        f.leave({0, 0});
        // Short of the 280 ms close delay. The single true in the list shows that coming back
        // cancelled the close, instead of the menu closing and opening again.
        f.clock->advance(0.1);
        f.enter();
        f.clock->advance(5);
        QVERIFY(f.model.optInHoverVisible);
        QCOMPARE(f.expanded, QList<bool> {true});
    }

    void aCloseNearThePanelWatchesOnUntilThePointerIsGone()
    {
        HoverFixture f;
        f.openNow();
        // Out of the poll's zone but within the 12-point tolerance when the close comes due.
        f.leave(QPointF(f.frame.right() + 10, f.frame.center().y()));
        // The frame ends at x = 676 and the pointer is at 686. The due close finds it too near,
        // leaves the menu open and stays pending.
        f.clock->advance(0.28);
        QVERIFY(f.model.optInHoverVisible);
        QVERIFY(f.controller.hasPendingClose());
        // The pointer drifts away without crossing a poll edge again: no new outside report.
        f.clock->advance(1);
        QVERIFY(f.model.optInHoverVisible);
        // Moved without a report, so the controller has to read the location itself when it checks
        // again.
        f.pointer = QPointF(0, 0);
        f.clock->advance(0.28);
        QVERIFY(!f.model.optInHoverVisible);
        QVERIFY(!f.controller.hasPendingClose());
    }

    void theToggledMenuOutlivesThePointer()
    {
        HoverFixture f;
        f.model.toggleHoverMenu();
        // A menu opened by the toggle ignores the leave report: five seconds go well past the
        // longest close delay, 1.2 s.
        f.leave({0, 0});
        f.clock->advance(5);
        QVERIFY(f.model.isHoverMenuUserTriggered);
        QVERIFY(f.model.isHoverMenuRequested());
    }

    void reportsAreIgnoredUnlessIdleWithHoverOn()
    {
        HoverFixture f;
        // The model's own showMenuOnHover stays true throughout, so it is the switch in the config
        // passed with the report that holds the menu back. Later the switch is on and the Active
        // mode alone does it.
        f.config.showMenuOnHover = false;
        f.enter();
        f.clock->advance(5);
        QVERIFY(!f.model.optInHoverVisible);
        f.config.showMenuOnHover = true;
        f.model.displayMode = DisplayMode::Active;
        f.enter();
        f.clock->advance(5);
        QVERIFY(!f.model.optInHoverVisible);
    }

    // Each action past the first adds 38 points: 64 + 7 * 38 = 330 for eight, 64 + 10 * 38 = 444
    // for eleven. With no action the width is that of one.
    void panelSizeAndPlace_data()
    {
        QTest::addColumn<int>("enabled");
        QTest::addColumn<double>("width");
        QTest::newRow("none") << 0 << 64.0;
        QTest::newRow("one") << 1 << 64.0;
        QTest::newRow("eight") << 8 << 330.0;
        QTest::newRow("eleven") << 11 << 444.0;
    }

    void panelSizeAndPlace()
    {
        QFETCH(int, enabled);
        QFETCH(double, width);
        QCOMPARE(HUDHoverPanelLayout::width(enabled), width);
        // Centred above the HUD, 6 points over its top edge (y grows downwards here).
        const QRectF hud(658, 700, 76, 44);
        // The HUD's centre is at x = 696, and 696 - 330 / 2 = 531. The bottom edge is at 606 + 88
        // = 694, 6 above the HUD's top.
        QCOMPARE(HUDHoverPanelLayout::frameAbove(hud, 330), QRectF(531, 606, 330, 88));
    }

    void pollZones()
    {
        const QRectF panel(100, 100, 200, 88);
        const QRectF zone = HUDHoverPanelLayout::panelZone(panel);
        // The menu's zone reaches down over the 6-point gap to the HUD, so crossing it doesn't
        // count as leaving; 9 points to the side is already outside.
        QVERIFY(zone.contains(QPointF(150, panel.bottom() + 9)));
        QVERIFY(!zone.contains(QPointF(panel.right() + 9, 150)));
        QVERIFY(HUDHoverPanelLayout::hudZone(panel).contains(QPointF(panel.left() - 7, 150)));
    }

    void hoveringTheIdleHUDShowsTheMenuPanelAboveIt()
    {
        test::TempHome home;
        HoverHUD f;
        FakeHoverPanel *&hover = f.hover;
        HudConfig config;
        f.hud->applyHudConfig(config);
        f.hud->presentIdle();
        QVERIFY(f.hud->isHoverPolling());
        RecordingHUDViewReactions reactions(f.model());

        f.screens->pointer = f.panel->frame().center();
        f.panel->onPointerEnter();
        // The poll has to notice the pointer before the 350 ms open delay can start, so the wait
        // is a little longer than the delay.
        f.clock->advance(0.08 + 0.35);
        QVERIFY(f.model().optInHoverVisible);
        reactions.evaluate();
        QTRY_VERIFY(hover && hover->visible);
        const double width = HUDHoverPanelLayout::width(config.quickMenuActions.enabledCount());
        QCOMPARE(hover->frame(), HUDHoverPanelLayout::frameAbove(f.panel->frame(), width));
        QVERIFY(f.hud->isHoverMenuExpanded());

        // Onto the menu panel: still inside; then away: the menu and its panel go.
        f.screens->pointer = hover->frame().center();
        // Longer than the 280 ms close delay: the menu would be gone if its own panel counted as
        // outside.
        f.clock->advance(1);
        QVERIFY(f.model().optInHoverVisible);
        f.screens->pointer = QPointF(5, 5);
        f.clock->advance(0.08 + 0.28);
        QVERIFY(!f.model().optInHoverVisible);
        reactions.evaluate();
        QTRY_VERIFY(!hover->visible);
        QVERIFY(!f.hud->isHoverMenuExpanded());

        // A recording ends the pointer watching.
        f.show();
        QVERIFY(!f.hud->isHoverPolling());
    }

    // Over a recording the quick menu opens by its shortcut or a right click, and shows in its
    // panel above the capsule; the same over the transcribing anchor.
    void theQuickMenuOpensOverARecordingAndATranscription_data()
    {
        QTest::addColumn<bool>("rightClick");
        QTest::addColumn<bool>("transcribing");
        QTest::newRow("shortcut during the recording") << false << false;
        QTest::newRow("right click during the recording") << true << false;
        QTest::newRow("shortcut during the transcription") << false << true;
    }
    void theQuickMenuOpensOverARecordingAndATranscription()
    {
        QFETCH(bool, rightClick);
        QFETCH(bool, transcribing);
        test::TempHome home;
        HoverHUD f;
        f.hud->applyHudConfig(HudConfig {});
        f.show();
        if (transcribing)
            f.hud->showTranscribingAnchor();
        RecordingHUDViewReactions reactions(f.model());
        reactions.evaluate();
        if (rightClick)
            f.hud->handleRightClick();
        else
            f.hud->toggleHoverMenu();
        QCoreApplication::processEvents();
        QVERIFY(f.model().isHoverMenuUserTriggered);
        reactions.evaluate();
        QTRY_VERIFY(f.hover && f.hover->visible);
        QVERIFY(f.hud->isHoverMenuExpanded());
        // Opening the menu leaves the display mode alone: Idle for the transcribing anchor, Active
        // for a recording.
        QCOMPARE(f.model().displayMode.get(), transcribing ? DisplayMode::Idle : DisplayMode::Active);

        f.hud->toggleHoverMenu();
        QCoreApplication::processEvents();
        reactions.evaluate();
        QTRY_VERIFY(!f.hover->visible);
    }

    // Far from the idle HUD nothing asks where the pointer is; entering the panel starts the
    // poll, which opens the menu as before and ends once the pointer has gone again.
    void theIdleHUDPollsThePointerOnlyWhileItIsNear()
    {
        test::TempHome home;
        HoverHUD f;
        FakeHoverPanel *&hover = f.hover;
        f.hud->applyHudConfig(HudConfig {});
        f.screens->pointer = QPointF(5, 5);
        f.hud->presentIdle();
        f.clock->advance(1);
        QVERIFY(f.hud->isHoverPolling());
        QVERIFY(!f.hud->isPointerPollRunning());
        // Counted from here, so reads made while the HUD came up don't matter. No new read in
        // sixty seconds means the poll is stopped, while isHoverPolling() stays true because the
        // watch is still on.
        int reads = f.screens->pointerReads;
        f.clock->advance(60);
        QCOMPARE(f.screens->pointerReads, reads);
        RecordingHUDViewReactions reactions(f.model());

        f.screens->pointer = f.panel->frame().center();
        f.panel->onPointerEnter();
        QVERIFY(f.hud->isPointerPollRunning());
        f.clock->advance(0.08 + 0.35);
        QVERIFY(f.model().optInHoverVisible);
        reactions.evaluate();
        QTRY_VERIFY(hover && hover->visible);
        // Resting on the HUD with the menu open keeps the poll, which sees the pointer leave.
        f.clock->advance(5);
        QVERIFY(f.hud->isPointerPollRunning());
        f.screens->pointer = QPointF(5, 5);
        f.clock->advance(0.08 + 1.2);
        QVERIFY(!f.model().optInHoverVisible);
        reactions.evaluate();
        QTRY_VERIFY(!hover->visible);
        // Gives the poll a moment to stop after the close. From then on the read count must stand
        // still again.
        f.clock->advance(0.2);
        QVERIFY(!f.hud->isPointerPollRunning());
        reads = f.screens->pointerReads;
        f.clock->advance(60);
        QCOMPARE(f.screens->pointerReads, reads);
        QVERIFY(f.hud->isHoverPolling());
    }
};

MURMELA_TEST_MAIN(TestHUDHoverMenu)
#include "tst_hudhovermenu.moc"
