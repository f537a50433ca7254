#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include "account/AuthStore.h"
#include "account/JWTHelper.h"
#include "account/UrlError.h"
#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "storage/LocalDatabase.h"
#include "support/DBusSession.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::AuthError;
using murmela::AuthStore;
using murmela::AuthTokenStorage;
using murmela::LocalDatabase;
using murmela::NotificationCenter;
using murmela::StoredAuthTokens;
using murmela::UrlError;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::RecordedRequest;
using murmela::test::runTask;

namespace {

QString token(qint64 secondsAhead, const QByteArray &subject = "u1")
{
    return murmela::test::fakeAccessToken(secondsAhead, subject);
}

FakeResponse tokens(const QString &access, const std::optional<QString> &refresh)
{
    QJsonObject body {{QStringLiteral("access_token"), access}};
    if (refresh)
        body.insert(QStringLiteral("refresh_token"), *refresh);
    return FakeResponse::json(200, body);
}

QString t(const char16_t *key)
{
    return murmela::AppLanguageStore::shared().t(QStringView(key));
}

int postsOf(const QSignalSpy &spy, const char *name)
{
    int count = 0;
    for (const QList<QVariant> &post : spy)
        count += post.at(0).toString() == QLatin1String(name) ? 1 : 0;
    return count;
}

} // namespace

class TestAuthStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // No Secret Service on this bus: the file store is used and the machine's keyring is never asked.
        QVERIFY2(m_bus.isValid(), qPrintable(m_bus.errorString()));
    }

    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>(m_home->filePath(QStringLiteral(".murmela"))));
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
        m_service->addRoute("GET", QStringLiteral("/v1/auth/me"),
            FakeResponse::json(200,
                QJsonObject {{QStringLiteral("email"), QStringLiteral("real@x.org")},
                    {QStringLiteral("name"), QStringLiteral("Ann")}}));
    }

    void cleanup()
    {
        QCoreApplication::processEvents();
        m_service.reset();
        LocalDatabase::replaceShared(nullptr);
        m_home.reset();
    }

    void signIn()
    {
        LocalDatabase::shared().claimInsightsOwner(QStringLiteral("old@x.org"));
        LocalDatabase::shared().insertInsightsEvent(1000, 3, 3, {}, {}, {}, {}, QStringLiteral("local"));
        const QString access = token(3600);
        m_service->addRoute("POST", QStringLiteral("/v1/auth/login"), tokens(access, QStringLiteral("r1")));
        QSignalSpy posts(&NotificationCenter::shared(), &NotificationCenter::posted);

        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        runTask(store.login(m_base, QStringLiteral("Me@X.org"), QStringLiteral("pw")));

        const RecordedRequest login = m_service->requests("POST", QStringLiteral("/v1/auth/login")).value(0);
        QCOMPARE(login.jsonBody(),
            (QJsonObject {{QStringLiteral("email"), QStringLiteral("Me@X.org")},
                {QStringLiteral("password"), QStringLiteral("pw")}}));
        QCOMPARE(login.header("content-type"), QByteArray("application/json"));
        QVERIFY(login.header("authorization").isEmpty());
        QCOMPARE(m_service->requests("GET", QStringLiteral("/v1/auth/me")).value(0).header("authorization"),
            "Bearer " + access.toUtf8());

        QVERIFY(store.isLoggedIn());
        QVERIFY(store.canUseCloud());
        QCOMPARE(store.email(), std::optional(QStringLiteral("real@x.org")));
        QCOMPARE(store.displayName(), std::optional(QStringLiteral("Ann")));
        QCOMPARE(store.syncAccount(), QStringLiteral("real@x.org"));
        QCOMPARE(AuthTokenStorage::readFile(),
            std::optional(StoredAuthTokens {access, QStringLiteral("r1"), QStringLiteral("Me@X.org")}));
        // Another account's insight events go when a new account signs in.
        QVERIFY(LocalDatabase::shared().insightsEvents(10).isEmpty());
        QTRY_VERIFY(postsOf(posts, AuthStore::kAuthChanged) >= 1);
        QVERIFY(postsOf(posts, AuthStore::kMainWindowRefresh) >= 1);
        const QString log = murmela::test::loggedText();
        QVERIFY(log.contains(QLatin1String("Auth: cloud login OK")));
        QVERIFY(!log.contains(QLatin1String("Me@X.org"), Qt::CaseInsensitive));
        QVERIFY(!log.contains(access));
        QVERIFY(!log.contains(QLatin1String("\"pw\"")));
    }

    void registration()
    {
        m_service->addRoute("POST", QStringLiteral("/v1/auth/register"), tokens(token(3600), QStringLiteral("r1")));
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        runTask(store.registerAccount(m_base, QStringLiteral("n@x.org"), QStringLiteral("pw"), QStringLiteral("Ann")));
        QCOMPARE(m_service->requests("POST", QStringLiteral("/v1/auth/register")).value(0).jsonBody(),
            (QJsonObject {{QStringLiteral("email"), QStringLiteral("n@x.org")},
                {QStringLiteral("password"), QStringLiteral("pw")}, {QStringLiteral("name"), QStringLiteral("Ann")}}));
        QVERIFY(store.isLoggedIn());
    }

    void signInFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");

        // Our own sentences, whatever the service says: its words may be anything.
        const QString hostile = QStringLiteral("\u202Egnorw\a\x1b[2J\n").repeated(10000);
        QTest::newRow("invalid credentials")
            << 401 << QByteArray(R"({"error":"Invalid credentials"})") << t(u"login.invalidCredentials");
        QTest::newRow("email taken") << 409 << QByteArray(R"({"error":"Email taken"})")
                                     << t(u"login.error.accountExists");
        QTest::newRow("plain text") << 401 << QByteArray("nope, not today") << t(u"login.invalidCredentials");
        QTest::newRow("100 KB with overrides and controls")
            << 401 << QJsonDocument(QJsonObject {{QStringLiteral("error"), hostile}}).toJson()
            << t(u"login.invalidCredentials");
        QTest::newRow("empty body") << 401 << QByteArray() << t(u"login.invalidCredentials");
        QTest::newRow("not found") << 404 << QByteArray(R"({"error":"not found"})") << t(u"login.error.noService");
        QTest::newRow("refused input") << 422 << QByteArray(R"({"error":"bad email"})") << t(u"login.error.refused");
        QTest::newRow("too many") << 429 << QByteArray(R"({"error":"slow down"})") << t(u"login.error.tooMany");
        QTest::newRow("not UTF-8") << 500 << QByteArray("\xff\xfe bad") << t(u"login.error.unavailable");
        QTest::newRow("teapot") << 418 << QByteArray("I'm a teapot") << t(u"login.error.failed");
    }

    void signInFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_service->addRoute("POST", QStringLiteral("/v1/auth/login"), FakeResponse::raw(status, body));
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        try {
            runTask(store.login(m_base, QStringLiteral("a@x.org"), QStringLiteral("pw")));
            QFAIL("signed in");
        } catch (const AuthError &error) {
            QCOMPARE(error.kind(), AuthError::Kind::server);
            QCOMPARE(error.message(), message);
        }
        QVERIFY(!store.isLoggedIn());
        QVERIFY(!store.lastError());
        QVERIFY(!QFileInfo::exists(AuthTokenStorage::filePath()));
    }

    void invalidBaseIsInvalidURL()
    {
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        try {
            runTask(store.login(QStringLiteral("not a url"), QStringLiteral("a@x.org"), QStringLiteral("pw")));
            QFAIL("signed in");
        } catch (const AuthError &error) {
            QCOMPARE(error.kind(), AuthError::Kind::invalidURL);
        }
    }

    // A sign-in and its tokens stay with one service: an address that is neither https nor http on
    // this computer is refused before anything is sent, and no token goes to another host.
    void acceptedServices_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << QStringLiteral("https://api.example.org/v1") << true;
        QTest::newRow("http loopback") << QStringLiteral("http://127.0.0.1:8080/v1") << true;
        QTest::newRow("http localhost") << QStringLiteral("http://localhost:8080/v1") << true;
        QTest::newRow("http IPv6 loopback") << QStringLiteral("http://[::1]:8080/v1") << true;
        QTest::newRow("http elsewhere") << QStringLiteral("http://api.example.org/v1") << false;
        QTest::newRow("http private network") << QStringLiteral("http://192.168.1.4/v1") << false;
        QTest::newRow("no scheme") << QStringLiteral("api.example.org/v1") << false;
        QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1/v1") << false;
        QTest::newRow("user info") << QStringLiteral("https://user:password@api.example.org/v1") << false;
        QTest::newRow("query") << QStringLiteral("https://api.example.org/v1?x=1") << false;
        QTest::newRow("fragment") << QStringLiteral("https://api.example.org/v1#frag") << false;
    }

    void acceptedServices()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(AuthStore::isAcceptedService(address), accepted);
    }

    // An address with a query, a fragment or user info sends nothing (the password would go to
    // the query's address), and the window says what to enter.
    void anAddressWithExtrasSendsNothing_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("query and fragment") << QStringLiteral("/sub/path?x=1#frag");
        QTest::newRow("fragment") << QStringLiteral("#frag");
        QTest::newRow("user info") << QString();
    }

    void anAddressWithExtrasSendsNothing()
    {
        QFETCH(QString, suffix);
        m_service->addRoute("POST", QStringLiteral("/v1/auth/login"), tokens(token(3600), QStringLiteral("r1")));
        const QString base = suffix.isEmpty()
            ? QString(m_base).replace(QStringLiteral("http://"), QStringLiteral("http://user:secret@"))
            : m_base + suffix;
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        try {
            runTask(store.login(base, QStringLiteral("a@x.org"), QStringLiteral("pw")));
            QFAIL("signed in");
        } catch (const AuthError &error) {
            QCOMPARE(error.kind(), AuthError::Kind::invalidURL);
            QCOMPARE(error.message(), t(u"login.invalidAddress"));
        }
        QCOMPARE(m_service->requests().size(), 0);
        QVERIFY(!store.isLoggedIn());
    }

    void insecureAddressSendsNothing()
    {
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        try {
            runTask(store.login(
                QStringLiteral("http://api.example.org/v1"), QStringLiteral("a@x.org"), QStringLiteral("pw")));
            QFAIL("signed in");
        } catch (const AuthError &error) {
            QCOMPARE(error.kind(), AuthError::Kind::insecureService);
        }
        QVERIFY(!store.isLoggedIn());
    }

    void tokensStayWithTheServiceThatIssuedThem()
    {
        m_service->addRoute("POST", QStringLiteral("/v1/auth/login"), tokens(token(3600), QStringLiteral("r1")));
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        store.setRestoredService(QStringLiteral("https://api.default.example/v1"));
        QSignalSpy signedIn(&store, &AuthStore::signedInTo);
        runTask(store.login(m_base, QStringLiteral("a@x.org"), QStringLiteral("pw")));
        QCOMPARE(signedIn.size(), 1);
        QCOMPARE(signedIn.first().first().toString(), m_base);
        QCOMPARE(store.service(), m_base);
        QVERIFY(store.servesAt(m_base));
        // The same host on its other port is the same service.
        QVERIFY(store.servesAt(QStringLiteral("http://127.0.0.1:8443/v1")));
        // An expired token would be refreshed: neither it nor the refresh token leaves.
        store.persistTokens(token(-60), QStringLiteral("r1"), std::nullopt);
        const qsizetype asked = m_service->requests().size();
        for (const QString &elsewhere :
            {QStringLiteral("https://api.default.example/v1"), QStringLiteral("http://localhost:1/v1")}) {
            QVERIFY(!store.servesAt(elsewhere));
            QVERIFY(!store.accessTokenFor(elsewhere));
            try {
                runTask(store.validAccessToken(elsewhere));
                QFAIL("a token for another host");
            } catch (const AuthError &error) {
                QCOMPARE(error.kind(), AuthError::Kind::otherService);
            }
        }
        QCOMPARE(m_service->requests().size(), asked);
        QVERIFY(store.isLoggedIn());
    }

    void aRestoredSessionBelongsToTheGivenService()
    {
        AuthTokenStorage::saveToFile({token(3600), QStringLiteral("r1"), QStringLiteral("a@x.org")});
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        store.setRestoredService(m_base);
        runTask(store.restored());
        QCOMPARE(runTask(store.validAccessToken(m_base)).isEmpty(), false);
        QVERIFY(!store.servesAt(QStringLiteral("https://api.example.org/v1")));
    }

    void refreshOnExpiry_data()
    {
        QTest::addColumn<bool>("rotates");
        QTest::newRow("new refresh token") << true;
        QTest::newRow("no refresh token in the reply keeps the old") << false;
    }

    void refreshOnExpiry()
    {
        QFETCH(bool, rotates);
        AuthTokenStorage::saveToFile({token(10), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        const QString fresh = token(3600, "u2");
        m_service->addRoute("POST", QStringLiteral("/v1/auth/refresh"),
            tokens(fresh, rotates ? std::optional(QStringLiteral("r2")) : std::nullopt));
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        QVERIFY(store.isLoggedIn());
        QVERIFY(!store.canUseCloud());

        QCOMPARE(runTask(store.validAccessToken(m_base)), fresh);
        const RecordedRequest refresh = m_service->requests("POST", QStringLiteral("/v1/auth/refresh")).value(0);
        QCOMPARE(refresh.jsonBody(), (QJsonObject {{QStringLiteral("refresh_token"), QStringLiteral("r1")}}));
        QVERIFY(refresh.header("authorization").isEmpty());
        const QString kept = rotates ? QStringLiteral("r2") : QStringLiteral("r1");
        QCOMPARE(store.refreshToken(), std::optional(kept));
        QCOMPARE(
            AuthTokenStorage::readFile(), std::optional(StoredAuthTokens {fresh, kept, QStringLiteral("me@x.org")}));
        // A valid token is handed out as it is.
        QCOMPARE(runTask(store.validAccessToken(m_base)), fresh);
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/auth/refresh")), 1);
    }

    void concurrentCallersShareOneRefresh()
    {
        // The service rotates its refresh token and refuses a spent one.
        QString current = QStringLiteral("r1");
        int issued = 0;
        m_service->setHandler("POST", QStringLiteral("/v1/auth/refresh"), [&](const RecordedRequest &request) {
            if (request.jsonBody().value(QLatin1String("refresh_token")).toString() != current)
                return FakeResponse::json(
                    401, QJsonObject {{QStringLiteral("error"), QStringLiteral("Invalid refresh token")}});
            current = QStringLiteral("r%1").arg(++issued + 1);
            return tokens(token(3600, QByteArray::number(issued)), current).withDelay(100);
        });
        AuthTokenStorage::saveToFile({token(-5), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));

        std::vector<QCoro::Task<QString>> callers;
        for (int i = 0; i < 10; ++i)
            callers.push_back(store.validAccessToken(m_base));
        QStringList answers;
        for (auto &caller : callers)
            answers.append(runTask(std::move(caller)));

        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/auth/refresh")), 1);
        QCOMPARE(answers.size(), 10);
        QCOMPARE(answers.count(answers.first()), 10);
        QCOMPARE(answers.first(), store.accessToken().value());
        QCoreApplication::processEvents();
        QVERIFY(store.isLoggedIn());
        QCOMPARE(store.refreshToken(), std::optional(QStringLiteral("r2")));
    }

    void signOutOnlyOnRefusal_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("signsOut");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");

        QTest::newRow("400 invalid refresh token") << 400 << QByteArray(R"({"error":"Invalid refresh token"})") << true
                                                   << int(AuthError::Kind::sessionExpired) << t(u"main.sessionExpired");
        QTest::newRow("401 invalid credentials") << 401 << QByteArray(R"({"error":"invalid credentials"})") << true
                                                 << int(AuthError::Kind::server) << t(u"login.invalidCredentials");
        QTest::newRow("403 service refusal") << 403 << QByteArray(R"({"error":"account disabled"})") << true
                                             << int(AuthError::Kind::server) << t(u"login.error.forbidden");
        QTest::newRow("404 of a mistyped base")
            << 404 << QByteArray(R"({"error":"no route"})") << false << int(AuthError::Kind::server) << QString();
        QTest::newRow("401 proxy page") << 401 << QByteArray("<html>Proxy login</html>") << false
                                        << int(AuthError::Kind::server) << QString();
        QTest::newRow("400 plain text") << 400 << QByteArray("Bad Request") << false << int(AuthError::Kind::server)
                                        << QString();
    }

    void signOutOnlyOnRefusal()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, signsOut);
        QFETCH(int, kind);
        QFETCH(QString, message);

        m_service->addRoute("POST", QStringLiteral("/v1/auth/refresh"),
            FakeResponse::raw(status, body, body.startsWith('{') ? "application/json" : "text/html"));
        AuthTokenStorage::saveToFile({token(-5), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        LocalDatabase::shared().insertInsightsEvent(1000, 3, 3, {}, {}, {}, {}, QStringLiteral("local"));
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        QSignalSpy posts(&NotificationCenter::shared(), &NotificationCenter::posted);

        try {
            runTask(store.validAccessToken(m_base));
            QFAIL("got a token");
        } catch (const AuthError &error) {
            QCOMPARE(int(error.kind()), kind);
            if (!message.isEmpty())
                QCOMPARE(error.message(), message);
        }
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/auth/refresh")), 1);
        if (signsOut) {
            QTRY_VERIFY(!store.isLoggedIn());
            QVERIFY(!store.email());
            QVERIFY(!store.refreshToken());
            QVERIFY(!QFileInfo::exists(AuthTokenStorage::filePath()));
            QVERIFY(LocalDatabase::shared().insightsEvents(10).isEmpty());
            QTRY_VERIFY(postsOf(posts, AuthStore::kAuthChanged) >= 1);
            QVERIFY(postsOf(posts, LocalDatabase::kInsightsDidChange) >= 1);
        } else {
            QCoreApplication::processEvents();
            QVERIFY(store.isLoggedIn());
            QCOMPARE(store.refreshToken(), std::optional(QStringLiteral("r1")));
            QVERIFY(QFileInfo::exists(AuthTokenStorage::filePath()));
            QCOMPARE(LocalDatabase::shared().insightsEvents(10).size(), 1);
            QCOMPARE(postsOf(posts, LocalDatabase::kInsightsDidChange), 0);
        }
    }

    void busyServiceKeepsTheSession()
    {
        m_service->addRoute("POST", QStringLiteral("/v1/auth/refresh"), FakeResponse::raw(503, "busy"));
        AuthTokenStorage::saveToFile({token(-5), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        try {
            runTask(store.refreshSession(m_base));
            QFAIL("refreshed");
        } catch (const UrlError &error) {
            QCOMPARE(error.urlCode(), UrlError::Code::badServerResponse);
        }
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/auth/refresh")), 3);
        QVERIFY(store.isLoggedIn());
        QCOMPARE(store.refreshToken(), std::optional(QStringLiteral("r1")));
    }

    // A refresh the service may have acted on is not sent again by itself: it may have spent the
    // refresh token, and a service that rotates them would refuse the old one and sign out. The
    // session stays with the token it has; the next need of a token asks again.
    void aRefreshTheServiceMayHaveTakenIsSentOnce_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("dropped after the read") << QStringLiteral("drop");
        QTest::newRow("500") << QStringLiteral("500");
        QTest::newRow("504") << QStringLiteral("504");
        QTest::newRow("200 that does not read") << QStringLiteral("unreadable");
    }

    void aRefreshTheServiceMayHaveTakenIsSentOnce()
    {
        QFETCH(QString, answer);
        m_service->addRoute("POST", QStringLiteral("/v1/auth/refresh"),
            answer == QStringLiteral("drop")             ? FakeResponse::hungUp()
                : answer == QStringLiteral("unreadable") ? FakeResponse::raw(200, "<html>signed in</html>", "text/html")
                                                         : FakeResponse::raw(answer.toInt(), "fault"));
        AuthTokenStorage::saveToFile({token(-5), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        bool failed = false;
        try {
            runTask(store.refreshSession(m_base));
        } catch (const AuthError &) {
            QFAIL("taken as the service's refusal");
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(m_service->count("POST", QStringLiteral("/v1/auth/refresh")), 1);
        QCoreApplication::processEvents();
        QVERIFY(store.isLoggedIn());
        QCOMPARE(store.refreshToken(), std::optional(QStringLiteral("r1")));
        QVERIFY(QFileInfo::exists(AuthTokenStorage::filePath()));
    }

    void tokenFailures()
    {
        {
            AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
            try {
                runTask(store.validAccessToken(m_base));
                QFAIL("got a token");
            } catch (const AuthError &error) {
                QCOMPARE(error.kind(), AuthError::Kind::noRefreshToken);
            }
        }
        // The refreshed token is itself expired.
        m_service->addRoute("POST", QStringLiteral("/v1/auth/refresh"), tokens(token(100), QStringLiteral("r2")));
        AuthTokenStorage::saveToFile({token(-5), QStringLiteral("r1"), std::nullopt});
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        try {
            runTask(store.validAccessToken(m_base));
            QFAIL("got a token");
        } catch (const AuthError &error) {
            QCOMPARE(error.kind(), AuthError::Kind::notLoggedIn);
        }
    }

    void accessTokenAloneDoesNotSignIn()
    {
        const QString access = token(3600);
        AuthTokenStorage::saveToFile({access, std::nullopt, QStringLiteral("me@x.org")});
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        QVERIFY(!store.isLoggedIn());
        QVERIFY(!store.canUseCloud());
        QCOMPARE(store.syncAccount(), QString());
        QCOMPARE(runTask(store.validAccessToken(m_base)), access);
    }

    void profileAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("displayName"); // empty: none

        QTest::newRow("204 changes nothing")
            << 204 << QByteArray() << QStringLiteral("me@x.org") << QStringLiteral("Old");
        QTest::newRow("500 changes nothing")
            << 500 << QByteArray("{}") << QStringLiteral("me@x.org") << QStringLiteral("Old");
        QTest::newRow("no name clears it")
            << 200 << QByteArray(R"({"email":"new@x.org"})") << QStringLiteral("new@x.org") << QString();
        QTest::newRow("undecodable") << 200 << QByteArray(R"({"name":"x"})") << QStringLiteral("me@x.org")
                                     << QStringLiteral("Old");
    }

    void profileAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, email);
        QFETCH(QString, displayName);

        FakeResponse profile = FakeResponse::json(200,
            QJsonObject {{QStringLiteral("email"), QStringLiteral("me@x.org")},
                {QStringLiteral("name"), QStringLiteral("Old")}});
        m_service->setHandler(
            "GET", QStringLiteral("/v1/auth/me"), [&profile](const RecordedRequest &) { return profile; });
        AuthTokenStorage::saveToFile({token(3600), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        runTask(store.refreshProfile(m_base));
        QCOMPARE(store.displayName(), std::optional(QStringLiteral("Old")));

        profile = FakeResponse::raw(status, body, "application/json");
        runTask(store.refreshProfile(m_base));
        QCOMPARE(store.email(), std::optional(email));
        QCOMPARE(store.displayName().value_or(QString()), displayName);
        QVERIFY(store.isLoggedIn());
    }

    void failedValidationSetsLastError()
    {
        m_service->addRoute("POST", QStringLiteral("/v1/auth/refresh"),
            FakeResponse::json(401, QJsonObject {{QStringLiteral("error"), QStringLiteral("Invalid refresh token")}}));
        AuthTokenStorage::saveToFile({token(-5), QStringLiteral("r1"), QStringLiteral("me@x.org")});
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        runTask(store.validateSession(m_base));
        QCOMPARE(store.lastError(), std::optional(t(u"main.sessionExpired")));
        QCOMPARE(m_service->count("GET", QStringLiteral("/v1/auth/me")), 0);
    }

    void logoutWhenSignedOut()
    {
        LocalDatabase::shared().insertInsightsEvent(1000, 3, 3, {}, {}, {}, {}, QStringLiteral("local"));
        AuthTokenStorage::saveToFile({token(3600), std::nullopt, std::nullopt});
        AuthStore store(AuthTokenStorage(AuthTokenStorage::Backend::File));
        QSignalSpy posts(&NotificationCenter::shared(), &NotificationCenter::posted);
        store.logout();
        QVERIFY(LocalDatabase::shared().insightsEvents(10).isEmpty());
        QVERIFY(!QFileInfo::exists(AuthTokenStorage::filePath()));
        QCOMPARE(postsOf(posts, AuthStore::kAuthChanged), 0); // queued
        QTRY_COMPARE(postsOf(posts, AuthStore::kAuthChanged), 1);
        QCOMPARE(postsOf(posts, AuthStore::kMainWindowRefresh), 1);
        QCOMPARE(postsOf(posts, LocalDatabase::kInsightsDidChange), 1);
    }

    void friendlyMessages_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("friendly");
        QTest::newRow("whole JSON with invalid credentials")
            << QStringLiteral(R"({"error":"Invalid credentials"})") << t(u"login.invalidCredentials");
        QTest::newRow("JSON error member")
            << QStringLiteral(R"({"error":"Email taken"})") << QStringLiteral("Email taken");
        QTest::newRow("invalid refresh") << QStringLiteral("Invalid refresh token") << t(u"main.sessionExpired");
        QTest::newRow("other text") << QStringLiteral("Try later") << QStringLiteral("Try later");
    }

    void friendlyMessages()
    {
        QFETCH(QString, raw);
        QFETCH(QString, friendly);
        QVERIFY(friendly != QLatin1String("login.invalidCredentials"));
        QCOMPARE(AuthStore::friendlyMessage(raw), friendly);
    }

private:
    murmela::test::DBusSession m_bus;
    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    QString m_base;
};

MURMELA_TEST_GUILESS_MAIN(TestAuthStore)
#include "tst_authstore.moc"
