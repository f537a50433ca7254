/*
 * Exercises the reminder part of NotesDatabase: scheduling, snoozing, completing, linking,
 * deleting, listing and the records made for sync. ReminderFixture supplies a store with one note
 * and the reminder "r1", then empties the journal, so what a test finds there comes from its own
 * writes. Observed is created after the fixture and records the change posts and the notification
 * removals. Most tests make a write through the store and then compare three traces of it: the
 * row, read over a raw connection, the journal and what Observed has collected.
 */
#include <QtTest>

#include "base/NotificationCenter.h"
#include "notes/database/NotesDatabase.h"
#include "support/TestMain.h"
#include "notes/NotesTestSupport.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using test::NotesFixture;

namespace {

// Lies between the due times used in listingOrder, where "r1" is expected second; another date
// here would change that order.
const QString kDue = QStringLiteral("2026-05-01T09:00:00Z");

// What the reminder writes announce, and what they ask to take away.
struct Observed
{
    // Both handlers capture this, so the object has to stay where it was built and live until the
    // last write under test. The QObject member already rules out copying.
    explicit Observed(NotesDatabase &db)
    {
        NotificationCenter::shared().observe(
            QStringLiteral("murmela.notesDidChange"), &context, [this](const QVariantMap &userInfo) {
                // A post without an object is kept apart from one whose object is an empty string,
                // since both would otherwise read as "".
                posts.append(userInfo.contains(QStringLiteral("object"))
                        ? userInfo.value(QStringLiteral("object")).toString()
                        : QStringLiteral("<none>"));
            });
        // Takes the place of the real removal, so a test sees which identifiers the store wants
        // gone.
        db.setPendingReminderRemover([this](const QString &identifier) { removed.append(identifier); });
    }
    // Forgets what was recorded but goes on observing, so one test can look at two writes in turn.
    void clear()
    {
        posts.clear();
        removed.clear();
    }

    QObject context;
    QStringList posts;
    QStringList removed;
};

// A note with a reminder "r1" due at kDue, and a journal emptied as a confirmed push leaves it.
struct ReminderFixture : NotesFixture
{
    // The base class is built first, so note() already has a store to write to when noteID is
    // initialised. Creating the note and scheduling "r1" are writes of their own, which is why the
    // journal is emptied at the end.
    ReminderFixture()
        : noteID(note(QStringLiteral("Groceries")).id)
    {
        ReminderDraft draft;
        draft.text = QStringLiteral("Buy milk");
        db->scheduleReminderV2(noteID, QStringLiteral("r1"), draft, kDue, QStringLiteral("manual"));
        clearJournal();
    }
    // Also has a later effect: a tombstone whose journal entry is gone is dropped at the next
    // open, which deletionIsJournalled relies on. The QVERIFY leaves only this helper when it
    // fails, not the calling test.
    void clearJournal()
    {
        auto connection = raw();
        QVERIFY(connection.exec("DELETE FROM notes_sync_dirty;"));
    }
    // Gives one "type|id" text per entry, such as "reminder|r1", sorted by the id and not by the
    // time of the mark.
    QStringList journal()
    {
        auto connection = raw();
        return connection.rows(QStringLiteral("SELECT entity_type, entity_id FROM notes_sync_dirty ORDER BY 2"));
    }
    // Keeps two cases apart: "<no row>" means the reminder does not exist, "<null>" that it exists
    // and the column is NULL.
    QString column(const QString &id, const QString &column)
    {
        auto connection = raw();
        const QStringList values
            = connection.column(QStringLiteral("SELECT %1 FROM note_reminders WHERE id = '%2'").arg(column, id));
        return values.isEmpty() ? QStringLiteral("<no row>") : values.front();
    }

    const QString noteID;
};

// The result of fromRaw is dereferenced unchecked, so names must be channels the enum knows. An
// unknown name such as the "pager" used further down has to be put in as raw JSON instead.
QList<ReminderChannel> channelList(const QStringList &names)
{
    QList<ReminderChannel> channels;
    for (const QString &name : names)
        channels.append(*fromRaw<ReminderChannel>(name));
    return channels;
}

} // namespace

