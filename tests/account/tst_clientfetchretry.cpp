/*
 * Tests which failed fetches are tried again, how long the policy waits between tries, and how the
 * HTTP layer turns transport trouble into the errors that policy judges. The retry tests script
 * failures by name, throw them from a fake operation and record the waits asked for, so long
 * delays cost no time. The transport tests run real exchanges against a local fake service to
 * check the size cap, the time limit and a refused connection. The last two belong together: one
 * starts this program again as a child, and the other does its work only inside that child.
 */
#include <cstdio>

#include <QtTest>

#include "account/AccountHttp.h"
#include "account/ClientFetchRetry.h"
#include "account/UrlError.h"
#include "support/FakeService.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::ClientFetchRetry;
using murmela::Error;
using murmela::HttpStatusError;
using murmela::UrlError;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

// Lets the error code be a column type in the data tables below.
Q_DECLARE_METATYPE(UrlError::Code)

namespace {

QStringList kinds(const char *spaced)
{
    return QString::fromLatin1(spaced).split(u' ', Qt::SkipEmptyParts);
}

// A failure by name: "503", "429+5" (with Retry-After 5), "timedOut", "cancelled", "other503", "json".
[[noreturn]] void fail(const QString &kind)
{
    if (kind == QLatin1String("timedOut"))
        throw UrlError(UrlError::Code::timedOut, QStringLiteral("timed out"));
    if (kind == QLatin1String("cancelled"))
        throw UrlError(UrlError::Code::cancelled, QStringLiteral("cancelled"));
    if (kind == QLatin1String("badServerResponse"))
        throw UrlError(UrlError::Code::badServerResponse, QStringLiteral("bad"));
    // Carries the same number as an HTTP 503 but is a plain Error from another domain, so a policy
    // that looked at the code alone would wrongly retry it.
    if (kind == QLatin1String("other503"))
        throw Error(QStringLiteral("MindClient"), 503, QStringLiteral("busy"));
    if (kind == QLatin1String("json"))
        throw Error(QStringLiteral("json"), 0, QStringLiteral("missing key"));
    // What is left is an HTTP status with an optional wait: "429+5" splits into status 429 and
    // Retry-After 5, while "503" has one part and no wait. A misspelt name would also land here
    // and become status 0, since toInt gives 0 for text.
    const QStringList parts = kind.split(u'+');
    std::optional<int> retryAfter;
    if (parts.size() == 2)
        retryAfter = parts.at(1).toInt();
    throw HttpStatusError(QStringLiteral("SelfClient"), parts.at(0).toInt(), QStringLiteral("HTTP"), retryAfter);
}

} // namespace

