/*
 * Runs RecordingHUD against the fake panel and clock of HUDFixture and checks what each call
 * leaves in the model and on the panel. Most tests build a fresh fixture, put it in a start state,
 * often through bring(), perform one step and then compare. Table tests pair a _data slot, which
 * lists start, step and expected result, with a slot of the same name that runs once per row. Some
 * HUD calls act at once and others are posted, so tests run processEvents() before looking at the
 * effect of a posted one.
 */
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "base/NotificationCenter.h"
#include "dictation/hud/FakeHUD.h"
#include "dictation/hud/HUDPanelLayout.h"
#include "support/HudMetaTypes.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using test::HUDFixture;
using DisplayMode = RecordingHUDModel::DisplayMode;
using Phase = RecordingHUDModel::Phase;

// What the tables set up before the step under test.
enum class Start { Fresh, Capture, Live, Transcribing, Idle, Hidden };

// addColumn and QFETCH carry table values by meta type, so Start has to be declared to Qt. The
// macro specialises a Qt template and therefore stands at global scope, outside the anonymous
// namespace below.
Q_DECLARE_METATYPE(Start)

namespace {

// Stands in for a recorder: the HUD gets the object's address plus a callback that reads its
// level.
class LevelSource final : public QObject
{
public:
    // The tests here leave this at 0, so differences they find cannot come from a moving meter.
    float level = 0;
};

// Builds a start state out of the HUD's own calls instead of writing the model, so model and panel
// agree with each other. Fresh does nothing at all: a caller that wants a visible HUD from it has
// to call show() itself.
void bring(HUDFixture &f, Start start, LevelSource &source)
{
    switch (start) {
    case Start::Fresh:
        break;
    case Start::Capture:
        f.show();
        break;
    case Start::Live:
        f.show();
        // The callback holds a reference, not a copy, so the caller's source has to stay alive for
        // as long as the HUD may ask for a level.
        f.hud->attachLevelSource(&source, [&source] { return source.level; });
        break;
    case Start::Transcribing:
        f.show();
        f.hud->showTranscribingAnchor();
        break;
    case Start::Idle:
        f.hud->presentIdle();
        break;
    case Start::Hidden:
        // Passing through the idle anchor first gives a HUD that was shown and then hidden, with a
        // panel already made, which is not the same as Fresh.
        f.hud->presentIdle();
        f.hud->hideCompletely();
        break;
    }
}

} // namespace

