/*
 * Drives the static recording calls of NotesTelemetry and reads back what they leave in the shared
 * UserDefaults: one table of counts and one of summed latencies, both keyed by the event's text.
 * The tests compare whole tables, so an unexpected extra entry fails as much as a missing one.
 * That works only because init() sets up a new temporary home before each data row and cleanup()
 * drops it afterwards. The last test leaves the tables aside and checks the error report that a
 * failed sync posts to a local fake HTTP service.
 */
#include <QtTest>

#include "account/TelemetryClient.h"
#include "base/UserDefaults.h"
#include "notes/services/NotesTelemetry.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::NotesTelemetry;
using murmela::UserDefaults;
using murmela::test::FakeResponse;
using murmela::test::FakeService;
using Event = NotesTelemetry::Event;

// Registers the enum as a meta type, because the data columns below carry it inside a QVariant
// between addColumn<Event> and QFETCH.
Q_DECLARE_METATYPE(NotesTelemetry::Event)

namespace {

const QString kCounters = QLatin1String(NotesTelemetry::kCountersKey);
const QString kSums = QLatin1String(NotesTelemetry::kLatencySumsKey);

// One recording call of a sequence.
struct Call
{
    Event event;
    qint64 count;
    // No value and an empty string are different inputs here, though both are expected to end up
    // under the plain event key.
    std::optional<QString> entityType;
};

// The stored table with its values as plain integers.
QMap<QString, qint64> table(const QString &key)
{
    // A key that was never written yields an empty map, just as a stored empty table does. Tests
    // that care about the difference also ask UserDefaults::contains(). A value that is no number
    // would read as 0.
    QMap<QString, qint64> result;
    const QVariantMap stored = UserDefaults::shared().value(key).toMap();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        result.insert(it.key(), it.value().toLongLong());
    return result;
}

using Table = QMap<QString, qint64>;

// Takes Latin-1 literals to keep the data rows short. A key listed twice keeps its last value,
// since insert() overwrites.
Table counts(std::initializer_list<std::pair<const char *, qint64>> entries)
{
    Table result;
    for (const auto &[key, value] : entries)
        result.insert(QString::fromLatin1(key), value);
    return result;
}

} // namespace

Q_DECLARE_METATYPE(QList<Call>)

