#include <QLabel>
#include <QProcess>
#include <QtTest>

#include "OnboardingRig.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophoneDevices.h"
#include "dictation/audio/MicrophonePermission.h"
#include "platform/linux/DesktopSoundSettings.h"
#include "platform/linux/PulseAudioCapture.h"
#include "platform/linux/QtAudioInput.h"
#include "support/PulseAudioServer.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using test::OnboardingRig;

// The microphone step against a real sound server of its own: its virtual microphone plays a
// tone, which the step hears; with every source gone, the step says no microphone is there.
class TestOnboardingMicrophone : public QObject
{
    Q_OBJECT

private:
    test::TempHome m_home;
    test::PulseAudioServer m_server;

    static bool pactl(const QStringList &arguments)
    {
        QProcess process;
        process.start(u"pactl"_s, arguments);
        return process.waitForFinished(10000) && process.exitCode() == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = m_server.start();
        QVERIFY2(failure.isEmpty(), qPrintable(u"the PulseAudio server could not start: "_s + failure));
        AudioPlatform::install(std::make_shared<QtAudioInputDevices>(), std::make_shared<PulseAudioCapture>(),
            std::make_shared<DesktopSoundSettings>());
        m_server.playTone(440.0);
        QTRY_VERIFY_WITH_TIMEOUT(!MicrophoneDevices::list().isEmpty(), 10000);
        std::optional<bool> granted;
        MicrophonePermission::ensureAccess([&granted](bool answer) { granted = answer; });
        QTRY_VERIFY_WITH_TIMEOUT(granted.has_value(), 15000);
        QVERIFY(*granted);
    }

    void cleanupTestCase()
    {
        m_server.stopTone();
        AudioPlatform::uninstall();
    }

    void theVirtualMicrophoneIsHeard()
    {
        OnboardingRig rig;
        rig.mic = true;
        rig.open();
        rig.model().skipToSetup();
        rig.model().selectMicrophone(test::PulseAudioServer::sourceName);
        auto *hearing = rig.view->findChild<QLabel *>(u"hearingYou"_s);
        QVERIFY(hearing);
        QTRY_VERIFY_WITH_TIMEOUT(rig.model().micMonitor().level() > 0.15f, 10000);
        QTRY_VERIFY(!hearing->isHidden());
        QVERIFY(rig.shown("onboardingForward")->isEnabled());
        rig.view->hide();
        QVERIFY(!rig.model().micMonitor().isRunning());
    }

    // Last: it takes the server's sources away.
    void withoutASourceTheStepSaysSo()
    {
        // Nothing writes into the microphone's pipe once it is gone. The sink's monitor counts as
        // a source too: the sinks go with the microphone.
        m_server.stopTone();
        QVERIFY(pactl({u"unload-module"_s, u"module-always-sink"_s}));
        QVERIFY(pactl({u"unload-module"_s, u"module-null-sink"_s}));
        QVERIFY(pactl({u"unload-module"_s, u"module-pipe-source"_s}));
        QTRY_VERIFY_WITH_TIMEOUT(MicrophoneDevices::list().isEmpty(), 10000);
        OnboardingRig rig;
        rig.mic = true;
        rig.open();
        rig.model().skipToSetup();
        QTRY_VERIFY(!rig.view->findChild<QWidget *>(u"micErrorNoDevice"_s)->isHidden());
        QVERIFY(!rig.shown("onboardingForward")->isEnabled());
    }
};

MURMELA_TEST_MAIN(TestOnboardingMicrophone)
#include "tst_onboardingmicrophone.moc"
