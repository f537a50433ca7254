/*
 * Checks how model changes turn into menu reports and closings, and which parts of the view a
 * given model state shows. RecordingHUDViewReactions works in rounds: evaluate() compares the
 * model with what was seen before and reacts to the differences, calling the model's menu
 * callbacks on the way. RecordingHUDViewState needs no such memory and answers from the model as
 * it stands. The tests write the model, run a round themselves and then look at the recorded
 * callbacks and at what the round wrote back.
 */
#include <QTest>

#include "dictation/hud/RecordingHUDViewReactions.h"
#include "support/HudMetaTypes.h"
#include "support/TestMain.h"

using namespace murmela;
using DisplayMode = RecordingHUDModel::DisplayMode;
using Phase = RecordingHUDModel::Phase;
using Reason = HUDHoverCloseReason;

// The reason table has columns of this optional type, which Qt must know as a meta type before it
// can store them.
Q_DECLARE_METATYPE(std::optional<HUDHoverCloseReason>)

// The model with an open user menu at the idle anchor, reactions watching it, and a record of
// what the controller was told.
struct ReactionsFixture
{
    RecordingHUDModel model;
    // An optional, so that it can be built after the model has been set up. Being declared after
    // the model it is also destroyed before it, which matters because it works on that very
    // object.
    std::optional<RecordingHUDViewReactions> reactions;
    QList<bool> visibility;
    QList<Reason> closed;

    // Both callbacks capture this, so a fixture has to stay where it was built.
    ReactionsFixture()
    {
        model.displayMode = DisplayMode::Idle;
        model.onHoverMenuVisibilityChange = [this](bool visible) { visibility.append(visible); };
        model.onHoverMenuDidClose = [this](Reason reason) { closed.append(reason); };
        // Comes last because the reactions take the model's present values as their starting
        // point; the Idle mode set above is thus not seen as a change.
        reactions.emplace(model);
    }
    // Opens the menu and runs a round so that the opening counts as seen, then drops its report.
    // What a test finds in visibility afterwards comes from its own steps.
    void openByUser()
    {
        model.isHoverMenuUserTriggered = true;
        reactions->evaluate();
        visibility.clear();
    }
};

