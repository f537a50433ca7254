/*
 * Tests what happens to saved reminders when delivery is installed, and what is released when it
 * ends. The two delivery tests write a reminder to the notes database and a matching entry to the
 * pending file, as a previous run would, then count what reaches a recording notification centre.
 * One installs delivery directly, the other goes through launch steps with the user's notes
 * switch; the last test looks only at location sources. Database, notification centre and reminder
 * environment are process-wide, so each test clears the ones it replaced.
 */
#include <QtTest>

#include "app/AppDelegate.h"
#include "app/notes/NotesInstall.h"
#include "foundation/config/ConfigStore.h"
#include "storage/LocalDatabase.h"
#include "LaunchSteps.h"
#include "base/Dates.h"
#include "base/Paths.h"
#include "foundation/MurmelaNotifier.h"
#include "notes/database/NotesDatabase.h"
#include "notes/reminders/ReminderEnvironment.h"
#include "platform/LocationSource.h"
#include "platform/NotificationScheduler.h"
#include "platform/SystemCalendar.h"
#include "platform/UserNotificationCenter.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// Records requests in order of arrival instead of showing them, so that a test can count and
// inspect them.
class ReminderCenter final : public UserNotificationCenter
{
public:
    void add(const UserNotificationRequest &request) override { shown.append(request); }
    QList<UserNotificationRequest> shown;
};

// Reports no place at all, which is enough for a test that only asks whether a source was made.
class IdlePlaces final : public LocationSource
{
public:
    void start() override { }
    void stop() override { }
};

// The scheduler standing for the earlier run and the checks on the file share this path, which has
// to be the one that the installed delivery reads and writes.
QString pendingFile()
{
    return Paths::dataDir() + QStringLiteral("/pending-notifications.json");
}

} // namespace

class TestReminderDeliveryInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theLaunchShowsTheMissedReminderAndDisarmsADeletedOne()
    {
        test::TempHome home;
        NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        NotesDatabase &db = NotesDatabase::shared();
        const QDateTime now = QDateTime::currentDateTime();
        const QString noteID = QStringLiteral("note-1");
        ReminderDraft draft;
        draft.text = QStringLiteral("Call the plumber");
        // One reminder was due two hours ago and the other is due in a day, so exactly one
        // notification is expected at launch.
        QVERIFY(db.scheduleReminderV2(noteID, u"missed"_qs, draft, Dates::toIso8601(now.addSecs(-7200)), u"manual"_qs));
        QVERIFY(db.scheduleReminderV2(noteID, u"later"_qs, draft, Dates::toIso8601(now.addDays(1)), u"manual"_qs));
        {
            // What an earlier run left pending.
            test::FakeClock clock(now.addSecs(-3 * 3600));
            NotificationScheduler earlier(clock, pendingFile(), {});
            // The identifier ties the database row to the file entry: "missed" becomes
            // "murmela-note-missed" in both.
            for (const auto &[id, at] : {std::pair {u"missed"_qs, now.addSecs(-7200)}, {u"later"_qs, now.addDays(1)}})
                earlier.add({NotesDatabase::reminderNotificationIdentifier(id), u"Reminder"_qs, draft.text,
                                {{u"note_id"_qs, noteID}}, true, {}},
                    at);
        }
        auto center = std::make_shared<ReminderCenter>();
        // The centre has to be in place before the install, which shows the missed reminder before
        // it returns: the count below is compared without waiting.
        MurmelaNotifier::setCenter(center);

        AppDelegate delegate({});
        std::unique_ptr<QObject> delivery(installReminderDelivery(delegate, nullptr, nullptr));
        QVERIFY(delivery);
        QCOMPARE(center->shown.size(), 1);
        QCOMPARE(center->shown.at(0).identifier, QStringLiteral("murmela-note-missed"));
        // The entry was saved with the plain title "Reminder"; the addition comes from delivering
        // it late.
        QCOMPARE(center->shown.at(0).title, QStringLiteral("Reminder (missed while Murmela was closed)"));
        QVERIFY(QFile(pendingFile()).open(QIODevice::ReadOnly));

        // Deleting the other takes its pending notification off the file.
        db.deleteReminder(QStringLiteral("later"));
        QFile file(pendingFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Nothing waits between the delete and this reading, so the file has to be rewritten by
        // the time deleteReminder returns.
        QVERIFY(!file.readAll().contains("murmela-note-later"));

        // Delivery ends first, while the centre and the database it was installed with are still
        // there.
        delivery.reset();
        MurmelaNotifier::setCenter(nullptr);
        NotesDatabase::replaceShared(nullptr);
    }

    // A reminder that came due while Murmela was closed goes out as the launch opens the notes,
    // under the user's notes switch like any other.
    void aLateReminderAtLaunchFollowsTheNotesSwitch_data()
    {
        QTest::addColumn<bool>("notesOn");
        QTest::newRow("notes notifications on") << true;
        QTest::newRow("notes notifications off") << false;
    }
    void aLateReminderAtLaunchFollowsTheNotesSwitch()
    {
        QFETCH(bool, notesOn);
        test::TempHome home;
        const QDateTime now = QDateTime::currentDateTime();
        ReminderDraft draft;
        draft.text = QStringLiteral("Call the plumber");
        {
            // A local database, scheduler and config store, gone at the end of the block: the
            // launch finds only what they saved.
            NotesDatabase db;
            QVERIFY(db.scheduleReminderV2(
                u"note-1"_qs, u"missed"_qs, draft, Dates::toIso8601(now.addSecs(-7200)), u"manual"_qs));
            test::FakeClock clock(now.addSecs(-3 * 3600));
            NotificationScheduler earlier(clock, pendingFile(), {});
            earlier.add({NotesDatabase::reminderNotificationIdentifier(u"missed"_qs), u"Reminder"_qs, draft.text,
                            {{u"note_id"_qs, u"note-1"_qs}}, true, {}},
                now.addSecs(-7200));
            ConfigStore config;
            // The delegate is not handed this store, so the switch has to be persisted to reach
            // it.
            config.config().notificationPreferences.notes = notesOn;
            config.persist();
        }
        auto center = std::make_shared<ReminderCenter>();
        AppServices services;
        // A fixed answer keeps the single-instance step independent of other copies running on the
        // machine.
        services.activateExistingOrClaim = [](const QStringList &) { return true; };
        services.notificationCenter = center;
        {
            AppDelegate delegate(services);
            QVERIFY(test::launchOnly(
                delegate, {u"single instance"_qs, u"notification preferences"_qs, u"start-up migration"_qs}));
            // The same late reminder gives one notification with the switch on and none with it
            // off, already decided when launchOnly returns.
            QCOMPARE(center->shown.size(), notesOn ? 1 : 0);
        }
        // The launch leaves these hooks and databases set for the whole process; clearing them
        // lets the next row start from none.
        ReminderEnvironment::install({});
        MurmelaNotifier::setCenter(nullptr);
        MurmelaNotifier::setPreferencesProvider({});
        LocalDatabase::replaceShared(nullptr);
        NotesDatabase::replaceShared(nullptr);
    }

    void theFormsPlaceHasASourceOfItsOwn()
    {
        test::TempHome home;
        NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        AppDelegate delegate({});
        int made = 0;
        std::unique_ptr<QObject> delivery(installReminderDelivery(delegate, nullptr, [&made] {
            ++made;
            return std::make_unique<IdlePlaces>();
        }));
        // One call each for locations and placeCapture, so the form does not share the source that
        // watches reminder places.
        QCOMPARE(made, 2);
        QVERIFY(ReminderEnvironment::current().locations);
        QVERIFY(ReminderEnvironment::current().placeCapture);
        delivery.reset();
        // Ending delivery has to take placeCapture out of the environment, or a form could still
        // reach for it.
        QVERIFY(!ReminderEnvironment::current().placeCapture);
        NotesDatabase::replaceShared(nullptr);
    }
};

MURMELA_TEST_MAIN(TestReminderDeliveryInstall)
#include "tst_reminderdeliveryinstall.moc"
