/*
 * Checks how errors and crashes are reported to the telemetry address: suppression of repeats, the
 * address, the body, the authorisation and the log lines for failed sending. Sending goes on after
 * the call returns, so the tests poll the fake service until a report with the expected
 * fingerprint arrives. The client reads the time from a clock that returns m_now, which lets a
 * test step past an hour without waiting. The table of sent fingerprints lives in the shared user
 * defaults and is removed before each test.
 */
#include <QtTest>

#include "account/AuthStore.h"
#include "account/TelemetryClient.h"
#include "base/UserDefaults.h"
#include "foundation/MurmelaResilienceGuard.h"
#include "support/FakeService.h"
#include "support/FakeTokens.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using murmela::CrashReportScanner;
using murmela::TelemetryClient;
using murmela::UserDefaults;
using murmela::test::FakeResponse;
using murmela::test::FakeService;

namespace {

// m_base has no path, so the /v1 in this address is added by the client.
const QString kPath = QStringLiteral("/v1/telemetry/errors");

} // namespace

class TestTelemetryClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Created before everything else and released last in cleanup(), so the temporary home
        // outlasts all that a test uses.
        m_home = std::make_unique<murmela::test::TempHome>();
        // Each test starts at the same m_now, so an entry left by an earlier test would look brand
        // new and suppress a report with the same fingerprint.
        UserDefaults::shared().remove(QString::fromLatin1(TelemetryClient::kSentFingerprintsKey));
        m_now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
        // The clock reads m_now at each call, so changing the member moves the client's time at
        // once.
        TelemetryClient::setClock([this] { return m_now; });
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_service->addRoute("POST", kPath, FakeResponse::json(201, QJsonObject {}));
        m_base = m_service->baseUrl().toString();
    }

    void cleanup()
    {
        // The clock holds a pointer to this object, so it must not stay installed once the tests
        // are over.
        TelemetryClient::setClock({});
        m_service.reset();
        m_home.reset();
    }

    // A fingerprint is sent at most once an hour. The first report goes at 12:00:00 and the repeat
    // 3599 seconds later must be held back.
    void hourlyDeduplication()
    {
        report(QStringLiteral("fp-a"));
        QTRY_COMPARE(sentWith(QStringLiteral("fp-a")), 1);
        m_now = m_now.addSecs(3599);
        report(QStringLiteral("fp-a"));
        // A marker sent after the repeat: once it arrives, a sent repeat would have been queued before it.
        report(QStringLiteral("marker-1"));
        QTRY_COMPARE(sentWith(QStringLiteral("marker-1")), 1);
        QCOMPARE(sentWith(QStringLiteral("fp-a")), 1);
        // This makes 3601 seconds since the report that was sent, but only 2 since the one held
        // back. The report goes out, so a suppressed repeat must not renew the stored time.
        m_now = m_now.addSecs(2);
        report(QStringLiteral("fp-a"));
        QTRY_COMPARE(sentWith(QStringLiteral("fp-a")), 2);
    }

    // No request can be made to this address, yet the fingerprint is recorded. The table is read
    // straight after the call without waiting, so the entry must be written before reportError()
    // returns.
    void unsendableStillCountsAsSent()
    {
        TelemetryClient::reportError(
            QStringLiteral("fp-bad"), QStringLiteral("m"), {}, {}, {}, QStringLiteral("::"), {});
        const QVariantMap table
            = UserDefaults::shared().value(QString::fromLatin1(TelemetryClient::kSentFingerprintsKey)).toMap();
        QCOMPARE(table.value(QStringLiteral("fp-bad")).toDouble(), double(m_now.toSecsSinceEpoch()));
    }

    void oldEntriesAreDropped()
    {
        const double now = double(m_now.toSecsSinceEpoch());
        // An entry is kept while it is less than a day old: at 86399 seconds it stays, at 86400 it
        // goes. A value that is not a number goes too.
        UserDefaults::shared().setValue(QString::fromLatin1(TelemetryClient::kSentFingerprintsKey),
            QVariantMap {{QStringLiteral("old"), now - 86400}, {QStringLiteral("young"), now - 86399},
                {QStringLiteral("junk"), QStringLiteral("x")}});
        // Old entries are cleared as part of recording a new one, so a report is needed to set it
        // off.
        report(QStringLiteral("new"));
        const QVariantMap table
            = UserDefaults::shared().value(QString::fromLatin1(TelemetryClient::kSentFingerprintsKey)).toMap();
        // QVariantMap sorts its keys, so this order does not depend on the order of insertion.
        QCOMPARE(QStringList(table.keys()), (QStringList {QStringLiteral("new"), QStringLiteral("young")}));
    }

    // The client adds /v1 unless the path already has it. Thus /v1/x gets no second one although
    // more follows, while /api becomes /api/v1.
    void reportAddress_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::newRow("empty path") << "https://a.example"
                                    << "https://a.example/v1/telemetry/errors";
        QTest::newRow("v1") << "https://a.example/v1"
                            << "https://a.example/v1/telemetry/errors";
        QTest::newRow("v1 slash") << "https://a.example/v1/"
                                  << "https://a.example/v1/telemetry/errors";
        QTest::newRow("inner v1") << "https://a.example/v1/x"
                                  << "https://a.example/v1/x/telemetry/errors";
        QTest::newRow("api") << "https://a.example/api"
                             << "https://a.example/api/v1/telemetry/errors";
    }

    void reportAddress()
    {
        QFETCH(QString, base);
        QFETCH(QString, address);
        QCOMPARE(TelemetryClient::reportURL(base).toString(), address);
    }

    void bodyAndAuthorisation()
    {
        // One visible character built from a letter and a combining mark. 2500 of them are 5000
        // code units, and the limit of 2000 characters keeps 4000 units; a limit counted in units
        // would leave 1000 accents.
        const QString accent = QStringLiteral("e\u0301");
        TelemetryClient::reportError(QStringLiteral("fp-body"), accent.repeated(2500), QString(20000, u's'),
            QStringLiteral("req-1"), {{QStringLiteral("k"), QStringLiteral("v")}}, m_base, QStringLiteral(""));
        QTRY_COMPARE(sentWith(QStringLiteral("fp-body")), 1);
        // By its fingerprint: a report still in flight from the test before can reach this
        // service when it was given the same port.
        const auto request = requestWith(QStringLiteral("fp-body"));
        // The token passed was empty, not absent. It too must send no header, rather than one with
        // nothing after "Bearer".
        QVERIFY(!request.headers.contains("authorization"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        const QJsonObject body = request.jsonBody();
        // The seven keys checked below and the fingerprint by which the request was found.
        QCOMPARE(body.size(), 8);
        QCOMPARE(body.value(QStringLiteral("platform")).toString(), QStringLiteral("macos"));
        QCOMPARE(body.value(QStringLiteral("app_version")).toString(), QStringLiteral("0"));
        // Characters as the user sees them: each "é" here is two code units.
        QCOMPARE(body.value(QStringLiteral("message")).toString(), accent.repeated(2000));
        QCOMPARE(body.value(QStringLiteral("stack")).toString().size(), 16000);
        QCOMPARE(body.value(QStringLiteral("request_id")).toString(), QStringLiteral("req-1"));
        // With no breadcrumbs the key is still sent, as an empty list; a missing key would compare
        // as undefined and fail.
        QCOMPARE(body.value(QStringLiteral("breadcrumbs")), QJsonValue(QJsonArray {}));
        QCOMPARE(
            body.value(QStringLiteral("extra")), QJsonValue(QJsonObject {{QStringLiteral("k"), QStringLiteral("v")}}));

        report(QStringLiteral("fp-token"), QStringLiteral("tok"));
        QTRY_COMPARE(sentWith(QStringLiteral("fp-token")), 1);
        QCOMPARE(requestWith(QStringLiteral("fp-token")).header("authorization"), QByteArray("Bearer tok"));
    }

    // The fingerprint of a crash is built from its incident id. Without faulting symbols the
    // message falls back to that id and the stack is empty.
    void crashReports()
    {
        CrashReportScanner::Signature crash {QStringLiteral("INC-1"),
            QDateTime(QDate(2025, 2, 28), QTime(8, 30, 5), Qt::UTC), QStringLiteral("EXC_BAD_ACCESS"), {}};
        TelemetryClient::reportCrash(crash, m_base, std::nullopt);
        QTRY_COMPARE(sentWith(QStringLiteral("macos_crash_INC-1")), 1);
        QJsonObject body = requestWith(QStringLiteral("macos_crash_INC-1")).jsonBody();
        QCOMPARE(body.value(QStringLiteral("message")).toString(), QStringLiteral("Crash EXC_BAD_ACCESS: INC-1"));
        QCOMPARE(body.value(QStringLiteral("stack")).toString(), QString());
        QCOMPARE(body.value(QStringLiteral("extra")).toObject(),
            (QJsonObject {{QStringLiteral("incident_id"), QStringLiteral("INC-1")},
                {QStringLiteral("exception_type"), QStringLiteral("EXC_BAD_ACCESS")},
                {QStringLiteral("timestamp"), QStringLiteral("2025-02-28T08:30:05Z")}}));

        // A second report under INC-1 would be suppressed as a repeat, since m_now has not moved.
        crash.incidentID = QStringLiteral("INC-2");
        // Twelve symbols, f0 to f11, of which the report keeps the first eight; f8 to f11 must
        // appear in neither the stack nor the message.
        for (int i = 0; i < 12; ++i)
            crash.faultingSymbols.append(QStringLiteral("f%1").arg(i));
        TelemetryClient::reportCrash(crash, m_base, std::nullopt);
        QTRY_COMPARE(sentWith(QStringLiteral("macos_crash_INC-2")), 1);
        body = requestWith(QStringLiteral("macos_crash_INC-2")).jsonBody();
        const QString eight = QStringLiteral("f0 | f1 | f2 | f3 | f4 | f5 | f6 | f7");
        QCOMPARE(body.value(QStringLiteral("stack")).toString(), eight);
        QCOMPARE(body.value(QStringLiteral("message")).toString(), QStringLiteral("Crash EXC_BAD_ACCESS: ") + eight);
    }

    // The guard hands over the stored token; an expired one is refreshed before the report goes.
    void aCrashReportRefreshesAnExpiredToken()
    {
        const QString expired = murmela::test::fakeAccessToken(-60);
        const QString fresh = murmela::test::fakeAccessToken(3600, "u2");
        // Saved before the store is created, so that restoring finds it.
        murmela::AuthTokenStorage::saveToFile({expired, QStringLiteral("r1"), QStringLiteral("me@x.org")});
        // The refresh address is the base with no /v1 added, unlike the telemetry address built
        // from the same base.
        m_service->addRoute("POST", QStringLiteral("/auth/refresh"),
            FakeResponse::json(200, QJsonObject {{QStringLiteral("access_token"), fresh}}));
        murmela::AuthStore auth(murmela::AuthTokenStorage(murmela::AuthTokenStorage::Backend::File));
        auth.setRestoredService(m_base);
        murmela::test::runTask(auth.restored());
        const std::shared_ptr<murmela::CrashTelemetry> telemetry = TelemetryClient::crashTelemetry(auth);
        // Reading the stored token does not refresh it; it comes back expired. The refresh belongs
        // to the sending of the report.
        QCOMPARE(telemetry->storedAccessToken(), std::optional(expired));

        const CrashReportScanner::Signature crash {
            QStringLiteral("INC-9"), m_now, QStringLiteral("EXC_BAD_ACCESS"), {}};
        telemetry->reportCrash(crash, m_base, telemetry->storedAccessToken());
        QTRY_COMPARE(sentWith(QStringLiteral("macos_crash_INC-9")), 1);
        QCOMPARE(m_service->count("POST", QStringLiteral("/auth/refresh")), 1);
        // The call was given the expired token, so the fresh one in the header shows that the
        // sender replaced it.
        QCOMPARE(requestWith(QStringLiteral("macos_crash_INC-9")).header("authorization"), "Bearer " + fresh.toUtf8());
    }

    void errorStatusIsLogged()
    {
        // The base ends in /api, so the report arrives here and not at the route that init() set
        // up with 201.
        m_service->addRoute(
            "POST", QStringLiteral("/api/v1/telemetry/errors"), FakeResponse::json(429, QJsonObject {}));
        TelemetryClient::reportError(QStringLiteral("fp-429"), QStringLiteral("m"), {}, {}, {},
            m_service->baseUrl(QStringLiteral("/api")).toString(), {});
        QTRY_VERIFY(murmela::test::loggedText().contains(QStringLiteral("Telemetry: report HTTP 429")));
        // Nothing is expected to listen on this port, so no HTTP status comes back and the other
        // log line is written.
        TelemetryClient::reportError(
            QStringLiteral("fp-down"), QStringLiteral("m"), {}, {}, {}, QStringLiteral("http://127.0.0.1:1"), {});
        QTRY_VERIFY(murmela::test::loggedText().contains(QStringLiteral("Telemetry: report failed — ")));
    }

private:
    void report(const QString &fingerprint, const std::optional<QString> &token = std::nullopt)
    {
        TelemetryClient::reportError(
            fingerprint, QStringLiteral("Notes sync failed HTTP 500"), {}, {}, {}, m_base, token);
    }

    // Counts by fingerprint and not by position, so other reports at the same address do not
    // disturb the number.
    int sentWith(const QString &fingerprint) const
    {
        int count = 0;
        for (const auto &request : m_service->requests("POST", kPath))
            count += request.jsonBody().value(QStringLiteral("fingerprint")).toString() == fingerprint;
        return count;
    }

    // Gives an empty request when none matches, so a caller first waits with sentWith() until the
    // report is there.
    murmela::test::RecordedRequest requestWith(const QString &fingerprint) const
    {
        for (const auto &request : m_service->requests("POST", kPath)) {
            if (request.jsonBody().value(QStringLiteral("fingerprint")).toString() == fingerprint)
                return request;
        }
        return {};
    }

    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    QString m_base;
    // The time the client sees. Tests move it forward to let entries age.
    QDateTime m_now;
};

MURMELA_TEST_GUILESS_MAIN(TestTelemetryClient)
#include "tst_telemetryclient.moc"
