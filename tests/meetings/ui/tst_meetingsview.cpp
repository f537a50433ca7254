/*
 * Drives a MeetingsView as a user would, by clicks, shortcut keys and the accessibility interface,
 * and checks what its widgets and its recorder show afterwards. Before each row, init() builds a
 * new temporary home, a scripted audio source and a view; the tests then find widgets by object
 * name and read the state behind them through m_view->model(). The tests share m_log and m_now,
 * through which a test sets the input's clock and room. Work that ends later, such as a stop or a
 * network answer, is awaited with the QTRY macros, while plain QCOMPARE marks what must hold as
 * soon as the click returns. Tests that need the server run a FakeService and install a
 * TestMindHost pointing at it.
 */
#include <cerrno>

#include <QtTest>

#include <QAccessible>
#include <QAbstractItemView>
#include <QJsonArray>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>

#include "dictation/audio/AudioRecorder.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/WriteFailureReason.h"
#include "foundation/ui/LongText.h"
#include "meetings/recorder/MeetingAudioSource.h"
#include "meetings/recorder/MeetingRecorderController.h"
#include "meetings/store/MeetingSessionIndex.h"
#include "meetings/ui/MeetingDetailView.h"
#include "meetings/ui/MeetingsView.h"
#include "meetings/window/MeetingDetailModel.h"
#include "meetings/window/MeetingsWindowModel.h"
#include "mind/MindHost.h"
#include "../../mind/TestMindHost.h"
#include "../MeetingsFakes.h"
#include "support/AccessibleControls.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using Phase = MeetingRecorderController::Phase;
using namespace Qt::StringLiterals;

