/*
 * Puts unlock tokens through save, load, delete and the in-memory known() lookup, and counts the
 * items in the secret service to tell a stored token from one merely remembered. Qt Test runs the
 * slots in declaration order, and they share one bus and one keyring daemon: the first case starts
 * the daemon, the second stops it, and the third takes over the freed service name. Moving a case
 * therefore changes which service the others meet.
 */
#include <QtTest>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "mind/library/MindNotebookKeychain.h"
#include "support/DBusSession.h"
#include "support/SecretServiceDaemon.h"
#include "support/TempHome.h"
#include "support/UnhelpfulSecretService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::MindNotebookKeychain;
using murmela::MindQtKeychainBackend;
using murmela::test::runTask;

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");

} // namespace

// The unlock tokens through the real QtKeychain backend on one private session bus (the client
// binds to the first bus it sees), whose Secret Service is first a real gnome-keyring-daemon,
// then absent, then refusing. No case may crash; without a store the token is simply not there, so
// the lock gate asks for the password again.
class TestMindNotebookSecrets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_bus = std::make_unique<murmela::test::DBusSession>();
        QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
    }

    void cleanupTestCase()
    {
        // The daemon is stopped before the bus its service name lives on.
        m_keyring.reset();
        m_bus.reset();
    }

    void realSecretServiceKeepsTheToken()
    {
        m_keyring = std::make_unique<murmela::test::SecretServiceDaemon>();
        QVERIFY2(m_keyring->isValid(), qPrintable(m_keyring->errorString()));
        const QString id = QStringLiteral("nb-real");
        {
            // The scope ends the first keychain, so nothing it remembers can reach the second one
            // below.
            MindQtKeychainBackend backend;
            MindNotebookKeychain keychain(&backend);
            runTask(keychain.saveUnlockToken(id, QStringLiteral("unlock-token-1")));
            QCOMPARE(keychain.known(id), std::optional(QStringLiteral("unlock-token-1")));
            // Asks the service itself; known() alone would also pass for a token held only in
            // memory.
            QCOMPARE(itemsOf(id), 1);
        }
        // A new run reads it back from the keyring, not from memory.
        MindQtKeychainBackend backend;
        MindNotebookKeychain keychain(&backend);
        // known() does not query the service: the item exists at this point, yet a fresh keychain
        // has no answer until a load.
        QCOMPARE(keychain.known(id), std::nullopt);
        QCOMPARE(runTask(keychain.loadUnlockToken(id)), std::optional(QStringLiteral("unlock-token-1")));
        runTask(keychain.deleteUnlockToken(id));
        QCOMPARE(itemsOf(id), 0);
        QCOMPARE(runTask(keychain.loadUnlockToken(id)), std::nullopt);
    }

    void withoutSecretServiceTheTokenIsAbsent()
    {
        m_keyring.reset();
        // The name leaves the bus some time after the daemon stops, so this polls; going on at
        // once could still reach the old daemon.
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kSecrets).value());
        expectNothingKept(QStringLiteral("nb-none"));
    }

    void refusingSecretServiceKeepsNothing()
    {
        murmela::test::UnhelpfulSecretService refusing;
        QDBusConnection service = m_bus->connect(QStringLiteral("refusing-secrets"));
        // With SubPath, the one object registered at the root also answers calls to the paths
        // below it.
        QVERIFY(service.registerVirtualObject(QStringLiteral("/"), &refusing, QDBusConnection::SubPath));
        // Fails while another owner holds the name, so the previous case must have stopped the
        // daemon.
        QVERIFY(service.registerService(kSecrets));
        expectNothingKept(QStringLiteral("nb-refused"));
        service.unregisterObject(QStringLiteral("/"));
        QVERIFY(service.unregisterService(kSecrets));
    }

private:
    // Both attributes must match what the backend writes. A mismatch would count 0 and let the
    // check after deletion pass for nothing; the earlier check for exactly 1 rules that out.
    static int itemsOf(const QString &notebookID)
    {
        return murmela::test::SecretServiceDaemon::countItems(
            {{QStringLiteral("server"), QLatin1String(MindNotebookKeychain::kService)},
                {QStringLiteral("user"), MindNotebookKeychain::account(notebookID)}});
    }

    static void expectNothingKept(const QString &id)
    {
        MindQtKeychainBackend backend;
        MindNotebookKeychain keychain(&backend);
        runTask(keychain.saveUnlockToken(id, QStringLiteral("unlock-token")));
        // A save that reached no store must not leave the token in memory either.
        QCOMPARE(keychain.known(id), std::nullopt);
        QCOMPARE(runTask(keychain.loadUnlockToken(id)), std::nullopt);
        runTask(keychain.deleteUnlockToken(id));
        QCOMPARE(keychain.known(id), std::nullopt);
    }

    murmela::test::TempHome m_home;
    std::unique_ptr<murmela::test::DBusSession> m_bus;
    std::unique_ptr<murmela::test::SecretServiceDaemon> m_keyring;
};

MURMELA_TEST_GUILESS_MAIN(TestMindNotebookSecrets)
#include "tst_mindnotebooksecrets.moc"
