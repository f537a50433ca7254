/*
 * Drives the setup steps of the first run, from the microphone to the finish, through the window's
 * own buttons, with the audio layer replaced by a fake that is new for each test. A test sets its
 * facts, opens the window past the wizard, walks to its step by the footer and then checks
 * widgets, model, stored defaults, recorded events and the rig's counters. The microphone is
 * granted in two places, in the fake audio layer and in the rig's flag, and a test that needs a
 * running meter sets both. Facts that the first step reads must be in place before the window
 * opens.
 */
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

#include "OnboardingRig.h"
#include "base/UserDefaults.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "foundation/config/AppConfig.h"
#include "foundation/ui/HotkeyRecorderView.h"
#include "onboarding/OnboardingAnalytics.h"
#include "support/AccessibleControls.h"
#include "support/FakeMicrophone.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using test::events;
using test::OnboardingRig;

namespace {

// Opens the rig and hands the wizard over to the setup steps.
void toSetup(OnboardingRig &rig)
{
    // The window comes first: the rig's model is reached through the view that open() creates.
    rig.open();
    rig.model().skipToSetup();
    QVERIFY(rig.view->setup());
}

// Moves to `step` by the footer; the steps before it let the user pass.
void walkTo(OnboardingRig &rig, SetupStep step)
{
    // Given up front because the privacy step keeps Next disabled without it.
    rig.model().setPrivacyConsent(true);
    // Only the forward button is used, so the wanted step must be the current one or a later one.
    while (rig.model().step() != step) {
        // Looked up anew on each round, as a change of step may replace the button. A missing or
        // disabled button ends the helper here, which keeps the loop from running for ever.
        QPushButton *next = rig.shown("onboardingForward");
        QVERIFY(next && next->isEnabled());
        next->click();
    }
}

} // namespace

class TestOnboardingSetup : public QObject
{
    Q_OBJECT

private:
    // Owns the fake audio layer of the running test. The two plain pointers below are taken from
    // it in init() and are for use only until cleanup() resets it.
    std::unique_ptr<test::FakeMicrophone> m_microphone;
    test::FakeAudioInputDevices *m_devices = nullptr;
    test::FakeAudioCapture *m_capture = nullptr;

