/*
 * Checks LaunchAtLogin against a fake login-item service by comparing the stored preference, the
 * calls the service receives and the logged text. init() gives each test and each data row a fresh
 * home and a new fake, which setService() installs; cleanup() takes the fake out again before the
 * home goes. The tests set the fake's status, call setEnabled() or syncFromSystem(), then read
 * isEnabled() and the fake's counters. LaunchAtLogin is used through static calls, so the
 * installed service would otherwise carry over from one test to the next.
 */
#include <QtTest>

#include "base/Error.h"
#include "base/UserDefaults.h"
#include "foundation/LaunchAtLogin.h"
#include "platform/LoginItemService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::LaunchAtLogin;
using murmela::LoginItemService;
using Status = LoginItemService::Status;

namespace {

// A login-item list that records what it was asked and can be made to fail.
class FakeLoginItems final : public LoginItemService
{
public:
    Status current = Status::notRegistered;
    // Makes registerApp() and unregisterApp() throw after counting the call but before changing
    // current, so a refused attempt shows in the counters and leaves the status as it was.
    bool fails = false;
    int registrations = 0;
    int unregistrations = 0;

    Status status() const override { return current; }
    void registerApp() override
    {
        ++registrations;
        if (fails)
            throw murmela::Error(QStringLiteral("LaunchAtLogin"), 1, QStringLiteral("the session refused"));
        current = Status::enabled;
    }
    void unregisterApp() override
    {
        ++unregistrations;
        if (fails)
            throw murmela::Error(QStringLiteral("LaunchAtLogin"), 2, QStringLiteral("the session refused"));
        current = Status::notRegistered;
    }
};

} // namespace

class TestLaunchAtLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<murmela::test::TempHome> m_home;
    // Shared with LaunchAtLogin, so a test can steer the fake and read its counters while it is
    // installed.
    std::shared_ptr<FakeLoginItems> m_items;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_items = std::make_shared<FakeLoginItems>();
        LaunchAtLogin::setService(m_items);
    }

    void cleanup()
    {
        LaunchAtLogin::setService(nullptr);
        m_home.reset();
    }

    void switchRegistersOnlyWhatIsMissing_data()
    {
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<int>("registrations");
        QTest::addColumn<int>("unregistrations");
        QTest::newRow("on, already enabled") << Status::enabled << true << 0 << 0;
        QTest::newRow("on, not registered") << Status::notRegistered << true << 1 << 0;
        // Pending approval counts as not enabled in both directions: switching on registers once,
        // and switching off makes no unregister call.
        QTest::newRow("on, requires approval") << Status::requiresApproval << true << 1 << 0;
        QTest::newRow("off, enabled") << Status::enabled << false << 0 << 1;
        QTest::newRow("off, requires approval") << Status::requiresApproval << false << 0 << 0;
        QTest::newRow("off, not registered") << Status::notRegistered << false << 0 << 0;
    }

    void switchRegistersOnlyWhatIsMissing()
    {
        QFETCH(Status, status);
        QFETCH(bool, wanted);
        QFETCH(int, registrations);
        QFETCH(int, unregistrations);
        m_items->current = status;
        LaunchAtLogin::setEnabled(wanted);
        QCOMPARE(LaunchAtLogin::isEnabled(), wanted);
        // The key is spelled out here instead of using preferenceKey, so a change of the stored
        // key shows up as a failure.
        QCOMPARE(murmela::UserDefaults::shared().value(QStringLiteral("murmela.launchAtLogin")).toBool(), wanted);
        QCOMPARE(m_items->registrations, registrations);
        QCOMPARE(m_items->unregistrations, unregistrations);
        QVERIFY(!murmela::test::loggedText().contains(QStringLiteral("Launch at login")));
    }

    void failureIsLoggedAndTheWishKept()
    {
        m_items->fails = true;
        // The fake throws, yet the error must not leave setEnabled(): it ends up in the log, and
        // the preference stays on although the status is still notRegistered.
        LaunchAtLogin::setEnabled(true);
        QVERIFY(LaunchAtLogin::isEnabled());
        QVERIFY(murmela::test::loggedText().contains(QStringLiteral("[ERROR] Launch at login: the session refused\n")));

        // Showing the settings again retries while the wish is on.
        m_items->fails = false;
        LaunchAtLogin::syncFromSystem();
        // The refused attempt counts too, so one call from setEnabled() and one from the retry
        // make 2.
        QCOMPARE(m_items->registrations, 2);
        QCOMPARE(m_items->current, Status::enabled);
    }

    void syncTakesTheSystemStateIn_data()
    {
        QTest::addColumn<bool>("preference");
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("preferenceAfter");
        QTest::addColumn<int>("registrations");
        // The system wins over a preference that is off: it turns on to match, and nothing needs
        // registering.
        QTest::newRow("enabled in the system") << false << Status::enabled << true << 0;
        QTest::newRow("wish on, not registered") << true << Status::notRegistered << true << 1;
        QTest::newRow("wish on, not found") << true << Status::notFound << true << 1;
        QTest::newRow("wish off, not registered") << false << Status::notRegistered << false << 0;
    }

    void syncTakesTheSystemStateIn()
    {
        QFETCH(bool, preference);
        QFETCH(Status, status);
        QFETCH(bool, preferenceAfter);
        QFETCH(int, registrations);
        murmela::UserDefaults::shared().setValue(LaunchAtLogin::preferenceKey, preference);
        m_items->current = status;
        LaunchAtLogin::syncFromSystem();
        QCOMPARE(LaunchAtLogin::isEnabled(), preferenceAfter);
        QCOMPARE(m_items->registrations, registrations);
        // Taking the state in makes no unregister call in these rows, not even with the wish off.
        QCOMPARE(m_items->unregistrations, 0);
    }

    void keepsThePreferenceWithoutAService()
    {
        LaunchAtLogin::setService(nullptr);
        QVERIFY(!LaunchAtLogin::isEnabled());
        LaunchAtLogin::setEnabled(true);
        LaunchAtLogin::syncFromSystem();
        QVERIFY(LaunchAtLogin::isEnabled());
        // The fake is still alive in m_items but no longer installed, so a count of 0 shows that
        // setService(nullptr) really detached it.
        QCOMPARE(m_items->registrations, 0);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestLaunchAtLogin)
#include "tst_launchatlogin.moc"
