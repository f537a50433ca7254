/*
 * Drives a real voice library window with clicks, keys and accessibility calls, and checks what it
 * shows against its view model and the database. Each test starts from a new fixture and new fake
 * players, and most insert their items before opening the window. The library is read
 * asynchronously, so openView and the reloaded helper wait for the view model's signal before
 * anything about the list is checked. The later tests compare accessible presses with clicks,
 * remove audio files under an open window and go through the delete question.
 */
#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "voice/window/VoiceDraftController.h"
#include "support/AccessibleControls.h"
#include "support/TestMain.h"
#include "voice/library/VoiceLibrary.h"
#include "voice/ui/VoiceItemDetailPane.h"
#include "voice/ui/VoiceLibraryList.h"
#include "voice/ui/VoiceLibraryView.h"
#include "voice/ui/VoiceWaveformView.h"
#include "voice/window/VoiceLibraryViewModel.h"
#include "../FakeVoiceAudioPlayer.h"
#include "../VoiceTestSupport.h"
#include "../VoiceWav.h"

using namespace murmela;

namespace {

QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// The text serves as both raw and polished. With audio, a file of one second is written whatever
// durationMS says, so a row can claim 62 minutes without a long recording on disk. The fixture
// must exist by then.
VoiceItem item(const QString &id, int minutesAgo, const QString &text, qint64 durationMS = 0, bool audio = false)
{
    VoiceItem made;
    made.id = id;
    made.createdAt = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 60 * minutesAgo, Qt::UTC);
    made.updatedAt = made.createdAt;
    made.rawText = text;
    made.polishedText = text;
    made.durationMS = durationMS;
    if (audio) {
        made.audioRelpath = id + u".wav"_qs;
        made.audioMissing = false;
        test::writeRecorderWAV(VoiceAudioStore::filePath(made.audioRelpath), 1);
    }
    return made;
}

} // namespace

class TestVoiceLibraryView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::VoiceFixture> m_fixture;
    // Created after the fixture and released before it, so the fake players don't outlive the
    // storage they were set up with.
    std::unique_ptr<test::FakePlayers> m_players;

    // Opens a window over the current library and returns it once its first read is in, or null
    // after five seconds, so callers check the pointer before use. Items inserted beforehand are
    // in the list by then.
    std::unique_ptr<VoiceLibraryView> openView()
    {
        auto *vm = new VoiceLibraryViewModel;
        // Connected before the view exists, so a read that ends while the view is being built or
        // shown is still caught; wait() alone would miss a signal that had already come.
        QSignalSpy reloaded(vm, &VoiceLibraryViewModel::reloaded);
        auto view = std::make_unique<VoiceLibraryView>(vm);
        view->resize(960, 640);
        view->show();
        if (reloaded.isEmpty() && !reloaded.wait(5000))
            return nullptr;
        return view;
    }

    // Runs the change and waits for the reload it causes. The spy is set up first because the
    // signal may arrive during the change itself. A failed QVERIFY returns from this helper only:
    // the failure is recorded, but the calling test goes on.
    static void reloaded(VoiceLibraryView &view, const std::function<void()> &change)
    {
        QSignalSpy spy(&view.viewModel(), &VoiceLibraryViewModel::reloaded);
        change();
        QVERIFY(!spy.isEmpty() || spy.wait(5000));
    }