    // Grants in the fake audio layer only; the rig's mic flag is what the permission facts report,
    // and it is set separately.
    void grantMicrophone() { QVERIFY(m_microphone->grant()); }

private Q_SLOTS:
    // Every control a click reaches on every page of the first run has a name a screen reader
    // can say: the wizard's three pages, then each setup step.
    void everyControlIsNamed_data()
    {
        QTest::addColumn<int>("wizardPage");
        QTest::addColumn<int>("setupStep");
        // Each row uses one of the two columns and sets the other to -1. The page number is also
        // the number of presses on Next that lead there, so page 0 is named "wizard page 1" and
        // needs none.
        for (const int page : {0, 1, 2})
            QTest::newRow(qPrintable(QStringLiteral("wizard page %1").arg(page + 1))) << page << -1;
        for (const SetupStep step : {SetupStep::microphone, SetupStep::hotkey, SetupStep::languages, SetupStep::privacy,
                 SetupStep::account, SetupStep::demo, SetupStep::finish})
            QTest::newRow(qPrintable(QStringLiteral("setup step %1").arg(int(step)))) << -1 << int(step);
    }
    void everyControlIsNamed()
    {
        QFETCH(int, wizardPage);
        QFETCH(int, setupStep);
        grantMicrophone();
        OnboardingRig rig;
        // Without both permissions Next on the permissions page stays disabled and the third
        // wizard page could not be reached.
        rig.mic = true;
        rig.ax = true;
        rig.open();
        for (int page = 0; page < wizardPage; ++page)
            rig.shown("onboardingForward")->click();
        // Setup rows have wizardPage -1, so the loop above does nothing and the wizard is left
        // directly.
        if (setupStep >= 0) {
            rig.model().skipToSetup();
            QVERIFY(rig.view->setup());
            walkTo(rig, SetupStep(setupStep));
        }
        // Queued events run first, so that the accessibility tree is read from a settled window.
        QCoreApplication::processEvents();
        const QStringList unnamed = test::unnamedControls(QAccessible::queryAccessibleInterface(rig.view.get()));
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u"; ")));
    }

    void init()
    {
        // QTest calls init() before every data row, so removed devices and prepared failures do
        // not carry over from one row to the next.
        m_microphone = std::make_unique<test::FakeMicrophone>();
        m_devices = m_microphone->devices.get();
        m_capture = m_microphone->capture.get();
    }
    void cleanup() { m_microphone.reset(); }

    // Next on the microphone step needs the microphone and a meter that runs; each of the
    // meter's errors shows its panel.
    void microphoneStepWaitsForARunningMeter_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("device");
        QTest::addColumn<QString>("busy");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("running") << true << true << QString() << QString() << true;
        QTest::newRow("no device") << true << false << QString() << u"micErrorNoDevice"_s << false;
        QTest::newRow("not granted") << false << true << QString() << u"micErrorDenied"_s << false;
        // The busy and the failed row differ only in the failure's text, and that alone must
        // select the panel: "Device or resource BUSY" leads to micErrorInUse, "no such card" to
        // micErrorFailed. The capitals show that the letter case of the text does not matter.
        QTest::newRow("busy") << true << true << u"Device or resource BUSY"_s << u"micErrorInUse"_s << false;
        QTest::newRow("failed") << true << true << u"no such card"_s << u"micErrorFailed"_s << false;
    }
    void microphoneStepWaitsForARunningMeter()
    {
        QFETCH(bool, granted);
        QFETCH(bool, device);
        QFETCH(QString, busy);
        QFETCH(QString, panel);
        QFETCH(bool, enabled);
        // Grant, devices and failure are all arranged before the window opens, because the meter
        // starts when the step is entered.
        if (granted)
            grantMicrophone();
        if (!device)
            m_devices->setInputs({});
        if (!busy.isEmpty()) {
            // Just one start fails: the one made on entering the step. The retry further down is
            // the second start and gets through.
            m_capture->failingStarts = 1;
            m_capture->startFailure = {u"FakeAudio"_s, 5, busy};
        }
        OnboardingRig rig;
        rig.mic = granted;
        toSetup(rig);
        QCOMPARE(rig.shown("onboardingForward")->isEnabled(), enabled);
        // All four panels are checked in every row, so a second panel showing beside the expected
        // one fails. In the "running" row no name matches, and all four must be hidden.
        for (const char *name : {"micErrorNoDevice", "micErrorDenied", "micErrorInUse", "micErrorFailed"}) {
            auto *frame = rig.view->findChild<QWidget *>(QString::fromLatin1(name));
            QVERIFY(frame);
            QCOMPARE(!frame->isHidden(), panel == QLatin1String(name));
        }
        if (panel == u"micErrorFailed") {
            // The general failure panel shows the reported text unchanged in its second label.
            QVERIFY(rig.view->findChild<QWidget *>(panel)->findChildren<QLabel *>().at(1)->text() == busy);
            // A retry that starts removes the panel and lets the user on.
            rig.button("micErrorFailedAction")->click();
            QVERIFY(rig.view->findChild<QWidget *>(panel)->isHidden());
            QVERIFY(rig.shown("onboardingForward")->isEnabled());
        }
    }

    // The chosen device is saved at once; the system default clears it.
    void choosingADeviceSavesIt()
    {
        grantMicrophone();
        OnboardingRig rig;
        rig.mic = true;
        toSetup(rig);
        rig.model().selectMicrophone(u"usb-mic"_s);
        QCOMPARE(rig.config->config().microphoneDeviceID, std::optional<QString>(u"usb-mic"_s));
        // The meter has to move to the chosen device as well, so the newest stream is the one to
        // look at.
        QCOMPARE(m_capture->lastStream->selectedDevice(), u"usb-mic"_s);
        // An empty identifier means the system default. It is stored as no value at all, not as an
        // empty string.
        rig.model().selectMicrophone(QString());
        QCOMPARE(rig.config->config().microphoneDeviceID, std::nullopt);
    }

    // A microphone plugged in while the step is open is offered at once; one pulled out goes.
    void theMicrophoneListFollowsTheDevices()
    {
        grantMicrophone();
        OnboardingRig rig;
        rig.mic = true;
        // The rig lists no devices by itself; this makes the step read the fake's current list
        // each time it asks.
        rig.listDevices = [] { return MicrophoneDevices::list(); };
        toSetup(rig);
        auto *picker = rig.view->findChild<QComboBox *>(u"microphonePicker"_s);
        QVERIFY(picker);
        // Counts are compared with this one, so entries that the picker has from the start do not
        // matter.
        const int before = picker->count();
        QList<AudioInputDeviceInfo> inputs = m_devices->inputs();
        inputs.append({u"usb-headset"_s, u"USB Headset"_s});
        m_devices->setInputs(inputs);
        // The change reaches the picker through the event loop, hence the wait instead of a direct
        // comparison.
        QTRY_COMPARE(picker->count(), before + 1);
        QCOMPARE(picker->itemData(picker->count() - 1).toString(), u"usb-headset"_s);
        inputs.removeLast();
        m_devices->setInputs(inputs);
        QTRY_COMPARE(picker->count(), before);
    }

    void privacyNextFollowsTheConsent_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("not given before") << false;
        QTest::newRow("given in an earlier run") << true;
    }
    void privacyNextFollowsTheConsent()
    {
        QFETCH(bool, stored);
        grantMicrophone();
        OnboardingRig rig;
        rig.mic = true;
        // Stored before the window opens, the way an earlier run would have left it.
        OnboardingStore::setPrivacyConsent(stored);
        toSetup(rig);
        // walkTo() is no use here, as it gives the consent itself and would hide the stored value.
        while (rig.model().step() != SetupStep::privacy)
            rig.shown("onboardingForward")->click();
        QCOMPARE(rig.shown("onboardingForward")->isEnabled(), stored);
        auto *consent = rig.view->findChild<QCheckBox *>(u"privacyConsent"_s);
        QCOMPARE(consent->isChecked(), stored);
        // One toggle per row covers both directions: with false stored, ticking the box enables
        // Next; with true stored, clearing it disables Next again.
        consent->setChecked(!stored);
        QCOMPARE(UserDefaults::shared().boolValue(OnboardingStore::privacyConsentKey), !stored);
        QCOMPARE(rig.shown("onboardingForward")->isEnabled(), !stored);
    }

    void backAndNext()
    {
        OnboardingRig rig;
        rig.mic = true;
        grantMicrophone();
        toSetup(rig);
        // The progress bar counts from 1, so the microphone step shows 1.
        QCOMPARE(rig.view->setup()->findChild<QProgressBar *>()->value(), 1);
        walkTo(rig, SetupStep::hotkey);
        // Read after leaving the microphone step, so the only stream counted from here on is the
        // one that going back creates.
        const int streams = m_capture->streamsCreated;
        rig.shown("onboardingBack")->click();
        QCOMPARE(rig.model().step(), SetupStep::microphone);
        // Back on the microphone step, the level test runs again.
        QCOMPARE(m_capture->streamsCreated, streams + 1);
        walkTo(rig, SetupStep::demo);
        rig.shown("onboardingForward")->click();
        QCOMPARE(rig.model().step(), SetupStep::finish);
        // On the last step the forward button ends the run, and its text says so.
        QCOMPARE(rig.shown("onboardingForward")->text(), OnboardingRig::t(u"onboarding.getStarted"));
    }

    // Every way out of the finish step completes the run as not skipped; skip from any step as
    // skipped, stopping a demo that is recording first.
    void exits_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("skipped");
        QTest::addColumn<int>("dashboard");
        QTest::addColumn<int>("settings");
        // The last two columns are the expected numbers of openings. "Get started" opens the
        // dashboard just as the dashboard button does, and skipping opens nothing.
        QTest::newRow("get started") << u"onboardingForward"_s << false << 1 << 0;
        QTest::newRow("open settings") << u"finishOpenSettings"_s << false << 0 << 1;
        QTest::newRow("open dashboard") << u"finishOpenDashboard"_s << false << 1 << 0;
        QTest::newRow("skip") << u"onboardingSkip"_s << true << 0 << 0;
    }
    void exits()
    {
        QFETCH(QString, button);
        QFETCH(bool, skipped);
        QFETCH(int, dashboard);
        QFETCH(int, settings);
        grantMicrophone();
        OnboardingRig rig;
        rig.mic = true;
        toSetup(rig);
        // The skip row stops at the demo and starts a recording there, so that leaving has
        // something to stop.
        walkTo(rig, skipped ? SetupStep::demo : SetupStep::finish);
        if (skipped)
            rig.shown("demoTest")->click();
        // The Latin-1 copy of the name is a temporary that lives until the whole statement ends,
        // long enough for the lookup and the click.
        rig.shown(button.toLatin1().constData())->click();
        QCOMPARE(rig.completions, 1);
        QCOMPARE(UserDefaults::shared().boolValue(OnboardingStore::skippedKey), skipped);
        QVERIFY(OnboardingStore::isCompleted());
        QCOMPARE(events().last(), skipped ? u"onboarding_skipped"_s : u"onboarding_completed"_s);
        QCOMPARE(rig.openedDashboard, dashboard);
        QCOMPARE(rig.openedSettings, settings);
        // The test never presses stop, so the single stop in the skip row can only come from
        // leaving.
        QCOMPARE(rig.recorder.stops, skipped ? 1 : 0);
        QVERIFY(!rig.model().micMonitor().isRunning());
    }

    // A demo does not outlive its step either; its result stays for a later visit.
    void demo()
    {
        grantMicrophone();
        OnboardingRig rig;
        rig.mic = true;
        toSetup(rig);
        walkTo(rig, SetupStep::demo);
        rig.shown("demoTest")->click();
        // The first press starts the recording and the second stops it; the rig then holds the
        // completion until answer() delivers the text.
        rig.shown("demoTest")->click();
        rig.recorder.answer(u"first words"_s);
        QCOMPARE(rig.view->findChild<QLabel *>(u"demoResult"_s)->text(), u"first words"_s);
        QCOMPARE(rig.model().demo().status, OnboardingRig::t(u"onboarding.step.demo.success"));
        rig.shown("demoTest")->click();
        // Starting again clears the earlier result at once, before there is a new one.
        QVERIFY(!rig.model().demo().result);
        rig.shown("onboardingBack")->click();
        // One stop came from the second press, the other from leaving with Back while the next
        // recording ran.
        QCOMPARE(rig.recorder.stops, 2);
        // The completion of the abandoned recording still arrives, and it must neither fill in a
        // result nor bring the recording state back.
        rig.recorder.answer(u"late"_s);
        QVERIFY(!rig.model().demo().result);
        QVERIFY(!rig.model().demo().isRecording);
    }

    // While the dictation key is being recorded, Escape cancels the recording and Return is a
    // key like any other: neither closes the window nor moves on.
    void recordingAKeyTakesEscapeAndReturn_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }
    void recordingAKeyTakesEscapeAndReturn()
    {
        QFETCH(int, key);
        grantMicrophone();
        OnboardingRig rig;
        rig.mic = true;
        toSetup(rig);
        walkTo(rig, SetupStep::hotkey);
        // The test makes the window active and waits for it before it sends keys to the recorder.
        QApplication::setActiveWindow(rig.view.get());
        QTRY_VERIFY(rig.view->isActiveWindow());
        auto *recorder = rig.view->findChild<HotkeyRecorderView *>(u"hotkeyRecorder"_s);
        recorder->chip()->click();
        QVERIFY(recorder->isRecording());
        QTest::keyClick(recorder, Qt::Key(key));
        QVERIFY(rig.view->isVisible());
        QCOMPARE(rig.model().step(), SetupStep::hotkey);
    }

    // A key another shortcut holds is refused with the reason; the step keeps the key it had.
    void theDictationKeyKeepsToOneOwnerPerKey()
    {
        grantMicrophone();
        OnboardingRig rig;
        rig.mic = true;
        const HotkeyBinding pasteLast = AppConfig::defaultPasteLastHotkey();
        rig.hotkeyRefusal = [&](const HotkeyBinding &candidate) -> std::optional<QString> {
            // Only key code and modifiers decide who owns a chord; the other parts of a binding
            // are not compared.
            if (candidate.keyCode == pasteLast.keyCode && candidate.modifiers == pasteLast.modifiers)
                return u"taken by paste last"_s;
            return std::nullopt;
        };
        toSetup(rig);
        walkTo(rig, SetupStep::hotkey);
        QApplication::setActiveWindow(rig.view.get());
        QTRY_VERIFY(rig.view->isActiveWindow());
        auto *recorder = rig.view->findChild<HotkeyRecorderView *>(u"hotkeyRecorder"_s);
        // Kept for the checks below: after the refusal, both the chip's text and the model's
        // binding must still be this one.
        const HotkeyBinding before = rig.model().hotkeyBinding();
        recorder->chip()->click();
        // This chord is meant to equal the default paste-last key, which makes the refusal above
        // answer with its reason.
        QTest::keyClick(recorder, Qt::Key_V, Qt::ControlModifier | Qt::MetaModifier);
        QTRY_COMPARE(recorder->validationMessage(), std::optional(u"taken by paste last"_s));
        QVERIFY(!recorder->isRecording());
        QCOMPARE(recorder->chip()->text(), before.displayName());
        QCOMPARE(rig.model().hotkeyBinding(), before);
        // A refused key must not reach the change callback, as its receiver would take it for the
        // new dictation key.
        QVERIFY(rig.hotkeys.isEmpty());
        // A free chord is taken.
        recorder->chip()->click();
        QTest::keyClick(recorder, Qt::Key_J, Qt::ControlModifier | Qt::MetaModifier);
        // Exactly one callback for the accepted chord, and the model holds the same binding that
        // was passed on.
        QTRY_COMPARE(rig.hotkeys.size(), 1);
        QCOMPARE(rig.model().hotkeyBinding(), rig.hotkeys.first());
    }

    void choosingALanguageCallsItsCallbackOnce()
    {
        OnboardingRig rig;
        rig.mic = true;
        grantMicrophone();
        toSetup(rig);
        walkTo(rig, SetupStep::languages);
        auto *picker = rig.view->findChild<QComboBox *>(u"uiLanguagePicker"_s);
        QCOMPARE(picker->count(), 10);
        // Choosing the language that is already set counts as no change, so no callback may
        // follow.
        picker->activated(picker->currentIndex());
        QVERIFY(rig.languages.isEmpty());
        const int german = picker->findData(u"de"_s);
        // Setting the index from code does not make Qt emit activated(), which stands for a choice
        // by the user, so the test emits it itself.
        picker->setCurrentIndex(german);
        picker->activated(german);
        // The list holds each call in order, so one entry proves that the two signals together led
        // to one callback.
        QCOMPARE(rig.languages, QList<AppLanguage> {AppLanguage::De});
    }
};

MURMELA_TEST_MAIN(TestOnboardingSetup)
#include "tst_onboardingsetup.moc"