// QtTest runs the private slots as tests, so a helper added among them would be run as a test too.
// init() and cleanup() wrap each table row, not just each function.
class TestRecordingHUD : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A row must not see settings or files left by an earlier one, so each gets its own temporary
    // home before any HUD is built.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    // Dropped here and not left to the next init(): an assignment there would build the new home
    // while the old one still existed.
    void cleanup() { m_home.reset(); }

    // Each row names a start state, one operation and the five values expected after it. The
    // operation "none" matches no branch in transitions(), so such a row checks the start state
    // itself.
    void transitions_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("preparing");
        QTest::addColumn<bool>("live");
        QTest::addColumn<HUDWindowLevel>("level");

        // The window level follows the mode in these rows: Active rows expect ScreenSaver and Idle
        // rows Floating. The hidden row keeps ScreenSaver, because hiding a live capture does not
        // lower the panel first.
        const auto S = HUDWindowLevel::ScreenSaver;
        const auto F = HUDWindowLevel::Floating;
        QTest::newRow("show: preparing capture")
            << Start::Fresh << "none" << DisplayMode::Active << Phase::Listening << true << false << S;
        QTest::newRow("attach: live capture")
            << Start::Live << "none" << DisplayMode::Active << Phase::Listening << false << true << S;
        // Only the live flag falls. Preparing does not come back, and the capsule stays up in the
        // Listening phase until some other call moves it.
        QTest::newRow("detach keeps mode and phase")
            << Start::Live << "detach" << DisplayMode::Active << Phase::Listening << false << false << S;
        QTest::newRow("transcribing anchor")
            << Start::Live << "transcribing" << DisplayMode::Idle << Phase::Transcribing << false << false << F;
        // A late presentIdle() must not wipe out the sign that a transcription is still running;
        // the next row shows returnToAnchor() doing that on request.
        QTest::newRow("presentIdle keeps transcribing")
            << Start::Transcribing << "presentIdle" << DisplayMode::Idle << Phase::Transcribing << false << false << F;
        QTest::newRow("anchor clearing transcribing")
            << Start::Transcribing << "anchorClear" << DisplayMode::Idle << Phase::Listening << false << false << F;
        QTest::newRow("hide from live") << Start::Live << "hide" << DisplayMode::Hidden << Phase::Listening << false
                                        << false << S;
        // A status line changes the phase alone. The live flag surviving it is what the "after the
        // status" rows of primaryClick rely on.
        QTest::newRow("status moves to transcribing, capture flags kept")
            << Start::Live << "status" << DisplayMode::Active << Phase::Transcribing << false << true << S;
        // During a capture the pill stays and the text shows above it; elsewhere the preview phase.
        QTest::newRow("partial preview while preparing")
            << Start::Capture << "preview" << DisplayMode::Active << Phase::Listening << true << false << S;
        QTest::newRow("partial preview while live")
            << Start::Live << "preview" << DisplayMode::Active << Phase::Listening << false << true << S;
        // With no capture left to protect, the same preview text now moves the phase from
        // Transcribing to Preview, while the mode stays at the idle anchor.
        QTest::newRow("partial preview after the capture")
            << Start::Transcribing << "preview" << DisplayMode::Idle << Phase::Preview << false << false << F;
    }

    // Brings up the start state, applies the row's operation by name and compares model and panel
    // with the row. An operation name that is misspelt in the table falls through every branch and
    // acts like "none".
    void transitions()
    {
        QFETCH(Start, start);
        QFETCH(QString, operation);
        HUDFixture f;
        LevelSource source;
        // bring() leaves Fresh untouched, so show() is called here; without it there would be no
        // shown panel whose level could be read below.
        if (start == Start::Fresh)
            f.show();
        else
            bring(f, start, source);
        if (operation == QLatin1String("detach"))
            f.hud->detachRecorder();
        else if (operation == QLatin1String("transcribing"))
            f.hud->showTranscribingAnchor();
        else if (operation == QLatin1String("presentIdle"))
            f.hud->presentIdle();
        else if (operation == QLatin1String("anchorClear"))
            f.hud->returnToAnchor(false, true, true);
        else if (operation == QLatin1String("hide"))
            f.hud->hideCompletely();
        else if (operation == QLatin1String("status"))
            f.hud->setStatus(QStringLiteral("Transcribing"));
        else if (operation == QLatin1String("preview"))
            f.hud->setPartialPreview(QStringLiteral("  hello \n"));
        QCoreApplication::processEvents(); // the always-async operations
        // QTEST finds the expected value by column name and needs the exact type of that column,
        // hence .get() to take the plain value out of the model's property.
        QTEST(f.model().displayMode.get(), "mode");
        QTEST(f.model().phase.get(), "phase");
        QTEST(f.model().isPreparingCapture.get(), "preparing");
        QTEST(f.model().isLiveCapture.get(), "live");
        QTEST(f.panel->level, "level");
        // The preview goes in as "  hello \n" and must be stored as "hello", so surrounding white
        // space is cut before the text reaches the model.
        if (operation == QLatin1String("preview"))
            QCOMPARE(f.model().previewText.get(), QStringLiteral("hello"));
    }

    // Takes one HUD from capture to transcription, to the anchor and out of sight, checking the
    // fake panel after each step. Each block starts from the state the previous one left, so their
    // order matters. No events are processed: on the main thread these calls must have acted by
    // the time they return.
    void panelPerState()
    {
        HUDFixture f;
        f.show();
        QCOMPARE(f.panel->alpha, 1.0);
        // The equalizer and the hosted view take turns: the capture shows the first and not the
        // second, and the transcribing anchor below swaps them.
        QVERIFY(f.panel->equalizerVisible);
        QVERIFY(!f.panel->hostingVisible);
        // The fake notes each request to come to the front as text. A capture asks with "front!"
        // and the anchor with plain "front", so the two ways of ordering stay distinguishable.
        QCOMPARE(f.panel->orders.last(), QStringLiteral("front!"));
        QCOMPARE(f.panel->panelFrame.size(), QSizeF(64, 32)); // the whisper pill

        f.hud->showTranscribingAnchor();
        QVERIFY(!f.panel->equalizerVisible);
        QVERIFY(f.panel->hostingVisible);
        QVERIFY(f.panel->shadow);
        // The size matches the overlay in clicksReachThePanelOverlay: a 64 by 32 pill at (6, 12)
        // leaves 6 on each side, 6 + 64 + 6 = 76, and reaches 12 + 32 = 44.
        QCOMPARE(f.panel->panelFrame.size(), QSizeF(76, 44));
        QCOMPARE(f.panel->orders.last(), QStringLiteral("front"));

        HudConfig faint;
        faint.opacity = 0.6;
        // Set before the return to the anchor so that the lower limit has something to act on: 0.6
        // goes in and 0.92 comes out. Applied to a hidden HUD, as in
        // configWhileHiddenDoesNotResize, a configured 0.7 reaches the panel unchanged.
        f.hud->applyHudConfig(faint);
        f.hud->returnToAnchor(false, true, true);
        QCOMPARE(f.panel->alpha, 0.92); // never fainter at the anchor

        f.hud->hideCompletely();
        QCOMPARE(f.panel->alpha, 0.0);
        QVERIFY(!f.panel->orderedIn);
        // Hiding does three things to the panel: zero alpha, ordering out and parking it at this
        // far-off position.
        QCOMPARE(f.panel->panelFrame.topLeft(), QPointF(-10000, -10000));
        QVERIFY(!f.panel->hostingVisible);
    }

    // An anchor that is not to be seen gets alpha 0 and must not be raised either.
    void invisibleAnchorIsNotOrderedFront()
    {
        HUDFixture f;
        f.show();
        f.hud->showTranscribingAnchor();
        // Counting the requests before the call catches a new one of either kind, which a look at
        // the last entry would miss if the text were the same.
        const qsizetype orders = f.panel->orders.size();
        f.hud->returnToAnchor(false, false, false);
        QCOMPARE(f.panel->alpha, 0.0);
        QCOMPARE(f.panel->orders.size(), orders);
        // With these arguments the phase survives, whereas the "anchorClear" row of transitions()
        // passes (false, true, true) and gets Listening.
        QCOMPARE(f.model().phase.get(), Phase::Transcribing);
    }

    void statusAfterAttachOnTheMainThread()
    {
        // The coordinator sets the listening line and attaches at once: the attach must still
        // find the listening capture, and the phase changes afterwards.
        HUDFixture f;
        LevelSource source;
        f.show();
        // From the main thread too this is only posted, so the phase is still Listening when the
        // next line attaches.
        f.hud->setStatus(QStringLiteral("Listening…"));
        f.hud->attachLevelSource(&source, [&source] { return source.level; });
        // Checked before any event has run: the attach acts at once, ahead of the status that was
        // set earlier.
        QVERIFY(f.model().isLiveCapture);
        QCOMPARE(f.model().phase.get(), Phase::Listening);
        QCoreApplication::processEvents();
        // The text reads "Listening…" and the phase still becomes Transcribing, so it is the call
        // and not its wording that moves the phase.
        QCOMPARE(f.model().phase.get(), Phase::Transcribing);
        QCOMPARE(f.model().statusText.get(), QStringLiteral("Listening…"));
        // The period is 1/45 s, about 22 ms. Exactly one such timer may run; a phase change that
        // stopped it or started another would show here.
        QCOMPARE(f.clock->running(1.0 / 45), 1); // the live meter keeps running
    }

    // Switching the HUD off must hold against each call below that would otherwise show something.
    // No panel is made at all, so the test looks only at the model and leaves f.panel alone.
    void disabledHUDStaysPut()
    {
        HUDFixture f;
        f.hud->setHudEnabled(false);
        f.show();
        f.hud->showTranscribingAnchor();
        f.hud->returnToAnchor(true, true, false);
        f.hud->presentIdle();
        f.hud->restoreIdleIfEnabled();
        f.hud->toggleHoverMenu();
        QCoreApplication::processEvents();
        QCOMPARE(f.panelsMade, 0);
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Hidden);
        QVERIFY(!f.model().isHoverMenuUserTriggered);

        // Text still reaches the model of a disabled HUD. The two posts run in order, and as
        // nothing is being captured the preview has the last word on the phase.
        f.hud->setStatus(QStringLiteral("Transcribing"));
        f.hud->setPartialPreview(QStringLiteral("word"));
        QCoreApplication::processEvents();
        QCOMPARE(f.model().phase.get(), Phase::Preview);
        // Hiding has to work even though no panel was ever made.
        f.hud->hideCompletely();
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Hidden);
    }

    void blankPartialPreviewDoesNothing()
    {
        HUDFixture f;
        f.show();
        f.hud->setPartialPreview(QStringLiteral(" \n\t "));
        // Needed before the check: with the call still waiting in the queue the phase would be
        // unchanged whatever the blank text did.
        QCoreApplication::processEvents();
        QCOMPARE(f.model().phase.get(), Phase::Listening);
    }

    // The rows spell out one decision. A capture still in the Listening phase is finished,
    // whatever the settings. Otherwise the click opens the menu if the microphone toggles the menu
    // and the menu opens on left click, and starts a dictation in the other combinations. A hidden
    // HUD ignores it.
    void primaryClick_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<bool>("transcribingStatus");
        QTest::addColumn<HudMicClickAction>("clickAction");
        QTest::addColumn<HudMenuActivation>("activation");
        QTest::addColumn<QString>("outcome");
        const auto toggle = HudMicClickAction::ToggleMenu;
        const auto start = HudMicClickAction::StartDictation;
        const auto right = HudMenuActivation::RightClick;
        const auto left = HudMenuActivation::LeftClick;
        QTest::newRow("listening capsule finishes") << Start::Capture << false << toggle << left << "finish";
        QTest::newRow("live capsule finishes") << Start::Live << false << start << right << "finish";
        QTest::newRow("idle, start dictation") << Start::Idle << false << start << left << "start";
        QTest::newRow("idle, menu on left click") << Start::Idle << false << toggle << left << "menu";
        // The menu belongs to the right button here, so the primary click is free and falls back
        // to starting a dictation.
        QTest::newRow("idle, menu on right click starts") << Start::Idle << false << toggle << right << "start";
        QTest::newRow("transcribing anchor starts") << Start::Transcribing << false << start << right << "start";
        // The live flag is still set but the phase has moved to Transcribing, so the phase
        // decides: the click starts a new dictation and does not finish the old one.
        QTest::newRow("live capsule after the status moved on") << Start::Live << true << toggle << right << "start";
        // The quick menu opens over a transcription too.
        QTest::newRow("live capsule after the status, menu on left click")
            << Start::Live << true << toggle << left << "menu";
        QTest::newRow("hidden does nothing") << Start::Hidden << false << start << right << "none";
    }

    void primaryClick()
    {
        QFETCH(Start, start);
        QFETCH(bool, transcribingStatus);
        QFETCH(HudMicClickAction, clickAction);
        QFETCH(HudMenuActivation, activation);
        QFETCH(QString, outcome);
        HUDFixture f;
        LevelSource source;
        HudConfig config;
        config.micClickAction = clickAction;
        config.menuActivation = activation;
        // Settings and handlers are in place before the start state is built, so that state
        // already comes up with them.
        f.hud->applyHudConfig(config);
        QStringList calls;
        RecordingHUD::PolishHandlers handlers;
        handlers.onStartDictation = [&] { calls << QStringLiteral("start"); };
        handlers.onFinishRecording = [&] { calls << QStringLiteral("finish"); };
        f.hud->bindPolishHandlers(true, AutoCleanupLevel::Standard, handlers);
        bring(f, start, source);
        if (transcribingStatus) {
            f.hud->setStatus(QStringLiteral("Transcribing"));
            // The posted status has to land before the click; otherwise the phase would still be
            // Listening and the click would count as finishing the capture.
            QCoreApplication::processEvents();
        }
        f.hud->handlePrimaryClick();
        if (outcome == QLatin1String("menu")) {
            QVERIFY(calls.isEmpty());
            QVERIFY(f.model().isHoverMenuUserTriggered);
        } else if (outcome == QLatin1String("none")) {
            QVERIFY(calls.isEmpty());
            QVERIFY(!f.model().isHoverMenuUserTriggered);
        } else {
            // Outcome names double as the words the handlers record. Comparing the whole list
            // fails on the wrong handler, on a missing call and on a second one.
            QCOMPARE(calls, QStringList {outcome});
        }
    }

    // At an anchor, idle or transcribing, the right click counts only if the activation is
    // RightClick. During a capture the activation is not asked.
    void rightClick_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<HudMenuActivation>("activation");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("idle, right-click menu") << Start::Idle << HudMenuActivation::RightClick << true;
        QTest::newRow("transcribing anchor") << Start::Transcribing << HudMenuActivation::RightClick << true;
        QTest::newRow("idle, other activation") << Start::Idle << HudMenuActivation::LeftClick << false;
        // Over a recording the right click opens the quick menu whatever the idle activation.
        QTest::newRow("capture") << Start::Capture << HudMenuActivation::RightClick << true;
        QTest::newRow("capture, other activation") << Start::Capture << HudMenuActivation::LeftClick << true;
    }

    void rightClick()
    {
        QFETCH(Start, start);
        QFETCH(HudMenuActivation, activation);
        HUDFixture f;
        LevelSource source;
        HudConfig config;
        config.menuActivation = activation;
        f.hud->applyHudConfig(config);
        bring(f, start, source);
        f.hud->handleRightClick();
        // The menu starts closed, so a single toggle reads as true and an ignored click as false;
        // the column serves directly as the expected flag.
        QTEST(f.model().isHoverMenuUserTriggered.get(), "toggles");
    }

    // Sends the click through the panel's own callback, so it covers the wiring from the overlay
    // to the handler that primaryClick() skips by calling the HUD directly.
    void clicksReachThePanelOverlay()
    {
        HUDFixture f;
        int starts = 0;
        RecordingHUD::PolishHandlers handlers;
        handlers.onStartDictation = [&] { ++starts; };
        f.hud->bindPolishHandlers(true, AutoCleanupLevel::Standard, handlers);
        HudConfig config;
        config.micClickAction = HudMicClickAction::StartDictation;
        f.hud->applyHudConfig(config);
        f.hud->presentIdle();
        // Must hold before the next line dereferences the optional overlay.
        QVERIFY(f.panel->overlay); // over the idle microphone
        QCOMPARE(*f.panel->overlay, QRectF(6, 12, 64, 32));
        f.panel->onClick();
        QCOMPARE(starts, 1);
    }

    // A change made in the menu goes through the model's actions, which update the model and then
    // call the bound handler. A handler that reads the model therefore finds the new value.
    void polishHandlersUpdateTheModelFirst()
    {
        HUDFixture f;
        // Optionals tell a handler that was never called from one that was called with false.
        std::optional<bool> seenSwitch;
        std::optional<AutoCleanupLevel> seenLevel;
        bool modelFirst = false;
        RecordingHUD::PolishHandlers handlers;
        handlers.onAutoPolishChange = [&](bool value) {
            seenSwitch = value;
            // Has to be looked at inside the handler: after the call has returned, the model would
            // hold the new value in either order.
            modelFirst = f.model().autoPolishEnabled == value;
        };
        handlers.onCleanupLevelChange = [&](AutoCleanupLevel level) { seenLevel = level; };
        f.hud->bindPolishHandlers(true, AutoCleanupLevel::Light, handlers);
        QCOMPARE(f.model().autoCleanupLevel.get(), AutoCleanupLevel::Light);
        f.model().actions.onAutoPolishChange(false);
        f.model().actions.onCleanupLevelChange(AutoCleanupLevel::Aggressive);
        QCOMPARE(seenSwitch, std::optional(false));
        QVERIFY(modelFirst);
        QCOMPARE(seenLevel, std::optional(AutoCleanupLevel::Aggressive));
        QCOMPARE(f.model().autoCleanupLevel.get(), AutoCleanupLevel::Aggressive);
    }

    // A polish switch changed elsewhere while the capsule records shows in the model and leaves
    // the capsule where and as it is.
    void polishStateKeepsTheRecordingCapsule()
    {
        HUDFixture f;
        LevelSource source;
        bring(f, Start::Live, source);
        // Confirms the starting point, so the same check after the update really says that the
        // pill was kept.
        QVERIFY(HUDPanelLayout::isCapturePill(f.model()));
        const QRectF frame = f.panel->panelFrame;
        f.hud->showPolishState(false, AutoCleanupLevel::Light);
        // Gives posted work a chance to run, so that a resize arriving late would also be caught.
        QCoreApplication::processEvents();
        QVERIFY(!f.model().autoPolishEnabled);
        QCOMPARE(f.model().autoCleanupLevel.get(), AutoCleanupLevel::Light);
        QVERIFY(HUDPanelLayout::isCapturePill(f.model()));
        QCOMPARE(f.panel->panelFrame, frame);
    }

    // A held recording turned hands-free (its chord while the key holds it) looks as one started
    // hands-free, before and after the recorder's level arrives; a HUD with no recording on it
    // is left as it is.
    void turnedHandsFreeLooksAsStartedHandsFree_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<bool>("handsFree");
        QTest::newRow("preparing capture") << Start::Capture << true;
        QTest::newRow("live capture") << Start::Live << true;
        QTest::newRow("transcribing anchor") << Start::Transcribing << false;
        QTest::newRow("idle anchor") << Start::Idle << false;
    }
    void turnedHandsFreeLooksAsStartedHandsFree()
    {
        QFETCH(Start, start);
        QFETCH(bool, handsFree);
        HUDFixture turned;
        LevelSource source;
        bring(turned, start, source);
        // Shows that the flag checked below is set by showHandsFree() and not by the start state.
        QVERIFY(!turned.model().isHandsFree);
        turned.hud->showHandsFree();
        QCOMPARE(turned.model().isHandsFree.get(), handsFree);
        // At an anchor the flag staying false is the whole expectation; there is no hands-free
        // capture to compare with.
        if (!handsFree)
            return;

        HUDFixture started;
        started.show(true);
        // Both HUDs read the same source, so the level cannot make them differ.
        if (start == Start::Live)
            started.hud->attachLevelSource(&source, [&source] { return source.level; });
        QCOMPARE(turned.panel->panelFrame, started.panel->panelFrame);
        QCOMPARE(turned.panel->overlay, started.panel->overlay);
        QCOMPARE(turned.panel->fullPanelHits, started.panel->fullPanelHits);
    }

    // New settings must reach a hidden HUD's model without bringing its parked panel back.
    void configWhileHiddenDoesNotResize()
    {
        HUDFixture f;
        f.hud->presentIdle();
        f.hud->hideCompletely();
        const QRectF parked = f.panel->panelFrame;
        HudConfig config;
        config.opacity = 0.7;
        config.equalizerMode = HudEqualizerMode::Grid;
        f.hud->applyHudConfig(config);
        QCOMPARE(f.panel->panelFrame, parked);
        // The alpha rises from 0 to 0.7 here, yet the panel stays out of sight because it is still
        // ordered out and parked.
        QCOMPARE(f.panel->alpha, 0.7);
        QVERIFY(!f.panel->orderedIn);
        QCOMPARE(f.model().equalizerMode.get(), HudEqualizerMode::Grid);
        QCOMPARE(f.hud->hudConfig(), config);
    }

    void configNotificationIsObservedOnce()
    {
        HUDFixture f;
        f.hud->presentIdle();
        f.hud->presentIdle(); // a second ensurePanel
        QCOMPARE(f.panelsMade, 1);
        int applied = 0;
        connect(&f.model(), &RecordingHUDModel::changed, this, [&] { ++applied; });
        HudConfig config;
        config.micStyle = HudMicStyle::Dot;
        // No events are processed before the check, so the observer has to run during the post
        // itself.
        NotificationCenter::shared().post(
            kHudConfigChangedNotification, {{kHudConfigUserInfoKey, QVariant::fromValue(config)}});
        QCOMPARE(f.model().micStyle.get(), HudMicStyle::Dot);
        // Each property write notifies by itself, so one configuration causes several signals. The
        // first post gives the count, and the second has to match it.
        const int once = applied;
        applied = 0;
        config.micStyle = HudMicStyle::Ghost;
        NotificationCenter::shared().post(
            kHudConfigChangedNotification, {{kHudConfigUserInfoKey, QVariant::fromValue(config)}});
        QCOMPARE(applied, once); // not applied twice over
        // A payload that is not a HudConfig must be ignored. The style stays Ghost from the post
        // before and does not fall back to a default.
        NotificationCenter::shared().post(
            kHudConfigChangedNotification, {{kHudConfigUserInfoKey, QStringLiteral("x")}});
        QCOMPARE(f.model().micStyle.get(), HudMicStyle::Ghost);
    }

    // The toast takes the HUD from Idle to Active for its two seconds and must give the anchor
    // back afterwards.
    void errorToastReturnsToTheAnchor()
    {
        HUDFixture f;
        f.hud->presentIdle();
        f.hud->showError(QStringLiteral("Microphone didn't start"), 2.0);
        QCoreApplication::processEvents();
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Active);
        QVERIFY(f.model().showErrorToast);
        QCOMPARE(f.panel->panelFrame.size(), QSizeF(120, 44));
        // The fake clock moves only when told to. At 1.9 s the toast is still up, and 0.2 s more
        // makes 2.1 s, just past the 2.0 s asked for.
        f.clock->advance(1.9);
        QVERIFY(f.model().showErrorToast);
        f.clock->advance(0.2);
        QVERIFY(!f.model().showErrorToast);
        QCOMPARE(f.model().displayMode.get(), DisplayMode::Idle);
    }

    void callsFromAnotherThread()
    {
        // The waiting operations have taken effect when the call returns; the posted ones once
        // the main thread has run them.
        HUDFixture f;
        f.show();
        bool hiddenOnReturn = false;
        QThread *worker = QThread::create([&] {
            f.hud->detachRecorder();
            f.hud->hideCompletely();
            // Read on the worker straight after the call, which is the point: hideCompletely()
            // must already have taken effect there.
            hiddenOnReturn = f.model().displayMode == DisplayMode::Hidden;
            f.hud->returnToAnchor(false, true, false);
        });
        worker->start();
        // Keeps the main thread's event loop turning. The worker's waiting calls need that thread
        // to carry them out, so a plain wait() here would leave each thread blocked on the other.
        QTRY_VERIFY(worker->isFinished());
        delete worker;
        QVERIFY(hiddenOnReturn);
        // returnToAnchor() is posted, so it may still be in the queue when the worker has ended;
        // hence the retrying compare.
        QTRY_COMPARE(f.model().displayMode.get(), DisplayMode::Idle);
    }

private:
    std::unique_ptr<test::TempHome> m_home;
};

// The class carries Q_OBJECT but lives in a .cpp, so its moc output is included after it; without
// that the meta-object would not be defined.
MURMELA_TEST_GUILESS_MAIN(TestRecordingHUD)
#include "tst_recordinghud.moc"