namespace {

// Expected texts are looked up by key in the same store, so a reworded translation does not break
// a comparison.
QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// Whether a screen reader walking down from `node` meets an element of `role` named `name`.
bool reachable(QAccessibleInterface *node, QAccessible::Role role, const QString &name)
{
    // An interface may hand out a null child, and the recursion passes it on unchecked, so a null
    // node just ends its branch.
    if (!node)
        return false;
    if (node->role() == role && node->text(QAccessible::Name) == name)
        return true;
    // Depth first, stopping at the first match. The node itself was tested above, so a match at
    // the root counts too.
    for (int i = 0; i < node->childCount(); ++i) {
        if (reachable(node->child(i), role, name))
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs the private slots that return void and take no arguments, so control() and
// visibleControls() can sit among them as helpers. A slot ending in _data fills the table for the
// test of the same name.
class TestMeetingsView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each row of each test, and once more by hand in the middle of
    // anAccessiblePressDoesWhatAClickDoes(), so it must work while an earlier home still exists.
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        // The reset has to come first: a plain assignment would build the new home before
        // destroying the old one, which would then restore the environment over the new home's.
        m_home.reset(); // the old home puts the environment back as it goes
        m_home = std::make_unique<test::TempHome>();
        // The log outlives the view, so a `now` or `roomMs` set by an earlier row would otherwise
        // still apply to the next one.
        m_log = {};
        m_now = 0;
        MeetingsWindowModel::Services services;
        services.audio = std::make_unique<test::ScriptedSource>(&m_log);
        m_view = std::make_unique<MeetingsView>(new MeetingsWindowModel(std::move(services)));
        // An opener that does nothing: a URL the view hands to it goes nowhere during the tests.
        m_view->setOpener([](const QUrl &) {});
        m_view->show();
        m_view->activateWindow();
        // Shortcuts and keyboard focus need an active window. When Qt Test itself calls init(), a
        // failure here keeps the test function from running.
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    }
    // The view goes while m_home and m_log are still there. The home stays until the next init()
    // replaces it.
    void cleanup() { m_view.reset(); }

    // Looks up a button by object name. The result is null when no button has that name, and
    // callers use it unchecked, so a renamed button crashes the test rather than failing it.
    QPushButton *control(const char *name) { return m_view->findChild<QPushButton *>(QLatin1String(name)); }
    // Names come out in the fixed order of the array below, not in screen order, so expected lists
    // must follow it: paused gives resume, mark, stop, cancel. isVisible() also needs the window
    // itself to be shown, which init() sees to.
    QStringList visibleControls()
    {
        QStringList shown;
        for (const char *name : {"meetings-start", "meetings-pause", "meetings-resume", "meetings-mark",
                 "meetings-stop", "meetings-cancel"}) {
            // mid(9) cuts the nine characters of "meetings-", so "meetings-start" becomes "start".
            if (control(name)->isVisible())
                shown.append(QString::fromLatin1(name).mid(9));
        }
        return shown;
    }

    // The controls each phase offers, their keys, and the form locked while a recording lasts.
    void controlsFollowThePhase()
    {
        // Walks one recording through idle, recording, paused and idle again, so each block
        // depends on the phase the one before it left.
        MeetingsWindowModel &model = *m_view->model();
        QCOMPARE(visibleControls(), QStringList {QStringLiteral("start")});
        QCOMPARE(control("meetings-start")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QVERIFY(control("meetings-refresh-usage")->isEnabled());
        QVERIFY(m_view->findChild<QLineEdit *>(QStringLiteral("meetings-title"))->isEnabled());
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("meetings-phase"))->text(), t(u"meetings.phaseIdle"));

        // Consent is given beforehand so that starting leads straight to recording, with no sheet
        // to answer.
        MeetingRecordingConsent::grant(MeetingCaptureMode::mic);
        // The focus is put on a different button, so that only the shortcut can be what starts the
        // recording.
        control("meetings-refresh-usage")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
        // A button's key clicks it as a press of the mouse does, once its press has shown.
        QTRY_COMPARE(model.recorder().phase(), Phase::recording);
        QCOMPARE(visibleControls(),
            (QStringList {
                QStringLiteral("pause"), QStringLiteral("mark"), QStringLiteral("stop"), QStringLiteral("cancel")}));
        QCOMPARE(control("meetings-mark")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
        QCOMPARE(control("meetings-stop")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
        QVERIFY(!control("meetings-refresh-usage")->isEnabled());
        // The widget's name is the failure message, so a failing run tells which part of the form
        // stayed enabled.
        for (const char *name :
            {"meetings-title", "meetings-keep-local", "meetings-language", "meetings-prompt-setting",
                "meetings-check-now", "meetings-planned", "meetings-mode-mic", "meetings-mode-system"})
            QVERIFY2(!m_view->findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
        // The button that had the focus is disabled by now, so the focus moves to one that is
        // still in use before the next key is sent.
        control("meetings-pause")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
        QTRY_COMPARE(model.recorder().liveMarkers().size(), 1);
        // A mark set by its key carries no note. QString compares null and empty as equal, so
        // either passes.
        QCOMPARE(model.recorder().liveMarkers().first().note, QString());

        control("meetings-pause")->click();
        QCOMPARE(visibleControls(),
            (QStringList {
                QStringLiteral("resume"), QStringLiteral("mark"), QStringLiteral("stop"), QStringLiteral("cancel")}));
        // Ctrl+Return belongs to Stop while the recording runs; once paused, the button has no
        // shortcut and has to be clicked.
        QVERIFY(control("meetings-stop")->shortcut().isEmpty());
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("meetings-phase"))->text(), t(u"meetings.paused"));

        // Stopping ends later than the click, hence the wait. The recording must then be listed
        // once and the form unlocked.
        control("meetings-stop")->click();
        QTRY_COMPARE(model.recorder().phase(), Phase::idle);
        QCOMPARE(model.recorder().sessions().size(), 1);
        QVERIFY(m_view->findChild<QLineEdit *>(QStringLiteral("meetings-title"))->isEnabled());
    }

    // A recording whose save was refused (the disk full at the list of recordings) is stopped,
    // not paused: the window offers Stop to save it again and Cancel, no Resume, and no line of
    // the running recording. Once a save works it is idle and saved, and the refusal's line has
    // gone; why a full disk ended it stays true and stays. Discarded instead, neither line is
    // left of it.
    void aRefusedSaveThenAWorkingOneShowsWhatIs_data()
    {
        QTest::addColumn<bool>("diskFillsUp"); // the recording's own file ran out of room first
        QTest::addColumn<bool>("discard"); // then discarded, not saved again
        // What each row must end with: the first, one session and no error line; the second, one
        // session and the full-disk line; the third, no session and no error line.
        QTest::newRow("stopped by the user") << false << false;
        QTest::newRow("stopped by a full disk") << true << false;
        QTest::newRow("stopped by a full disk, then discarded") << true << true;
    }
    void aRefusedSaveThenAWorkingOneShowsWhatIs()
    {
        QFETCH(bool, diskFillsUp);
        QFETCH(bool, discard);
        MeetingRecorderController &recorder = m_view->model()->recorder();
        // Labels are looked up afresh on each call, so a check reads the label as it is at that
        // moment.
        const auto line = [this](const char *name) { return m_view->findChild<QLabel *>(QLatin1String(name)); };
        // The scripted input reads its time through this pointer, so the test moves the clock
        // simply by assigning m_now.
        m_log.now = &m_now;
        // The room ends at 6000 ms and the clock is later set to 7000, so the input has run out by
        // the time of the tick. The error line at the end must therefore name 0:06, not 0:07.
        if (diskFillsUp)
            m_log.roomMs = 6000;
        MeetingRecordingConsent::grant(MeetingCaptureMode::mic);
        control("meetings-start")->click();
        QTRY_COMPARE(recorder.phase(), Phase::recording);

        // Set only once the recording runs, so the start is not affected and the refusal meets the
        // save of the list.
        qputenv("MURMELA_WRITE_FAILS", "index.json");
        // A failed check returns from the function at once; the guard makes sure the variable does
        // not stay set for later tests. On the normal path it is unset earlier, and unsetting it
        // twice does no harm.
        const auto roomAgain = qScopeGuard([] { qunsetenv("MURMELA_WRITE_FAILS"); });
        m_now = 7000;
        // The tick is called directly instead of waiting for a timer. In this row nobody presses
        // Stop: the tick alone must notice that the room is gone and end the recording.
        if (diskFillsUp)
            recorder.onTick();
        else
            control("meetings-stop")->click();
        // The join runs on a worker: a loaded machine may take a while.
        QTRY_VERIFY2_WITH_TIMEOUT(recorder.awaitsSave() && !recorder.isSaving(),
            qPrintable(recorder.lastError().value_or(u"-"_s) + u" / "_s + recorder.statusMessage().value_or(u"-"_s)),
            20000);
        QCOMPARE(line("meetings-phase")->text(), t(u"meetings.phaseNotSaved"));
        QCOMPARE(visibleControls(), (QStringList {QStringLiteral("stop"), QStringLiteral("cancel")}));
        QVERIFY2(!line("meetings-status")->isVisible(), qPrintable(line("meetings-status")->text()));
        // Both ways of stopping show the same line at this point, the refused save, even when a
        // full disk came first.
        QCOMPARE(line("meetings-error")->text(), t(u"meetings.errIndexWrite"));
        QVERIFY(line("meetings-error")->isVisible());

        qunsetenv("MURMELA_WRITE_FAILS");
        // From here the list can be written again. Either the recording is thrown away through the
        // confirmation box, or a second press on Stop repeats the save.
        if (discard) {
            control("meetings-cancel")->click();
            auto *ask = m_view->findChild<QMessageBox *>(QStringLiteral("meetings-discard-confirm"));
            QVERIFY(ask);
            ask->findChild<QPushButton *>(QStringLiteral("meetings-discard-yes"))->click();
        } else {
            control("meetings-stop")->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(recorder.phase(), Phase::idle, 20000);
        // The failed attempt must leave nothing behind: a second save that added to a first one
        // would give 2 here.
        QCOMPARE(recorder.sessions().size(), discard ? 0 : 1);
        QCOMPARE(line("meetings-phase")->text(), t(u"meetings.phaseIdle"));
        QCOMPARE(visibleControls(), QStringList {QStringLiteral("start")});
        QCOMPARE(line("meetings-status")->text(), t(discard ? u"meetings.cancelled" : u"meetings.savedLocal"));
        QLabel *error = line("meetings-error");
        // Only a recording that a full disk ended and that was then saved keeps an error line. Its
        // text must hold the system's reason for ENOSPC and the length kept, 6000 ms shown as
        // 0:06.
        QCOMPARE(error->isVisible(), diskFillsUp && !discard);
        if (error->isVisible())
            QVERIFY2(error->text().contains(WriteFailureReason::ofErrno(ENOSPC))
                    && error->text().contains(QStringLiteral("0:06")),
                qPrintable(error->text()));
    }

    // Every control a click reaches has a name a screen reader can say: idle, while recording,
    // paused, and with a recorded meeting listed.
    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("shown");
        for (const char *shown : {"idle", "recording", "paused", "recorded"})
            QTest::newRow(shown) << QString::fromLatin1(shown);
    }
    void everyControlIsNamed()
    {
        QFETCH(QString, shown);
        MeetingsWindowModel &model = *m_view->model();
        // Recording, paused and recorded all pass through a running recording, so these three
        // share the start and branch off after it.
        if (shown != u"idle"_s) {
            MeetingRecordingConsent::grant(MeetingCaptureMode::mic);
            control("meetings-start")->click();
            QTRY_COMPARE(model.recorder().phase(), Phase::recording);
        }
        if (shown == u"paused"_s)
            control("meetings-pause")->click();
        if (shown == u"recorded"_s) {
            control("meetings-stop")->click();
            QTRY_COMPARE(model.recorder().phase(), Phase::idle);
            // The phase can turn idle before the list has its row, so the row's upload button is
            // awaited as well; without it the new row's controls might go unchecked.
            QTRY_VERIFY(m_view->findChild<QPushButton *>(QStringLiteral("meetings-row-upload")));
        }
        QCoreApplication::processEvents();
        // The walk starts at the view's own accessible element, and the names it returns are
        // joined into the failure message.
        const QStringList unnamed = test::unnamedControls(QAccessible::queryAccessibleInterface(m_view.get()));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u"; "_s)));
    }

    // A screen reader's press on a control shows what a click on it shows, in a window opened
    // afresh, and is answered before what it opened closes.
    void anAccessiblePressDoesWhatAClickDoes_data()
    {
        QTest::addColumn<QString>("control");
        for (const char *name : {"meetings-start", "meetings-mode-system", "meetings-keep-local"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void anAccessiblePressDoesWhatAClickDoes()
    {
        // This local string hides the control() helper for the rest of the function, which is why
        // the target is found with findChild() instead.
        QFETCH(QString, control);
        MeetingRecordingConsent::grant(MeetingCaptureMode::mic);
        // Does the same action either as a mouse click or as an accessible press, and returns what
        // it led to. If the target is missing or cannot be pointed at, it returns before anything
        // is pressed.
        const auto run = [&](bool click) {
            auto *target = m_view->findChild<QAbstractButton *>(control);
            QAccessibleInterface *element = target ? QAccessible::queryAccessibleInterface(target) : nullptr;
            if (!test::pointAt(m_view.get(), element))
                return test::Landing();
            test::Landing landing = test::land([&] {
                if (click)
                    test::clickOn(m_view.get(), element);
                else
                    test::actOn(element);
            });
            // The phase goes in as the last entry, so the comparison at the end also covers what
            // the recorder did, not only what is on screen.
            landing.shown.append(QStringLiteral("phase %1").arg(int(m_view->model()->recorder().phase())));
            return landing;
        };
        const QStringList before = test::shownState();
        const test::Landing clicked = run(true);
        QVERIFY(clicked.landed);
        // The phase entry is left out because `before` has none; with it the lists would differ
        // even if the click had done nothing.
        QVERIFY(clicked.shown.mid(0, clicked.shown.size() - 1) != before);
        // The click has changed the window, so it is torn down and rebuilt to let the press start
        // from the same state. init() also replaces the home, so consent is granted anew.
        cleanup();
        init();
        MeetingRecordingConsent::grant(MeetingCaptureMode::mic);
        const test::Landing pressed = run(false);
        QVERIFY(pressed.landed);
        QVERIFY(pressed.answeredFirst);
        QCOMPARE(pressed.shown, clicked.shown);
    }

    // A title set through accessibility, as a screen reader sets it, is the recording's.
    void aTitleSetThroughAccessibilityIsKept()
    {
        auto *title = m_view->findChild<QLineEdit *>(QStringLiteral("meetings-title"));
        // Text set this way does not count as typed: QLineEdit then emits textChanged but not
        // textEdited. A view that listened only for textEdited would miss the title.
        QAccessible::queryAccessibleInterface(title)->setText(QAccessible::Value, QStringLiteral("Budget review"));
        QCOMPARE(m_view->model()->recorder().title(), QStringLiteral("Budget review"));
    }

    // Discard sits beside Stop and save: it asks, and only its own answer throws the recording away.
    void discardAsksFirst_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("discarded");
        QTest::newRow("keep recording") << "meetings-discard-keep" << false;
        QTest::newRow("discard") << "meetings-discard-yes" << true;
    }
    void discardAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(bool, discarded);
        MeetingsWindowModel &model = *m_view->model();
        MeetingRecordingConsent::grant(MeetingCaptureMode::mic);
        control("meetings-start")->click();
        QTRY_COMPARE(model.recorder().phase(), Phase::recording);
        // The click returns while the box is still open, so the test can look at the recorder
        // before any answer is given.
        control("meetings-cancel")->click();
        auto *ask = m_view->findChild<QMessageBox *>(QStringLiteral("meetings-discard-confirm"));
        QVERIFY(ask && ask->isVisible());
        // Merely asking must not stop or pause anything; the recording runs on behind the
        // question.
        QCOMPARE(model.recorder().phase(), Phase::recording);
        ask->findChild<QPushButton *>(answer)->click();
        // Compared without waiting: discarding has to be finished by the time the click on the
        // answer returns.
        QCOMPARE(model.recorder().phase(), discarded ? Phase::idle : Phase::recording);
    }

    // A new outcome or error line is scrolled into view, however short the window, so a loss
    // cannot sit unseen below the fold.
    void theOutcomeIsScrolledIntoView()
    {
        MeetingsWindowModel &model = *m_view->model();
        // At a height of 320 the left pane cannot show everything at once, so the line has to be
        // brought in by scrolling.
        m_view->setFixedSize(900, 320);
        MeetingRecordingConsent::grant(MeetingCaptureMode::mic);
        control("meetings-start")->click();
        QTRY_COMPARE(model.recorder().phase(), Phase::recording);
        auto *pane = m_view->findChild<QScrollArea *>(QStringLiteral("meetings-left-scroll"));
        QVERIFY(pane);
        // Starts from the top, so that a scroll position left over from the start cannot make the
        // check pass.
        pane->verticalScrollBar()->setValue(0);
        model.recorder().setLastError(QStringLiteral("The microphone went away at 0:02; what came before is kept."));
        auto *error = m_view->findChild<QLabel *>(QStringLiteral("meetings-error"));
        QVERIFY(error);
        // Maps the label into the viewport's coordinates and asks for its whole rectangle, so a
        // line that is half cut off does not count as seen.
        const auto inView = [&] {
            const QRect shown(error->mapTo(pane->viewport(), QPoint(0, 0)), error->size());
            return pane->viewport()->rect().contains(shown);
        };
        // Awaited, because the scrolling may come only after the new text has been laid out.
        QTRY_VERIFY(inView());
    }

    // In a short window (the shell's content area at its opening size of about 900x580), with
    // every status line showing, the clock keeps its height: the pane scrolls instead. Without the
    // scrolling the clock was squeezed to 7 of its 23 pixels here.
    void theClockKeepsItsHeightInAShortWindow()
    {
        MeetingsWindowModel &model = *m_view->model();
        // As the shell holds it: the size is the window's, whatever the content would like.
        m_view->setFixedSize(900, 480);
        MeetingRecordingConsent::grant(MeetingCaptureMode::mic);
        control("meetings-start")->click();
        QTRY_COMPARE(model.recorder().phase(), Phase::recording);
        // The mark and the long error text add lines to the pane, which makes the layout compete
        // for the clock's height.
        model.recorder().addHighlight(QStringLiteral("budget"));
        model.recorder().setLastError(
            QStringLiteral("A long line of trouble that wraps over more than one line here."));
        QCoreApplication::processEvents();
        auto *clock = m_view->findChild<QLabel *>(QStringLiteral("meetings-clock"));
        QVERIFY(clock && clock->isVisible());
        // The size hint is the height the label needs for its text, so the check holds for other
        // fonts and scales too.
        QVERIFY2(clock->height() >= clock->sizeHint().height(),
            qPrintable(QStringLiteral("%1 < %2").arg(clock->height()).arg(clock->sizeHint().height())));
    }

    void consentSheet_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accept") << true;
        QTest::newRow("decline") << false;
    }
    void consentSheet()
    {
        QFETCH(bool, accept);
        MeetingsWindowModel &model = *m_view->model();
        // No consent is granted beforehand here, so pressing Start must open the sheet instead of
        // recording.
        control("meetings-mode-system")->click();
        control("meetings-start")->click();
        auto *sheet = m_view->findChild<QDialog *>(QStringLiteral("meetings-consent"));
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(sheet->findChild<QLabel *>() != nullptr);
        sheet
            ->findChild<QPushButton *>(
                accept ? QStringLiteral("meetings-consent-accept") : QStringLiteral("meetings-consent-decline"))
            ->click();
        // Consent is kept only on accepting. Declining also puts the mode back to the microphone,
        // so the next start does not run into system audio unasked.
        QCOMPARE(MeetingRecordingConsent::isGranted(MeetingCaptureMode::systemAudio), accept);
        QCOMPARE(model.captureMode(), accept ? MeetingCaptureMode::systemAudio : MeetingCaptureMode::mic);
        // Accepted, the system-audio start runs after its probe.
        if (accept)
            QTRY_COMPARE(model.recorder().phase(), Phase::recording);
        else
            QCOMPARE(model.recorder().phase(), Phase::idle);
    }

    void rowsShowLengthStatusAndMarkers()
    {
        LocalMeetingSession session;
        session.id = QStringLiteral("s1");
        session.title = QStringLiteral("Budget review");
        session.createdAt = QStringLiteral("2026-01-01T09:00:00Z");
        // 3725000 ms are 3725 s, or 62 min 5 s. The row shows this as 62:05: minutes run on past
        // 60 instead of turning into hours.
        session.durationMS = 3725000;
        session.relpath = QStringLiteral("s1.wav");
        session.uploadStatus = QStringLiteral("local");
        session.source = QStringLiteral("mic");
        // Both marks lie at 65000 ms, shown as 1:05. The first has no note and shows only the star
        // and the time; the second adds a dash and its note.
        session.markers = {{QStringLiteral("a"), 65000, QString(), QStringLiteral("x")},
            {QStringLiteral("b"), 65000, QStringLiteral("Budget"), QStringLiteral("x")}};
        MeetingSessionIndex::upsert(session);
        // A copy of the first session with the differing fields replaced, so the two rows differ
        // only in what is set here.
        LocalMeetingSession uploaded = session;
        uploaded.id = QStringLiteral("s2");
        uploaded.createdAt = QStringLiteral("2026-01-02T09:00:00Z");
        uploaded.uploadStatus = QStringLiteral("uploaded");
        uploaded.serverMeetingId = QStringLiteral("m9");
        uploaded.source = QStringLiteral("system_audio");
        uploaded.recovered = true;
        uploaded.markers.clear();
        MeetingSessionIndex::upsert(uploaded);
        // The sessions were put into the index directly, past the recorder, so it has to read the
        // list again before rows appear for them.
        m_view->model()->recorder().reloadSessions();

        QWidget *row = m_view->findChild<QWidget *>(QStringLiteral("meetings-row-s1"));
        QVERIFY(row);
        // Words, not the stored values.
        QCOMPARE(row->findChild<QLabel *>(QStringLiteral("meetings-row-details"))->text(),
            QStringLiteral("62:05 \u00b7 Microphone \u00b7 Not uploaded"));
        QStringList marks;
        for (const QLabel *label : row->findChildren<QLabel *>(QStringLiteral("meetings-row-marker")))
            marks.append(label->text());
        QCOMPARE(marks, (QStringList {QStringLiteral("\u2605 1:05"), QStringLiteral("\u2605 1:05 \u2014 Budget")}));
        QVERIFY(row->findChild<QPushButton *>(QStringLiteral("meetings-row-upload"))->isEnabled());
        QWidget *done = m_view->findChild<QWidget *>(QStringLiteral("meetings-row-s2"));
        QCOMPARE(done->findChild<QLabel *>(QStringLiteral("meetings-row-details"))->text(),
            QStringLiteral("62:05 \u00b7 System audio \u00b7 Uploaded \u00b7 Recovered"));
        // An uploaded session has no upload button at all, not a disabled one, and offers a button
        // to open it instead.
        QVERIFY(!done->findChild<QPushButton *>(QStringLiteral("meetings-row-upload")));
        QVERIFY(done->findChild<QPushButton *>(QStringLiteral("meetings-row-open")));
        // A screen reader reaches each row's texts and buttons.
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(m_view.get());
        QVERIFY(reachable(view, QAccessible::StaticText, QStringLiteral("Budget review")));
        QVERIFY(reachable(view, QAccessible::StaticText, QStringLiteral("\u2605 1:05 \u2014 Budget")));
        QVERIFY(reachable(view, QAccessible::Button, t(u"meetings.upload")));
        QVERIFY(reachable(view, QAccessible::Button, QStringLiteral("Details")));
        // Keep-local holds every upload back.
        m_view->model()->setKeepLocal(true);
        // Widgets released with deleteLater() can still be found until their deferred delete runs.
        // Delivering those events now keeps findChild() from returning a replaced row with its
        // old, enabled button.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_view->findChild<QWidget *>(QStringLiteral("meetings-row-s1"))
                     ->findChild<QPushButton *>(QStringLiteral("meetings-row-upload"))
                     ->isEnabled());
    }

    void usageLine_data()
    {
        QTest::addColumn<double>("used");
        QTest::addColumn<QString>("line");
        // Of 600 minutes 700 are used, which leaves -100; the line must show 0, not a negative
        // number.
        QTest::newRow("none left") << 700.0
                                   << AppLanguageStore::fillPlaceholders(t(u"meetings.minutesRemaining"),
                                          {QStringLiteral("0"), QStringLiteral("600")});
        // 600 - 587.5 = 12.5, so a fraction is shown as it is and not rounded to whole minutes.
        QTest::newRow("a fraction") << 587.5
                                    << AppLanguageStore::fillPlaceholders(t(u"meetings.minutesRemaining"),
                                           {QStringLiteral("12.5"), QStringLiteral("600")});
    }
    void usageLine()
    {
        QFETCH(double, used);
        QFETCH(QString, line);
        test::FakeService service;
        QVERIFY(service.start());
        service.addRoute("GET", QStringLiteral("/v1/meetings/usage"),
            test::FakeResponse::json(
                200, QJsonObject {{QStringLiteral("minutes_used"), used}, {QStringLiteral("minutes_limit"), 600}}));
        test::TestMindHost host;
        host.base = service.baseUrl(QStringLiteral("/v1")).toString();
        // The host is a local object and only its address is installed, so it must be taken out
        // again before the function returns.
        MindHost::install(&host);
        // Runs the request to its end, so the label can be compared without waiting.
        test::runTask(m_view->model()->refreshUsage());
        // Taken out before the comparison, because a failing QCOMPARE returns at once and would
        // leave the address of a destroyed host installed.
        MindHost::install(nullptr);
        QCOMPARE(m_view->findChild<QLabel *>(QStringLiteral("meetings-usage"))->text(), line);
    }

    // A summary template chosen with the keyboard (Return in the picker's list) is one request:
    // the picker reports the choice more than once, and the template on its way is not sent again.
    void aTemplateChosenWithTheKeyboardIsSentOnce()
    {
        test::FakeService service;
        QVERIFY(service.start());
        // Builds the meeting with a given template: t1 is what the GET returns at first, t2 what
        // the PUT answers once the choice is accepted.
        const auto meeting = [](const QString &templateID) {
            return QJsonObject {{QStringLiteral("id"), QStringLiteral("m1")},
                {QStringLiteral("title"), QStringLiteral("Standup")}, {QStringLiteral("template_id"), templateID}};
        };
        service.addRoute("GET", QStringLiteral("/v1/meetings/m1"), test::FakeResponse::json(200, meeting(u"t1"_s)));
        service.addRoute("GET", QStringLiteral("/v1/meetings/m1/transcript"),
            test::FakeResponse::json(200,
                QJsonObject {
                    {QStringLiteral("speakers"), QJsonArray {}}, {QStringLiteral("segments"), QJsonArray {}}}));
        service.addRoute("GET", QStringLiteral("/v1/meetings/templates"),
            test::FakeResponse::json(200,
                QJsonObject {{QStringLiteral("items"),
                    QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("t1")},
                                    {QStringLiteral("title"), QStringLiteral("Standard notes")}},
                        QJsonObject {{QStringLiteral("id"), QStringLiteral("t2")},
                            {QStringLiteral("title"), QStringLiteral("Decisions")}}}}}));
        // Held, so that the picker's every report of the choice comes while the first is out.
        service.holdResponsesTo("PUT", QStringLiteral("/v1/meetings/m1/summary-template"));
        service.addRoute("PUT", QStringLiteral("/v1/meetings/m1/summary-template"),
            test::FakeResponse::json(200, QJsonObject {{QStringLiteral("meeting"), meeting(u"t2"_s)}}));
        test::TestMindHost host;
        host.base = service.baseUrl(QStringLiteral("/v1")).toString();
        MindHost::install(&host);
        auto *model = new MeetingDetailModel(QStringLiteral("m1"), host.base);
        MeetingDetailView detail(model, {});
        detail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&detail));
        detail.load();
        // The picker can offer a choice only after the templates have arrived, and they come with
        // a request of their own.
        QTRY_VERIFY(!model->templates().isEmpty());
        auto *picker = detail.findChild<QComboBox *>(QStringLiteral("meetings-template"));
        QTRY_VERIFY(picker->isVisible());
        QCOMPARE(picker->currentData().toString(), u"t1"_s);
        picker->showPopup();
        QAbstractItemView *list = picker->view();
        QTRY_VERIFY(list->isVisible());
        // The list opens on t1, the first entry, so one step down reaches t2 and Return chooses
        // it.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(service.heldCount(), 1);
        // The same choice again while it is out sends nothing more.
        Q_EMIT picker->activated(1);
        // Gives a wrongly repeated request the chance to go out while the first is still held.
        QApplication::processEvents();
        service.releaseHeld();
        QTRY_COMPARE(model->selectedTemplateID(), u"t2"_s);
        // Counted over the whole test, so a request sent after the release would show up here as
        // well.
        QCOMPARE(service.count("PUT", QStringLiteral("/v1/meetings/m1/summary-template")), 1);
        MindHost::install(nullptr);
    }

    // A transcript segment, a summary or an answer of one unbroken megabyte is laid out in
    // paragraphs of bounded length, and all of it is there.
    void aHugeTranscriptIsLaidOutInBoundedParagraphs()
    {
        test::FakeService service;
        QVERIFY(service.start());
        // 1024 * 1024 characters without a space or line break, so word wrapping finds no place to
        // split it. The same text serves as summary and as segment.
        const QString huge(1024 * 1024, u'x');
        service.addRoute("GET", QStringLiteral("/v1/meetings/m1"),
            test::FakeResponse::json(
                200, QJsonObject {{QStringLiteral("id"), QStringLiteral("m1")}, {QStringLiteral("summary_md"), huge}}));
        service.addRoute("GET", QStringLiteral("/v1/meetings/m1/transcript"),
            test::FakeResponse::json(200,
                QJsonObject {{QStringLiteral("speakers"), QJsonArray {}},
                    {QStringLiteral("segments"),
                        QJsonArray {QJsonObject {{QStringLiteral("start_ms"), 0}, {QStringLiteral("end_ms"), 1},
                            {QStringLiteral("text"), huge}}}}}));
        service.addRoute("GET", QStringLiteral("/v1/meetings/templates"),
            test::FakeResponse::json(200, QJsonObject {{QStringLiteral("items"), QJsonArray {}}}));
        test::TestMindHost host;
        host.base = service.baseUrl(QStringLiteral("/v1")).toString();
        MindHost::install(&host);
        auto *model = new MeetingDetailModel(QStringLiteral("m1"), host.base);
        MeetingDetailView detail(model, {});
        detail.load();
        QTRY_VERIFY(model->transcript().has_value());
        MindHost::install(nullptr);
        const auto *transcript = detail.findChild<QTextBrowser *>(QStringLiteral("meetings-transcript"));
        for (const QTextDocument *document : {transcript->document(),
                 detail.findChild<QTextBrowser *>(QStringLiteral("meetings-summary"))->document()}) {
            QString text = document->toPlainText();
            // Each block is measured, since a single overlong one is enough to make the layout
            // slow. QTextBlock::length() counts the block's separator along with its characters.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
                QVERIFY(block.length() <= LongText::kPieceChars + 16);
            // Takes out what the view adds, the breaks and the speaker label. The sent text is
            // made of x alone, so none of it can be removed by this, and the rest must match it
            // exactly, with nothing lost or doubled.
            text.remove(u'\n').remove(QChar::LineSeparator).remove(u"Speaker"_s);
            QCOMPARE(text, huge);
        }
    }

private:
    // Members are destroyed in reverse order, so the view goes before the clock, the log and the
    // home that it and its source may still use.
    std::unique_ptr<test::TempHome> m_home;
    // Shared with the scripted source by address: the tests set the clock and the room here after
    // the source has been handed over.
    test::ScriptedSource::Log m_log;
    qint64 m_now = 0; // the scripted input's clock, when a test gives it one
    std::unique_ptr<MeetingsView> m_view;
};

// The class has Q_OBJECT in a .cpp file, so its .moc has to be included after the class; without
// it the meta-object that Qt Test uses to find the slots would be undefined.
MURMELA_TEST_MAIN(TestMeetingsView)
#include "tst_meetingsview.moc"
