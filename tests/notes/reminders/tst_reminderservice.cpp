/*
 * Schedules reminders against a rig whose clock, position and notification centre the tests drive
 * by hand, plus a local HTTP service that records requests. A test typically calls
 * ReminderService::schedule and then looks at the database row, the scheduler's pending list, the
 * place monitor, the notifications shown or the POSTs received. Part of the work ends after
 * schedule returns, so such results are awaited with QTRY macros before the test moves on. Taking
 * the shown notifications also empties the list, so a second take reports only what came since the
 * first. init builds a new rig and service before each test.
 */
#include <algorithm>

#include <QtTest>

#include <QJsonArray>

#include "base/Dates.h"
#include "notes/reminders/ReminderService.h"
#include "support/FakeService.h"
#include "support/TestMain.h"

#include "notes/ReminderTestSupport.h"

using namespace murmela;
using test::FakeResponse;
using test::FakeService;
using test::ReminderRig;

namespace {

// Given without a time spec, so this is local time. Tests add seconds or days to it, and
// m_rig->clock starts here: a draft at addSecs(3600) is due once the clock has advanced by 3600.
const QDateTime kReminderStart(QDate(2026, 3, 2), QTime(9, 0));
const QString kMirrorPath = QStringLiteral("/v1/reminders");

// Sets only the text and the due time. Channels, recurrence, place and radius keep the draft's
// defaults, and tests rely on that: the default channel leads to a local notification, the default
// radius is 200 m.
ReminderDraft draftAt(const QDateTime &due, const QString &text = QStringLiteral("Buy milk"))
{
    ReminderDraft draft;
    draft.text = text;
    draft.date = due;
    return draft;
}

// A place near the Brandenburg Gate, and a point of the given distance north of it.
constexpr double kLat = 52.5163;
constexpr double kLng = 13.3777;
// Only the latitude changes, so no correction for the narrowing of longitude is needed. One degree
// of latitude is about 111195 m: northBy(500) adds about 0.0045 degrees and gives about 52.5208.
double northBy(double metres)
{
    return kLat + metres / 111195.0;
}

} // namespace