class TestRecordingHUDViewReactions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initialValuesFireNothing()
    {
        RecordingHUDModel model;
        // These values would each cause a reaction if they arrived as changes. Set before the
        // reactions exist, they are only the state to start from.
        model.displayMode = DisplayMode::Active;
        model.isLiveCapture = true;
        model.isHoverMenuUserTriggered = true;
        int told = 0;
        model.onHoverMenuVisibilityChange = [&told](bool) { ++told; };
        RecordingHUDViewReactions reactions(model);
        reactions.evaluate();
        QCOMPARE(told, 0);
        // An open menu over a live capture is left alone here, since nothing has changed;
        // collapsesCloseTheMenuWithTheirReason shows the same state reached by a change.
        QVERIFY(model.isHoverMenuUserTriggered);
    }

    void predicates_data()
    {
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("capturing");
        QTest::addColumn<bool>("allowsMenu");
        QTest::addColumn<bool>("hoverShowsMenu");
        QTest::addColumn<bool>("equalizer");
        // Hovering opens the menu over the idle anchor only; the toggle over all but a hidden HUD.
        QTest::newRow("idle") << DisplayMode::Idle << Phase::Listening << false << true << true << false;
        QTest::newRow("idle transcribing anchor")
            << DisplayMode::Idle << Phase::Transcribing << false << true << true << false;
        QTest::newRow("active transcribing")
            << DisplayMode::Active << Phase::Transcribing << false << true << false << false;
        QTest::newRow("active listening, no capture")
            << DisplayMode::Active << Phase::Listening << false << true << false << false;
        // The one row with an equalizer: it takes the Active mode, the Listening phase and a
        // capture together. The two rows after it change phase or mode and lose it.
        QTest::newRow("active capture") << DisplayMode::Active << Phase::Listening << true << true << false << true;
        QTest::newRow("active preview with capture")
            << DisplayMode::Active << Phase::Preview << true << true << false << false;
        QTest::newRow("hidden") << DisplayMode::Hidden << Phase::Listening << true << false << false << false;
    }

    void predicates()
    {
        QFETCH(DisplayMode, mode);
        QFETCH(Phase, phase);
        QFETCH(bool, capturing);
        QFETCH(bool, allowsMenu);
        QFETCH(bool, hoverShowsMenu);
        QFETCH(bool, equalizer);
        RecordingHUDModel model;
        model.displayMode = mode;
        model.phase = phase;
        model.isPreparingCapture = capturing;
        // The hover flag is tried alone first. It opens the menu at the idle anchor and has no
        // effect in the other modes.
        model.optInHoverVisible = true;
        QCOMPARE(RecordingHUDViewState::allowsHoverMenu(model), allowsMenu);
        QCOMPARE(RecordingHUDViewState::showsHoverMenu(model), hoverShowsMenu);
        // Now the user's toggle is tried alone. While transcribing in Active mode the hover gave
        // false above and the toggle gives true, so it follows allowsMenu.
        model.optInHoverVisible = false;
        model.isHoverMenuUserTriggered = true;
        QCOMPARE(RecordingHUDViewState::showsHoverMenu(model), allowsMenu);
        QCOMPARE(RecordingHUDViewState::showsEqualizer(model), equalizer);
    }

    void noticePredicates()
    {
        RecordingHUDModel model;
        // The flag without a message must not bring up an empty toast.
        model.showErrorToast = true;
        QVERIFY(!RecordingHUDViewState::showsErrorToast(model));
        model.errorMessage = QStringLiteral("failed");
        QVERIFY(RecordingHUDViewState::showsErrorToast(model));
        // A count is not enough by itself: the phase is still Listening, and the bubble waits for
        // Preview.
        model.polishFixCount = 2;
        QVERIFY(!RecordingHUDViewState::showsPolishBubble(model));
        model.phase = Phase::Preview;
        QVERIFY(RecordingHUDViewState::showsPolishBubble(model));
    }

    // The rows fix the order in which a reason is looked for: the pending one, then the last one,
    // and UserDismiss if neither is known.
    void closingTheMenuReportsAndNamesTheReason_data()
    {
        QTest::addColumn<std::optional<Reason>>("pending");
        QTest::addColumn<std::optional<Reason>>("last");
        QTest::addColumn<Reason>("expected");
        QTest::newRow("nothing known") << std::optional<Reason>() << std::optional<Reason>() << Reason::UserDismiss;
        QTest::newRow("last only") << std::optional<Reason>() << std::optional<Reason>(Reason::Resize)
                                   << Reason::Resize;
        QTest::newRow("pending wins") << std::optional<Reason>(Reason::PointerExit)
                                      << std::optional<Reason>(Reason::Resize) << Reason::PointerExit;
    }

    void closingTheMenuReportsAndNamesTheReason()
    {
        QFETCH(std::optional<Reason>, pending);
        QFETCH(std::optional<Reason>, last);
        QFETCH(Reason, expected);
        ReactionsFixture f;
        f.openByUser();
        f.model.lastMenuCloseReason = last;
        f.model.pendingMenuCloseReason = pending;
        // Written behind the reactions' back, as the quick menu's own close does.
        f.model.optInHoverVisible = false;
        // Taken before the close so that the check below can ask for exactly one more pulse,
        // whatever the counter stood at.
        const quint64 pulses = f.model.menuCloseFeedbackGeneration;
        f.model.isHoverMenuUserTriggered = false;
        f.reactions->evaluate();
        // A single false means that the close was reported once and not again in a further round.
        QCOMPARE(f.visibility, QList<bool> {false});
        QCOMPARE(f.closed, QList<Reason> {expected});
        QCOMPARE(f.model.menuCloseFeedbackGeneration.get(), pulses + 1);
    }

    void collapsesCloseTheMenuWithTheirReason_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<Reason>("expected");
        QTest::newRow("capture starts") << 0 << Reason::RecordingStarted;
        QTest::newRow("mode leaves idle") << 1 << Reason::ModeChange;
    }

    // Either event must shut a menu the user had opened, and the reason reported has to name the
    // event.
    void collapsesCloseTheMenuWithTheirReason()
    {
        QFETCH(int, event);
        QFETCH(Reason, expected);
        ReactionsFixture f;
        f.openByUser();
        if (event == 0) {
            // Starting a capture changes the mode as well, so this round sees two causes at once.
            // RecordingStarted has to win over the ModeChange that the other row gets for the mode
            // alone.
            f.model.displayMode = DisplayMode::Active;
            f.model.isLiveCapture = true;
        } else {
            f.model.displayMode = DisplayMode::Active;
        }
        f.reactions->evaluate();
        QVERIFY(!f.model.isHoverMenuUserTriggered);
        QVERIFY(!f.model.optInHoverVisible);
        QCOMPARE(f.visibility, QList<bool> {false});
        // The collapse runs before the close in the same round, so the close carries its reason.
        QCOMPARE(f.closed, QList<Reason> {expected});
    }

    // Advancing the generation takes back a menu opened by hovering, but not one the user asked
    // for.
    void aCollapseGenerationKeepsTheUsersMenu()
    {
        ReactionsFixture f;
        f.openByUser();
        // The menu is now held open twice, by hover and by the user, so dropping the hover does
        // not make it disappear.
        f.model.optInHoverVisible = true;
        f.reactions->evaluate();
        f.model.hoverCollapseGeneration = f.model.hoverCollapseGeneration + 1;
        f.reactions->evaluate();
        QVERIFY(f.model.isHoverMenuUserTriggered);
        QVERIFY(!f.model.optInHoverVisible);
        // Nothing was closed as far as the listener is concerned, because the user's flag still
        // shows the menu.
        QVERIFY(f.closed.isEmpty());
        QCOMPARE(f.model.pendingMenuCloseReason, std::optional<Reason>(Reason::ModeChange));
        // The next close uses the stored reason.
        f.model.isHoverMenuUserTriggered = false;
        f.reactions->evaluate();
        QCOMPARE(f.closed, QList<Reason> {Reason::ModeChange});
    }

    // The collapse works in one direction. A capture that starts or a mode that leaves Idle
    // triggers it; the way back must leave an open menu alone.
    void noCollapseWhenCaptureEndsOrTheModeBecomesIdle()
    {
        ReactionsFixture f;
        f.model.displayMode = DisplayMode::Active;
        f.model.isLiveCapture = true;
        // Lets the reactions see the capture first, so that the next round finds it ending.
        f.reactions->evaluate();
        f.model.optInHoverVisible = true;
        f.model.isLiveCapture = false;
        f.model.displayMode = DisplayMode::Idle;
        // The round above may have stored a reason; clearing it makes sure that one found below
        // would be new.
        f.model.pendingMenuCloseReason = std::nullopt;
        f.reactions->evaluate();
        QVERIFY(f.model.optInHoverVisible);
        QVERIFY(!f.model.pendingMenuCloseReason.has_value());
        // One entry for both rounds: no menu was showing in the first, and the hover flag makes it
        // appear in the second.
        QCOMPARE(f.visibility, QList<bool> {true});
    }

    void aCallbackThatWritesTheModelDoesNotReenter()
    {
        // The controller's visibility handler writes the model; the reactions see that write
        // in their next round, not from inside the handler.
        ReactionsFixture f;
        int depth = 0;
        int deepest = 0;
        // Replaces the fixture's recorder for this test, so visibility stays empty and the depth
        // counters take its place. Closings are still recorded.
        f.model.onHoverMenuVisibilityChange = [&](bool visible) {
            ++depth;
            deepest = std::max(deepest, depth);
            if (visible)
                f.model.displayMode = DisplayMode::Active;
            // Called from inside a round on purpose. A nested round would call this handler again
            // before depth is lowered, and deepest would reach 2.
            f.reactions->evaluate();
            --depth;
        };
        f.model.isHoverMenuUserTriggered = true;
        f.reactions->evaluate();
        QCOMPARE(deepest, 1);
        // The outer evaluate() has already dealt with the handler's own write: the mode became
        // Active, so a further round closed the menu, with ModeChange as the reason.
        QVERIFY(!f.model.isHoverMenuUserTriggered);
        QCOMPARE(f.closed, QList<Reason> {Reason::ModeChange});
    }

    // This report goes to a callback on the reactions and not on the model.
    void handsFreeChangesAreReported()
    {
        ReactionsFixture f;
        QList<bool> told;
        f.reactions->onHandsFreeChanged = [&told](bool on) { told.append(on); };
        f.model.isHandsFree = true;
        f.reactions->evaluate();
        // A round with nothing new has to stay silent, so three rounds give two reports, true and
        // then false.
        f.reactions->evaluate();
        f.model.isHandsFree = false;
        f.reactions->evaluate();
        QCOMPARE(told, (QList<bool> {true, false}));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestRecordingHUDViewReactions)
#include "tst_recordinghudviewreactions.moc"
