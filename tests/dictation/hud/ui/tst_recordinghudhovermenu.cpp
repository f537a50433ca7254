/*
 * Drives the HUD's hover menu through a RecordingHUDModel and checks what it shows, how big it is
 * and how it reacts to keys. Most tests fill the model, build a bare RecordingHUDHoverMenu on it
 * and call refresh() or show(), after which the menu's face, status line, action ids and size hint
 * can be read. One test instead runs a whole RecordingHUD on fake screens and a fake clock,
 * because the size and place of the menu's window come from the HUD and its panels together.
 * fitProblem() serves that test by measuring the laid out parts.
 */
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include "dictation/hud/FakeHUD.h"
#include "dictation/hud/HUDHoverMenuController.h"
#include "dictation/hud/HUDTexts.h"
#include "dictation/hud/RecordingHUD.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "dictation/hud/RecordingHUDModel.h"
#include "dictation/hud/ui/RecordingHUDHoverMenu.h"
#include "dictation/hud/ui/RecordingHUDHoverPanelWindow.h"
#include "dictation/hud/ui/RecordingHUDPanelWindow.h"
#include "support/HudMetaTypes.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using DisplayMode = RecordingHUDModel::DisplayMode;
using Phase = RecordingHUDModel::Phase;
using Face = RecordingHUDHoverMenu::Face;

// Lets a Face be stored in a QVariant, which addColumn<Face>() and the comparison with the "face"
// column need.
Q_DECLARE_METATYPE(Face)

namespace {

// Empty when every shown part of `menu` lies inside it at no less than the height its width
// asks for, and nothing but the panel's bottom margin is left below the lowest; else what is off.
QString fitProblem(const QWidget &menu)
{
    // With no shown part this stays 0, so a menu taller than the margin is reported as empty.
    int lowest = 0;
    for (const QWidget *part : menu.findChildren<QWidget *>()) {
        // isVisibleTo() asks whether the part would show if the menu did, so the answer does not
        // depend on the menu itself being on screen.
        if (!part->isVisibleTo(&menu))
            continue;
        // findChildren() also returns nested widgets, whose own positions are relative to their
        // parents; mapTo() brings them into the menu's coordinates.
        const QRect placed(part->mapTo(&menu, QPoint(0, 0)), part->size());
        // A wrapped label needs more height the narrower it is, so its need is asked for the width
        // it really got; other parts have one smallest height.
        const int wanted
            = part->hasHeightForWidth() ? part->heightForWidth(part->width()) : part->minimumSizeHint().height();
        if (!menu.rect().contains(placed) || part->height() < wanted)
            return QStringLiteral("%1 at %2,%3 %4x%5 (wants %6 high) in a menu of %7x%8")
                .arg(QString::fromLatin1(part->metaObject()->className()))
                .arg(placed.x())
                .arg(placed.y())
                .arg(placed.width())
                .arg(placed.height())
                .arg(wanted)
                .arg(menu.width())
                .arg(menu.height());
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: a part at y 10 with
        // height 20 has bottom 29 and leaves free space from 30 on.
        lowest = std::max(lowest, placed.bottom() + 1);
    }
    // With a height of 100 a lowest edge at 92 leaves 8 points and passes, while 91 leaves 9 and
    // is reported.
    if (menu.height() - lowest > 8)
        return QStringLiteral("%1 empty points below the lowest part").arg(menu.height() - lowest);
    return {};
}

} // namespace

