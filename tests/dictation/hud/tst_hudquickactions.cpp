/*
 * Checks which quick actions the HUD menu offers, how search and arrow keys work on them, and what
 * running one does to the menu. HUDQuickActions builds its lists from a RecordingHUDModel; the
 * tests set fields of the model, compare the lists by action id, or run an action's closure and
 * look at the model again. Whether the menu is open is state of that shared model, so it is set
 * anew before a further action is tried. No view is built, so a test that needs the view's
 * reaction calls RecordingHUDViewReactions itself.
 */
#include <algorithm>

#include <QTest>

#include "dictation/hud/HUDQuickActions.h"
#include "dictation/hud/RecordingHUDViewReactions.h"
#include "dictation/hud/HUDTexts.h"
#include "support/HudMetaTypes.h"
#include "support/TestMain.h"

using namespace murmela;
using Phase = RecordingHUDModel::Phase;

// Test data columns go through Qt's metatype system, which has to know HUDFocusMove for addColumn
// and QFETCH. The macro must stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(HUDFocusMove)

namespace {

// Starts the rows that switch on single flags. A default-constructed value will not do for that,
// since several actions are on by default, as the "defaults" row shows. A new flag has to be
// cleared here too, or it could turn up in the "nothing" row.
HudQuickMenuActions none()
{
    HudQuickMenuActions flags;
    flags.dictate = flags.pasteLast = flags.voiceNote = flags.notes = flags.scratchpad = flags.mind = false;
    flags.clipboard = flags.voiceLibrary = flags.insights = flags.meetings = flags.settings = false;
    return flags;
}

} // namespace

