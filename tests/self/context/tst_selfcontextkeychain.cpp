#include <QtTest>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "mind/FakeSecretBackend.h"
#include "mind/library/MindNotebookKeychain.h"
#include "self/context/SelfContextKeychain.h"
#include "support/DBusSession.h"
#include "support/SecretServiceDaemon.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::MindQtKeychainBackend;
using murmela::SelfContextKeychain;
using murmela::test::runTask;

namespace {

const QString kSlack = QString::fromLatin1(SelfContextKeychain::kSlackAccount);
const QString kGitHub = QString::fromLatin1(SelfContextKeychain::kGitHubAccount);

int keychainItems(const QString &account)
{
    return murmela::test::SecretServiceDaemon::countItems(
        {{QStringLiteral("server"), QLatin1String(SelfContextKeychain::kService)}, {QStringLiteral("user"), account}});
}

} // namespace

// The integration tokens in a real gnome-keyring-daemon on a private bus, then without any
// Secret Service; a keyring that fails a write is a fake in memory.
class TestSelfContextKeychain : public QObject
{
    Q_OBJECT

    murmela::test::TempHome m_home;
    std::unique_ptr<murmela::test::DBusSession> m_bus;
    std::unique_ptr<murmela::test::SecretServiceDaemon> m_keyring;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_bus = std::make_unique<murmela::test::DBusSession>();
        QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
        m_keyring = std::make_unique<murmela::test::SecretServiceDaemon>();
        QVERIFY2(m_keyring->isValid(), qPrintable(m_keyring->errorString()));
    }

    void cleanupTestCase()
    {
        m_keyring.reset();
        m_bus.reset();
    }

    void twoSavesLeaveOneItemWithTheSecond()
    {
        MindQtKeychainBackend backend;
        SelfContextKeychain keychain(&backend);
        QVERIFY(runTask(keychain.save(QStringLiteral("xoxb-first"), kSlack)));
        QVERIFY(runTask(keychain.save(QStringLiteral("xoxb-second"), kSlack)));
        QCOMPARE(keychainItems(kSlack), 1);
        QCOMPARE(runTask(keychain.load(kSlack)), std::optional(QStringLiteral("xoxb-second")));
    }

    void nonAsciiAndAccountsApart()
    {
        MindQtKeychainBackend backend;
        SelfContextKeychain keychain(&backend);
        const QString token = QStringLiteral("ghp_\u00E9\u4E2D\U0001F511 ");
        QVERIFY(runTask(keychain.save(token, kGitHub)));
        QVERIFY(runTask(keychain.save(QStringLiteral("xoxb-kept"), kSlack)));
        QCOMPARE(runTask(keychain.load(kGitHub)), std::optional(token));
        runTask(keychain.remove(kGitHub));
        QCOMPARE(runTask(keychain.load(kGitHub)), std::nullopt);
        QCOMPARE(keychainItems(kGitHub), 0);
        QCOMPARE(runTask(keychain.load(kSlack)), std::optional(QStringLiteral("xoxb-kept")));
        // Removing what is not there is nothing.
        runTask(keychain.remove(kGitHub));
        QCOMPARE(runTask(keychain.load(QStringLiteral("never_saved"))), std::nullopt);
    }

    // A write over the item: a keyring that refuses the new one keeps the old.
    void aFailedWriteKeepsTheOldToken()
    {
        murmela::test::FakeSecretBackend backend;
        SelfContextKeychain keychain(&backend);
        QVERIFY(runTask(keychain.save(QStringLiteral("xoxb-working"), kSlack)));
        backend.answering = false;
        QVERIFY(!runTask(keychain.save(QStringLiteral("xoxb-new"), kSlack)));
        backend.answering = true;
        QCOMPARE(runTask(keychain.load(kSlack)), std::optional(QStringLiteral("xoxb-working")));
    }

    // Last: the keyring goes away.
    void withoutSecretServiceNothingIsKept()
    {
        m_keyring.reset();
        QTRY_VERIFY(!QDBusConnection::sessionBus()
                         .interface()
                         ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
                         .value());
        MindQtKeychainBackend backend;
        SelfContextKeychain keychain(&backend);
        QVERIFY(!runTask(keychain.save(QStringLiteral("xoxb-lost"), kSlack)));
        QCOMPARE(runTask(keychain.load(kSlack)), std::nullopt);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestSelfContextKeychain)
#include "tst_selfcontextkeychain.moc"