private Q_SLOTS:
    // Qt Test runs this before each test row and cleanup after it; the test that compares presses
    // with clicks also calls both by hand to get a fresh library halfway through.
    void init()
    {
        m_fixture = std::make_unique<test::VoiceFixture>();
        m_players = std::make_unique<test::FakePlayers>();
    }
    void cleanup()
    {
        m_players.reset();
        m_fixture.reset();
    }

    void anEmptyLibraryAndAnUnmatchedSearchLookAlike()
    {
        auto view = openView();
        QVERIFY(view);
        QVERIFY(view->showsEmptyState());
        QVERIFY(view->detailPane()->showsPlaceholder());
        // With no item to act on the key is reported as not taken, unlike Space on a text-only
        // item further down.
        QVERIFY(!VoiceLibraryView::handleKey(view->viewModel(), Qt::Key_Space));
        QVERIFY(VoiceLibraryDatabase::shared().insert(item(u"a"_qs, 1, u"buy milk"_qs)));
        // A writer's notice reloads the open window.
        reloaded(*view, [&] { NotificationCenter::shared().post(QString::fromLatin1(VoiceLibrary::kDidChange)); });
        QVERIFY(!view->showsEmptyState());
        view->searchField()->setFocus();
        QTest::keyClicks(view->searchField(), u"zebra"_qs);
        QCOMPARE(view->viewModel().searchText(), u"zebra"_qs);
        // Each key started a read; the last one is what the list shows once it is in.
        QTRY_VERIFY(view->showsEmptyState());
    }

    // A search set through accessibility, as a screen reader sets it, is the library's search.
    void aSearchSetThroughAccessibilityFilters()
    {
        QVERIFY(VoiceLibraryDatabase::shared().insert(item(u"a"_qs, 1, u"buy milk"_qs)));
        auto view = openView();
        QVERIFY(view);
        QVERIFY(!view->showsEmptyState());
        // Sets the whole text in one call without key events, so a search that listened only to
        // typing would miss it.
        QAccessible::queryAccessibleInterface(view->searchField())->setText(QAccessible::Value, u"zebra"_qs);
        QCOMPARE(view->viewModel().searchText(), u"zebra"_qs);
        QTRY_VERIFY(view->showsEmptyState());
    }

    // Audio with a duration of zero shows no length at all, while an item without audio shows its
    // length followed by the text-only mark.
    void rowsShowDurationsAndTheTextOnlyMark()
    {
        QVERIFY(VoiceLibraryDatabase::shared().insertAll(
            {item(u"zero"_qs, 1, u"a"_qs, 0, true), item(u"short"_qs, 2, u"b"_qs, 999),
                item(u"minute"_qs, 3, u"c"_qs, 61500, true), item(u"hour"_qs, 4, u"d"_qs, 3723000, true)}));
        auto view = openView();
        QVERIFY(view);
        auto *delegate = qobject_cast<VoiceLibraryRowDelegate *>(view->list()->itemDelegate());
        QVERIFY(delegate);
        // The item is read back from the database, and mid(1) drops the first part, so the
        // expected lists cover only what comes after it.
        const auto meta
            = [&](const QString &id) { return delegate->metaParts(*VoiceLibraryDatabase::shared().item(id)).mid(1); };
        QCOMPARE(meta(u"zero"_qs), QStringList());
        // Milliseconds are cut, not rounded: 999 becomes 0:00, and 61500 in the next check becomes
        // 1:01.
        QCOMPARE(meta(u"short"_qs), (QStringList {u"0:00"_qs, t(u"voice.textOnly")}));
        QCOMPARE(meta(u"minute"_qs), QStringList {u"1:01"_qs});
        // 3723 seconds are 62 minutes and 3 seconds; minutes run past 59 instead of turning into
        // hours.
        QCOMPARE(meta(u"hour"_qs), QStringList {u"62:03"_qs});
        // Audio named but no file name: text only as well.
        VoiceItem noName = item(u"n"_qs, 1, u"e"_qs);
        // The flag says the audio is there, but audioRelpath is still empty, and the empty name
        // decides.
        noName.audioMissing = false;
        QCOMPARE(delegate->metaParts(noName).mid(1), QStringList {t(u"voice.textOnly")});
    }

    void theMergeBarCountsTicks()
    {
        QVERIFY(VoiceLibraryDatabase::shared().insertAll({item(u"a"_qs, 1, u"one"_qs), item(u"b"_qs, 2, u"two"_qs)}));
        auto view = openView();
        QVERIFY(view);
        QVERIFY(!view->mergeButton()->isVisible());
        view->selectionButton()->click();
        QVERIFY(view->mergeButton()->isVisible());
        view->viewModel().toggleTicked(u"a"_qs);
        // Merging takes at least two items, so a single tick leaves the button disabled while the
        // count already shows 1.
        QVERIFY(!view->mergeButton()->isEnabled());
        QCOMPARE(view->mergeCount()->text(), u"1"_qs);
        view->viewModel().toggleTicked(u"b"_qs);
        QVERIFY(view->mergeButton()->isEnabled());
        QCOMPARE(view->mergeCount()->text(), u"2"_qs);
        // Leaving selection mode and coming back drops both ticks.
        view->selectionButton()->click();
        view->selectionButton()->click();
        QCOMPARE(view->mergeCount()->text(), u"0"_qs);
    }

    // However the box is toggled (a click, the keyboard, an assistive technology's toggle), the list
    // is what the box shows.
    void aFilterToggledAnyWayFiltersTheList_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << u"click"_qs;
        QTest::newRow("space key") << u"key"_qs;
        QTest::newRow("accessible toggle") << u"accessible"_qs;
    }
    void aFilterToggledAnyWayFiltersTheList()
    {
        QFETCH(QString, how);
        VoiceItem pinned = item(u"p"_qs, 2, u"pinned one"_qs);
        pinned.pinned = true;
        QVERIFY(VoiceLibraryDatabase::shared().insertAll({item(u"a"_qs, 1, u"plain"_qs), pinned}));
        auto view = openView();
        QVERIFY(view);
        QCheckBox *box = view->filterPinned();
        // The same toggle serves both directions, so each way of pressing the box is tried for
        // switching on and for switching off. The QVERIFY in here leaves only the lambda.
        const auto toggle = [&] {
            if (how == u"click"_qs) {
                box->click();
            } else if (how == u"key"_qs) {
                // A key press goes through the box's own key handling, and the box needs the focus
                // as it would with a real keyboard.
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
            } else {
                QAccessibleInterface *access = QAccessible::queryAccessibleInterface(box);
                QVERIFY(access && access->actionInterface());
                access->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            }
        };
        // The box changes at once but the list only after the read, so the item count is checked
        // once the reload is in.
        reloaded(*view, toggle);
        QVERIFY(box->isChecked());
        QVERIFY(view->viewModel().filterPinned());
        QCOMPARE(view->viewModel().items().size(), 1);
        reloaded(*view, toggle);
        QVERIFY(!box->isChecked());
        QVERIFY(!view->viewModel().filterPinned());
        QCOMPARE(view->viewModel().items().size(), 2);
    }

    // Changes the user makes to the filter or the selection mark the section dirty; what the
    // window selects by itself on opening does not.
    void aFilterMarksTheSectionDirtyAndReloads()
    {
        VoiceItem pinned = item(u"p"_qs, 2, u"pinned one"_qs);
        pinned.pinned = true;
        QVERIFY(VoiceLibraryDatabase::shared().insertAll({item(u"a"_qs, 1, u"plain"_qs), pinned}));
        auto view = openView();
        QVERIFY(view);
        // Opening it repaired the selection, which is not the user's change.
        QVERIFY(VoiceDraftController::shared().dirtyState().isClean());
        reloaded(*view, [&] { view->filterPinned()->click(); });
        QVERIFY(!VoiceDraftController::shared().dirtyState().isClean());
        QCOMPARE(view->viewModel().items().size(), 1);
        // The filter leaves only the pinned item, and the selection has to end on an item that is
        // still listed.
        QCOMPARE(view->viewModel().selectedID(), u"p"_qs);
        // Clears the mark, which gives the next change a clean state to start from.
        VoiceDraftController::shared().prepareForNavigation();
        QVERIFY(VoiceDraftController::shared().dirtyState().isClean());
        // The filter comes off again so that the other item is back in the list and can be chosen.
        reloaded(*view, [&] { view->filterPinned()->click(); });
        // Choosing another item marks it too, without a reload.
        VoiceDraftController::shared().prepareForNavigation();
        QSignalSpy reloads(&view->viewModel(), &VoiceLibraryViewModel::reloaded);
        // The row is looked up by id, since its place in the model need not match the order of
        // insertion.
        const int row = qobject_cast<VoiceLibraryListModel *>(view->list()->model())->rowOf(u"a"_qs);
        view->list()->setCurrentIndex(view->list()->model()->index(row, 0));
        QCOMPARE(view->viewModel().selectedID(), u"a"_qs);
        QVERIFY(!VoiceDraftController::shared().dirtyState().isClean());
        // Nothing was waited for here: the selection and the dirty mark change within the
        // setCurrentIndex call.
        QCOMPARE(reloads.count(), 0);
    }

    void theDetailPaneFollowsTheItem()
    {
        VoiceItem translated = item(u"tr"_qs, 1, u"hello"_qs, 1000, true);
        translated.translatedText = u"Привет"_qs;
        translated.translatedLang = u"ru"_qs;
        VoiceItem textOnly = item(u"t"_qs, 2, u"no audio"_qs);
        // A language without a translated text, which must not be enough to show the translation
        // box.
        textOnly.translatedLang = u"de"_qs;
        QVERIFY(VoiceLibraryDatabase::shared().insertAll({translated, textOnly}));
        auto view = openView();
        QVERIFY(view);
        VoiceItemDetailPane *pane = view->detailPane();
        // The test has selected nothing so far; the newer of the two items is already shown when
        // the window opens.
        QVERIFY(pane->showsPlayerControls());
        QVERIFY(!pane->translationBox()->isHidden());
        QVERIFY(pane->actionButton(u"voice.retranscribe"_qs)->isEnabled());
        // Space plays, the arrows seek.
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_Space);
        QVERIFY(view->viewModel().player().isPlaying());
        QTest::keyClick(pane, Qt::Key_Right);
        // One press of Right moves the position from 0 by a full second.
        QCOMPARE(view->viewModel().player().currentTime(), 1.0);
        // A hidden window plays nothing.
        view->hide();
        // Showing the window again below doesn't matter for this check; it is made while the
        // window is hidden.
        QVERIFY(!view->viewModel().player().isPlaying());
        view->show();
        view->viewModel().setSelectedID(u"t"_qs);
        view->viewModel().loadPlayerForSelection();
        QVERIFY(!pane->showsPlayerControls());
        QVERIFY(pane->translationBox()->isHidden());
        QVERIFY(!pane->actionButton(u"voice.retranscribe"_qs)->isEnabled());
        // Space with a text-only item is taken and does nothing.
        QVERIFY(VoiceLibraryView::handleKey(view->viewModel(), Qt::Key_Space));
        QVERIFY(!VoiceLibraryView::handleKey(view->viewModel(), Qt::Key_A));
        QVERIFY(!view->viewModel().player().isPlaying());
    }

    // Every control a click reaches in the window has a name a screen reader can say, with an item
    // of each kind shown in the detail pane, and with none.
    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("shown");
        for (const char *shown : {"empty", "audio", "text only"})
            QTest::newRow(shown) << QString::fromLatin1(shown);
    }
    void everyControlIsNamed()
    {
        QFETCH(QString, shown);
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        // The empty row inserts nothing, the text-only row gets a duration of 0 and no file, and
        // the audio row gets both.
        if (shown != u"empty"_qs)
            QVERIFY(VoiceLibraryDatabase::shared().insert(
                item(u"a"_qs, 1, u"buy milk"_qs, shown == u"audio"_qs ? 1000 : 0, shown == u"audio"_qs)));
        auto view = openView();
        QVERIFY(view);
        if (shown != u"empty"_qs) {
            view->viewModel().setSelectedID(u"a"_qs);
            view->viewModel().loadPlayerForSelection();
        }
        // Lets pending layout and show events run, so the controls of the shown item are in place
        // before the tree is walked.
        QCoreApplication::processEvents();
        // Starts at the window itself, so the filters and the search field are covered along with
        // the detail pane.
        const QStringList unnamed = test::unnamedControls(QAccessible::queryAccessibleInterface(view.get()));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u"; "_qs)));
    }

    // A screen reader's press on a control shows what a click on it shows, in a window opened
    // afresh over the same library, and is answered before what it opened closes.
    void anAccessiblePressDoesWhatAClickDoes_data()
    {
        QTest::addColumn<QString>("control");
        // Whether the library is read again after it: then what shows once the list is in counts.
        QTest::addColumn<bool>("reloads");
        QTest::newRow("translate menu") << u"voice.translate"_qs << false;
        QTest::newRow("pin") << u"voice.pin"_qs << true;
        QTest::newRow("today filter") << u"today"_qs << true;
        QTest::newRow("with audio filter") << u"audio"_qs << true;
    }
    void anAccessiblePressDoesWhatAClickDoes()
    {
        QFETCH(QString, control);
        QFETCH(bool, reloads);
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        // Does the whole scenario once, with a click or with an accessible press, and returns what
        // was showing afterwards. Fixture and players are rebuilt first, because pinning in the
        // first pass would otherwise change what the second one starts from.
        const auto run = [&](bool click) {
            cleanup();
            init();
            test::Landing landing;
            // QVERIFY returns without a value, so it can't stand in a function that returns a
            // Landing. The steps sit in an inner lambda called on the spot, and the outer one
            // returns whatever was gathered.
            [&] {
                // The second item is two days old and has no audio, so both the today filter and
                // the audio filter visibly shorten the list.
                QVERIFY(VoiceLibraryDatabase::shared().insertAll(
                    {item(u"a"_qs, 1, u"buy milk"_qs, 1000, true), item(u"b"_qs, 60 * 48, u"older"_qs)}));
                auto view = openView();
                QVERIFY(view);
                view->viewModel().setSelectedID(u"a"_qs);
                view->viewModel().loadPlayerForSelection();
                // The two filters are no action buttons, so for them this result is replaced just
                // below.
                QWidget *target = view->detailPane()->actionButton(control);
                if (control == u"today"_qs)
                    target = view->filterToday();
                else if (control == u"audio"_qs)
                    target = view->filterAudio();
                QVERIFY(target && target->isVisible());
                QAccessibleInterface *element = QAccessible::queryAccessibleInterface(target);
                QVERIFY(test::pointAt(view.get(), element));
                // Connected before the press, as the read may already be finished when land
                // returns.
                QSignalSpy read(&view->viewModel(), &VoiceLibraryViewModel::reloaded);
                landing = test::land([&] {
                    if (click)
                        test::clickOn(view.get(), element);
                    else
                        test::actOn(element);
                });
                // What land recorded may still show the list from before the read, so the state is
                // taken again once the read is in.
                if (reloads) {
                    QVERIFY(!read.isEmpty() || read.wait(5000));
                    landing.shown = test::shownState();
                }
                // Appended to the visible state, so the two ways must also agree on the filters in
                // the view model. After the today filter the line reads "filters 1 0 0".
                landing.shown.append(QStringLiteral("filters %1 %2 %3")
                                         .arg(view->viewModel().filterToday())
                                         .arg(view->viewModel().filterWithAudio())
                                         .arg(view->viewModel().filterPinned()));
            }();
            return landing;
        };
        const test::Landing clicked = run(true);
        QVERIFY(clicked.landed);
        const test::Landing pressed = run(false);
        QVERIFY(pressed.landed);
        // Asked of the press only: the accessibility call has to return before what it opened
        // closes again.
        QVERIFY(pressed.answeredFirst);
        QCOMPARE(pressed.shown, clicked.shown);
    }

    // An item whose audio file is gone says so instead of offering a waveform, a length and a Play
    // that do nothing: found when the item opens, and when a press finds the file gone since.
    void anItemWhoseAudioFileIsGoneSaysSo_data()
    {
        QTest::addColumn<bool>("goneBeforeOpening");
        QTest::newRow("gone when it opens") << true;
        QTest::newRow("gone before Play") << false;
    }
    void anItemWhoseAudioFileIsGoneSaysSo()
    {
        QFETCH(bool, goneBeforeOpening);
        VoiceItem gone = item(u"g"_qs, 1, u"lost words"_qs, 61500, true);
        // The item has peaks stored, so a hidden waveform later can only come from the missing
        // file and not from a lack of data.
        gone.waveformJSON = u"[0.2,0.8,0.5]"_qs;
        QVERIFY(VoiceLibraryDatabase::shared().insert(gone));
        if (goneBeforeOpening)
            QVERIFY(QFile::remove(VoiceAudioStore::filePath(gone.audioRelpath)));
        auto view = openView();
        QVERIFY(view);
        VoiceItemDetailPane *pane = view->detailPane();
        // In the second row the window opens with the file in place and offers the player. Only
        // then is the file removed, and Space has to discover it; the key still counts as taken.
        if (!goneBeforeOpening) {
            QVERIFY(pane->showsPlayerControls());
            QVERIFY(QFile::remove(VoiceAudioStore::filePath(gone.audioRelpath)));
            QVERIFY(VoiceLibraryView::handleKey(view->viewModel(), Qt::Key_Space));
        }
        QVERIFY(!view->viewModel().player().isPlaying());
        QVERIFY(!pane->showsPlayerControls());
        QVERIFY(pane->waveform()->isHidden());
        QVERIFY(!pane->actionButton(u"voice.retranscribe"_qs)->isEnabled());
        const QList<QLabel *> labels = pane->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
            [](const QLabel *label) { return label->isVisible() && label->text() == t(u"voice.audioFileGone"); }));
        auto *delegate = qobject_cast<VoiceLibraryRowDelegate *>(view->list()->itemDelegate());
        // The row carries the mark in place of the length: the 1:01 that 61500 ms would give is no
        // longer listed.
        QCOMPARE(delegate->metaParts(*VoiceLibraryDatabase::shared().item(u"g"_qs)).mid(1),
            QStringList {t(u"voice.audioGoneMark")});
    }

    // Right after a row is picked with the mouse, the keys drive the player whichever of the
    // window's parts the keyboard is in: the list, or what the shown detail took.
    void theKeysWorkRightAfterPickingARow()
    {
        QVERIFY(VoiceLibraryDatabase::shared().insertAll(
            {item(u"k1"_qs, 1, u"first"_qs, 30000, true), item(u"k2"_qs, 2, u"second"_qs, 30000, true)}));
        auto view = openView();
        QVERIFY(view);
        view->activateWindow();
        // The keyboard focus exists only in an active window; without this wait
        // QApplication::focusWidget() could be null.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QListView *list = view->list();
        const auto *rows = static_cast<VoiceLibraryListModel *>(list->model());
        int picked = -1;
        // The model can have rows without an item, so itemAt is checked before its id is read. If
        // the id isn't found, picked stays -1 and the test stops below.
        for (int i = 0; i < rows->rowCount(); ++i) {
            if (rows->itemAt(i) && rows->itemAt(i)->id == u"k2"_qs)
                picked = i;
        }
        QVERIFY(picked >= 0);
        // A list view takes mouse events on its viewport, and visualRect is given in the
        // viewport's coordinates, so the click has to go there.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(picked, 0)).center());
        // Nothing may be selected yet while this polls; value_or then compares an empty id instead
        // of reading an empty optional.
        QTRY_COMPARE(view->viewModel().selected().value_or(VoiceItem {}).id, u"k2"_qs);
        QWidget *keyboard = QApplication::focusWidget();
        QVERIFY(keyboard);
        // A slider uses the arrow keys itself, so with the focus there Left and Right would move
        // it by its own step.
        QVERIFY2(keyboard != view->detailPane()->slider(), "the player's slider took the keyboard");
        QTest::keyClick(keyboard, Qt::Key_Space);
        QVERIFY(view->viewModel().player().isPlaying());
        // The focus is asked for again at each key, since the press before may have moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(view->viewModel().player().currentTime(), 1.0); // the whole second
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(view->viewModel().player().currentTime(), 0.0);
    }

    void deletingAsksFirst()
    {
        QVERIFY(VoiceLibraryDatabase::shared().insert(item(u"d"_qs, 1, u"delete me"_qs, 1000, true)));
        auto view = openView();
        QVERIFY(view);
        view->detailPane()->actionButton(u"clipboard.delete"_qs)->click();
        // The click has already returned while the question is open, so the box can be looked up
        // among the window's children and answered from here.
        auto *question = view->findChild<QMessageBox *>();
        QVERIFY(question);
        // Nothing is deleted before an answer is given.
        QCOMPARE(VoiceLibraryDatabase::shared().item(u"d"_qs)->status, VoiceItemStatus::Ready);
        QAbstractButton *cancel = nullptr;
        QAbstractButton *remove = nullptr;
        for (QAbstractButton *button : question->buttons()) {
            // The buttons are told apart by role, not by text, so the test works in any language.
            if (question->buttonRole(button) == QMessageBox::DestructiveRole)
                remove = button;
            else
                cancel = button;
        }
        cancel->click();
        QCOMPARE(VoiceLibraryDatabase::shared().item(u"d"_qs)->status, VoiceItemStatus::Ready);
        // The answered box goes away through the event loop. Waiting for that keeps the next
        // findChild from returning the old one.
        QTRY_VERIFY(!view->findChild<QMessageBox *>());
        view->detailPane()->actionButton(u"clipboard.delete"_qs)->click();
        question = view->findChild<QMessageBox *>();
        QVERIFY(question);
        for (QAbstractButton *button : question->buttons()) {
            // Assigned again, because the button found earlier belonged to the first box.
            if (question->buttonRole(button) == QMessageBox::DestructiveRole)
                remove = button;
        }
        reloaded(*view, [&] { remove->click(); });
        QVERIFY(view->showsEmptyState());
        // The row stays in the database with a deletion time, and item() still returns it, while
        // the audio file is removed from disk.
        QVERIFY(VoiceLibraryDatabase::shared().item(u"d"_qs)->deletedAt);
        QVERIFY(!QFile::exists(VoiceAudioStore::filePath(u"d.wav"_qs)));
    }
};

MURMELA_TEST_MAIN(TestVoiceLibraryView)
#include "tst_voicelibraryview.moc"
