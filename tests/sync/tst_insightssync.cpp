/*
 * Checks how dictation events go from the local database to the service: events are inserted,
 * upload() runs one sync to its end, and the requests a fake service recorded are compared with
 * the rows still waiting in the database. The database is a shared instance replaced around every
 * test, so rows of one test do not reach the next. The tests cover batch size and order, the
 * fields of an event, answers that must not mark rows as sent, and an empty queue.
 */
#include <QtTest>

#include "storage/LocalDatabase.h"
#include "sync/InsightsSync.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::FakeResponse;
using test::FakeService;
using test::runTask;

namespace {

const QString kPath = QStringLiteral("/v1/insights/events");

// Row ids of the events of each upload, in the order sent.
QList<qint64> sentIds(const test::RecordedRequest &request)
{
    QList<qint64> ids;
    // An event's id is the row id behind a prefix, so "ins_mac_17" gives 17; text that is no
    // number would give 0.
    for (const QJsonValue &event : request.jsonBody().value(QStringLiteral("events")).toArray())
        ids.append(event[QStringLiteral("id")].toString().mid(int(qstrlen("ins_mac_"))).toLongLong());
    return ids;
}

} // namespace

class TestInsightsSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<FakeService> m_service;
    QString m_base;

    LocalDatabase &db() { return LocalDatabase::shared(); }
    void upload() { runTask(SyncService::syncInsights(m_base, QStringLiteral("tok"))); }
    void addEvents(int count)
    {
        // The fixed values are what the field checks below read back. The word counts 12 and 14
        // differ, so that mixing them up shows.
        for (int i = 0; i < count; ++i)
            db().insertInsightsEvent(1500, 12, 14, {2, 1, 3, 0}, QStringLiteral("org.gnome.TextEditor"),
                QStringLiteral("Text Editor"), QStringLiteral("writing"), QStringLiteral("cloud"));
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        m_service = std::make_unique<FakeService>();
        QVERIFY(m_service->start());
        m_base = m_service->baseUrl(QStringLiteral("/v1")).toString();
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(), so the database is closed while its home
        // still exists.
        m_service.reset();
        LocalDatabase::replaceShared(nullptr);
        m_home.reset();
    }

    void uploadsInBatchesOfAHundredOldestFirst()
    {
        addEvents(250);
        m_service->addRoute("POST", kPath, FakeResponse::json(200, QJsonObject {{QStringLiteral("accepted"), 0}}));
        // Read before any upload: afterwards no row is unsynced and first() would have an empty
        // list.
        const qint64 first = db().unsyncedInsights(1).first().id;

        QList<QList<qint64>> batches;
        // 250 events make batches of 100, 100 and 50. One call more than that is made, and the
        // count of three requests shows that nothing is posted once the rows are used up.
        for (int call = 0; call < 4; ++call)
            upload();
        for (const test::RecordedRequest &request : m_service->requests("POST", kPath))
            batches.append(sentIds(request));

        QCOMPARE(batches.size(), 3);
        // Counts on ids that rise by one per insert: with a first id of 1 the batches are 1 to
        // 100, 101 to 200 and 201 to 250.
        QList<qint64> expected;
        for (qint64 id = first; id < first + 250; ++id)
            expected.append(id);
        QCOMPARE(batches[0], expected.mid(0, 100));
        QCOMPARE(batches[1], expected.mid(100, 100));
        QCOMPARE(batches[2], expected.mid(200, 50));
        // Even "accepted": 0 marks the batch: nothing is left to send.
        QVERIFY(db().unsyncedInsights(1000).isEmpty());

        const test::RecordedRequest request = m_service->requests("POST", kPath).first();
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok"));
        const QJsonObject event = request.jsonBody()[QStringLiteral("events")][0].toObject();
        QCOMPARE(event[QStringLiteral("id")].toString(), QStringLiteral("ins_mac_%1").arg(first));
        QCOMPARE(event[QStringLiteral("platform")].toString(), QStringLiteral("linux"));
        QCOMPARE(event[QStringLiteral("device")].toString(), QStringLiteral("desktop"));
        QCOMPARE(event[QStringLiteral("duration_ms")].toInt(), 1500);
        QCOMPARE(event[QStringLiteral("raw_word_count")].toInt(), 14);
        QCOMPARE(event[QStringLiteral("app_bundle_id")].toString(), QStringLiteral("org.gnome.TextEditor"));
        QCOMPARE(event[QStringLiteral("insights_category")].toString(), QStringLiteral("writing"));
        // UTC in whole seconds: 2026-01-01T10:00:00Z matches, a fraction or an offset such as
        // +01:00 does not.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(event[QStringLiteral("created_at")].toString())
                    .hasMatch());
        const QJsonObject fixes = event[QStringLiteral("fixes")].toObject();
        // The four counts come in the order addEvents() gives them, {2, 1, 3, 0}, and the total is
        // their sum, 6.
        QCOMPARE(fixes,
            (QJsonObject {{QStringLiteral("words_corrected"), 2}, {QStringLiteral("dictionary_fixes"), 1},
                {QStringLiteral("filler_removals"), 3}, {QStringLiteral("snippet_expansions"), 0},
                {QStringLiteral("total"), 6}}));
    }

    void anAnswerThatIsNoAcceptanceMarksNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body would be a full acceptance of the three events, so in this row and the next the
        // status alone is what refuses it.
        QTest::newRow("refused") << 500 << QByteArray(R"({"accepted":3})");
        QTest::newRow("accepted by another 2xx") << 202 << QByteArray(R"({"accepted":3})");
        QTest::newRow("empty body") << 200 << QByteArray();
        QTest::newRow("no accepted") << 200 << QByteArray(R"({"ok":true})");
        QTest::newRow("accepted not a number") << 200 << QByteArray(R"({"accepted":"3"})");
    }

    void anAnswerThatIsNoAcceptanceMarksNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        addEvents(3);
        m_service->addRoute("POST", kPath, FakeResponse::raw(status, body, "application/json"));
        upload();
        // The second upload finds the rows still unsynced and must send them again.
        upload();
        QCOMPARE(m_service->count("POST", kPath), 2);
        // The same rows went both times and are still waiting.
        QCOMPARE(sentIds(m_service->requests("POST", kPath)[1]), sentIds(m_service->requests("POST", kPath)[0]));
        QCOMPARE(db().unsyncedInsights(10).size(), 3);
    }

    void nothingToSendSendsNothing()
    {
        upload();
        // Counts requests of any method and path, so a post to another address would fail this
        // too.
        QCOMPARE(m_service->requests().size(), 0);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestInsightsSync)
#include "tst_insightssync.moc"