class TestClientFetchRetry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void retryAfterHeader_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("seconds"); // 0: absent

        QTest::newRow("plain") << QByteArray("7") << 7;
        QTest::newRow("spaces") << QByteArray("  7 ") << 7;
        QTest::newRow("plus sign") << QByteArray("+7") << 7;
        QTest::newRow("fraction") << QByteArray("7.5") << 0;
        QTest::newRow("negative") << QByteArray("-3") << 0;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("empty") << QByteArray("  ") << 0;
        QTest::newRow("sign only") << QByteArray("+") << 0;
        // The digits are well formed, but the value does not fit an int, so the header counts as
        // absent and is not clamped.
        QTest::newRow("overflow") << QByteArray("99999999999999") << 0;
        QTest::newRow("http date") << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT") << 0;
    }

    void retryAfterHeader()
    {
        QFETCH(QByteArray, header);
        QFETCH(int, seconds);
        // value_or(0) folds an absent result into 0, matching the table's marker for a header that
        // gives no usable wait.
        QCOMPARE(ClientFetchRetry::retryAfterSeconds(header).value_or(0), seconds);
        QVERIFY(!ClientFetchRetry::retryAfterSeconds(std::nullopt));
    }

    void backoff_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("retryAfter"); // -1: none
        QTest::addColumn<int>("ms");

        QTest::newRow("first") << 0 << -1 << 400;
        QTest::newRow("second") << 1 << -1 << 800;
        // Waits double from 400 ms, which would put attempt 10 at 409600 ms; the ceiling holds it
        // at 8000.
        QTest::newRow("capped") << 10 << -1 << 8000;
        QTest::newRow("retry-after 5") << 0 << 5 << 5000;
        // A wait the server asks for has its own, higher ceiling: 120 s becomes 60000 ms, well
        // above the 8000 that limits the policy's own waits.
        QTest::newRow("retry-after 120 capped") << 0 << 120 << 60000;
        // A zero falls back to the wait for the attempt, 800 ms for attempt 1, so a server cannot
        // ask for an immediate retry.
        QTest::newRow("retry-after 0 ignored") << 1 << 0 << 800;
    }

    void backoff()
    {
        QFETCH(int, attempt);
        QFETCH(int, retryAfter);
        QFETCH(int, ms);
        QCOMPARE(ClientFetchRetry::backoffMs(attempt, retryAfter < 0 ? std::nullopt : std::optional(retryAfter)), ms);
    }

    void withRetry_data()
    {
        QTest::addColumn<QStringList>("failures");
        QTest::addColumn<bool>("thenSucceeds");
        QTest::addColumn<QList<int>>("waits");

        QTest::newRow("503 twice then success") << kinds("503 503") << true << QList<int> {400, 800};
        // Three runs are the limit: the third failure is passed on with no further wait, so three
        // failures give only two waits.
        QTest::newRow("timed out three times") << kinds("timedOut timedOut timedOut") << false << QList<int> {400, 800};
        QTest::newRow("429 asks for 5 s") << kinds("429+5") << true << QList<int> {5000};
        QTest::newRow("429 asks for 120 s") << kinds("429+120") << true << QList<int> {60000};
        QTest::newRow("429 asks for 0 s") << kinds("429+0") << true << QList<int> {400};
        QTest::newRow("502 and 504") << kinds("502 504") << true << QList<int> {400, 800};
        QTest::newRow("500 at once") << kinds("500") << false << QList<int> {};
        QTest::newRow("401 at once") << kinds("401") << false << QList<int> {};
        QTest::newRow("cancelled at once") << kinds("cancelled") << false << QList<int> {};
        QTest::newRow("bad server response at once") << kinds("badServerResponse") << false << QList<int> {};
        QTest::newRow("decoding error at once") << kinds("json") << false << QList<int> {};
        QTest::newRow("another domain's 503") << kinds("other503") << false << QList<int> {};
    }

    void withRetry()
    {
        QFETCH(QStringList, failures);
        QFETCH(bool, thenSucceeds);
        QFETCH(QList<int>, waits);

        int runs = 0;
        QList<int> waited;
        // Throws the scripted failures in order, then returns 42 once the list is used up. A
        // lambda coroutine reads its captures through the closure object, so the closure must
        // outlive the task; runTask finishes while this one is in scope.
        auto operation = [&]() -> QCoro::Task<int> {
            const int run = runs++;
            if (run < failures.size())
                fail(failures.at(run));
            co_return 42;
        };
        // Records the wait and returns at once, so the row that asks for 60000 ms does not take a
        // minute.
        auto sleep = [&waited](int ms) -> QCoro::Task<void> {
            waited.append(ms);
            co_return;
        };
        std::optional<QByteArray> thrown;
        std::optional<int> value;
        try {
            value = runTask(ClientFetchRetry::withRetry(QStringLiteral("/self/chat/history"), operation, sleep));
        } catch (const Error &error) {
            // Copies the text, because the pointer from what() is good only while the exception
            // lives.
            thrown = error.what();
        }
        QCOMPARE(waited, waits);
        // Each wait is followed by exactly one more run, so waits of 400 and 800 mean three runs,
        // and an empty list means the operation ran once.
        QCOMPARE(runs, int(waits.size()) + 1);
        if (thenSucceeds) {
            QCOMPARE(value, std::optional(42));
        } else {
            // The last error passes unchanged.
            QVERIFY(!value);
            // Throws the last scripted failure again, outside the policy, to get the text it
            // should have let through.
            QByteArray expected;
            try {
                fail(failures.last());
            } catch (const Error &error) {
                expected = error.what();
            }
            QCOMPARE(thrown, std::optional(expected));
        }
    }

    void realWaitsSuspendTheCaller()
    {
        // Without a sleeper of its own the policy waits on a timer: one retry of 400 ms.
        int runs = 0;
        auto operation = [&]() -> QCoro::Task<int> {
            if (runs++ == 0)
                fail(QStringLiteral("503"));
            co_return 7;
        };
        QCOMPARE(runTask(ClientFetchRetry::withRetry(QStringLiteral("/self/episodes?limit=5"), operation)), 7);
        QCOMPARE(runs, 2);
    }

    void transportCodes_data()
    {
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::addColumn<bool>("timeLimitFired");
        QTest::addColumn<UrlError::Code>("code");
        QTest::addColumn<bool>("retryable");

        using C = UrlError::Code;
        QTest::newRow("abort") << QNetworkReply::OperationCanceledError << false << C::cancelled << false;
        // A cancelled reply is all the network layer reports both for an abort and for the
        // client's own time limit. The flag tells them apart, and it decides the retry: an abort
        // is final, a time-out is not.
        QTest::newRow("own time limit") << QNetworkReply::OperationCanceledError << true << C::timedOut << true;
        QTest::newRow("socket time-out") << QNetworkReply::TimeoutError << false << C::timedOut << true;
        QTest::newRow("refused") << QNetworkReply::ConnectionRefusedError << false << C::cannotConnectToHost << true;
        QTest::newRow("closed") << QNetworkReply::RemoteHostClosedError << false << C::networkConnectionLost << true;
        QTest::newRow("no host") << QNetworkReply::HostNotFoundError << false << C::cannotFindHost << true;
        QTest::newRow("offline") << QNetworkReply::TemporaryNetworkFailureError << false << C::notConnectedToInternet
                                 << true;
        QTest::newRow("unknown network") << QNetworkReply::UnknownNetworkError << false << C::cannotLoadFromNetwork
                                         << true;
        QTest::newRow("tls") << QNetworkReply::SslHandshakeFailedError << false << C::secureConnectionFailed << false;
        QTest::newRow("protocol") << QNetworkReply::ProtocolFailure << false << C::badServerResponse << false;
    }

    void transportCodes()
    {
        QFETCH(QNetworkReply::NetworkError, error);
        QFETCH(bool, timeLimitFired);
        QFETCH(UrlError::Code, code);
        QFETCH(bool, retryable);
        QCOMPARE(UrlError::codeFor(error, timeLimitFired), code);
        QCOMPARE(ClientFetchRetry::isRetryableError(UrlError(code, QString())), retryable);
    }

    // An answer over the cap fails with a clear error as soon as it is known to be one, whether
    // its length is announced or not; one at the cap is read whole.
    void answersOverTheCapAreRefused_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refused");
        const qint64 cap = murmela::AccountHttp::kMaxBodyBytes;
        QTest::newRow("length announced, one byte over") << true << cap + 1 << true;
        QTest::newRow("length announced, at the cap") << true << cap << false;
        QTest::newRow("no length, a mebibyte over") << false << cap + 1024 * 1024 << true;
    }

    void answersOverTheCapAreRefused()
    {
        QFETCH(bool, announced);
        QFETCH(qint64, size);
        QFETCH(bool, refused);
        FakeService service;
        QVERIFY(service.start());
        if (announced) {
            service.addRoute("GET", QStringLiteral("/big"), FakeResponse::raw(200, QByteArray(size, 'x')));
        } else {
            // Sent without a length, line by line, until the connection closes.
            const qint64 line = 1024 * 1024;
            // Each entry is one byte short of a mebibyte, leaving room for its line end. With no
            // length to go by, the refusal can only come from counting what arrives, and a whole
            // mebibyte of excess leaves a clear margin.
            service.addRoute("GET", QStringLiteral("/big"),
                FakeResponse::events(QList<QByteArray>(size / line, QByteArray(line - 1, 'x'))));
        }
        try {
            // The last field is the time limit in milliseconds, set high enough here that a large
            // body is not cut off by it.
            const auto reply = runTask(murmela::AccountHttp::exchange(
                {"GET", service.baseUrl(QStringLiteral("/big")), std::nullopt, std::nullopt, 60000}));
            // Reached only when the body was read, so it fails the rows that expect a refusal. The
            // catch below does the reverse for the row at the cap.
            QVERIFY2(!refused, "read whole");
            QCOMPARE(reply.body.size(), size);
        } catch (const UrlError &error) {
            QVERIFY2(refused, qPrintable(error.message()));
            QCOMPARE(error.urlCode(), UrlError::Code::dataLengthExceedsMaximum);
            QCOMPARE(error.message(), QStringLiteral("The service's answer is larger than 64 MB and was not read."));
        }
    }

    void slowAnswerTimesOut()
    {
        FakeService service;
        QVERIFY(service.start());
        // The answer is held for 5000 ms against a limit of 100, so the limit fires long before a
        // reply could arrive.
        service.addRoute("GET", QStringLiteral("/slow"), FakeResponse::json(200, QJsonObject {}).withDelay(5000));
        try {
            runTask(murmela::AccountHttp::exchange(
                {"GET", service.baseUrl(QStringLiteral("/slow")), std::nullopt, std::nullopt, 100}));
            QFAIL("no time-out");
        } catch (const UrlError &error) {
            QCOMPARE(error.urlCode(), UrlError::Code::timedOut);
        }
    }

    void closedPortCannotConnect()
    {
        // The service is destroyed at the end of the inner block, which frees its port. The number
        // is kept, and a connection to it is then refused because nothing listens there.
        quint16 port = 0;
        {
            FakeService service;
            QVERIFY(service.start());
            port = service.port();
        }
        try {
            runTask(murmela::AccountHttp::exchange(
                {"GET", QUrl(QStringLiteral("http://127.0.0.1:%1/health").arg(port)), std::nullopt, std::nullopt}));
            QFAIL("connected");
        } catch (const UrlError &error) {
            QCOMPARE(error.urlCode(), UrlError::Code::cannotConnectToHost);
        }
    }

    // The main thread's manager goes while the application still stands; after it, the
    // manager's HTTP thread could deliver into a half-destroyed application. The check is made
    // as a child's application is destroyed, so the child is this program, run on the next test.
    void mainThreadManagerGoesBeforeTheApplication()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MURMELA_NETWORK_EXIT_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Naming the one test keeps the child from running this test as well and starting a child
        // of its own.
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("tst_clientfetchretry"), QStringLiteral("usedByTheExitChild")});
        QVERIFY(child.waitForFinished(30000));
        // The exit code alone is not enough: the child's test results are settled before its
        // application is destroyed, so only the line on standard error tells the order of
        // destruction.
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(child.readAllStandardError().contains("manager deleted, application standing"),
            "the manager outlived the application");
    }

    void usedByTheExitChild()
    {
        if (!qEnvironmentVariableIsSet("MURMELA_NETWORK_EXIT_CHILD"))
            QSKIP("runs only in the child of mainThreadManagerGoesBeforeTheApplication");
        FakeService service;
        QVERIFY(service.start());
        // A real exchange puts the manager to use before its end is watched. No route is set for
        // this path, so any HTTP status will do.
        const auto reply = runTask(murmela::AccountHttp::exchange(
            {"GET", service.baseUrl(QStringLiteral("/health")), std::nullopt, std::nullopt}));
        QVERIFY(reply.status > 0);
        // The lambda captures nothing because it runs after this test has returned and its locals
        // are gone. instance() is null once the application has been torn down, which is how the
        // two messages are told apart.
        QObject::connect(&murmela::AccountHttp::network(), &QObject::destroyed, [] {
            std::fputs(QCoreApplication::instance() ? "manager deleted, application standing\n"
                                                    : "manager deleted after the application\n",
                stderr);
        });
    }
};

MURMELA_TEST_GUILESS_MAIN(TestClientFetchRetry)
#include "tst_clientfetchretry.moc"