// Tests build their own fixture, so no reminder, journal entry or trigger passes from one test or
// data row to the next.
class TestNotesReminders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The draft reaches the row column for column; what is empty or has no meaning is NULL.
    void scheduleStoresTheDraft_data()
    {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QString>("recurrence");
        QTest::addColumn<QString>("cron");
        // A QVariant, because a coordinate can be absent: an invalid one stands for "not set",
        // which no double could say.
        QTest::addColumn<QVariant>("lat");
        QTest::addColumn<QVariant>("lng");
        QTest::addColumn<QString>("label");
        // recurrence_kind|recurrence_cron|channels_json|location_lat|location_lng|radius|label
        QTest::addColumn<QString>("row");

        const QVariant none;
        QTest::newRow("channels in their order")
            << QStringList {u"email"_s, u"notification"_s} << "once"
            << "" << none << none << ""
            << R"(once|<null>|["email","notification"]|<null>|<null>|<null>|<null>)";
        // An empty list is stored as [] and not as NULL, so "no channel" stays a choice that can
        // be read back.
        QTest::newRow("no channel") << QStringList {} << "daily"
                                    << "" << none << none << ""
                                    << "daily|<null>|[]|<null>|<null>|<null>|<null>";
        QTest::newRow("self message") << QStringList {u"self"_s} << "weekdays"
                                      << "" << none << none << ""
                                      << R"(weekdays|<null>|["self"]|<null>|<null>|<null>|<null>)";
        // The one row with a cron text. In the others it is empty and must arrive as NULL.
        QTest::newRow("cron kept") << QStringList {u"notification"_s} << "customCron"
                                   << "0 9 * * 1" << none << none << ""
                                   << R"(customCron|0 9 * * 1|["notification"]|<null>|<null>|<null>|<null>)";
        // Each draft gets a radius of 150, yet here it must be NULL: the radius follows the
        // latitude, and a longitude or a label does not bring it in.
        QTest::newRow("longitude alone has no radius")
            << QStringList {u"notification"_s} << "weekly"
            << "" << none << QVariant(13.405) << "Berlin"
            << R"(weekly|<null>|["notification"]|<null>|13.405|<null>|Berlin)";
        QTest::newRow("latitude brings the radius") << QStringList {u"notification"_s} << "monthly"
                                                    << "" << QVariant(52.52) << QVariant(13.405) << ""
                                                    << R"(monthly|<null>|["notification"]|52.52|13.405|150|<null>)";
    }

    // Builds a draft from the data row, schedules it as "r2" beside the fixture's "r1", and
    // compares the stored row as one text joined with '|'.
    void scheduleStoresTheDraft()
    {
        QFETCH(QStringList, channels);
        QFETCH(QString, recurrence);
        QFETCH(QString, cron);
        QFETCH(QVariant, lat);
        QFETCH(QVariant, lng);
        QFETCH(QString, label);
        QFETCH(QString, row);

        ReminderFixture fixture;
        ReminderDraft draft;
        draft.text = QStringLiteral("Water the plants");
        // Differs from the due text passed below. The stored remind_at must be that text, so this
        // date must not find its way into the row.
        draft.date = QDateTime::currentDateTimeUtc();
        draft.recurrence = *fromRaw<ReminderRecurrenceKind>(recurrence);
        draft.cron = cron;
        draft.channels = channelList(channels);
        if (lat.isValid())
            draft.locationLat = lat.toDouble();
        if (lng.isValid())
            draft.locationLng = lng.toDouble();
        // Set for every data row, including those without a latitude, so that a NULL radius is the
        // store's doing and not the draft's.
        draft.locationRadiusM = 150;
        draft.locationLabel = label;
        // Given in an offset form: the due text is stored as it came, not rewritten.
        const QString iso = QStringLiteral("2026-06-01T08:15:00+02:00");
        QVERIFY(
            fixture.db->scheduleReminderV2(fixture.noteID, QStringLiteral("r2"), draft, iso, QStringLiteral("vault")));

        auto connection = fixture.raw();
        QCOMPARE(connection.rows(QStringLiteral(
                     "SELECT recurrence_kind, recurrence_cron, channels_json, location_lat, location_lng, "
                     "location_radius_m, location_label FROM note_reminders WHERE id = 'r2'")),
            QStringList {row});
        // completed_at and snoozed_until start as NULL, and the source is the last argument of the
        // call, not a part of the draft.
        QCOMPARE(connection.rows(QStringLiteral("SELECT note_id, item_id, remind_text, remind_at, completed_at, "
                                                "snoozed_until, source FROM note_reminders WHERE id = 'r2'")),
            QStringList {fixture.noteID + QStringLiteral("|<null>|Water the plants|") + iso
                + QStringLiteral("|<null>|<null>|vault")});
        // Just the new reminder: scheduling must not mark "r1" or the note as changed.
        QCOMPARE(fixture.journal(), QStringList {QStringLiteral("reminder|r2")});
    }

    // Coordinates are kept as numbers, not as their shortest text.
    void locationKeepsEveryDigit()
    {
        ReminderFixture fixture;
        ReminderDraft draft;
        draft.text = QStringLiteral("At the gate");
        // The sum is 0.30000000000000004 as a double. Written with 15 digits it would shrink to
        // 0.3 and read back as another number.
        draft.locationLat = 0.1 + 0.2;
        draft.locationLng = -122.41941550000001;
        fixture.db->scheduleReminderV2(fixture.noteID, QStringLiteral("r2"), draft, kDue, QStringLiteral("manual"));

        auto connection = fixture.raw();
        // The three type names are joined without a separator: real, real and integer. A
        // coordinate bound as text and kept that way would show as "text".
        QCOMPARE(connection.column(QStringLiteral("SELECT typeof(location_lat) || typeof(location_lng) || "
                                                  "typeof(location_radius_m) FROM note_reminders WHERE id = 'r2'")),
            QStringList {QStringLiteral("realrealinteger")});
        const auto payload = fixture.db->syncReminderPayload(QStringLiteral("r2"));
        QVERIFY(payload);
        // Optionals are compared with plain ==, so the last bit counts; QCOMPARE on two bare
        // doubles would allow a small difference.
        QCOMPARE(payload->location_lat, std::optional<double>(0.1 + 0.2));
        QCOMPARE(payload->location_lng, std::optional<double>(-122.41941550000001));
        // The draft sets no radius, so 200 is the default that is stored along with a latitude.
        QCOMPARE(payload->location_radius_m, std::optional<qint64>(200));
    }

    // The short form: a new time-ordered id, once, by notification, no place, in the system's zone.
    void legacyScheduleIsAOnceNotification()
    {
        // TZ belongs to the whole process, so its old state is kept and put back once the reminder
        // is stored; otherwise later tests would run in Auckland time. A null value means the
        // variable was not set at all, and then it is unset again rather than set to an empty
        // text.
        const QByteArray previousZone = qgetenv("TZ");
        qputenv("TZ", "Pacific/Auckland");
        ReminderFixture fixture;
        Observed observed(*fixture.db);
        const QString iso = QStringLiteral("2026-05-01T09:00:00+02:00");
        QVERIFY(fixture.db->scheduleReminder(fixture.noteID, QStringLiteral("Call back"), iso));
        if (previousZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", previousZone);

        const auto rows = fixture.db->reminders(fixture.noteID);
        QCOMPARE(rows.size(), 2);
        // Picks the row that is not "r1", whatever the order. Both dues read 2026-05-01T09:00:00
        // up to the zone, and as '+' comes before 'Z' in a text comparison, the new one would be
        // listed first.
        const NoteReminderRow &made = rows.at(1).id == QLatin1String("r1") ? rows.at(0) : rows.at(1);
        // The 7 that opens the third group is the UUID version, the time-ordered kind, and 8, 9, a
        // or b opens the fourth as the variant.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                .match(made.id)
                .hasMatch(),
            qPrintable(made.id));
        QCOMPARE(made.remindAt, iso);
        QCOMPARE(made.text, QStringLiteral("Call back"));
        auto connection = fixture.raw();
        // The zone is the one set through TZ above, so it was taken from the system when the
        // reminder was scheduled.
        QCOMPARE(connection.rows(QStringLiteral("SELECT recurrence_kind, recurrence_cron, channels_json, location_lat, "
                                                "location_radius_m, location_label, timezone, source "
                                                "FROM note_reminders WHERE id = '%1'")
                                     .arg(made.id)),
            QStringList {
                QStringLiteral(R"(once|<null>|["notification"]|<null>|<null>|<null>|Pacific/Auckland|manual)")});
        QCOMPARE(fixture.journal(), QStringList {QStringLiteral("reminder|") + made.id});
        QCOMPARE(observed.posts, QStringList {fixture.noteID});
    }

    // An insert that fails leaves the stored row, yet the id goes to the journal; an empty id is
    // stored but never journalled.
    void scheduleJournalsWhatItCan_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QStringList>("journal");

        QTest::newRow("new id") << "r2" << true << QStringList {u"reminder|r2"_s};
        // The id is the primary key, so the insert is refused and the call returns false. The
        // journal still gets "r1", which names a reminder that exists.
        QTest::newRow("id already stored") << "r1" << false << QStringList {u"reminder|r1"_s};
        QTest::newRow("empty id") << "" << true << QStringList {};
    }

    // Checks the return value against the side effects, which do not simply follow it.
    void scheduleJournalsWhatItCan()
    {
        QFETCH(QString, id);
        QFETCH(bool, written);
        QFETCH(QStringList, journal);

        ReminderFixture fixture;
        Observed observed(*fixture.db);
        ReminderDraft draft;
        draft.text = QStringLiteral("Other text");
        QCOMPARE(fixture.db->scheduleReminderV2(fixture.noteID, id, draft, kDue, QStringLiteral("manual")), written);
        QCOMPARE(fixture.journal(), journal);
        // Holds for all three ids. For "r1" it shows that a second schedule does not replace the
        // text already stored.
        QCOMPARE(fixture.column(QStringLiteral("r1"), QStringLiteral("remind_text")), QStringLiteral("Buy milk"));
        // The note is announced even when the insert was refused.
        QCOMPARE(observed.posts, QStringList {fixture.noteID});
    }

    // Snoozing sets the time in the store's form and reopens; the notification is left to the
    // reminder service.
    void snoozeReopens_data()
    {
        QTest::addColumn<bool>("completedBefore");
        QTest::newRow("open") << false;
        QTest::newRow("completed") << true;
    }

    // Runs the same snooze on an open and on a completed reminder; both must end in the same
    // state.
    void snoozeReopens()
    {
        QFETCH(bool, completedBefore);

        ReminderFixture fixture;
        if (completedBefore)
            fixture.db->setReminderCompleted(QStringLiteral("r1"), true);
        // Completing has already put "r1" in the journal. Without this the check below could not
        // tell the snooze's entry from that one.
        fixture.clearJournal();
        Observed observed(*fixture.db);
        // 09:30:15.500 at two hours (7200 s) east of UTC. Stored it must read 07:30:15Z: moved to
        // UTC and without the half second.
        const QDateTime until(QDate(2026, 5, 1), QTime(9, 30, 15, 500), QTimeZone(7200));
        QVERIFY(fixture.db->snoozeReminder(QStringLiteral("r1"), until));

        QCOMPARE(fixture.column(QStringLiteral("r1"), QStringLiteral("snoozed_until")),
            QStringLiteral("2026-05-01T07:30:15Z"));
        // For the completed case this is the reopening itself; for the open one the column simply
        // stays NULL.
        QCOMPARE(fixture.column(QStringLiteral("r1"), QStringLiteral("completed_at")), QStringLiteral("<null>"));
        QCOMPARE(fixture.db->reminders(fixture.noteID).front().completedAt, std::nullopt);
        QCOMPARE(fixture.journal(), QStringList {QStringLiteral("reminder|r1")});
        QCOMPARE(observed.posts, QStringList {fixture.noteID});
        // Snoozing must not ask for the pending notification to be taken away, unlike completing.
        QVERIFY(observed.removed.isEmpty());
    }

    // A failing statement is reported, and nothing is journalled or announced for it.
    void failedSnoozeTellsNoOne()
    {
        ReminderFixture fixture;
        auto connection = fixture.raw();
        // A trigger is part of the database file, so one made over this connection also stops the
        // store's own. It fires just for updates that set snoozed_until, and ABORT undoes the
        // statement.
        QVERIFY(connection.exec("CREATE TRIGGER refuse BEFORE UPDATE OF snoozed_until ON note_reminders "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        Observed observed(*fixture.db);
        QVERIFY(!fixture.db->snoozeReminder(QStringLiteral("r1"), QDateTime::currentDateTimeUtc()));
        QCOMPARE(fixture.column(QStringLiteral("r1"), QStringLiteral("snoozed_until")), QStringLiteral("<null>"));
        QVERIFY(fixture.journal().isEmpty());
        QVERIFY(observed.posts.isEmpty());
    }

    // Completing stamps the time and takes away the pending notification; reopening clears the
    // time and keeps the snooze.
    void completeAndReopen()
    {
        ReminderFixture fixture;
        // Gives the reminder a snooze time first, so that the reopening further down has something
        // to keep.
        fixture.db->snoozeReminder(QStringLiteral("r1"), QDateTime(QDate(2026, 5, 2), QTime(8, 0), Qt::UTC));
        fixture.clearJournal();
        Observed observed(*fixture.db);

        QVERIFY(fixture.db->setReminderCompleted(QStringLiteral("r1"), true));
        const auto completed = fixture.db->reminders(fixture.noteID).front().completedAt;
        QVERIFY(completed);
        // The exact time is not known here, so the form is tested instead: read and written again,
        // the text must come out unchanged, which holds only if it is already in the store's own
        // form.
        QVERIFY2(NotesDatabase::timestampText(NotesDatabase::readTimestamp(*completed)) == *completed,
            qPrintable(*completed));
        // The notification's identifier is the reminder id behind a fixed "murmela-note-".
        QCOMPARE(observed.removed, QStringList {QStringLiteral("murmela-note-r1")});
        QCOMPARE(fixture.journal(), QStringList {QStringLiteral("reminder|r1")});
        QCOMPARE(observed.posts, QStringList {fixture.noteID});

        // The journal and the recorder are both emptied, so that what follows is due to the
        // reopening alone.
        fixture.clearJournal();
        observed.clear();
        QVERIFY(fixture.db->setReminderCompleted(QStringLiteral("r1"), false));
        QCOMPARE(fixture.column(QStringLiteral("r1"), QStringLiteral("completed_at")), QStringLiteral("<null>"));
        QCOMPARE(fixture.column(QStringLiteral("r1"), QStringLiteral("snoozed_until")),
            QStringLiteral("2026-05-02T08:00:00Z"));
        // Reopening asks for no removal, as completing has already taken the notification away.
        QVERIFY(observed.removed.isEmpty());
        QCOMPARE(fixture.journal(), QStringList {QStringLiteral("reminder|r1")});
        QCOMPARE(observed.posts, QStringList {fixture.noteID});
    }

    // Every write announces the owning note, or no note when no row has the id; what is journalled
    // for an id that names no reminder follows whether there is anything to send.
    void writesAnnounceTheirNote_data()
    {
        // Crosses five writes with a known and an unknown id, ten rows in all, named like "snooze
        // known".
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QStringList>("journal");
        QTest::addColumn<QStringList>("removed");

        const QStringList journalled {u"reminder|r1"_s};
        const QStringList unknownJournalled {u"reminder|nope"_s};
        const QStringList nothing;
        for (const char *operation : {"snooze", "complete", "reopen", "delete", "link"}) {
            // For an id without a row, snoozing, completing and reopening still leave a journal
            // entry; deleting and linking leave none.
            const bool journalsUnknown = qstrcmp(operation, "snooze") == 0 || qstrcmp(operation, "complete") == 0
                || qstrcmp(operation, "reopen") == 0;
            // Completing and deleting ask for the removal even when the id is unknown, so a
            // notification left behind by a reminder that no longer exists goes too.
            const bool removes = qstrcmp(operation, "complete") == 0 || qstrcmp(operation, "delete") == 0;
            // "note" is a placeholder, as the real note id does not exist until the fixture is
            // built in the test itself.
            QTest::addRow("%s known", operation)
                << operation << "r1"
                << "note" << journalled << (removes ? QStringList {u"murmela-note-r1"_s} : nothing);
            QTest::addRow("%s unknown", operation) << operation << "nope"
                                                   << "<none>" << (journalsUnknown ? unknownJournalled : nothing)
                                                   << (removes ? QStringList {u"murmela-note-nope"_s} : nothing);
        }
    }

    // Runs the named write once and checks post, journal and removal together. "reopen known"
    // meets a reminder that is already open and is still expected to journal and announce.
    void writesAnnounceTheirNote()
    {
        QFETCH(QString, operation);
        QFETCH(QString, id);
        QFETCH(QString, posted);
        QFETCH(QStringList, journal);
        QFETCH(QStringList, removed);

        ReminderFixture fixture;
        Observed observed(*fixture.db);
        NotesDatabase &db = *fixture.db;
        bool ran = false;
        if (operation == QLatin1String("snooze"))
            ran = db.snoozeReminder(id, QDateTime::currentDateTimeUtc());
        else if (operation == QLatin1String("complete"))
            ran = db.setReminderCompleted(id, true);
        else if (operation == QLatin1String("reopen"))
            ran = db.setReminderCompleted(id, false);
        else if (operation == QLatin1String("delete"))
            ran = db.deleteReminder(id);
        else
            ran = db.updateReminderSystemLink(id, QStringLiteral("eds-1"), QStringLiteral("eds"));
        // True for "nope" as well: an update or delete that matches no row is not a failed
        // statement.
        QVERIFY(ran);
        QCOMPARE(observed.posts, QStringList {posted == QLatin1String("note") ? fixture.noteID : posted});
        QCOMPARE(fixture.journal(), journal);
        QCOMPARE(observed.removed, removed);
    }

    // The outside item is stored as given and can be taken off again; the provider stays as given.
    void systemLinkStoresWhatItIsGiven()
    {
        ReminderFixture fixture;
        QVERIFY(fixture.db->updateReminderSystemLink(
            QStringLiteral("r1"), QStringLiteral("cal:42"), QStringLiteral("evolution")));
        auto connection = fixture.raw();
        // Needs no WHERE, since "r1" is the only reminder in the fixture.
        const QString sql = QStringLiteral("SELECT system_external_id, system_provider FROM note_reminders");
        QCOMPARE(connection.rows(sql), QStringList {QStringLiteral("cal:42|evolution")});
        // An absent id clears the column to NULL, whereas the provider is written anew with the
        // text passed along.
        QVERIFY(fixture.db->updateReminderSystemLink(QStringLiteral("r1"), std::nullopt, QStringLiteral("evolution")));
        QCOMPARE(connection.rows(sql), QStringList {QStringLiteral("<null>|evolution")});
        const auto payload = fixture.db->syncReminderPayload(QStringLiteral("r1"));
        QVERIFY(payload);
        QCOMPARE(payload->system_external_id, std::nullopt);
        QCOMPARE(payload->system_provider, std::optional<QString>(QStringLiteral("evolution")));
    }

    // Due text first, compared as text; equal due texts keep the order they were stored in, not
    // the order of their ids. Other notes' reminders stay out.
    void listingOrder()
    {
        ReminderFixture fixture;
        const QString other = fixture.note(QStringLiteral("Other")).id;
        const QString empty = fixture.note(QStringLiteral("Empty")).id;
        // Stored in this order, which is neither the order of the dues nor that of the ids.
        // "tie-z" goes in before "tie-a" so that sorting equal dues by id would be noticed.
        // "other" has the earliest due and would come first if the listing did not filter by note.
        const struct
        {
            const char *id;
            const char *noteID;
            const char *due;
        } rows[] = {
            {"late", "note", "2026-05-03T09:00:00Z"},
            {"tie-z", "note", "2026-05-02T09:00:00Z"},
            {"other", "other", "2026-04-01T09:00:00Z"},
            {"tie-a", "note", "2026-05-02T09:00:00Z"},
            {"early", "note", "2026-04-30T23:00:00Z"},
        };
        for (const auto &row : rows) {
            ReminderDraft draft;
            // The id doubles as the text, so the loop below can check that text and id belong to
            // the same row.
            draft.text = QString::fromLatin1(row.id);
            const QString noteID = qstrcmp(row.noteID, "note") == 0 ? fixture.noteID : other;
            QVERIFY(fixture.db->scheduleReminderV2(
                noteID, QString::fromLatin1(row.id), draft, QString::fromLatin1(row.due), QStringLiteral("manual")));
        }
        // Completing one of the tied rows shows that a completed reminder stays in the list and
        // keeps its place.
        fixture.db->setReminderCompleted(QStringLiteral("tie-a"), true);

        QStringList ids;
        for (const NoteReminderRow &row : fixture.db->reminders(fixture.noteID)) {
            QCOMPARE(row.noteID, fixture.noteID);
            QCOMPARE(row.text, row.id == QLatin1String("r1") ? QStringLiteral("Buy milk") : row.id);
            QCOMPARE(row.completedAt.has_value(), row.id == QLatin1String("tie-a"));
            ids.append(row.id);
        }
        // By due: 30 April, 1 May for "r1", twice 2 May in stored order, then 3 May.
        QCOMPARE(ids, (QStringList {u"early"_s, u"r1"_s, u"tie-z"_s, u"tie-a"_s, u"late"_s}));
        QCOMPARE(fixture.db->reminders(empty), QList<NoteReminderRow> {});
    }

    // A deletion travels: the journal names the reminder and the next push finds its tombstone,
    // until a confirmed push has cleared the entry. An id with no row leaves nothing to send.
    void deletionIsJournalled()
    {
        ReminderFixture fixture;
        QVERIFY(fixture.db->deleteReminder(QStringLiteral("r1")));
        QCOMPARE(fixture.column(QStringLiteral("r1"), QStringLiteral("id")), QStringLiteral("<no row>"));
        QCOMPARE(fixture.journal(), QStringList {QStringLiteral("reminder|r1")});
        QCOMPARE(fixture.db->reminders(fixture.noteID), QList<NoteReminderRow> {});

        // The row is gone by now, so the record can only come from the tombstone the deletion
        // left.
        const auto tombstone = fixture.db->syncReminderPayload(QStringLiteral("r1"));
        QVERIFY(tombstone);
        // The tombstone keeps the note and the due text but drops the reminder's own text.
        QCOMPARE(tombstone->note_id, fixture.noteID);
        QCOMPARE(tombstone->remind_at, kDue);
        QVERIFY(tombstone->remind_text.isEmpty());
        QVERIFY(tombstone->deleted_at);
        QCOMPARE(NotesDatabase::parseTimestamp(*tombstone->deleted_at).has_value(), true);
        // It reads back as a tombstone on the wire.
        const auto wire = NotesSyncPayload::fromJson(NotesSyncPayload {{}, {}, {}, QList {*tombstone}}.toJsonBytes());
        // The wire form carries deleted_at, so a receiver can tell the record from a live
        // reminder.
        QVERIFY(wire && wire->reminders);
        QCOMPARE(wire->reminders->front().deleted_at, tombstone->deleted_at);

        // A later launch keeps it while the push has not gone out.
        fixture.reopen();
        // The journal still names "r1", so opening the store must not clear the tombstone away.
        QVERIFY(fixture.db->syncReminderPayload(QStringLiteral("r1")));
        // Stands in for a confirmed push. The tombstone is dropped at the next open, when no entry
        // asks for it any more.
        fixture.clearJournal();
        fixture.reopen();
        QCOMPARE(fixture.db->syncReminderPayload(QStringLiteral("r1")), std::nullopt);

        // A second deletion finds no row: it succeeds, but makes neither a journal entry nor a new
        // tombstone.
        QVERIFY(fixture.db->deleteReminder(QStringLiteral("r1")));
        QVERIFY(fixture.journal().isEmpty());
        QCOMPARE(fixture.db->syncReminderPayload(QStringLiteral("r1")), std::nullopt);
    }

    // An id scheduled again after its deletion is live: the push carries the row, not the
    // tombstone.
    void rescheduledIdIsLiveAgain()
    {
        ReminderFixture fixture;
        // Leaves a tombstone for "r1" behind, so a row and a tombstone could compete for the same
        // id below.
        fixture.db->deleteReminder(QStringLiteral("r1"));
        ReminderDraft draft;
        draft.text = QStringLiteral("Buy oat milk");
        // Succeeds although "r1" was used before, because the deletion removed the row and with it
        // the key.
        QVERIFY(fixture.db->scheduleReminderV2(
            fixture.noteID, QStringLiteral("r1"), draft, kDue, QStringLiteral("manual")));
        const auto payload = fixture.db->syncReminderPayload(QStringLiteral("r1"));
        QVERIFY(payload);
        QCOMPARE(payload->deleted_at, std::nullopt);
        QCOMPARE(payload->remind_text, QStringLiteral("Buy oat milk"));
        // The draft names no channel, so this is its default.
        QCOMPARE(payload->channels, std::optional<QStringList>(QStringList {QStringLiteral("notification")}));
    }

    // The tombstone, the removal and the journal entry land together or not at all.
    void deletionIsWholeOrNothing_data()
    {
        // Refuses one of the deletion's three writes at a time, so that whichever fails, the other
        // two must be undone or not made.
        QTest::addColumn<QString>("trigger");
        QTest::newRow("tombstone refused")
            << "CREATE TRIGGER refuse BEFORE INSERT ON note_reminder_tombstones BEGIN SELECT RAISE(ABORT, 'no'); END;";
        QTest::newRow("removal refused")
            << "CREATE TRIGGER refuse BEFORE DELETE ON note_reminders BEGIN SELECT RAISE(ABORT, 'no'); END;";
        QTest::newRow("journal refused")
            << "CREATE TRIGGER refuse BEFORE INSERT ON notes_sync_dirty BEGIN SELECT RAISE(ABORT, 'no'); END;";
    }

    // The trigger sits in the file and so acts on the store's statements. After the refused
    // deletion the row, the tombstone table and the journal must be as they were, which takes a
    // single transaction around all three writes.
    void deletionIsWholeOrNothing()
    {
        QFETCH(QString, trigger);

        ReminderFixture fixture;
        auto connection = fixture.raw();
        QVERIFY(connection.exec(trigger));
        QVERIFY(!fixture.db->deleteReminder(QStringLiteral("r1")));
        // The text is read rather than the id alone, so the row is known to be there with its
        // content.
        QCOMPARE(fixture.column(QStringLiteral("r1"), QStringLiteral("remind_text")), QStringLiteral("Buy milk"));
        QCOMPARE(connection.scalar("SELECT count(*) FROM note_reminder_tombstones"), 0);
        QVERIFY(fixture.journal().isEmpty());
    }

    // Trashing a note keeps its reminders, so a restore brings them back; they still write and
    // announce the note. Only the deletion for good takes them.
    void reminderOfATrashedNote_data()
    {
        QTest::addColumn<bool>("forGood");
        QTest::newRow("restored") << false;
        QTest::newRow("deleted for good") << true;
    }

    // Trashes the note, snoozes its reminder while it lies in the trash, then either deletes the
    // note for good or restores it.
    void reminderOfATrashedNote()
    {
        QFETCH(bool, forGood);

        ReminderFixture fixture;
        QVERIFY(fixture.db->deleteNote(fixture.noteID));
        // Created after the trashing, so the post that deleteNote may make is not counted.
        Observed observed(*fixture.db);
        QCOMPARE(fixture.db->reminders(fixture.noteID).size(), 1);
        QVERIFY(fixture.db->snoozeReminder(QStringLiteral("r1"), QDateTime(QDate(2026, 5, 2), QTime(8, 0), Qt::UTC)));
        QCOMPARE(observed.posts, QStringList {fixture.noteID});

        // Deleting for good removes the reminder rows themselves, not just their listing, so the
        // table is read directly as well.
        if (forGood) {
            QVERIFY(fixture.db->permanentlyDeleteNote(fixture.noteID));
            QCOMPARE(fixture.db->reminders(fixture.noteID), QList<NoteReminderRow> {});
            QCOMPARE(fixture.column(QStringLiteral("r1"), QStringLiteral("id")), QStringLiteral("<no row>"));
            return;
        }
        QVERIFY(fixture.db->restoreNote(fixture.noteID));
        const auto rows = fixture.db->reminders(fixture.noteID);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.front().text, QStringLiteral("Buy milk"));
        // The snooze was written while the note was in the trash and has to survive the restore.
        QCOMPARE(fixture.column(QStringLiteral("r1"), QStringLiteral("snoozed_until")),
            QStringLiteral("2026-05-02T08:00:00Z"));
    }

    // Every column of a row comes back, NULLs as absent values, and converts to its wire record.
    void fullReadKeepsEveryColumn()
    {
        // Inserts raw because the values go beyond what a draft gives: a channel name that is not
        // in the enum, an item id and a note "n2" that was not created here. All 18 columns are
        // named, so none is left to its default.
        ReminderFixture fixture;
        auto connection = fixture.raw();
        QVERIFY(connection.exec(
            "INSERT INTO note_reminders (id, note_id, item_id, remind_text, remind_at, completed_at, recurrence_kind, "
            "recurrence_cron, channels_json, location_lat, location_lng, location_radius_m, location_label, timezone, "
            "source, system_external_id, system_provider, snoozed_until) VALUES ('full', 'n2', 'line-1', 'Text', "
            "'2026-05-04T10:00:00Z', '2026-05-04T10:05:00Z', 'customCron', '*/5 * * * *', '[\"email\",\"pager\"]', "
            "-33.8688, 151.2093, 9000000000, 'Sydney', 'Australia/Sydney', 'sync', 'x-1', 'eds', "
            "'2026-05-04T10:01:00Z');"));

        const auto all = NotesDatabaseTestAccess::fetchAllReminders(*fixture.db);
        QCOMPARE(all.size(), 2);
        // "r1" was scheduled from a bare draft, so its optional columns are NULL. They must come
        // back absent and not as 0 or an empty text.
        const auto &bare = all.at(0);
        QCOMPARE(bare.id, QStringLiteral("r1"));
        QCOMPARE(bare.itemID, std::nullopt);
        QCOMPARE(bare.completedAt, std::nullopt);
        QCOMPARE(bare.locationLat, std::nullopt);
        QCOMPARE(bare.locationRadiusM, std::nullopt);
        QCOMPARE(bare.systemProvider, std::nullopt);
        const auto &full = all.at(1);
        QCOMPARE(full.noteID, QStringLiteral("n2"));
        QCOMPARE(full.itemID, std::optional<QString>(QStringLiteral("line-1")));
        QCOMPARE(full.completedAt, std::optional<QString>(QStringLiteral("2026-05-04T10:05:00Z")));
        QCOMPARE(full.recurrenceCron, std::optional<QString>(QStringLiteral("*/5 * * * *")));
        QCOMPARE(full.locationLat, std::optional<double>(-33.8688));
        // 9000000000 is above 2147483647, the largest 32-bit value, so a read through int would
        // spoil it.
        QCOMPARE(full.locationRadiusM, std::optional<qint64>(9000000000));
        QCOMPARE(full.timezone, std::optional<QString>(QStringLiteral("Australia/Sydney")));
        QCOMPARE(full.systemExternalID, std::optional<QString>(QStringLiteral("x-1")));

        const auto payload = fixture.db->syncReminderPayload(QStringLiteral("full"));
        QVERIFY(payload);
        // The unknown "pager" has to reach the wire unchanged and must not be dropped for having
        // no enum value.
        QCOMPARE(payload->channels, std::optional<QStringList>({QStringLiteral("email"), QStringLiteral("pager")}));
        QCOMPARE(payload->location_lng, std::optional<double>(151.2093));
        QCOMPARE(payload->source, std::optional<QString>(QStringLiteral("sync")));
        // The reminder table has no column for an update time, so the record leaves it absent; an
        // absent deleted_at marks it as live.
        QCOMPARE(payload->updated_at, std::nullopt);
        QCOMPARE(payload->deleted_at, std::nullopt);
    }

    // Separates "nothing usable" from "an empty list". Text that is not a JSON array made up of
    // strings counts as absent, while [] is a valid list with no names.
    void decodeChannels_data()
    {
        QTest::addColumn<QVariant>("json"); // invalid: NULL
        QTest::addColumn<QVariant>("names"); // invalid: absent

        QTest::newRow("NULL") << QVariant() << QVariant();
        QTest::newRow("not JSON") << QVariant(QStringLiteral("notification")) << QVariant();
        QTest::newRow("numbers") << QVariant(QStringLiteral("[1,2]")) << QVariant();
        // One element of the wrong type spoils the whole list; "email" is not saved on its own.
        QTest::newRow("mixed") << QVariant(QStringLiteral("[\"email\",2]")) << QVariant();
        QTest::newRow("object") << QVariant(QStringLiteral("{\"a\":\"b\"}")) << QVariant();
        QTest::newRow("empty") << QVariant(QStringLiteral("[]")) << QVariant(QStringList {});
        QTest::newRow("unknown names kept")
            << QVariant(QStringLiteral("[\"self\",\"pager\"]")) << QVariant(QStringList {u"self"_s, u"pager"_s});
    }

    void decodeChannels()
    {
        QFETCH(QVariant, json);
        QFETCH(QVariant, names);

        // An invalid QVariant is passed on as an absent text, the way a NULL column is read.
        const auto decoded = NotesDatabaseTestAccess::decodeChannels(
            json.isValid() ? std::optional<QString>(json.toString()) : std::nullopt);
        // Presence is compared first, so the list is looked into only when there is one.
        QCOMPARE(decoded.has_value(), names.isValid());
        if (decoded)
            QCOMPARE(*decoded, names.toStringList());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesReminders)
#include "tst_notesreminders.moc"