class TestNotesTelemetry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls init() and cleanup() around each data row, also when the row fails, so counts
    // from one row can't add to those of the next.
    void init() { m_home = std::make_unique<murmela::test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void keyTexts_data()
    {
        QTest::addColumn<Event>("event");
        QTest::addColumn<QString>("text");
        QTest::newRow("push ok") << Event::syncPushOk << "sync_push_ok";
        QTest::newRow("push fail") << Event::syncPushFail << "sync_push_fail";
        QTest::newRow("pull ok") << Event::syncPullOk << "sync_pull_ok";
        QTest::newRow("conflict") << Event::syncConflict << "sync_conflict";
        QTest::newRow("tombstone") << Event::tombstoneApplied << "tombstone_applied";
        QTest::newRow("local search") << Event::localSearch << "local_search";
        QTest::newRow("autosave ok") << Event::autosaveOk << "autosave_ok";
        QTest::newRow("autosave fail") << Event::autosaveFail << "autosave_fail";
    }

    void keyTexts()
    {
        QFETCH(Event, event);
        QFETCH(QString, text);
        // Without a count the event is recorded once. The same text is the key in both tables, so
        // 1 and 7 must land apart, which shows that the tables are told apart by their defaults
        // key alone.
        NotesTelemetry::record(event);
        NotesTelemetry::recordLatency(event, 7);
        QCOMPARE(table(kCounters), (Table {{text, 1}}));
        QCOMPARE(table(kSums), (Table {{text, 7}}));
    }

    void counters_data()
    {
        QTest::addColumn<QList<Call>>("calls");
        QTest::addColumn<Table>("expected");
        QTest::newRow("one") << QList<Call> {{Event::syncPushOk, 1, {}}} << counts({{"sync_push_ok", 1}});
        QTest::newRow("adds up") << QList<Call> {{Event::autosaveOk, 1, {}}, {Event::autosaveOk, 2, {}}}
                                 << counts({{"autosave_ok", 3}});
        // A count of zero must not even create the entry, let alone the table: counters() also
        // checks that the defaults key is absent.
        QTest::newRow("zero stores nothing") << QList<Call> {{Event::syncPushOk, 0, {}}} << Table {};
        QTest::newRow("negative stores nothing") << QList<Call> {{Event::syncPushOk, -4, {}}} << Table {};
        // QString() makes an optional that holds an empty string. It must not lead to a key with a
        // dangling dot such as "sync_conflict.".
        QTest::newRow("empty entity type is the plain key")
            << QList<Call> {{Event::syncConflict, 1, QString()}} << counts({{"sync_conflict", 1}});
        // An entity type is appended to the event text after a dot and has its own entry. Nothing
        // is added to the plain "sync_conflict" count, so a caller who wants a total records it
        // separately.
        QTest::newRow("three conflicting notes")
            << QList<Call> {{Event::syncConflict, 3, QStringLiteral("note")}} << counts({{"sync_conflict.note", 3}});
        // The delta's report: the total, then each type above 0.
        QTest::newRow("tombstones by type")
            << QList<Call> {{Event::tombstoneApplied, 5, {}}, {Event::tombstoneApplied, 4, QStringLiteral("note")},
                   {Event::tombstoneApplied, 1, QStringLiteral("tag")}}
            << counts({{"tombstone_applied", 5}, {"tombstone_applied.note", 4}, {"tombstone_applied.tag", 1}});
        // The plain sum would be the maximum plus 4, which a qint64 can't hold. The count is
        // expected to stay at the maximum instead of wrapping to a negative number.
        QTest::newRow("a sum stops at the largest integer") << QList<Call> {
            {Event::localSearch, std::numeric_limits<qint64>::max() - 1, {}},
            {Event::localSearch, 5, {}}} << counts({{"local_search", std::numeric_limits<qint64>::max()}});
    }

    void counters()
    {
        QFETCH(QList<Call>, calls);
        QFETCH(Table, expected);
        for (const Call &call : calls)
            NotesTelemetry::record(call.event, call.count, call.entityType);
        QCOMPARE(table(kCounters), expected);
        // table() can't tell an absent table from an empty one, so the rows that store nothing are
        // checked here for the key itself.
        QCOMPARE(UserDefaults::shared().contains(kCounters), !expected.isEmpty());
        QVERIFY(!UserDefaults::shared().contains(kSums));
    }

    void latencies_data()
    {
        QTest::addColumn<QList<qint64>>("milliseconds");
        QTest::addColumn<Table>("expected");
        // Differs from the counts: a latency of 0 ms is a real measurement and leaves an entry
        // with the sum 0, while a count of 0 leaves none.
        QTest::newRow("zero creates the entry") << QList<qint64> {0} << counts({{"autosave_ok", 0}});
        QTest::newRow("negative stores nothing") << QList<qint64> {-1} << Table {};
        QTest::newRow("sums") << QList<qint64> {120, 0, 30} << counts({{"autosave_ok", 150}});
    }

    void latencies()
    {
        QFETCH(QList<qint64>, milliseconds);
        QFETCH(Table, expected);
        for (const qint64 ms : milliseconds)
            NotesTelemetry::recordLatency(Event::autosaveOk, ms);
        QCOMPARE(table(kSums), expected);
        QVERIFY(!UserDefaults::shared().contains(kCounters));
    }

    // Older counts under an unreadable value are dropped; the new entry stands alone.
    void unreadableTablesAreReplaced_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("a text") << QVariant(QStringLiteral("junk"));
        QTest::newRow("a list") << QVariant(QVariantList {1, 2});
        // One bad value spoils the whole table. The valid 4 goes too, so the count afterwards is 1
        // and not 5.
        QTest::newRow("a table with a text in it")
            << QVariant(QVariantMap {{QStringLiteral("sync_push_ok"), 4}, {QStringLiteral("x"), QStringLiteral("y")}});
        // A number with a fraction counts as unreadable and isn't rounded to 1 or 2.
        QTest::newRow("a table with a fraction in it")
            << QVariant(QVariantMap {{QStringLiteral("sync_push_ok"), 4}, {QStringLiteral("x"), 1.5}});
    }

    void unreadableTablesAreReplaced()
    {
        QFETCH(QVariant, stored);
        // Both keys get the same bad value, since counts and latency sums follow the same rule and
        // are each replaced on their own next write.
        UserDefaults::shared().setValue(kCounters, stored);
        UserDefaults::shared().setValue(kSums, stored);
        NotesTelemetry::record(Event::syncPushOk);
        NotesTelemetry::recordLatency(Event::syncPushOk, 9);
        QCOMPARE(table(kCounters), counts({{"sync_push_ok", 1}}));
        QCOMPARE(table(kSums), counts({{"sync_push_ok", 9}}));
    }

    void countsSurviveARestart()
    {
        NotesTelemetry::record(Event::syncPullOk, 2);
        // Writes pending changes out first, because the second UserDefaults object below plays the
        // next start of the program and has to find the count in storage.
        UserDefaults::shared().sync();
        const UserDefaults afterRestart;
        QCOMPARE(afterRestart.value(kCounters).toMap().value(QStringLiteral("sync_pull_ok")).toLongLong(), 2);
    }

    void reportSyncFailure()
    {
        FakeService service;
        QVERIFY(service.start());
        // The route has to exist before the report is sent. Its path is the base URL's "/v1"
        // followed by the part that the reporting call appends.
        service.addRoute("POST", QStringLiteral("/v1/telemetry/errors"), FakeResponse::json(201, QJsonObject {}));
        NotesTelemetry::reportSyncFailure(
            503, service.baseUrl(QStringLiteral("/v1")).toString(), QStringLiteral("tok"));
        // The report is sent asynchronously. QTRY_COMPARE keeps the event loop running until the
        // request arrives or the timeout passes, and only then is it valid to take the first
        // request.
        QTRY_COMPARE(service.requests().size(), 1);
        const auto request = service.requests().at(0);
        QCOMPARE(request.path, QStringLiteral("/v1/telemetry/errors"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok"));
        const QJsonObject body = request.jsonBody();
        // The HTTP status is part of the fingerprint as well as the message, so failures with 503
        // and with another status are told apart.
        QCOMPARE(
            body.value(QStringLiteral("fingerprint")).toString(), QStringLiteral("macos_notes_sync_fail_http_503"));
        QCOMPARE(body.value(QStringLiteral("message")).toString(), QStringLiteral("Notes sync failed HTTP 503"));
        // toString() gives an empty string for a missing field too, so this and the next check
        // accept an absent field as well as an empty one.
        QCOMPARE(body.value(QStringLiteral("stack")).toString(), QString());
        QCOMPARE(body.value(QStringLiteral("request_id")).toString(), QString());
    }

private:
    std::unique_ptr<murmela::test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestNotesTelemetry)
#include "tst_notestelemetry.moc"
