/*
 * Puts AuthTokenStorage in front of a Secret Service that owns the bus name but either refuses
 * requests or leaves them unanswered. A save returns before its outcome is known, so the test
 * polls the token file until the expected record appears. Bus, service object and temporary home
 * are shared by both rows; the answers flag switches the behaviour between them.
 */
#include <QtTest>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include "account/AuthTokenStorage.h"
#include "support/DBusSession.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/UnhelpfulSecretService.h"
#include "support/TestMain.h"

using murmela::AuthTokenStorage;
using murmela::StoredAuthTokens;
using Backend = murmela::AuthTokenStorage::Backend;

// The token storage against a Secret Service that does not store: the tokens go to the private
// file and the log says so once. The bus lives for the whole program (the client binds to the
// first session bus it sees).
class TestSecretServiceFallback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_bus = std::make_unique<murmela::test::DBusSession>();
        QVERIFY2(m_bus->isValid(), qPrintable(m_bus->errorString()));
        m_service = m_bus->connect(QStringLiteral("unhelpful-secrets"));
        // The object is registered before the well-known name is claimed, so a client that sees
        // the name already finds something behind it. SubPath sends calls for all paths below the
        // root to the same object.
        QVERIFY(m_service.registerVirtualObject(QStringLiteral("/"), &m_secrets, QDBusConnection::SubPath));
        QVERIFY(m_service.registerService(QStringLiteral("org.freedesktop.secrets")));
        // Detection goes by the presence of the service and not by whether it can store, which is
        // why a fallback at save time is needed.
        QCOMPARE(AuthTokenStorage::detectBackend(), Backend::SecretService);
        // The row without answers has to run into this limit; half a second leaves ample room
        // within the 10 seconds the test polls for the file.
        AuthTokenStorage::setSecretServiceTimeout(std::chrono::milliseconds(500));
    }

    void cleanupTestCase()
    {
        // Taken off the bus while the bus still runs; resetting it first would leave nothing to
        // unregister from.
        m_service.unregisterObject(QStringLiteral("/"));
        m_service.unregisterService(QStringLiteral("org.freedesktop.secrets"));
        m_bus.reset();
    }

    // Refusing first: a write that never ends keeps the ones behind it waiting.
    void tokensGoToTheFileWhenTheServiceDoesNotStore_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("refused") << true;
        QTest::newRow("never answered") << false;
    }

    void tokensGoToTheFileWhenTheServiceDoesNotStore()
    {
        QFETCH(bool, answers);
        m_secrets.answers = answers;
        // The home is shared by both rows, so the file of the previous one is removed first.
        AuthTokenStorage::deleteFile();
        const AuthTokenStorage storage(Backend::SecretService);
        const StoredAuthTokens first {QStringLiteral("access-1"), QStringLiteral("refresh-1"), std::nullopt};
        storage.save(first);
        QTRY_COMPARE_WITH_TIMEOUT(AuthTokenStorage::readFile(), std::optional(first), 10000);
        // Mode 0600. On Unix, Qt reports the rights of the owner under the Owner flags and, for
        // the current user's own file, under the User flags too.
        QCOMPARE(QFileInfo(AuthTokenStorage::filePath()).permissions(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        const StoredAuthTokens second {QStringLiteral("access-2"), QStringLiteral("refresh-2"), std::nullopt};
        storage.save(second);
        QTRY_COMPARE_WITH_TIMEOUT(AuthTokenStorage::readFile(), std::optional(second), 10000);
        const QString log = murmela::test::loggedText();
        // Two saves fell back, yet the warning stands once; the token values must not appear in
        // the log.
        QCOMPARE(log.count(QLatin1String("the Secret Service did not store the sign-in")), 1);
        QVERIFY(!log.contains(QLatin1String("access-")));
    }

private:
    murmela::test::TempHome m_home;
    std::unique_ptr<murmela::test::DBusSession> m_bus;
    // QDBusConnection has no default constructor; the empty name gives an unconnected placeholder
    // until initTestCase assigns the real one.
    QDBusConnection m_service {QString()};
    murmela::test::UnhelpfulSecretService m_secrets;
};

MURMELA_TEST_GUILESS_MAIN(TestSecretServiceFallback)
#include "tst_secretservicefallback.moc"