// QtTest runs each private slot as a test; a slot with a partner of the same name ending in _data
// runs once per row of that table, with a new model and menu per run.
class TestRecordingHUDHoverMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theIdleBarRendersAtThePanelsWidth()
    {
        RecordingHUDModel model;
        model.displayMode = DisplayMode::Idle;
        RecordingHUDHoverMenu menu(model, RecordingHUDHoverMenu::IdleStyle::Tiles);
        menu.refresh();
        // The expected width is worked out from the number of enabled actions, so the check holds
        // when the model's default set of actions changes.
        const int enabled = model.quickMenuActions->enabledCount();
        // The height is a 32 point row plus 24 points of padding; the same 24 remain as the whole
        // height below, where no action is enabled.
        QCOMPARE(menu.sizeHint(), QSize(int(HUDHoverPanelLayout::width(enabled)), 32 + 24));
        menu.resize(menu.sizeHint());
        const QImage image = menu.grab().toImage();
        // Counts the pixels that are not fully transparent, each comparison adding 0 or 1. The
        // limit is a fifth of the image's own pixel count, so it also holds on a screen with a
        // higher pixel ratio: 300 by 56 pixels would need more than 3360.
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(drawn > image.width() * image.height() / 5);
        // No enabled action: padding only.
        HudQuickMenuActions none;
        // A default HudQuickMenuActions may have actions switched on, so the eight flags are
        // cleared one by one; one left on would add a tile to the width.
        none.dictate = none.pasteLast = none.voiceNote = none.notes = none.scratchpad = none.mind = false;
        none.clipboard = none.settings = false;
        model.quickMenuActions = none;
        // The menu was never shown in this test, so it has to be told to read the changed model.
        menu.refresh();
        QCOMPARE(menu.sizeHint(), QSize(32, 24));
    }

    void facesFollowTheModel_data()
    {
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<QString>("status");
        QTest::addColumn<Face>("face");
        QTest::addColumn<QString>("line");
        // The status line is worked out from the phase even for a face that has no recording to
        // report, so the idle row expects the listening text as well.
        QTest::newRow("idle") << DisplayMode::Idle << Phase::Listening << QString() << Face::IdleBar
                              << hudText(QStringLiteral("hud.listening"));
        // The phase wins over the idle mode here: an idle HUD that is still transcribing gets the
        // Transcribing face, not the tiles.
        QTest::newRow("transcribing anchor") << DisplayMode::Idle << Phase::Transcribing << QString()
                                             << Face::Transcribing << hudText(QStringLiteral("hud.transcribing"));
        QTest::newRow("recording") << DisplayMode::Active << Phase::Listening << QStringLiteral("Speak")
                                   << Face::Recording << QStringLiteral("Speak");
        // An empty status falls back to the text of the phase.
        QTest::newRow("transcribing without status")
            << DisplayMode::Active << Phase::Transcribing << QString() << Face::Transcribing
            << hudText(QStringLiteral("hud.transcribing"));
        // Preview shares the face of Transcribing but has its own fixed line, even when a status
        // is set.
        QTest::newRow("preview ignores the status")
            << DisplayMode::Active << Phase::Preview << QStringLiteral("ignored") << Face::Transcribing
            << hudText(QStringLiteral("hud.hover.preview"));
        QTest::newRow("hidden") << DisplayMode::Hidden << Phase::Listening << QString() << Face::EmptyShell
                                << hudText(QStringLiteral("hud.listening"));
    }

    void facesFollowTheModel()
    {
        QFETCH(DisplayMode, mode);
        QFETCH(Phase, phase);
        QFETCH(QString, status);
        RecordingHUDModel model;
        model.displayMode = mode;
        model.phase = phase;
        model.statusText = status;
        RecordingHUDHoverMenu menu(model, RecordingHUDHoverMenu::IdleStyle::Tiles);
        menu.refresh();
        // QTEST compares with the named column of the current row, so "face" and "line" need no
        // QFETCH.
        QTEST(menu.face(), "face");
        QTEST(menu.statusLine(), "line");
    }

    // The hint names the cancel key, or where no key cancels (the desktop's doing) the HUD's own Cancel.
    void theRecordingHintNamesTheCancelKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hint");
        QTest::newRow("a key") << QStringLiteral("Ctrl+Esc")
                               << formattedText(QStringLiteral("hud.hover.cancelHint"), {QStringLiteral("Ctrl+Esc")});
        QTest::newRow("no key") << QString() << hudText(QStringLiteral("hud.hover.cancelButtonHint"));
    }

    void theRecordingHintNamesTheCancelKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, hint);
        RecordingHUDModel model;
        model.displayMode = DisplayMode::Active;
        model.phase = Phase::Listening;
        model.cancelKeyName = key;
        RecordingHUDHoverMenu menu(model, RecordingHUDHoverMenu::IdleStyle::Tiles);
        // The labels are checked with isVisible() below, which is false for a child as long as its
        // window is not shown.
        menu.show();
        menu.refresh();
        // Makes sure the expected text really carries the key, so that finding it in a label
        // proves something. The row without a key passes here, as every string contains the empty
        // one.
        QVERIFY(hint.contains(key));
        const QList<QLabel *> labels = menu.findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
            [&hint](const QLabel *label) { return label->isVisible() && label->text() == hint; }));
    }

    // A hidden menu leaves the model's changes (a level meter's ticks among them) alone until it
    // shows, and then catches up.
    void aHiddenMenuRebuildsOnlyWhenShown()
    {
        RecordingHUDModel model;
        model.displayMode = DisplayMode::Idle;
        RecordingHUDHoverMenu menu(model, RecordingHUDHoverMenu::IdleStyle::Tiles);
        menu.refresh();
        model.displayMode = DisplayMode::Active;
        model.phase = Phase::Transcribing;
        // Gives an update that was queued by the two assignments the chance to run; the face must
        // stay the old one even so.
        QCoreApplication::processEvents();
        QCOMPARE(menu.face(), Face::IdleBar);
        menu.show();
        // No events are processed after show(), so the menu has to catch up within the call
        // itself.
        QCOMPARE(menu.face(), Face::Transcribing);
    }

    // The quick menu's window takes the size of the face it shows, opened over a recording and
    // over the transcribing anchor, and follows a change of face while shown: nothing of the
    // panel is cut off, nothing empty is left over it, and it stays just above the HUD.
    void theWindowFitsEachFace()
    {
        // Declared first and so destroyed last, after the HUD and its windows.
        test::TempHome home;
        // The sizes of the faces depend on their texts, so the language is fixed.
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        auto screens = std::make_shared<test::FakeHUDScreens>();
        // The second rectangle leaves out 25 points at the top and, as it ends at 830 of 900, 70
        // at the bottom.
        screens->list = {test::makeScreen(QStringLiteral("DP-1"), {0, 0, 1440, 900}, {0, 25, 1440, 805})};
        hud::RecordingHUD hud(
            [](RecordingHUDModel &model) { return std::make_unique<RecordingHUDPanelWindow>(model, nullptr); }, screens,
            std::make_shared<test::FakeHUDClock>());
        // Only a view of the window: the HUD owns it through the unique_ptr the factory returns.
        // It stays null until the HUD first asks for the panel.
        RecordingHUDHoverPanelWindow *window = nullptr;
        hud.setHoverPanelFactory([&window](RecordingHUDModel &model) -> std::unique_ptr<HUDHoverPanel> {
            auto made = std::make_unique<RecordingHUDHoverPanelWindow>(model, nullptr);
            window = made.get();
            return made;
        });
        hud.model().microphoneDeviceName = QStringLiteral("Built-in Microphone");
        // A failed check returns from the lambda, not from the test; the test is still marked as
        // failed and goes on with the next step. The lambda does not wait, so callers first wait
        // for the window to reach its state.
        const auto checkFits = [&](Face face) {
            QCOMPARE(window->menu()->face(), face);
            QCOMPARE(window->menu()->geometry(), QRect(QPoint(0, 0), window->size()));
            const QString problem = fitProblem(*window->menu());
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            const QRectF below = hud.panel()->frame();
            // These are QRectF frames, whose bottom() is y plus height, so unlike in fitProblem()
            // no + 1 is needed.
            QCOMPARE(window->frame().bottom() + HUDHoverPanelLayout::kGap, below.top());
            // One point of slack, as centring an odd width over an even one cannot land on a whole
            // point.
            QVERIFY(qAbs(window->frame().center().x() - below.center().x()) <= 1);
        };

        // The view takes in the start of the recording before the shortcut comes.
        const auto settle = [] {
            // Several rounds, because handling one event may post another.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        };
        hud.show(QStringLiteral("Cloud"), QStringLiteral("Listening"), true, std::nullopt, false);
        settle();
        hud.toggleHoverMenu();
        // The pointer is tested first, since the factory may not have run yet.
        QTRY_VERIFY(window && window->isVisible());
        checkFits(Face::Recording);
        // Shows that the window was sized for this face and did not just keep the layout's fixed
        // height.
        QVERIFY(window->height() > int(HUDHoverPanelLayout::kHeight));

        // The words heard so far, then the recording stops while the menu is open.
        hud.setPartialPreview(QStringLiteral("Let's meet on Thursday at ten and go through the draft together"));
        QTRY_VERIFY(!hud.model().previewText->isEmpty());
        hud.model().setTranscribing(QString());
        // The face changes first and the window's size follows it, so both are waited for, in this
        // order, before the geometry is checked.
        QTRY_COMPARE(window->menu()->face(), Face::Transcribing);
        QTRY_VERIFY(window->size() == window->menu()->sizeHint());
        checkFits(Face::Transcribing);
        // The same call that opened the menu closes it, so the part below starts from a closed
        // menu.
        hud.toggleHoverMenu();
        QTRY_VERIFY(!window->isVisible());

        // Opened over the transcribing anchor.
        hud.showTranscribingAnchor();
        settle();
        hud.toggleHoverMenu();
        QTRY_VERIFY(window->isVisible());
        checkFits(Face::Transcribing);
    }

    void arrowsWalkTheTilesAndEscapeCloses()
    {
        RecordingHUDModel model;
        model.displayMode = DisplayMode::Active;
        // Marks the menu as opened by the user; Escape has to clear this flag, which is how the
        // test sees the menu close.
        model.isHoverMenuUserTriggered = true;
        RecordingHUDHoverMenu menu(model, RecordingHUDHoverMenu::IdleStyle::Tiles);
        menu.show();
        menu.refresh();
        const QStringList ids = menu.visibleActionIDs();
        // With three or more ids the first and the last differ and are not simply neighbours, so
        // the jumps below can be told from single steps.
        QVERIFY(ids.size() > 2);
        // From the state after refresh() Up lands on the last tile, and Down from there wraps
        // round to the first.
        QTest::keyClick(&menu, Qt::Key_Up);
        QCOMPARE(menu.focusedActionID(), std::optional(ids.last()));
        QTest::keyClick(&menu, Qt::Key_Down);
        QCOMPARE(menu.focusedActionID(), std::optional(ids.first()));
        menu.setSearchQuery(QStringLiteral("paste"));
        QCOMPARE(menu.visibleActionIDs(), QStringList {QStringLiteral("paste_last")});
        // The focus must sit on the one action left by the search without another arrow key.
        QCOMPARE(menu.focusedActionID(), std::optional(QStringLiteral("paste_last")));
        // One Escape closes the menu although a search text is set; it is not used up on clearing
        // the text.
        QTest::keyClick(&menu, Qt::Key_Escape);
        QVERIFY(!model.isHoverMenuUserTriggered);
        // Closing the menu clears what was typed.
        menu.refresh();
        QVERIFY(menu.searchQuery().isEmpty());
    }

    void theLanguageMenuMarksTheChosenLanguages()
    {
        RecordingHUDModel model;
        model.displayMode = DisplayMode::Active;
        std::optional<DictationLanguage> chosen;
        model.onDictationLanguageSelect = [&chosen](DictationLanguage language) { chosen = language; };
        RecordingHUDHoverMenu menu(model, RecordingHUDHoverMenu::IdleStyle::Tiles);
        menu.refresh();
        auto *switcher = menu.findChild<QToolButton *>();
        QVERIFY(switcher);
        // Runs what the menu does just before it opens, without putting a popup on the screen.
        Q_EMIT switcher->menu()->aboutToShow();
        const QList<QAction *> items = switcher->menu()->actions();
        QCOMPARE(items.size(), 19);
        QStringList marked;
        // A chosen language is marked by an icon. The menu's items stand in the order of
        // DictationLanguageRawValues, so the position of an item gives its language.
        for (int i = 0; i < items.size(); ++i)
            if (!items[i]->icon().isNull())
                marked.append(toRaw(DictationLanguageRawValues.all()[std::size_t(i)]));
        // The test chooses no languages, so these two are what a new model starts with.
        QCOMPARE(marked, (QStringList {QStringLiteral("en"), QStringLiteral("ru")}));
        items[2]->trigger();
        QCOMPARE(chosen, std::optional(DictationLanguage::De));
    }
};

// The .moc file is included below because the class with Q_OBJECT is declared in this .cpp;
// without it the class would have no meta-object code to link with.
MURMELA_TEST_MAIN(TestRecordingHUDHoverMenu)
#include "tst_recordinghudhovermenu.moc"
