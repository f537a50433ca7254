#include <QtTest>

#include "account/AuthTokenStorage.h"
#include "app/AppDelegate.h"
#include "app/account/AccountSessionProvider.h"
#include "foundation/config/ConfigStore.h"
#include "self/window/SelfWindowHooks.h"
#include "support/DBusSession.h"
#include "support/FakeTokens.h"
#include "support/SecretServiceDaemon.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using Backend = AuthTokenStorage::Backend;

// The one session provider of the application's windows asked before the Secret Service has
// handed over the stored tokens: it answers with them once read, not with "signed out". The
// keyring (a real gnome-keyring-daemon on a private bus) answers only on the event loop, so the
// first ask always comes before the read.
class TestAccountSessionProvider : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_bus = std::make_unique<test::DBusSession>();
        QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
        m_keyring = std::make_unique<test::SecretServiceDaemon>();
        QVERIFY2(m_keyring->isValid(), qPrintable(m_keyring->errorString()));
        QCOMPARE(AuthTokenStorage::detectBackend(), Backend::SecretService);
    }

    void cleanupTestCase()
    {
        m_keyring.reset();
        m_bus.reset();
    }

    void askedBeforeTheTokensAreReadAnswersOnceRead_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    void askedBeforeTheTokensAreReadAnswersOnceRead()
    {
        QFETCH(bool, stored);
        const AuthTokenStorage storage(Backend::SecretService);
        const QString access = test::fakeAccessToken(3600);
        if (stored)
            storage.save({access, QStringLiteral("refresh-1"), QStringLiteral("a@b.c")});
        else
            storage.clear();
        // Keyring jobs run in order: once this read has answered, the write above has landed.
        test::runTask(AuthTokenStorage::readKeychain(QStringLiteral("settle")));

        AppDelegate delegate({});
        const auto provider = accountSessionProvider<SelfSession>(delegate);
        QVERIFY(!delegate.authStore().isRestored());
        const std::optional<SelfSession> session = test::runTask(provider());
        QVERIFY(delegate.authStore().isRestored());
        QCOMPARE(session.has_value(), stored);
        if (stored) {
            QCOMPARE(session->token, access);
            QCOMPARE(session->baseURL, delegate.configStore().config().apiBaseURL);
        }
    }

private:
    test::TempHome m_home;
    std::unique_ptr<test::DBusSession> m_bus;
    std::unique_ptr<test::SecretServiceDaemon> m_keyring;
};

MURMELA_TEST_MAIN(TestAccountSessionProvider)
#include "tst_accountsessionprovider.moc"
