/*
 * Snoozes reminders against a rig that holds a database, a notification scheduler and a clock the
 * tests move by hand. Before each test a fresh rig stores one open reminder, r1, and afterwards
 * the rig is dropped. A snooze has two effects to check: the time written to the reminder's row,
 * read back by raw SQL, and the notification left pending in the scheduler. What the user would
 * see is then taken from the notification center once the clock has moved.
 */
#include <QtTest>

#include "base/Dates.h"
#include "notes/reminders/NotesReminderSnooze.h"
#include "support/TestMain.h"

#include "notes/ReminderTestSupport.h"

using namespace murmela;
using test::ReminderRig;

namespace {

// Monday 2 March 2026, 10:20:30 local time.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 20, 30));

} // namespace

class TestNotesReminderSnooze : public QObject
{
    Q_OBJECT

    std::unique_ptr<ReminderRig> m_rig;
    QString m_noteID;

    // snoozed_until and whether the reminder is open.
    QString stored(const QString &id)
    {
        // The columns come back as one text joined by "|", so a reminder snoozed to 11:20:30 and
        // still open reads as that time followed by "|1". Row 0 is absent for an unknown id, and
        // the second argument of value() stands in for it.
        return m_rig->raw()
            .rows(u"SELECT snoozed_until, completed_at IS NULL FROM note_reminders WHERE id = '%1'"_qs.arg(id))
            .value(0, u"<no row>"_qs);
    }

private Q_SLOTS:
    void init()
    {
        m_rig = std::make_unique<ReminderRig>(kNow);
        m_noteID = m_rig->note(QStringLiteral("Calls")).id;
        ReminderDraft draft;
        draft.text = QStringLiteral("Call Anna");
        // Due at 10:30:30. This stores the row but arms no notification, so a test that needs a
        // pending one must arm it itself.
        QVERIFY(m_rig->db->scheduleReminderV2(
            m_noteID, u"r1"_qs, draft, Dates::toIso8601(kNow.addSecs(600)), u"manual"_qs));
    }

    void cleanup() { m_rig.reset(); }

    void snoozesAnHourFromNowAndReplacesThePendingNotification_data()
    {
        QTest::addColumn<QString>("reminderID");
        QTest::addColumn<bool>("completedFirst");
        QTest::addColumn<QString>("row");
        const QString until = Dates::toIso8601(QDateTime(QDate(2026, 3, 2), QTime(11, 20, 30)));
        QTest::newRow("open") << u"r1"_qs << false << (until + u"|1"_qs);
        QTest::newRow("completed reopens") << u"r1"_qs << true << (until + u"|1"_qs);
        // The update changes no row yet does not fail.
        QTest::newRow("no such reminder") << u"r9"_qs << false << u"<no row>"_qs;
    }

    void snoozesAnHourFromNowAndReplacesThePendingNotification()
    {
        QFETCH(QString, reminderID);
        QFETCH(bool, completedFirst);
        QFETCH(QString, row);
        // Armed by hand so that the snooze has something to replace. The snooze uses the same
        // identifier, which is why one notification is pending afterwards and not two.
        ReminderSchedulingService::scheduleNotification(m_noteID, reminderID, u"Call Anna"_qs, kNow.addSecs(600));
        if (completedFirst)
            QVERIFY(m_rig->db->setReminderCompleted(reminderID, true));

        NotesReminderSnooze::snoozeOneHour(reminderID, u"Call Anna, snoozed"_qs);
        QCOMPARE(stored(reminderID), row);
        const QList<NotificationScheduler::Pending> pending = m_rig->scheduler->pending();
        QCOMPARE(pending.size(), 1);
        // The minute after the snooze's end, which has seconds: never before it.
        QCOMPARE(pending.at(0).fireAt, QDateTime(QDate(2026, 3, 2), QTime(11, 21)));
        QCOMPARE(pending.at(0).request.identifier, u"murmela-note-"_qs + reminderID);

        // Nothing at the old time; the snoozed one at its minute, with no note in it.
        m_rig->clock.advance(600);
        QVERIFY(m_rig->center->take().isEmpty());
        m_rig->clock.set(QDateTime(QDate(2026, 3, 2), QTime(11, 21)));
        const QList<UserNotificationRequest> shown = m_rig->center->take();
        // A reminder without a row is not shown when its time comes.
        if (row == u"<no row>"_qs) {
            QVERIFY(shown.isEmpty());
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).title, u"Reminder"_qs);
        QCOMPARE(shown.at(0).body, u"Call Anna, snoozed"_qs);
        QVERIFY(shown.at(0).userInfo.isEmpty());
        QVERIFY(shown.at(0).playsDefaultSound);
    }

    void theGateStillDropsItWhenDueButTheTimeStays()
    {
        NotifySettingsStore::setPressure(NotifyPressure::Quiet);
        NotesReminderSnooze::snoozeOneHour(u"r1"_qs, u"Call Anna"_qs);
        // Quiet pressure does not stop the snooze from being written: the row holds 11:20:30 and
        // stays open.
        QCOMPARE(stored(u"r1"_qs), Dates::toIso8601(kNow.addSecs(3600)) + u"|1"_qs);
        m_rig->clock.advance(3600);
        QVERIFY(m_rig->center->take().isEmpty());
        NotifySettingsStore::setPressure(NotifyPressure::Balanced);
    }

    void aRefusedUpdateArmsNothing()
    {
        // Without the table the update itself fails. That differs from an unknown id, where the
        // update succeeds on no rows and a notification is still armed.
        QVERIFY(m_rig->raw().exec("DROP TABLE note_reminders;"));
        NotesReminderSnooze::snoozeOneHour(u"r1"_qs, u"Call Anna"_qs);
        QVERIFY(m_rig->scheduler->pending().isEmpty());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotesReminderSnooze)
#include "tst_notesremindersnooze.moc"
