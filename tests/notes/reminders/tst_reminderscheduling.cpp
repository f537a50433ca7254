/*
 * Follows a reminder from being scheduled to being shown, on a rig whose clock the tests move by
 * hand. Scheduling sends it to the target chosen in the preferences, which may be a system store,
 * the app's own notification or both, and reports who took it. A local notification then waits in
 * the scheduler until the clock reaches its minute, and whether it may be shown is decided at that
 * moment from the row, the quiet hours, the pressure and the notes switch. The tests read what
 * came through by taking it from the notification center. Later ones cover a restart with
 * reminders missed meanwhile, and rows completed or deleted before they were due.
 */
#include <QtTest>

#include "base/Dates.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

#include "notes/ReminderTestSupport.h"

using namespace murmela;
using test::ReminderRig;
using test::runTask;

Q_DECLARE_METATYPE(murmela::ReminderTarget)

namespace {

// Monday 2 March 2026, 09:00 local time.
const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0));

QString iso(const QDateTime &date)
{
    return Dates::toIso8601(date);
}

} // namespace

class TestReminderScheduling : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReminderRig> m_rig;
    QString m_noteID;

    // Stores the reminder's row (a notification is shown only for a stored, open reminder), then
    // arranges its delivery.
    ReminderScheduleResult schedule(
        const QString &reminderID, const QDateTime &due, const QString &text = u"Call Anna"_qs)
    {
        ReminderDraft draft;
        draft.text = text;
        // The row goes in first. It is also written again when a test schedules the same id twice,
        // so the second text replaces the first.
        m_rig->db->scheduleReminderV2(m_noteID, reminderID, draft, iso(due), QStringLiteral("manual"));
        // runTask() runs the coroutine to its result, so a test can look at the scheduler and the
        // calendar straight after this call.
        return runTask(ReminderSchedulingService::schedule(m_noteID, reminderID, text, iso(due)));
    }

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<ReminderRig>(kStart);
        m_noteID = m_rig->note(QStringLiteral("Calls")).id;
        // With nothing stored the target is system reminders, which arms no local notification
        // when the store accepts. Tests that need another target set it themselves after this.
        ReminderPreferencesStore::setTarget(ReminderTarget::murmelaOnly);
    }

    void cleanup() { m_rig.reset(); }

    void eachTargetDeliversAndFallsBackToTheLocalNotification_data()
    {
        QTest::addColumn<ReminderTarget>("target");
        QTest::addColumn<bool>("storeRefuses");
        QTest::addColumn<QString>("externalID");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("localNotification");

        QTest::newRow("murmela only") << ReminderTarget::murmelaOnly << false << QString() << u"murmela_push"_qs
                                      << true;
        // When the store takes the reminder, its id comes back with a prefix naming the kind of
        // item and no local notification is armed; otherwise the user would be told twice.
        QTest::newRow("reminders taken") << ReminderTarget::systemReminders << false << u"eventkit:task-1"_qs
                                         << u"apple_reminders"_qs << false;
        QTest::newRow("calendar taken") << ReminderTarget::systemCalendar << false << u"eventkit-cal:event-1"_qs
                                        << u"apple_calendar"_qs << false;
        // The result has room for one provider and names the system store, although the local
        // notification is armed as well.
        QTest::newRow("both taken") << ReminderTarget::both << false << u"eventkit:task-1"_qs << u"apple_reminders"_qs
                                    << true;
        // The store refused or did not answer: the reminder still reaches the user.
        QTest::newRow("reminders refused")
            << ReminderTarget::systemReminders << true << QString() << u"murmela_push"_qs << true;
        QTest::newRow("calendar refused")
            << ReminderTarget::systemCalendar << true << QString() << u"murmela_push"_qs << true;
        QTest::newRow("both refused") << ReminderTarget::both << true << QString() << u"murmela_push"_qs << true;
    }

    void eachTargetDeliversAndFallsBackToTheLocalNotification()
    {
        QFETCH(ReminderTarget, target);
        QFETCH(bool, storeRefuses);
        QFETCH(QString, externalID);
        QFETCH(QString, provider);
        QFETCH(bool, localNotification);
        ReminderPreferencesStore::setTarget(target);
        // Has to be set before scheduling, since the fallback is chosen while the reminder is
        // being scheduled.
        m_rig->calendar.refuses = storeRefuses;

        const QDateTime due = kStart.addSecs(3600);
        const ReminderScheduleResult result = schedule(QStringLiteral("r1"), due);
        // An absent id is compared as an empty text, which is how the table writes "no external
        // item".
        QCOMPARE(result.externalID.value_or(QString()), externalID);
        QCOMPARE(result.provider.value_or(QString()), provider);

        // The due time, 10:00, is a whole minute, so the notification fires exactly then and no
        // rounding is involved.
        m_rig->clock.set(due);
        const QList<UserNotificationRequest> shown = m_rig->center->take();
        QCOMPARE(shown.size(), localNotification ? 1 : 0);
        if (localNotification) {
            QCOMPARE(shown.at(0).identifier, QStringLiteral("murmela-note-r1"));
            QCOMPARE(shown.at(0).title, QStringLiteral("Reminder"));
            QCOMPARE(shown.at(0).body, QStringLiteral("Call Anna"));
            QCOMPARE(shown.at(0).userInfo.value(QStringLiteral("note_id")).toString(), m_noteID);
        }
    }

    void theSystemItemsLinkBackToTheNote()
    {
        ReminderPreferencesStore::setTarget(ReminderTarget::systemReminders);
        // The odd seconds show that the system items keep the exact time: the alarm is at
        // 09:30:45, where a local notification would wait for 09:31.
        const QDateTime due(QDate(2026, 3, 2), QTime(9, 30, 45));
        schedule(QStringLiteral("r1"), due);
        // The target is read at each scheduling, so r1 becomes a reminder and r2 an event, and
        // each list below holds one item.
        ReminderPreferencesStore::setTarget(ReminderTarget::systemCalendar);
        schedule(QStringLiteral("r2"), due);

        QCOMPARE(m_rig->calendar.reminders.size(), 1);
        QCOMPARE(m_rig->calendar.reminders.at(0).notes, QStringLiteral("murmela://notes/") + m_noteID);
        QCOMPARE(m_rig->calendar.reminders.at(0).alarmAt, due);
        QCOMPARE(m_rig->calendar.events.size(), 1);
        QCOMPARE(m_rig->calendar.events.at(0).notes, QStringLiteral("murmela://notes/") + m_noteID);
        // An event needs an end and gets one an hour after its start: 09:30:45 to 10:30:45.
        QCOMPARE(m_rig->calendar.events.at(0).end, due.addSecs(3600));
    }

    void aPastOrUnreadableDateArmsNothing()
    {
        // This target would use both the store and the local notification, so the empty lists
        // below show that neither path was taken.
        ReminderPreferencesStore::setTarget(ReminderTarget::both);
        QCOMPARE(schedule(QStringLiteral("r1"), kStart.addSecs(-60)), ReminderScheduleResult {});
        // Called directly because the helper above takes a real date and could not pass on text
        // that is no ISO date. An unreadable date gives an empty result, with no fallback to a
        // local notification.
        QCOMPARE(runTask(ReminderSchedulingService::schedule(m_noteID, u"r2"_qs, u"x"_qs, u"tomorrow"_qs)),
            ReminderScheduleResult {});
        QVERIFY(m_rig->scheduler->pending().isEmpty());
        QVERIFY(m_rig->calendar.reminders.isEmpty());
    }

    // A reminder fires on a whole minute, never before its time: one due with seconds waits for
    // the next minute.
    void firesToTheMinuteAndOnceForTheSameReminder_data()
    {
        QTest::addColumn<QTime>("due");
        QTest::addColumn<QTime>("fires");
        QTest::newRow("on the minute") << QTime(10, 15) << QTime(10, 15);
        QTest::newRow("with seconds") << QTime(10, 15, 40) << QTime(10, 16);
        QTest::newRow("one second in") << QTime(10, 15, 1) << QTime(10, 16);
    }
    void firesToTheMinuteAndOnceForTheSameReminder()
    {
        QFETCH(QTime, due);
        QFETCH(QTime, fires);
        const QDate day(2026, 3, 2);
        schedule(QStringLiteral("r1"), QDateTime(day, due));
        // The same id gives the same notification identifier, so the second call replaces the
        // first: one stays pending, with the newer text.
        schedule(QStringLiteral("r1"), QDateTime(day, due), QStringLiteral("again"));
        QCOMPARE(m_rig->scheduler->pending().size(), 1);
        QCOMPARE(m_rig->scheduler->pending().at(0).fireAt, QDateTime(day, fires));

        // One millisecond before the due time nothing may have been shown. For 10:15:40 the
        // notification then comes at 10:16.
        m_rig->clock.set(QDateTime(day, due).addMSecs(-1));
        QVERIFY(m_rig->center->take().isEmpty());
        m_rig->clock.set(QDateTime(day, fires));
        const QList<UserNotificationRequest> shown = m_rig->center->take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).body, QStringLiteral("again"));
    }

    // Quiet hours hold a reminder back until they end, then it is shown once; it is never lost.
    void quietHoursAreTestedWhenTheReminderIsDue_data()
    {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<bool>("shown");
        // Set at 23:00, inside quiet hours 22:00 to 07:00.
        QTest::newRow("due tomorrow 10:00") << QDateTime(QDate(2026, 3, 3), QTime(10, 0)) << true;
        QTest::newRow("due at 23:30") << QDateTime(QDate(2026, 3, 2), QTime(23, 30)) << false;
        // The last quiet minute. The end is exclusive: a reminder due at 07:00, in the next row,
        // is shown at once.
        QTest::newRow("due at 06:59") << QDateTime(QDate(2026, 3, 3), QTime(6, 59)) << false;
        QTest::newRow("due at 07:00") << QDateTime(QDate(2026, 3, 3), QTime(7, 0)) << true;
    }

    void quietHoursAreTestedWhenTheReminderIsDue()
    {
        QFETCH(QDateTime, due);
        QFETCH(bool, shown);
        // The start is later than the end, so the quiet hours run across midnight, and both 23:30
        // and 06:59 fall inside them.
        NotifySettingsStore::setQuietStart(QStringLiteral("22:00"));
        NotifySettingsStore::setQuietEnd(QStringLiteral("07:00"));
        m_rig->clock.set(QDateTime(QDate(2026, 3, 2), QTime(23, 0)));

        // The quiet hours are not tested here: scheduling succeeds and names its provider even for
        // a reminder that will be held back.
        QCOMPARE(schedule(QStringLiteral("r1"), due).provider, std::optional<QString>(u"murmela_push"_qs));
        m_rig->clock.set(due);
        QCOMPARE(m_rig->center->take().size(), shown ? 1 : 0);
        if (!shown) {
            // Held: still pending, and shown as the quiet hours end, on time.
            QCOMPARE(m_rig->scheduler->pending().size(), 1);
            m_rig->clock.set(QDateTime(QDate(2026, 3, 3), QTime(6, 59)));
            QVERIFY(m_rig->center->take().isEmpty());
            m_rig->clock.set(QDateTime(QDate(2026, 3, 3), QTime(7, 0)));
            const QList<UserNotificationRequest> held = m_rig->center->take();
            QCOMPARE(held.size(), 1);
            QCOMPARE(held.at(0).title, QStringLiteral("Reminder"));
        }
        // Shown once only.
        m_rig->clock.advance(12 * 3600);
        QVERIFY(m_rig->center->take().isEmpty());
    }

    void theNotesSwitchAndThePressureAreTestedWhenDue_data()
    {
        QTest::addColumn<bool>("notesOn");
        QTest::addColumn<NotifyPressure>("pressure");
        QTest::addColumn<bool>("shown");
        QTest::newRow("balanced") << true << NotifyPressure::Balanced << true;
        QTest::newRow("active") << true << NotifyPressure::Active << true;
        QTest::newRow("quiet pressure") << true << NotifyPressure::Quiet << false;
        // Active pressure does not override the notes switch; either of the two is enough to stop
        // the reminder.
        QTest::newRow("notes switched off") << false << NotifyPressure::Active << false;
    }

    void theNotesSwitchAndThePressureAreTestedWhenDue()
    {
        QFETCH(bool, notesOn);
        QFETCH(NotifyPressure, pressure);
        QFETCH(bool, shown);
        // Scheduled while everything lets it through; changed before it is due.
        schedule(QStringLiteral("r1"), kStart.addSecs(600));
        NotifySettingsStore::setPressure(pressure);
        // The flag is captured by value because the provider is called later, when the reminder
        // comes due, and stays installed after this function has returned.
        MurmelaNotifier::setPreferencesProvider([notesOn] {
            NotificationPreferences preferences;
            preferences.notes = notesOn;
            return preferences;
        });
        m_rig->clock.advance(600);
        QCOMPARE(m_rig->center->take().size(), shown ? 1 : 0);
    }

    void aReminderDueWhileMurmelaWasClosedComesLateAtTheNextLaunch()
    {
        ReminderDraft draft;
        draft.text = QStringLiteral("Water the plants");
        const QDateTime due = kStart.addSecs(1800);
        // All four rows say 09:30, but the notification of "tomorrow" is armed for a day later. It
        // must stay pending after the restart, so a restored notification goes by its own time and
        // not by the row's.
        for (const QString &id : {u"missed"_qs, u"deleted"_qs, u"completed"_qs, u"tomorrow"_qs}) {
            m_rig->db->scheduleReminderV2(m_noteID, id, draft, iso(due), QStringLiteral("manual"));
            ReminderSchedulingService::scheduleNotification(
                m_noteID, id, draft.text, id == u"tomorrow"_qs ? due.addDays(1) : due);
        }
        // Quit before any was due; meanwhile another device completed one and deleted one.
        m_rig->scheduler.reset();
        // With the remover emptied, the next two calls change just the rows and the saved
        // notifications stay behind. The launch then has to find out from the rows that they are
        // no longer wanted.
        m_rig->db->setPendingReminderRemover({});
        m_rig->db->deleteReminder(QStringLiteral("deleted"));
        m_rig->db->setReminderCompleted(QStringLiteral("completed"), true);

        m_rig->clock.set(kStart.addSecs(3 * 3600));
        // The clock already stands at 12:00 when the rig starts again, so the restore finds the
        // 09:30 reminder two and a half hours late.
        m_rig->launch();
        ReminderService::restoreAtLaunch();
        const QList<UserNotificationRequest> shown = m_rig->center->take();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).identifier, QStringLiteral("murmela-note-missed"));
        QCOMPARE(shown.at(0).title, QStringLiteral("Reminder (missed while Murmela was closed)"));
        // What is left is "tomorrow"; the completed and the deleted one are gone without having
        // been shown.
        QCOMPARE(m_rig->scheduler->pending().size(), 1);

        m_rig->clock.set(due.addDays(1));
        const QList<UserNotificationRequest> next = m_rig->center->take();
        QCOMPARE(next.size(), 1);
        // This one came on time after the restart, so its title does not mention being missed.
        QCOMPARE(next.at(0).title, QStringLiteral("Reminder"));
    }

    void completingOrDeletingTakesThePendingNotificationAway()
    {
        schedule(QStringLiteral("r1"), kStart.addSecs(600));
        ReminderDraft draft;
        // Writing the row of r1 again after it was armed leaves its notification in place, so both
        // reminders are pending below.
        m_rig->db->scheduleReminderV2(m_noteID, u"r1"_qs, draft, iso(kStart.addSecs(600)), u"manual"_qs);
        m_rig->db->scheduleReminderV2(m_noteID, u"r2"_qs, draft, iso(kStart.addSecs(600)), u"manual"_qs);
        schedule(QStringLiteral("r2"), kStart.addSecs(600));
        QCOMPARE(m_rig->scheduler->pending().size(), 2);

        // Neither call names the scheduler. The database passes the change on through its
        // pending-reminder remover, the one that the restart test above empties.
        m_rig->db->setReminderCompleted(QStringLiteral("r1"), true);
        m_rig->db->deleteReminder(QStringLiteral("r2"));
        QVERIFY(m_rig->scheduler->pending().isEmpty());
        m_rig->clock.advance(600);
        QVERIFY(m_rig->center->take().isEmpty());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestReminderScheduling)
#include "tst_reminderscheduling.moc"
