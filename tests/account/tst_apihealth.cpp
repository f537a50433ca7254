#include <QtTest>

#include "account/APIHealth.h"
#include "support/FakeService.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::APIHealth;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using murmela::test::runTask;

class TestAPIHealth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_now = QDateTime(QDate(2025, 5, 1), QTime(12, 0), Qt::UTC);
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
    }

    void cleanup() { m_service.reset(); }

    void normalize_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("trailing slash") << QStringLiteral("https://api.x.io/v1/")
                                        << QStringLiteral("https://api.x.io/v1");
        QTest::newRow("port 443") << QStringLiteral("https://api.x.io:443/v1") << QStringLiteral("https://api.x.io/v1");
        QTest::newRow("no path") << QStringLiteral("https://api.x.io") << QStringLiteral("https://api.x.io/v1");
    }

    void normalize()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QCOMPARE(APIHealth::normalizeAPIBase(a), APIHealth::normalizeAPIBase(b));
    }

    void alternate_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("alternate"); // empty: none
        QTest::newRow("no port") << QStringLiteral("https://api.x.io") << QStringLiteral("https://api.x.io:8443/v1");
        QTest::newRow("8443") << QStringLiteral("https://api.x.io:8443/v1") << QStringLiteral("https://api.x.io/v1");
        QTest::newRow("443") << QStringLiteral("https://api.x.io:443/v2/")
                             << QStringLiteral("https://api.x.io:8443/v2");
        QTest::newRow("3000") << QStringLiteral("http://localhost:3000/v1") << QString();
        QTest::newRow("not a URL") << QStringLiteral("::not a url::") << QString();
    }

    void alternate()
    {
        QFETCH(QString, base);
        QFETCH(QString, alternate);
        QCOMPARE(APIHealth::alternateURL(base).value_or(QString()), alternate);
    }

    void answersAreCachedFor45Seconds_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("204") << 204 << false;
        QTest::newRow("404") << 404 << false;
    }

    void answersAreCachedFor45Seconds()
    {
        QFETCH(int, status);
        QFETCH(bool, reachable);
        m_service->addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(status, "ok"));
        APIHealth health(clock());

        QCOMPARE(runTask(health.check(m_base)), reachable);
        QCOMPARE(health.lastError(), reachable ? std::nullopt : std::optional(QStringLiteral("HTTP %1").arg(status)));
        QCOMPARE(health.activeBaseURL(), std::optional(m_base));
        QVERIFY(m_service->requests("GET", QStringLiteral("/v1/health")).value(0).header("authorization").isEmpty());
        m_now = m_now.addSecs(10);
        QCOMPARE(runTask(health.check(m_base + QLatin1Char('/'))), reachable);
        QCOMPARE(m_service->count("GET", QStringLiteral("/v1/health")), 1);
        m_now = m_now.addSecs(36);
        QCOMPARE(runTask(health.check(m_base)), reachable);
        QCOMPARE(m_service->count("GET", QStringLiteral("/v1/health")), 2);
    }

    void refreshAlwaysProbes()
    {
        m_service->addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
        APIHealth health(clock());
        QVERIFY(runTask(health.check(m_base)));
        QVERIFY(runTask(health.refresh(m_base)));
        QCOMPARE(m_service->count("GET", QStringLiteral("/v1/health")), 2);
    }

    void oneProbeAtATime()
    {
        m_service->addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok").withDelay(150));
        APIHealth health(clock());
        int persisted = 0;
        auto persist = [&persisted](const QString &) { ++persisted; };
        std::vector<QCoro::Task<bool>> callers;
        callers.push_back(health.refresh(m_base));
        callers.push_back(health.refresh(QStringLiteral("http://127.0.0.1:1/v1"), persist));
        callers.push_back(health.refresh(QStringLiteral("https://elsewhere.invalid/v1"), persist));
        callers.push_back(health.refresh(QStringLiteral("not a url"), persist));
        for (auto &caller : callers)
            QVERIFY(runTask(std::move(caller)));
        QCOMPARE(m_service->requests().size(), 1);
        QCOMPARE(persisted, 0);
        QCOMPARE(health.activeBaseURL(), std::optional(m_base));
    }

    void alternateBaseTakesOver()
    {
        // Port 80 of the loopback refuses; its :8443 twin is the fake service.
        FakeService twin;
        QVERIFY2(twin.start(8443), qPrintable(QStringLiteral("port 8443: ") + twin.errorString()));
        twin.addRoute("GET", QStringLiteral("/v1/health"), FakeResponse::raw(200, "ok"));
        const QString configured = QStringLiteral("http://127.0.0.1/v1");
        APIHealth health(clock());
        QStringList persisted;

        QVERIFY(runTask(health.refresh(configured, [&persisted](const QString &base) { persisted.append(base); })));
        QCOMPARE(persisted, QStringList {QStringLiteral("http://127.0.0.1:8443/v1")});
        QCOMPARE(health.activeBaseURL(), std::optional(QStringLiteral("http://127.0.0.1:8443/v1")));
        QVERIFY(!health.lastError());
        QVERIFY(murmela::test::loggedText().contains(
            QLatin1String("API health: using fallback URL (http://127.0.0.1:8443/v1)")));
        m_now = m_now.addSecs(10);
        QVERIFY(runTask(health.check(configured)));
        QCOMPARE(twin.count("GET", QStringLiteral("/v1/health")), 1);
    }

    void bothFailing()
    {
        APIHealth health(clock());
        QVERIFY(!runTask(health.refresh(QStringLiteral("http://127.0.0.1/v1"))));
        QCOMPARE(health.activeBaseURL(), std::optional(QStringLiteral("http://127.0.0.1/v1")));
        QVERIFY(health.lastError().has_value());
        QVERIFY(!health.isReachable());
        QVERIFY(!runTask(health.refresh(QStringLiteral("nonsense"))));
        QCOMPARE(health.lastError(), std::optional(QStringLiteral("invalid URL")));
    }

private:
    APIHealth::Clock clock()
    {
        return [this] { return m_now; };
    }

    murmela::test::TempHome m_home;
    QDateTime m_now;
    std::unique_ptr<FakeService> m_service;
    QString m_base;
};

MURMELA_TEST_GUILESS_MAIN(TestAPIHealth)
#include "tst_apihealth.moc"