class TestReminderService : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReminderRig> m_rig;
    std::unique_ptr<FakeService> m_service;
    QString m_noteID;

    // Reads one field of the reminder's row through a raw connection, not through NotesDatabase. A
    // missing row gives "<no row>", so a comparison fails with a readable value and a QTRY_COMPARE
    // can go on polling. Name and id go into the SQL text as they are, so pass plain column names
    // and ids without quotes.
    QString column(const QString &id, const QString &name)
    {
        auto connection = m_rig->raw();
        const QStringList values
            = connection.column(QStringLiteral("SELECT %1 FROM note_reminders WHERE id = '%2'").arg(name, id));
        return values.isEmpty() ? QStringLiteral("<no row>") : values.front();
    }

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<ReminderRig>(kReminderStart);
        m_noteID = m_rig->note(QStringLiteral("Groceries")).id;
        // The common starting point: with this target a stored reminder ends up with the provider
        // murmela_push. A test that wants the system's reminders sets its own target afterwards.
        ReminderPreferencesStore::setTarget(ReminderTarget::murmelaOnly);
        m_service = std::make_unique<FakeService>();
        // A failure here returns from init, and QtTest then leaves out the test function, so no
        // test runs against a service that did not start.
        QVERIFY(m_service->start());
        m_service->addRoute("POST", kMirrorPath, FakeResponse::json(201, QJsonObject {}));
        // The path must fit kMirrorPath: the base ending in /v1/ plus "reminders" gives
        // /v1/reminders, the one route registered above.
        m_rig->apiBaseURL = m_service->baseUrl(QStringLiteral("/v1/")).toString();
        m_rig->token = QStringLiteral("token-1");
    }

    // Takes things down in the reverse order of init: first the service, then the rig that holds
    // its address.
    void cleanup()
    {
        m_service.reset();
        m_rig.reset();
    }

    void storesThenDeliversThroughTheLocalNotificationOnTheClock()
    {
        ReminderService::schedule(m_noteID, QStringLiteral("r1"), draftAt(kReminderStart.addSecs(3600)));
        QCOMPARE(column(u"r1"_qs, u"remind_text"_qs), QStringLiteral("Buy milk"));
        QCOMPARE(column(u"r1"_qs, u"source"_qs), QStringLiteral("manual"));
        // The provider is written after schedule has returned, so this waits for it while the two
        // fields above are already there to compare.
        QTRY_COMPARE(column(u"r1"_qs, u"system_provider"_qs), QStringLiteral("murmela_push"));

        // One second before the due time nothing may show. The next single second reaches exactly
        // 3600, which proves that the reminder fires at its due time and not after it.
        m_rig->clock.advance(3599);
        QVERIFY(m_rig->center->take().isEmpty());
        m_rig->clock.advance(1);
        const QList<UserNotificationRequest> shown = m_rig->center->take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).identifier, QStringLiteral("murmela-note-r1"));
        QCOMPARE(shown.at(0).body, QStringLiteral("Buy milk"));
    }

    void aSystemReminderIsLinked()
    {
        // Must come before schedule, which picks the provider for the new reminder by the target.
        ReminderPreferencesStore::setTarget(ReminderTarget::systemReminders);
        ReminderService::schedule(m_noteID, QStringLiteral("r1"), draftAt(kReminderStart.addSecs(3600)));
        QTRY_COMPARE(column(u"r1"_qs, u"system_provider"_qs), QStringLiteral("apple_reminders"));
        QCOMPARE(column(u"r1"_qs, u"system_external_id"_qs), QStringLiteral("eventkit:task-1"));
        // The system delivers this one, so no local notification may wait beside it; otherwise the
        // user would be reminded twice.
        QVERIFY(m_rig->scheduler->pending().isEmpty());
    }

    void aReminderThatIsNotStoredArmsNothing()
    {
        ReminderDraft first = draftAt(kReminderStart.addSecs(3600));
        // Two channels with different timing: the self message shows at once, which is the one
        // request taken below, and the notification waits in the scheduler, which is the one
        // pending entry.
        first.channels = {ReminderChannel::notification, ReminderChannel::selfMessage};
        ReminderService::schedule(m_noteID, QStringLiteral("r1"), first);
        QCOMPARE(m_rig->center->take().size(), 1);
        QTRY_COMPARE(m_rig->scheduler->pending().size(), 1);

        // The same id again: the insert fails, so nothing of the second is armed or shown.
        ReminderDraft second = draftAt(kReminderStart.addSecs(600), QStringLiteral("Other"));
        // This draft could leave a trace in two ways, a self message at once and a watched place,
        // and both are checked after the call. Its due time of 600 seconds lies before the first
        // reminder's 3600, so advancing by 600 would bring out only something of the second.
        second.channels = {ReminderChannel::selfMessage};
        second.locationLat = kLat;
        second.locationLng = kLng;
        ReminderService::schedule(m_noteID, QStringLiteral("r1"), second);
        QVERIFY(m_rig->center->take().isEmpty());
        QVERIFY(!m_rig->monitor->isArmed(QStringLiteral("r1")));
        m_rig->clock.advance(600);
        QVERIFY(m_rig->center->take().isEmpty());
        // The first reminder's pending notification must survive the failed insert with its own
        // text, although both use the id r1.
        QCOMPARE(m_rig->scheduler->pending().at(0).request.body, QStringLiteral("Buy milk"));
    }

    void theSelfMessageComesAtOnceThroughTheGate()
    {
        // Due in three days while the clock stands still, so what is taken right after schedule
        // can only be the self message and not the reminder itself.
        ReminderDraft draft = draftAt(kReminderStart.addDays(3));
        draft.channels = {ReminderChannel::selfMessage};
        ReminderService::schedule(m_noteID, QStringLiteral("r1"), draft);
        const QList<UserNotificationRequest> shown = m_rig->center->take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).identifier, QStringLiteral("murmela-reminder-self-r1"));
        QCOMPARE(shown.at(0).title, QStringLiteral("Reminder set"));
        QCOMPARE(shown.at(0).body, QStringLiteral("Buy milk"));

        // Under Quiet the same draft gives no message. A new id is needed, because a second r1
        // would fail at the insert and show nothing for that reason alone.
        NotifySettingsStore::setPressure(NotifyPressure::Quiet);
        ReminderService::schedule(m_noteID, QStringLiteral("r2"), draft);
        QVERIFY(m_rig->center->take().isEmpty());
    }

    void mirrorsWhatTheServiceHasWorkFor_data()
    {
        QTest::addColumn<QList<ReminderChannel>>("channels");
        QTest::addColumn<ReminderRecurrenceKind>("recurrence");
        QTest::addColumn<bool>("sent");
        // Each row names channels, recurrence and whether a POST is expected. A single reminder by
        // notification alone stays on the device; adding e-mail, or repeating daily, is enough for
        // it to be sent.
        QTest::newRow("notification once")
            << QList {ReminderChannel::notification} << ReminderRecurrenceKind::once << false;
        QTest::newRow("e-mail once") << QList {ReminderChannel::notification, ReminderChannel::email}
                                     << ReminderRecurrenceKind::once << true;
        QTest::newRow("notification daily")
            << QList {ReminderChannel::notification} << ReminderRecurrenceKind::daily << true;
    }

    void mirrorsWhatTheServiceHasWorkFor()
    {
        QFETCH(QList<ReminderChannel>, channels);
        QFETCH(ReminderRecurrenceKind, recurrence);
        QFETCH(bool, sent);
        // Given in UTC so that the remind_at text expected below is the same in whatever time zone
        // the test runs.
        ReminderDraft draft = draftAt(QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC));
        draft.channels = channels;
        draft.recurrence = recurrence;
        ReminderService::schedule(m_noteID, QStringLiteral("r1"), draft);

        // A reminder that is always sent follows: once it arrived, the first one had its chance.
        ReminderDraft marker = draftAt(kReminderStart.addDays(1));
        marker.channels = {ReminderChannel::email};
        ReminderService::schedule(m_noteID, QStringLiteral("marker"), marker);
        // Waiting for a fixed count is what makes the negative case testable: a row that is not
        // sent ends with the marker's POST alone, a sent one with two.
        QTRY_COMPARE(m_service->count("POST", kMirrorPath), sent ? 2 : 1);

        // Each POST goes on a connection of its own, so the two may arrive in either order.
        const QList<test::RecordedRequest> requests = m_service->requests("POST", kMirrorPath);
        const auto first = std::find_if(requests.cbegin(), requests.cend(),
            [](const test::RecordedRequest &each) { return each.jsonBody().value(u"id"_qs).toString() == u"r1"_qs; });
        // For a reminder that is not sent the search must end at cend. The return is needed, since
        // the code below dereferences the iterator.
        if (!sent) {
            QCOMPARE(first, requests.cend());
            return;
        }
        QVERIFY(first != requests.cend());
        const test::RecordedRequest request = *first;
        QCOMPARE(request.header("authorization"), QByteArray("Bearer token-1"));
        const QJsonObject body = request.jsonBody();
        QCOMPARE(body.value(u"id"_qs).toString(), QStringLiteral("r1"));
        QCOMPARE(body.value(u"note_id"_qs).toString(), m_noteID);
        QCOMPARE(body.value(u"remind_text"_qs).toString(), QStringLiteral("Buy milk"));
        QCOMPARE(body.value(u"remind_at"_qs).toString(), QStringLiteral("2026-03-02T12:00:00Z"));
        // Compared through toRaw, so the body has to carry the raw name of the kind that the row
        // put into the draft.
        QCOMPARE(body.value(u"recurrence_kind"_qs).toString(), toRaw(recurrence));
        QCOMPARE(body.value(u"channels"_qs).toArray().size(), channels.size());
        // The default radius goes along even without a place; no cron, no place, no label.
        QCOMPARE(body.value(u"location_radius_m"_qs).toInt(), 200);
        // Values that are not set must be left out of the object altogether; a key holding null
        // would fail contains here.
        QVERIFY(!body.contains(u"recurrence_cron"_qs));
        QVERIFY(!body.contains(u"location_lat"_qs));
        QVERIFY(!body.contains(u"location_label"_qs));
        // Checks only that a time zone is given, not which one.
        QVERIFY(!body.value(u"timezone"_qs).toString().isEmpty());
    }

    void signedOutNothingIsMirrored()
    {
        m_rig->token.clear();
        ReminderDraft draft = draftAt(kReminderStart.addDays(1));
        draft.channels = {ReminderChannel::email};
        ReminderService::schedule(m_noteID, QStringLiteral("r1"), draft);
        // Waits until r1 has its provider before the token comes back, so that r1 goes through its
        // scheduling while signed out.
        QTRY_COMPARE(column(u"r1"_qs, u"system_provider"_qs), QStringLiteral("murmela_push"));
        m_rig->token = QStringLiteral("token-1");
        ReminderService::schedule(m_noteID, QStringLiteral("marker"), draft);
        // The marker uses the same e-mail draft, which is sent once a token is there. One POST in
        // all, carrying the marker's id, shows that r1 was neither sent at the time nor sent later
        // together with the marker.
        QTRY_COMPARE(m_service->count("POST", kMirrorPath), 1);
        QCOMPARE(m_service->requests().constFirst().jsonBody().value(u"id"_qs).toString(), QStringLiteral("marker"));
    }

    void arrivingAtThePlaceNotifiesEachTime_data()
    {
        QTest::addColumn<qint64>("radius");
        QTest::addColumn<double>("insideM");
        QTest::addColumn<double>("outsideM");
        // insideM must lie within the distance that is really watched and outsideM beyond it. A
        // radius of 10 still notifies at 40 m but not at 70 m, so it is watched as 50; a radius of
        // 5000 counts 1200 m as outside, so it is watched as 1000.
        QTest::newRow("200 m") << qint64(200) << 150.0 << 260.0;
        QTest::newRow("10 m watches 50 m") << qint64(10) << 40.0 << 70.0;
        QTest::newRow("5000 m watches 1000 m") << qint64(5000) << 900.0 << 1200.0;
    }

    void arrivingAtThePlaceNotifiesEachTime()
    {
        QFETCH(qint64, radius);
        QFETCH(double, insideM);
        QFETCH(double, outsideM);
        ReminderDraft draft = draftAt(kReminderStart.addDays(1), QStringLiteral("Buy flowers"));
        draft.locationLat = kLat;
        draft.locationLng = kLng;
        draft.locationRadiusM = radius;
        ReminderService::schedule(m_noteID, QStringLiteral("r1"), draft);
        // The row keeps the radius as the draft gave it, 10 or 5000 included. The limits apply
        // only to the watching.
        QCOMPARE(column(u"r1"_qs, u"location_radius_m"_qs), QString::number(radius));
        QVERIFY(m_rig->places.running);

        // For the first row the distances are 260, 150, 75, 260 and 150 m. Only a step from
        // outside to inside notifies, which is the second and the fifth; moving closer from 150 to
        // 75 m adds nothing. Hence two notifications.
        m_rig->places.moveTo(northBy(outsideM), kLng);
        m_rig->places.moveTo(northBy(insideM), kLng);
        m_rig->places.moveTo(northBy(insideM / 2), kLng);
        m_rig->places.moveTo(northBy(outsideM), kLng);
        m_rig->places.moveTo(northBy(insideM), kLng);
        const QList<UserNotificationRequest> shown = m_rig->center->take();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).identifier, QStringLiteral("murmela-reminder-geo-r1"));
        QCOMPARE(shown.at(0).title, QStringLiteral("Reminder"));
        QCOMPARE(shown.at(0).body, QStringLiteral("Buy flowers"));
        QCOMPARE(shown.at(0).userInfo.value(QStringLiteral("note_id")).toString(), m_noteID);
    }

    void aPlaceAtZeroZeroIsStoredButNotWatched()
    {
        // Both coordinates are set, unlike in a draft without a place, and the row stores them as
        // 0.0. The monitor must still not arm for this pair.
        ReminderDraft draft = draftAt(kReminderStart.addDays(1));
        draft.locationLat = 0.0;
        draft.locationLng = 0.0;
        ReminderService::schedule(m_noteID, QStringLiteral("r1"), draft);
        QCOMPARE(column(u"r1"_qs, u"location_lat"_qs), QStringLiteral("0.0"));
        QVERIFY(!m_rig->monitor->isArmed(QStringLiteral("r1")));
    }

    // Every way a reminder's row leaves takes its notification away, and a row that left by a way
    // that did not is checked when the time comes: nothing is shown for a reminder that is gone.
    void aReminderWhoseRowLeftIsNotShown_data()
    {
        // The name selects a branch in the test. A name that no branch matches leaves the row
        // alone, which is how "none" serves as the counter-check.
        QTest::addColumn<QString>("way");
        // Whether the pending notification is gone at once (else only the check at its time stops it).
        QTest::addColumn<bool>("takenAway");
        QTest::newRow("deleted") << u"delete"_qs << true;
        QTest::newRow("completed") << u"complete"_qs << true;
        QTest::newRow("note deleted for good") << u"note deleted for good"_qs << true;
        QTest::newRow("trash purged after 30 days") << u"purge"_qs << true;
        QTest::newRow("deleted on another device") << u"delta tombstone"_qs << true;
        QTest::newRow("completed on another device") << u"delta completed"_qs << true;
        QTest::newRow("deleted in a snapshot") << u"snapshot"_qs << true;
        QTest::newRow("row gone behind the scheduler's back") << u"raw delete"_qs << false;
        QTest::newRow("still there") << u"none"_qs << false;
    }
    void aReminderWhoseRowLeftIsNotShown()
    {
        QFETCH(QString, way);
        QFETCH(bool, takenAway);
        ReminderService::schedule(m_noteID, u"r1"_qs, draftAt(kReminderStart.addSecs(3600), u"Call the dentist"_qs));
        // Scheduling has to be finished before the row is taken away, or its later steps could mix
        // with the removal.
        QTRY_COMPARE(column(u"r1"_qs, u"system_provider"_qs), QStringLiteral("murmela_push"));
        QCOMPARE(m_rig->scheduler->pending().size(), 1);
        NotesDatabase &db = *m_rig->db;
        // Copied while the row still exists, because the optional is dereferenced unchecked. The
        // sync cases send this copy back with only one timestamp changed.
        NotesSyncPayload::Reminder synced = *db.syncReminderPayload(u"r1"_qs);

        if (way == u"delete") {
            QVERIFY(db.deleteReminder(u"r1"_qs));
        } else if (way == u"complete") {
            QVERIFY(db.setReminderCompleted(u"r1"_qs, true));
        } else if (way == u"note deleted for good") {
            QVERIFY(db.permanentlyDeleteNote(m_noteID));
        } else if (way == u"purge") {
            QVERIFY(db.deleteNote(m_noteID));
            // Moves the deletion back to 1 January, 60 days before the rig's start on 2 March and
            // so past the 30 days. deleteNote has to come first, since the purge takes only notes
            // that are in the trash.
            m_rig->setColumn(m_noteID, u"deleted_at"_qs, u"2026-01-01T00:00:00Z"_qs);
            db.purgeExpiredDeletedNotes();
        } else if (way == u"delta tombstone" || way == u"delta completed") {
            (way == u"delta tombstone" ? synced.deleted_at : synced.completed_at) = u"2026-03-02T08:30:00Z"_qs;
            // Only the reminder list is given and the three other parts are empty, so the change
            // has to take effect through the reminder alone.
            QVERIFY(db.applyIncrementalDelta(std::nullopt, std::nullopt, std::nullopt, QList {synced}));
        } else if (way == u"snapshot") {
            // Starts from a full export so that the import brings the same notes along, and only
            // the reminder differs.
            NotesSyncPayload payload = db.exportSyncSnapshot();
            synced.deleted_at = u"2026-03-02T08:30:00Z"_qs;
            payload.reminders = QList {synced};
            QVERIFY(db.importSyncSnapshot(payload));
        } else if (way == u"raw delete") {
            // Goes past NotesDatabase, so nothing tells the scheduler and the notification stays
            // pending. Only the check at the due time can stop it.
            QVERIFY(m_rig->raw().exec("DELETE FROM note_reminders;"));
        }

        const bool shown = way == u"none";
        // A row that is gone or completed must give a set false. An empty optional would not equal
        // std::optional(false), so the test tells the two apart.
        QCOMPARE(db.isReminderOpen(u"r1"_qs), std::optional(shown));
        // Looked at before the clock moves: afterwards a notification taken away at once and one
        // stopped at its due time would look alike.
        QCOMPARE(m_rig->scheduler->pending().isEmpty(), takenAway);
        m_rig->clock.advance(3600);
        const QList<UserNotificationRequest> delivered = m_rig->center->take();
        QCOMPARE(delivered.size(), shown ? 1 : 0);
    }

    void completingOrDeletingStopsWatchingAndALaunchWatchesTheOpenOnesAgain()
    {
        for (const QString &id : {u"done"_qs, u"gone"_qs, u"open"_qs}) {
            // The id doubles as the text, so the body of a notification shows which of the three
            // reminders it came from.
            ReminderDraft draft = draftAt(kReminderStart.addDays(1), id);
            draft.locationLat = kLat;
            draft.locationLng = kLng;
            ReminderService::schedule(m_noteID, id, draft);
        }
        m_rig->db->setReminderCompleted(QStringLiteral("done"), true);
        m_rig->db->deleteReminder(QStringLiteral("gone"));
        QVERIFY(!m_rig->monitor->isArmed(QStringLiteral("done")));
        QVERIFY(!m_rig->monitor->isArmed(QStringLiteral("gone")));
        // 500 m is outside the default radius of 200 m, and the next move goes to the place
        // itself. That is one arrival for all three, of which only the open one may notify.
        m_rig->places.moveTo(northBy(500), kLng);
        m_rig->places.moveTo(kLat, kLng);
        QStringList bodies;
        for (const UserNotificationRequest &request : m_rig->center->take())
            bodies.append(request.body);
        QCOMPARE(bodies, QStringList {u"open"_qs});

        // The next launch watches the open one again, from the database.
        m_rig->launch();
        // Has to follow launch(): it arms the places again from the open reminders in the
        // database, so isArmed means something only after it.
        ReminderService::restoreAtLaunch();
        QVERIFY(m_rig->monitor->isArmed(QStringLiteral("open")));
        QVERIFY(!m_rig->monitor->isArmed(QStringLiteral("done")));
        // Leaves and arrives once more. Exactly one notification shows that the restored watch
        // works and that the place was not armed twice.
        m_rig->places.moveTo(northBy(500), kLng);
        m_rig->places.moveTo(kLat, kLng);
        QCOMPARE(m_rig->center->take().size(), 1);

        // With the last place gone, positions are no longer asked for.
        m_rig->db->deleteReminder(QStringLiteral("open"));
        QVERIFY(!m_rig->places.running);
    }
};

// The class uses Q_OBJECT in a .cpp file, so its moc output has to be included here, after the
// class; without it the meta-object code would be missing at link time.
MURMELA_TEST_GUILESS_MAIN(TestReminderService)
#include "tst_reminderservice.moc"
