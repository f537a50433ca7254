#include <QtTest>

#include "base/UserDefaults.h"
#include "dictation/audio/AudioPlatform.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "support/AudioSignals.h"
#include "support/FakeAudio.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

// The permission memory over facts the test sets: accessibility through the installed check, the
// microphone through a fake sound server that answers or not.
class TestPermissionMemory : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TempHome> m_home;
    std::shared_ptr<test::FakeAudioInputDevices> m_devices;
    std::shared_ptr<test::FakeAudioCapture> m_capture;
    bool m_trusted = false;

    void grantMicrophone()
    {
        m_capture->feedOnStart = test::tone(m_capture->format, 440.0, 0.05);
        std::optional<bool> answer;
        MicrophonePermission::ensureAccess([&](bool granted) { answer = granted; });
        QTRY_VERIFY(answer.has_value());
        QVERIFY(MicrophonePermission::isAuthorized());
    }

    struct Answers
    {
        bool mic, ax, eventTap, guide;
        bool operator==(const Answers &) const = default;
    };
    static Answers answers()
    {
        return {PermissionsStore::needsMicRetoggle(), PermissionsStore::needsAccessibilityRetoggle(),
            PermissionsStore::needsEventTapRetoggle(), PermissionsStore::shouldShowAdhocPermissionGuide()};
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        m_devices = std::make_shared<test::FakeAudioInputDevices>();
        m_devices->setInputs({{u"usb-mic"_s, u"USB Microphone"_s}});
        m_capture = std::make_shared<test::FakeAudioCapture>();
        AudioPlatform::install(m_devices, m_capture, nullptr);
        MicrophonePermission::reset();
        m_trusted = false;
        PermissionsStore::setAccessibilityTrustedCheck([this] { return m_trusted; });
    }
    void cleanup()
    {
        PermissionsStore::setAccessibilityTrustedCheck({});
        MicrophonePermission::reset();
        AudioPlatform::uninstall();
        m_home.reset();
    }

    void aFirstRunNeedsNothingAgain() { QCOMPARE(answers(), (Answers {false, false, false, false})); }

    // After onboarding a missing accessibility asks to grant it again; the microphone's failure
    // to open is no lost grant, and no Linux build is ad hoc: no guide, no event-tap answer.
    void afterOnboardingAMissingAccessibilityNeedsAGrant()
    {
        UserDefaults::shared().setValue(PermissionsStore::onboardingCompletedKey, true);
        QCOMPARE(answers(), (Answers {false, true, false, false}));
        PermissionsStore::dismissAdhocPermissionGuide();
        QCOMPARE(answers(), (Answers {false, false, false, false}));
    }

    // Seen once, both grants bind this build and clear a dismissal; losing accessibility later
    // then asks again.
    void bothGrantsRebindAndClearTheDismissal()
    {
        PermissionsStore::dismissAdhocPermissionGuide();
        grantMicrophone();
        m_trusted = true;
        PermissionsStore::recordCurrentState();
        UserDefaults &defaults = UserDefaults::shared();
        QVERIFY(defaults.boolValue(PermissionsStore::micEverGrantedKey));
        QVERIFY(defaults.boolValue(PermissionsStore::axEverGrantedKey));
        QCOMPARE(
            defaults.stringValue(PermissionsStore::boundExecutableHashKey), PermissionsStore::runningBuildIdentity());
        QVERIFY(!defaults.contains(PermissionsStore::dismissedAdhocGuideHashKey));
        m_trusted = false;
        PermissionsStore::recordCurrentState();
        QVERIFY(defaults.boolValue(PermissionsStore::axEverGrantedKey));
        QCOMPARE(answers(), (Answers {false, true, false, false}));
    }

    // A dismissal holds for the build it was made on only.
    void aDismissalIsForOneBuild()
    {
        UserDefaults::shared().setValue(PermissionsStore::axEverGrantedKey, true);
        UserDefaults::shared().setValue(PermissionsStore::dismissedAdhocGuideHashKey, u"another-build"_s);
        QVERIFY(PermissionsStore::needsAccessibilityRetoggle());
    }
};

MURMELA_TEST_MAIN(TestPermissionMemory)
#include "tst_permissionmemory.moc"
