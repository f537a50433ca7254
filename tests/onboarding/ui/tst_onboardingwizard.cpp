/*
 * Drives the three wizard pages of the first run, welcome, permissions and tutorial, and checks
 * both what they show and which events they record. The rig stands in for the system: a test flips
 * permission facts, holds back answers or replies to a recording, and the model learns of it by
 * its poll or through callbacks. The welcome variant is passed when the rig is made and decides
 * which page opens, so it cannot be chosen after open(). The last tests point the video welcome at
 * a local server that never answers, at one that sends sound only, and at an address without a
 * server.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMediaPlayer>
#include <QProgressBar>
#include <QTcpServer>
#include <QtTest>

#include "OnboardingRig.h"
#include "base/UserDefaults.h"
#include "onboarding/OnboardingAnalytics.h"
#include "onboarding/ui/OnboardingWizardView.h"
#include "onboarding/ui/WelcomeView.h"
#include "support/FakeService.h"
#include "support/OptionalTextMetaType.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using test::events;
using test::OnboardingRig;

namespace {

// Opens the rig with both needed permissions and walks the wizard to its tutorial.
void toTutorial(OnboardingRig &rig)
{
    // Both facts are set before the window opens, so that Next on the permissions page is enabled
    // by the second click; a click on a disabled button does nothing.
    rig.mic = true;
    rig.ax = true;
    rig.open();
    rig.shown("onboardingForward")->click();
    rig.shown("onboardingForward")->click();
    QCOMPARE(rig.model().wizardStep(), OnboardingWizardStep::tutorial);
}

} // namespace

// There are no fields and no init(): each test makes its own rig as a local, and the window goes
// with it when the test returns.
class TestOnboardingWizard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The permissions-first welcome opens on 2 of 3; gone back to, it is the text welcome.
    void permissionsFirstOpensOnPermissions()
    {
        OnboardingRig rig(OnboardingVariant::permissionsFirst);
        rig.open();
        OnboardingWizardView *wizard = rig.view->wizard();
        QCOMPARE(rig.model().wizardStep(), OnboardingWizardStep::permissions);
        // The bar counts pages from 1, so permissions, the second page, shows 2, and the caption
        // is filled with 2 and 3.
        QCOMPARE(wizard->frame().progress->value(), 2);
        QCOMPARE(wizard->frame().progressCaption->text(),
            AppLanguageStore::fillPlaceholders(OnboardingRig::t(u"onboarding.wizard.progress"), {u"2"_s, u"3"_s}));
        QVERIFY(wizard->content()->objectName() == u"wizardPermissions");
        rig.shown("onboardingBack")->click();
        // Going back replaces the wizard's content, so it is fetched again; the cast gives null if
        // another page stands there.
        auto *welcome = qobject_cast<WelcomeView *>(wizard->content());
        QVERIFY(welcome);
        QVERIFY(!welcome->showsVideo());
        // The text welcome must not even create a player, and so no video failure may be recorded
        // either.
        QVERIFY(!welcome->player());
        QVERIFY(!rig.shown("onboardingBack"));
        QVERIFY(!events().contains(u"onboarding_video_failed"_s));
    }

    // Next waits for the microphone and accessibility, never for notifications; the poll's
    // next reading enables it.
    void nextWaitsForMicrophoneAndAccessibility_data()
    {
        QTest::addColumn<bool>("mic");
        QTest::addColumn<bool>("ax");
        QTest::addColumn<bool>("notifications");
        QTest::addColumn<bool>("enabled");
        // Notifications are on in the rows where Next stays disabled and off in the row where it
        // is enabled, so they can be neither sufficient nor required.
        QTest::newRow("nothing") << false << false << true << false;
        QTest::newRow("microphone only") << true << false << true << false;
        QTest::newRow("accessibility only") << false << true << true << false;
        QTest::newRow("both, no notifications") << true << true << false << true;
    }
    void nextWaitsForMicrophoneAndAccessibility()
    {
        QFETCH(bool, mic);
        QFETCH(bool, ax);
        QFETCH(bool, notifications);
        QFETCH(bool, enabled);
        OnboardingRig rig(OnboardingVariant::permissionsFirst);
        rig.open();
        QVERIFY(rig.model().isPollRunning());
        QPushButton *next = rig.shown("onboardingForward");
        QCOMPARE(next->text(), OnboardingRig::t(u"common.next"));
        QVERIFY(!next->isEnabled());
        // The facts change only now that the window is open, so a later reading by the poll is
        // what must bring them into the page.
        rig.mic = mic;
        rig.ax = ax;
        rig.notifications = notifications;
        // Where Next stays disabled this holds from the start. The wait for notifications after it
        // shows that a new reading has come in, since those rows have them switched on.
        QTRY_COMPARE(next->isEnabled(), enabled);
        QTRY_COMPARE(rig.model().notificationsOK(), notifications);
        QCOMPARE(rig.button("openMicrophone")->isHidden(), mic);
        QCOMPARE(rig.button("openNotifications")->isHidden(), notifications);
    }

    void cardButtonsOpenTheirSettings()
    {
        OnboardingRig rig(OnboardingVariant::permissionsFirst);
        rig.open();
        // Opening the page has asked already, so the later count is compared with this one and not
        // with zero.
        const int asks = rig.notificationAsks;
        // Linux grants no microphone: the button says that it tries the input.
        QCOMPARE(rig.button("openMicrophone")->text(), OnboardingRig::t(u"onboarding.permissions.testMic"));
        QCOMPARE(rig.button("openAccessibility")->text(), OnboardingRig::t(u"onboarding.error.openSettings"));
        rig.button("openMicrophone")->click();
        rig.button("openAccessibility")->click();
        rig.button("openNotifications")->click();
        // The rig only counts these calls and grants nothing, so each press must have reached its
        // own function once.
        QCOMPARE(rig.requestedMicrophone, 1);
        QCOMPARE(rig.openedAccessibility, 1);
        QCOMPARE(rig.openedNotifications, 1);
        // The status is read again after the notification settings were opened.
        QVERIFY(rig.notificationAsks > asks);
    }

    void theMicrophoneCardTriesTheInputWhenShown_data()
    {
        QTest::addColumn<bool>("grantedAtStart");
        QTest::addColumn<bool>("probeFinds");
        QTest::addColumn<int>("probes");
        QTest::addColumn<bool>("granted");

        // Traced: mic starts as false, the probe sets it to false || true, and the card shows
        // "granted" after one attempt. In the next row the probe leaves it false, and the button
        // stays in view.
        QTest::newRow("found by the probe") << false << true << 1 << true;
        QTest::newRow("nothing to record") << false << false << 1 << false;
        QTest::newRow("granted already: not tried") << true << true << 0 << true;
    }

    // The start-up probe may have missed the input the recorder records (a monitor as the
    // default): showing the card tries it again, with no press of Test.
    void theMicrophoneCardTriesTheInputWhenShown()
    {
        QFETCH(bool, grantedAtStart);
        QFETCH(bool, probeFinds);
        QFETCH(int, probes);
        QFETCH(bool, granted);
        OnboardingRig rig(OnboardingVariant::permissionsFirst);
        // Set before the window opens, because showing the card is what triggers the probe.
        rig.mic = grantedAtStart;
        rig.micProbeFinds = probeFinds;
        rig.open();
        QCOMPARE(rig.model().wizardStep(), OnboardingWizardStep::permissions);
        QCOMPARE(rig.micProbes, probes);
        // Trying the input by itself must not count as a request, which belongs to the button.
        QCOMPARE(rig.requestedMicrophone, 0);
        const auto *card = rig.view->findChild<QFrame *>(u"permissionMicrophone"_s);
        QVERIFY(card);
        // The status is read from the label's accessible name, which tells the two states apart in
        // words.
        QCOMPARE(card->findChild<QLabel *>(u"status"_s)->accessibleName(), granted ? u"granted"_s : u"missing"_s);
        QCOMPARE(rig.button("openMicrophone")->isHidden(), granted);
    }

    // A notification server slower than the poll is asked once at a time, and its answer counts.
    void aSlowNotificationAnswerStillCounts()
    {
        OnboardingRig rig(OnboardingVariant::permissionsFirst);
        // Set before opening, since the first question is asked when the page appears and its
        // answer has to be held as well.
        rig.holdNotifications = true;
        rig.open();
        // Three more readings while the first answer is outstanding. Only one question may be
        // waiting, or a slow server would collect a growing queue of them.
        for (int i = 0; i < 3; ++i)
            rig.model().refreshPermissions();
        QCOMPARE(rig.heldNotifications.size(), 1);
        // The callback is taken out of the list before it runs, so the list is empty again for the
        // next question.
        rig.heldNotifications.takeFirst()(true);
        QVERIFY(rig.model().notificationsOK());
        QVERIFY(rig.button("openNotifications")->isHidden());
        // Asked again after the answer; an answer after the window left changes nothing.
        rig.model().refreshPermissions();
        QCOMPARE(rig.heldNotifications.size(), 1);
        rig.view->hide();
        // The late answer says false while the last known state is true; the state staying true
        // shows that the answer was dropped.
        rig.heldNotifications.takeFirst()(false);
        QVERIFY(rig.model().notificationsOK());
    }

    void skipEndsTheWholeFirstRun()
    {
        OnboardingRig rig;
        rig.open();
        rig.shown("onboardingSkip")->click();
        QCOMPARE(rig.completions, 1);
        QCOMPARE(OnboardingStore::state(), OnboardingState::completed);
        QVERIFY(UserDefaults::shared().boolValue(OnboardingStore::skippedKey));
        QCOMPARE(events().last(), u"onboarding_skipped"_s);
        // The poll has to end with the run, or it would go on asking for permissions after the
        // window has done its work.
        QVERIFY(!rig.model().isPollRunning());
    }

    void skipToSetupRecordsOnlyTheSkip()
    {
        OnboardingRig rig;
        toTutorial(rig);
        // Until a test succeeds, the tutorial's forward button offers to skip, and pressing it is
        // recorded as a skip and not as completion.
        QCOMPARE(rig.shown("onboardingForward")->text(), OnboardingRig::t(u"onboarding.tutorial.skipToSetup"));
        rig.shown("onboardingForward")->click();
        QVERIFY(!rig.model().inWizard());
        QCOMPARE(rig.model().step(), SetupStep::microphone);
        // The first setup step has no way back into the wizard.
        QVERIFY(!rig.shown("onboardingBack"));
        const QStringList names = events();
        QCOMPARE(names.count(u"onboarding_wizard_tutorial_skipped"_s), 1);
        QVERIFY(!names.contains(u"onboarding_wizard_complete"_s));
        // The comparison starts at the first "done" event, so whatever opening the window recorded
        // is left out; from there on the order must match exactly, with nothing in between.
        QCOMPARE(names.mid(names.indexOf(u"onboarding_wizard_welcome_done"_s)),
            (QStringList {u"onboarding_wizard_welcome_done"_s, u"onboarding_wizard_permissions_done"_s,
                u"onboarding_wizard_tutorial_skipped"_s, u"onboarding_setup_started"_s}));
    }

    // A success shows the transcript, which stays in view until Next completes the wizard once.
    void aSuccessfulTestShowsItsTranscriptUntilNext()
    {
        OnboardingRig rig;
        toTutorial(rig);
        QPushButton *test = rig.shown("tutorialTest");
        // The first press starts and the second stops. The rig keeps the completion until
        // answer(), which leaves time to see the transcribing state in between.
        test->click();
        QCOMPARE(rig.model().tutorial().status, OnboardingRig::t(u"main.listening"));
        QCOMPARE(test->text(), OnboardingRig::t(u"main.testStop"));
        test->click();
        QCOMPARE(rig.model().tutorial().status, OnboardingRig::t(u"main.transcribing"));
        rig.recorder.answer(u"hello there"_s);
        QVERIFY(!rig.view->findChild<QLabel *>(u"tutorialSuccess"_s)->isHidden());
        QCOMPARE(rig.view->findChild<QLabel *>(u"tutorialResult"_s)->text(), u"hello there"_s);
        // Queued events get a chance to run here; none of them may carry the user on to the setup.
        QCoreApplication::processEvents();
        QVERIFY(rig.model().inWizard());
        QCOMPARE(rig.shown("onboardingForward")->text(), OnboardingRig::t(u"common.next"));
        rig.shown("onboardingForward")->click();
        QVERIFY(!rig.model().inWizard());
        const QStringList names = events();
        // Finishing through Next is recorded once as completion, and the skip event must be
        // absent: the same button means either, depending on whether a test succeeded.
        QCOMPARE(names.count(u"onboarding_wizard_complete"_s), 1);
        QCOMPARE(names.count(u"onboarding_tutorial_success"_s), 1);
        QVERIFY(!names.contains(u"onboarding_wizard_tutorial_skipped"_s));
    }

    // While the tutorial shows, a dictation made with the key is the tutorial's: its transcript
    // shows there and goes into no other window; leaving gives the dictations back, and an
    // answer that comes later changes nothing.
    void aDictationWhileTheTutorialShowsIsShownThere()
    {
        OnboardingRig rig;
        // Nothing is captured before the tutorial shows, so dictations made on the earlier pages
        // go their normal way.
        QVERIFY(!rig.captured);
        toTutorial(rig);
        QVERIFY(rig.captured);
        // A copy is kept because leaving the tutorial empties rig.captured; it plays a dictation
        // that is still under way at that moment.
        const auto heard = rig.captured;
        rig.captured(u"typed by voice"_s);
        QCOMPARE(rig.view->findChild<QLabel *>(u"tutorialResult"_s)->text(), u"typed by voice"_s);
        QVERIFY(rig.model().tutorial().showSuccess);
        // Taken again for the next one.
        QVERIFY(rig.captured);
        rig.shown("onboardingBack")->click();
        QVERIFY(!rig.captured);
        // The kept callback is called after the page has gone. The success count stays at the one
        // from before, and the late text does not become the result.
        heard(u"late words"_s);
        QCOMPARE(events().count(u"onboarding_tutorial_success"_s), 1);
        QVERIFY(rig.model().tutorial().result != std::optional(u"late words"_s));
    }

    void aTestThatYieldsNothingOrCannotStart_data()
    {
        QTest::addColumn<std::optional<QString>>("refusal");
        QTest::addColumn<QString>("status");
        // An empty refusal means that the recording starts but brings no text; the status then
        // comes from the translations and not from the recorder.
        QTest::newRow("silence") << std::optional<QString>() << OnboardingRig::t(u"main.testNoResult");
        QTest::newRow("blocked") << std::optional<QString>(u"Sign in to use the cloud engine"_s)
                                 << u"Sign in to use the cloud engine"_s;
    }
    void aTestThatYieldsNothingOrCannotStart()
    {
        QFETCH(std::optional<QString>, refusal);
        QFETCH(QString, status);
        OnboardingRig rig;
        toTutorial(rig);
        rig.recorder.refusal = refusal;
        rig.shown("tutorialTest")->click();
        // A refusal arrives during the first press and ends the test there. Only a started
        // recording needs the second press, and then an answer without text.
        if (!refusal) {
            rig.shown("tutorialTest")->click();
            rig.recorder.answer(std::nullopt);
        }
        QCOMPARE(rig.model().tutorial().status, status);
        QVERIFY(!rig.model().tutorial().isRecording);
        QVERIFY(!rig.model().tutorial().showSuccess);
        QVERIFY(rig.view->findChild<QLabel *>(u"tutorialResult"_s)->isHidden());
        // Both failures put the page back to where it began, with the test button ready for
        // another try and the forward button offering to skip.
        QCOMPARE(rig.shown("tutorialTest")->text(), OnboardingRig::t(u"onboarding.tutorial.tryButton"));
        QCOMPARE(rig.shown("onboardingForward")->text(), OnboardingRig::t(u"onboarding.tutorial.skipToSetup"));
    }

    // A test does not outlive its step: leaving it, or closing the window, stops the recording,
    // and what it answers afterwards changes nothing.
    void leavingTheTutorialStopsItsTest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("skip to setup") << u"forward"_s;
        QTest::newRow("back") << u"back"_s;
        QTest::newRow("window hidden") << u"hide"_s;
    }
    void leavingTheTutorialStopsItsTest()
    {
        QFETCH(QString, how);
        OnboardingRig rig;
        toTutorial(rig);
        rig.shown("tutorialTest")->click();
        QCOMPARE(rig.recorder.starts, 1);
        if (how == u"forward")
            rig.shown("onboardingForward")->click();
        else if (how == u"back")
            rig.shown("onboardingBack")->click();
        else
            rig.view->hide();
        // Whichever way the page is left, the recording is stopped exactly once.
        QCOMPARE(rig.recorder.stops, 1);
        // answer() also requires that a completion is waiting, so it fails if leaving did not pass
        // one along with the stop.
        rig.recorder.answer(u"late words"_s);
        QVERIFY(!rig.captured);
        QVERIFY(!events().contains(u"onboarding_tutorial_success"_s));
        QVERIFY(!events().contains(u"onboarding_wizard_complete"_s));
        // Only in this row is the window gone; in the other two it stays open on another page.
        if (how == u"hide")
            QVERIFY(!rig.model().isPollRunning());
    }

    // A hub that takes the request and never answers (as one that does not resolve): the tiles
    // stand in the hero while the video is not there, never an empty box.
    void aVideoThatDoesNotOpenLeavesTheTiles()
    {
        // It listens but never replies, so the request stays open. The system picks a free port,
        // which is then written into the hub address before the window opens.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        OnboardingRig rig(OnboardingVariant::videoWelcome);
        rig.config->config().hubURL = u"http://127.0.0.1:%1"_s.arg(silent.serverPort());
        rig.open();
        auto *welcome = qobject_cast<WelcomeView *>(rig.view->wizard()->content());
        QVERIFY(welcome);
        // The connection may have been queued by the event loop already or may still be waiting at
        // the socket; either one proves that the video was asked for.
        QTRY_VERIFY(silent.hasPendingConnections() || silent.waitForNewConnection(0));
        // Waiting is not yet a failure, but the tiles must be standing all the same.
        QVERIFY(!welcome->videoFailed());
        QVERIFY(rig.view->findChild<QWidget *>(u"welcomeIcons"_s)->isVisible());
        QVERIFY(!rig.view->findChild<QWidget *>(u"welcomeVideo"_s)->isVisible());
    }

    // A stream that loads but has no picture (offline caches, a codec missing): the tiles stay,
    // never an empty box where they stood.
    void aStreamWithoutPicturesLeavesTheTiles()
    {
        // One second of silence as a WAV file: it loads and plays, and draws nothing.
        QByteArray wav("RIFF");
        // 16000 samples at 16000 per second make one second; at two bytes each that is 32000 bytes
        // of data.
        const quint32 samples = 16000;
        // Appends a number with its lowest byte first, as WAV wants it: le(16, 4) gives the bytes
        // 16, 0, 0, 0.
        const auto le = [&wav](quint32 value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                wav.append(char((value >> (8 * i)) & 0xFF));
        };
        // The RIFF size counts everything after its own field: 36 bytes of headers and 32000 of
        // data make 32036.
        le(36 + samples * 2, 4);
        wav.append("WAVEfmt ");
        // The format block is 16 bytes long: PCM, one channel, 16000 samples and 32000 bytes per
        // second, two bytes per sample frame, 16 bits per sample. These have to agree with the
        // data that follows.
        le(16, 4), le(1, 2), le(1, 2), le(16000, 4), le(32000, 4), le(2, 2), le(16, 2);
        wav.append("data");
        le(samples * 2, 4);
        wav.append(QByteArray(int(samples * 2), '\0'));
        test::FakeService hub;
        QVERIFY(hub.start());
        // The sound is served under the video's path, so the welcome page loads it as if it were
        // the film.
        hub.addRoute("GET", u"/downloads/help/first-dictation.webm"_s, test::FakeResponse::raw(200, wav, "audio/wav"));
        OnboardingRig rig(OnboardingVariant::videoWelcome);
        rig.config->config().hubURL = hub.baseUrl(QString()).toString();
        rig.open();
        auto *welcome = qobject_cast<WelcomeView *>(rig.view->wizard()->content());
        QVERIFY(welcome);
        QMediaPlayer *player = nullptr;
        // The player may not exist right after opening, so the search is repeated until it is
        // found.
        QTRY_VERIFY((player = welcome->findChild<QMediaPlayer *>()));
        // Only a stream that is loaded and playing makes the check below meaningful; while it is
        // still loading, the tiles would be there in any case.
        QTRY_VERIFY_WITH_TIMEOUT(player->playbackState() == QMediaPlayer::PlayingState
                && (player->mediaStatus() == QMediaPlayer::LoadedMedia
                    || player->mediaStatus() == QMediaPlayer::BufferedMedia),
            20000);
        QCoreApplication::processEvents();
        QVERIFY(!welcome->videoFailed());
        QVERIFY(rig.view->findChild<QWidget *>(u"welcomeIcons"_s)->isVisible());
        QVERIFY(!rig.view->findChild<QWidget *>(u"welcomeVideo"_s)->isVisible());
    }

    // Without a reachable hub the video gives way to the icons, recorded once.
    void anUnreachableVideoFallsBackToTheIcons()
    {
        OnboardingRig rig(OnboardingVariant::videoWelcome);
        rig.config->config().hubURL = u"http://127.0.0.1:9"_s;
        rig.open();
        auto *welcome = qobject_cast<WelcomeView *>(rig.view->wizard()->content());
        QVERIFY(welcome);
        // The time until the failure is reported depends on the media backend, hence the generous
        // limit.
        QTRY_VERIFY_WITH_TIMEOUT(welcome->videoFailed(), 20000);
        QVERIFY(rig.view->findChild<QWidget *>(u"welcomeIcons"_s)->isVisible());
        QCOMPARE(events().count(u"onboarding_video_failed"_s), 1);
        // The failure is the newest event. Its reason only has to be present, since the wording
        // comes from elsewhere and is not fixed here.
        const QString last = UserDefaults::shared().value(OnboardingAnalytics::key).toStringList().last();
        QVERIFY(!QJsonDocument::fromJson(last.toUtf8()).object().value(u"reason").toString().isEmpty());
    }
};

MURMELA_TEST_MAIN(TestOnboardingWizard)
#include "tst_onboardingwizard.moc"