// The tests share no members: each builds its own model, so the order in which they run does not
// matter.
class TestHUDQuickActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The bar has a fixed order of its own, and the flags only decide which entries appear in it.
    void idleBarFollowsItsFlagsInItsOwnOrder_data()
    {
        QTest::addColumn<HudQuickMenuActions>("flags");
        QTest::addColumn<QStringList>("ids");
        HudQuickMenuActions settingsOnly = none();
        settingsOnly.settings = true;
        HudQuickMenuActions notesAndClipboard = none();
        notesAndClipboard.notes = notesAndClipboard.clipboard = true;
        // Begins with the defaults and adds the three actions that are off there, which makes the
        // full set.
        HudQuickMenuActions all;
        all.voiceLibrary = all.insights = all.meetings = true;
        QTest::newRow("nothing") << none() << QStringList();
        QTest::newRow("settings alone") << settingsOnly << QStringList {QStringLiteral("settings")};
        QTest::newRow("clipboard before notes")
            << notesAndClipboard << QStringList {QStringLiteral("clipboard"), QStringLiteral("notes")};
        QTest::newRow("defaults") << HudQuickMenuActions {}
                                  << QStringList {QStringLiteral("dictate"), QStringLiteral("paste_last"),
                                         QStringLiteral("voice_note"), QStringLiteral("clipboard"),
                                         QStringLiteral("notes"), QStringLiteral("scratchpad"), QStringLiteral("mind"),
                                         QStringLiteral("settings")};
        QTest::newRow("all eleven") << all
                                    << QStringList {QStringLiteral("dictate"), QStringLiteral("paste_last"),
                                           QStringLiteral("voice_note"), QStringLiteral("clipboard"),
                                           QStringLiteral("notes"), QStringLiteral("scratchpad"),
                                           QStringLiteral("mind"), QStringLiteral("voice_library"),
                                           QStringLiteral("insights"), QStringLiteral("meetings"),
                                           QStringLiteral("settings")};
    }

    // Comparing the whole id list checks the selection and the order at once, and also catches an
    // entry that appears twice.
    void idleBarFollowsItsFlagsInItsOwnOrder()
    {
        QFETCH(HudQuickMenuActions, flags);
        RecordingHUDModel model;
        model.quickMenuActions = flags;
        QTEST(HUDQuickActions::ids(HUDQuickActions::idleQuickActions(model, true)), "ids");
    }

    // Settings is offered in each of these states. Cancel needs a recording in the listening
    // phase, and finish needs hands-free mode on top of that.
    void controlGroupFollowsThePhase_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("handsFree");
        QTest::addColumn<QStringList>("ids");
        const QString finish = QStringLiteral("finish"), cancel = QStringLiteral("cancel"),
                      settings = QStringLiteral("settings");
        QTest::newRow("listening") << true << Phase::Listening << false << QStringList {cancel, settings};
        QTest::newRow("listening hands-free")
            << true << Phase::Listening << true << QStringList {finish, cancel, settings};
        QTest::newRow("transcribing") << true << Phase::Transcribing << true << QStringList {settings};
        QTest::newRow("preview") << true << Phase::Preview << false << QStringList {settings};
        // The phase and the hands-free flag alone would give finish and cancel; without a
        // recording both are left out.
        QTest::newRow("not recording") << false << Phase::Listening << true << QStringList {settings};
    }

    // Whether a recording runs is passed as an argument and not read from the model, so the phase
    // and the flag can be set independently of it.
    void controlGroupFollowsThePhase()
    {
        QFETCH(bool, recording);
        QFETCH(Phase, phase);
        QFETCH(bool, handsFree);
        RecordingHUDModel model;
        model.phase = phase;
        model.isHandsFree = handsFree;
        QTEST(HUDQuickActions::ids(HUDQuickActions::controlActions(model, recording, false)), "ids");
    }

    // The query filters the tiles, and the hint depends on both the query and the outcome: the
    // status line without a query, the "empty" text when nothing matches, and no hint otherwise.
    void searchFiltersTheSectionsAndPicksTheHint_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("polish");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QString>("hint"); // "status", "empty" or "none"
        QTest::newRow("no query: everything and the status hint")
            << QString() << false
            << QStringList {QStringLiteral("voice_note"), QStringLiteral("scratchpad"), QStringLiteral("notes"),
                   QStringLiteral("mind"), QStringLiteral("paste_last"), QStringLiteral("clipboard"),
                   QStringLiteral("cancel"), QStringLiteral("settings")}
            << "status";
        // The query is trimmed and compared without regard to case, so "  PaStE " finds the same
        // tile as "paste".
        QTest::newRow("trimmed and lower-cased keyword")
            << QStringLiteral("  PaStE ") << false << QStringList {QStringLiteral("paste_last")} << "none";
        // A tile is found by its search words. Its id is an internal name, so "voice_note" with
        // the underscore matches nothing.
        QTest::newRow("ids are not searched") << QStringLiteral("voice_note") << false << QStringList() << "empty";
        // Trimming leaves an empty filter, so all tiles remain. The hint still looks at the
        // untrimmed query, which is not empty, and so the status line is missing here.
        QTest::newRow("spaces only: everything, no hint")
            << QStringLiteral("   ") << false
            << QStringList {QStringLiteral("voice_note"), QStringLiteral("scratchpad"), QStringLiteral("notes"),
                   QStringLiteral("mind"), QStringLiteral("paste_last"), QStringLiteral("clipboard"),
                   QStringLiteral("cancel"), QStringLiteral("settings")}
            << "none";
        QTest::newRow("esc finds cancel")
            << QStringLiteral("esc") << false << QStringList {QStringLiteral("cancel")} << "none";
        // The wand is on in this row, so the empty result does not depend on the polish section
        // being left out.
        QTest::newRow("library actions are never tiles") << QStringLiteral("wpm") << true << QStringList() << "empty";
        // The same query in this row and the next shows that the polish flag alone decides whether
        // the tile can be found.
        QTest::newRow("no polish section without the wand")
            << QStringLiteral("cleanup") << false << QStringList() << "empty";
        QTest::newRow("polish section with the wand")
            << QStringLiteral("cleanup") << true << QStringList {QStringLiteral("polish_picker")} << "none";
    }

    // Follows the path of the menu: sections are built and filtered first, then flattened into the
    // visible order, and the hint is chosen from whether that list is empty.
    void searchFiltersTheSectionsAndPicksTheHint()
    {
        QFETCH(QString, query);
        QFETCH(bool, polish);
        QFETCH(QStringList, visible);
        QFETCH(QString, hint);
        RecordingHUDModel model;
        const QList<HUDQuickSection> sections = HUDQuickActions::structuredSections(model, polish, true, query, true);
        const QList<HUDQuickAction> shown = HUDQuickActions::visibleActions(sections);
        QCOMPARE(HUDQuickActions::ids(shown), visible);
        // A section left without tiles has to be dropped, or the menu would get an empty group.
        // When nothing matches, the list of sections itself must be empty.
        for (const HUDQuickSection &section : sections)
            QVERIFY(!section.actions.isEmpty());
        const std::optional<QString> line
            = HUDQuickActions::trailingHint(query, shown.isEmpty(), QStringLiteral("status line"));
        // The expected empty text is looked up by its key, so the test does not depend on the
        // wording. value_or() turns a missing hint into an empty string, which then fails the
        // comparison instead of reading an empty optional.
        if (hint == QLatin1String("none"))
            QVERIFY(!line);
        else
            QCOMPARE(line.value_or(QString()),
                hint == QLatin1String("status") ? QStringLiteral("status line")
                                                : hudText(QStringLiteral("hud.menu.searchEmpty")));
    }

    // The rows use the visible order a, b, c. Up and Down wrap around at the ends, while Left and
    // Right swap their meaning with the layout direction.
    void focusSeedsAndWrapsAcrossTheVisibleOrder_data()
    {
        QTest::addColumn<HUDFocusMove>("move");
        QTest::addColumn<QString>("focused"); // empty: none
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QString>("expected");
        QTest::newRow("up from nothing: the last") << HUDFocusMove::Up << QString() << false << "c";
        QTest::newRow("down from nothing: the first") << HUDFocusMove::Down << QString() << false << "a";
        QTest::newRow("down from the last wraps") << HUDFocusMove::Down << "c" << false << "a";
        QTest::newRow("up from the first wraps") << HUDFocusMove::Up << "a" << false << "c";
        QTest::newRow("right is next") << HUDFocusMove::Right << "a" << false << "b";
        QTest::newRow("left is next in right-to-left") << HUDFocusMove::Left << "a" << true << "b";
        // In right-to-left the right key steps back, and from the first entry that wraps to the
        // last: a becomes c.
        QTest::newRow("right is previous in right-to-left") << HUDFocusMove::Right << "a" << true << "c";
        // An id that is no longer in the list has no position to count from, so Down starts over
        // at a and does not go on to b.
        QTest::newRow("a filtered-away focus moves to the first") << HUDFocusMove::Down << "gone" << false << "a";
        QTest::newRow("other keys do nothing") << HUDFocusMove::Other << "b" << false << "b";
    }

    // The table writes "no focus" as an empty string. It becomes an empty optional here, so that
    // moveFocus() does not take it for an id that was filtered away.
    void focusSeedsAndWrapsAcrossTheVisibleOrder()
    {
        QFETCH(HUDFocusMove, move);
        QFETCH(QString, focused);
        QFETCH(bool, rightToLeft);
        QFETCH(QString, expected);
        const QStringList ids {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        const std::optional<QString> current = focused.isEmpty() ? std::nullopt : std::optional(focused);
        QCOMPARE(HUDQuickActions::moveFocus(move, ids, current, rightToLeft).value_or(QString()), expected);
    }

    // A focus that is still visible is kept, a vanished one is replaced by the first entry, and an
    // empty list yields no focus at all, even if one was passed in.
    void focusIsSeededFromTheVisibleList()
    {
        const QStringList ids {QStringLiteral("a"), QStringLiteral("b")};
        QCOMPARE(HUDQuickActions::seedFocus(ids, QStringLiteral("b")), std::optional(QStringLiteral("b")));
        QCOMPARE(HUDQuickActions::seedFocus(ids, QStringLiteral("gone")), std::optional(QStringLiteral("a")));
        QCOMPARE(HUDQuickActions::seedFocus({}, QStringLiteral("a")), std::nullopt);
    }

    void actionsCloseTheMenuOnlyWhenAsked_data()
    {
        QTest::addColumn<bool>("closeOnAction");
        QTest::newRow("close on action") << true;
        QTest::newRow("stay open") << false;
    }

    // Separates two sources of closing: orbs of the idle bar close the menu after the action if
    // the setting asks for it, while a tile's closure does so only where that is built into it.
    void actionsCloseTheMenuOnlyWhenAsked()
    {
        QFETCH(bool, closeOnAction);
        RecordingHUDModel model;
        model.closeMenuOnAction = closeOnAction;
        int notes = 0;
        std::optional<bool> polish;
        model.actions.onOpenNotes = [&notes] { ++notes; };
        model.actions.onAutoPolishChange = [&polish](bool value) { polish = value; };
        // The switch starts as on, so running the auto polish action has to report false.
        model.autoPolishEnabled = true;

        // Marks the menu as opened by the user, so that a close can be seen as the flag going back
        // to false.
        model.isHoverMenuUserTriggered = true;
        for (const HUDQuickAction &orb : HUDQuickActions::idleQuickActions(model, true))
            if (orb.id == QLatin1String("notes"))
                orb.action();
        QCOMPARE(notes, 1);
        QCOMPARE(model.isHoverMenuUserTriggered.get(), !closeOnAction);

        // The tile's own closure: notes never closes by itself, auto polish does.
        model.isHoverMenuUserTriggered = true;
        // Picks the tile by position: notes is the third capture action, after voice note and
        // scratchpad. A change of that order would run another closure, and the count below would
        // show it.
        HUDQuickActions::captureActions(model)[2].action();
        QCOMPARE(notes, 2);
        QVERIFY(model.isHoverMenuUserTriggered);
        const HUDQuickAction autoPolish = HUDQuickActions::polishActions(model).first();
        QCOMPARE(autoPolish.symbol, QStringLiteral("wand.and.stars"));
        QVERIFY(autoPolish.isOn);
        // The handler set above merely records the value, so the test sees what the action asks
        // for and not a change in the model.
        autoPolish.action();
        QCOMPARE(polish, std::optional(false));
        QCOMPARE(model.isHoverMenuUserTriggered.get(), !closeOnAction);

        // Escape closes whatever the setting says.
        model.isHoverMenuUserTriggered = true;
        HUDQuickActions::dismiss(model);
        QVERIFY(!model.isHoverMenuUserTriggered);
        // The reason is recorded along with the close, so that a dismissal by the user can be told
        // from other closes.
        QCOMPARE(model.pendingMenuCloseReason, std::optional(HUDHoverCloseReason::UserDismiss));
    }

    // A tile or orb that opens a popover: the menu's close that follows (the action closes it,
    // and a closing menu takes its popovers along) does not take the popover away. The idle
    // bar's clipboard orb is shown over the idle anchor by hover, the tiles over a recording.
    void popoverActionsOpenAPopoverThatOutlivesTheMenu_data()
    {
        // Crosses three ways to open a popover with both settings of closing, six rows in all. The
        // idle column is needed because the clipboard action has the same id as a tile and as an
        // orb.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("idle");
        QTest::addColumn<bool>("closeOnAction");
        for (const bool close : {true, false}) {
            const char *suffix = close ? " closing" : " staying";
            // qPrintable() points into a temporary string that lives until the end of this
            // statement. That is enough, as newRow() copies the name.
            QTest::newRow(qPrintable(QStringLiteral("polish tile") + QLatin1String(suffix)))
                << QStringLiteral("polish_picker") << false << close;
            QTest::newRow(qPrintable(QStringLiteral("clipboard tile") + QLatin1String(suffix)))
                << QStringLiteral("clipboard") << false << close;
            QTest::newRow(qPrintable(QStringLiteral("clipboard orb") + QLatin1String(suffix)))
                << QStringLiteral("clipboard") << true << close;
        }
    }
    void popoverActionsOpenAPopoverThatOutlivesTheMenu()
    {
        QFETCH(QString, action);
        QFETCH(bool, idle);
        QFETCH(bool, closeOnAction);
        RecordingHUDModel model;
        model.closeMenuOnAction = closeOnAction;
        model.displayMode = idle ? RecordingHUDModel::DisplayMode::Idle : RecordingHUDModel::DisplayMode::Active;
        // The menu counts as open for different reasons in the two cases: by hover over the idle
        // anchor, or because the user opened it during a recording.
        if (idle)
            model.optInHoverVisible = true;
        else
            model.isHoverMenuUserTriggered = true;
        // Created while the menu is open and before the action runs, so that evaluate() below
        // meets a menu that has just closed.
        RecordingHUDViewReactions reactions(model);
        // The polish argument is true and the query empty, because the polish tile is offered only
        // with the wand and no tile may be filtered out.
        QList<HUDQuickAction> offered = idle
            ? HUDQuickActions::idleQuickActions(model, true)
            : HUDQuickActions::visibleActions(HUDQuickActions::structuredSections(model, true, true, QString(), true));
        const auto found = std::find_if(
            offered.cbegin(), offered.cend(), [&](const HUDQuickAction &each) { return each.id == action; });
        // The iterator is read through next, so a missing action has to end the test here.
        QVERIFY(found != offered.cend());
        found->action();
        reactions.evaluate(); // the view's reaction to the close
        // Each action has its own popover flag. It is read after evaluate(), since that step could
        // have taken the popover away together with the menu.
        const bool presented = action == QStringLiteral("polish_picker") ? model.isPolishPopoverPresented.get()
                                                                         : model.isClipboardPopoverPresented.get();
        QVERIFY(presented);
        // The popover has to be there in both settings, while the menu itself stays only when
        // closing on an action is off.
        QCOMPARE(RecordingHUDViewState::showsHoverMenu(model), !closeOnAction);
    }
};

// The moc code of the class above is included after this line, because a class with Q_OBJECT in a
// source file has no header from which it would be built.
MURMELA_TEST_GUILESS_MAIN(TestHUDQuickActions)
#include "tst_hudquickactions.moc"
