#include <QtTest>

#include "base/UserDefaults.h"
#include "dictation/audio/MicrophonePermission.h"
#include "dictation/audio/PermissionsStore.h"
#include "support/FakeMicrophone.h"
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
    std::unique_ptr<test::FakeMicrophone> m_microphone;
    bool m_trusted = false;

    void grantMicrophone() { QVERIFY(m_microphone->grant()); }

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
        m_microphone = std::make_unique<test::FakeMicrophone>();
        m_trusted = false;
        PermissionsStore::setAccessibilityTrustedCheck([this] { return m_trusted; });
    }
    void cleanup()
    {
        PermissionsStore::setAccessibilityTrustedCheck({});
        m_microphone.reset();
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
