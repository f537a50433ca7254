/*
 * Drives the notification scheduler with a clock the test moves by hand and a store file in a
 * temporary home. Each delivery goes through a callback into m_delivered, where the tests read its
 * order, its text and whether it came late. Home and clock are new for each test, while schedulers
 * are made inside the test bodies, so a test can end one and start another on the same file. The
 * last test uses the system clock and the event loop instead.
 */
#include <sys/stat.h>

#include <QtTest>

#include <QFile>

#include "platform/NotificationScheduler.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::NotificationScheduler;
using murmela::UserNotificationRequest;
using murmela::test::FakeClock;

namespace {

struct Delivered
{
    QString identifier;
    QString body;
    bool late = false;
};

// Requests differ in identifier and body only, so these two are what the tests tell deliveries
// apart by.
UserNotificationRequest request(const QString &identifier, const QString &body)
{
    return {
        identifier, QStringLiteral("Reminder"), body, {{QStringLiteral("note_id"), QStringLiteral("n1")}}, true, {}};
}

const QDateTime kStart(QDate(2026, 3, 2), QTime(9, 0));

// A file replaced through a temporary one has another inode than the one it replaced.
quint64 inodeOf(const QString &path)
{
    // Returns 0 when stat fails, for instance because there is no file at that path.
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

} // namespace

class TestNotificationScheduler : public QObject
{
    Q_OBJECT

    std::unique_ptr<murmela::test::TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    QList<Delivered> m_delivered;

    // The same path for every scheduler of a test: a second one finds what the first left there.
    QString storePath() const { return m_home->path() + QStringLiteral("/pending.json"); }

    // The scheduler is given the clock by reference and its callback writes to this object, so it
    // has to be gone before m_clock is replaced or reset.
    std::unique_ptr<NotificationScheduler> makeScheduler()
    {
        return std::make_unique<NotificationScheduler>(
            *m_clock, storePath(), [this](const UserNotificationRequest &request, bool late) {
                m_delivered.append({request.identifier, request.body, late});
            });
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<murmela::test::TempHome>();
        m_clock = std::make_unique<FakeClock>(kStart);
        m_delivered.clear();
    }

    void cleanup()
    {
        // The schedulers are locals of the test bodies and have ended by now, so nothing uses the
        // clock any more.
        m_clock.reset();
        m_home.reset();
    }

    void firesAtItsTimeInOrder()
    {
        auto scheduler = makeScheduler();
        // Added in the reverse of their due order, so the order of delivery shows sorting by time
        // and not by insertion.
        QVERIFY(scheduler->add(request(QStringLiteral("b"), QStringLiteral("second")), kStart.addSecs(600)));
        QVERIFY(scheduler->add(request(QStringLiteral("a"), QStringLiteral("first")), kStart.addSecs(300)));

        // One second short of the first due time, 300.
        m_clock->advance(299);
        QVERIFY(m_delivered.isEmpty());
        // The clock now stands at 299 + 400 = 699 seconds, past both due times in a single step.
        m_clock->advance(400);
        QCOMPARE(m_delivered.size(), 2);
        QCOMPARE(m_delivered.at(0).identifier, QStringLiteral("a"));
        QCOMPARE(m_delivered.at(1).identifier, QStringLiteral("b"));
        // The clock jumped past the first by more than a minute: that one comes late.
        QVERIFY(m_delivered.at(0).late);
        // Due at 600 and delivered at 699, so 99 seconds behind, which is also more than a minute.
        QVERIFY(m_delivered.at(1).late);
        QVERIFY(scheduler->pending().isEmpty());
    }

    void onTimeIsNotLate()
    {
        auto scheduler = makeScheduler();
        scheduler->add(request(QStringLiteral("a"), QStringLiteral("on time")), kStart.addSecs(60));
        // One second past the due time is within the minute that still counts as on time.
        m_clock->advance(61);
        QCOMPARE(m_delivered.size(), 1);
        QVERIFY(!m_delivered.at(0).late);
    }

    void theSameIdentifierReplacesAndRemoveTakesAway()
    {
        auto scheduler = makeScheduler();
        scheduler->add(request(QStringLiteral("a"), QStringLiteral("old")), kStart.addSecs(60));
        // Replaces the request as well as its time: "a" is now due at 120, no longer at 60.
        scheduler->add(request(QStringLiteral("a"), QStringLiteral("new")), kStart.addSecs(120));
        scheduler->add(request(QStringLiteral("b"), QStringLiteral("gone")), kStart.addSecs(90));
        QCOMPARE(scheduler->pending().size(), 2);
        scheduler->remove(QStringLiteral("b"));
        // Removing an identifier that is not pending changes nothing.
        scheduler->remove(QStringLiteral("unknown"));

        // 121 seconds is past 60, 90 and 120, so a leftover "old" or "gone" would show up as a
        // second delivery.
        m_clock->advance(121);
        QCOMPARE(m_delivered.size(), 1);
        QCOMPARE(m_delivered.at(0).body, QStringLiteral("new"));
    }

    void aRestartKeepsWhatIsPendingAndDeliversTheMissedOnesLate()
    {
        {
            // The inner scope ends this scheduler before its clock is replaced below, and only the
            // file carries the requests on.
            auto scheduler = makeScheduler();
            scheduler->add(request(QStringLiteral("missed"), QStringLiteral("while closed")), kStart.addSecs(600));
            scheduler->add(request(QStringLiteral("later"), QStringLiteral("tomorrow")), kStart.addDays(1));
        }
        // The mask keeps the two read bits for group and others, and neither may be set on the
        // store.
        QCOMPARE(QFile(storePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());

        // Murmela was not running at the first one's time.
        m_clock = std::make_unique<FakeClock>(kStart.addSecs(3600));
        auto scheduler = makeScheduler();
        // The missed request is delivered by restore() itself, as the clock does not move after
        // it. It was due at 600 and the clock says 3600, so it is 3000 seconds late, while "later"
        // stays pending.
        scheduler->restore();
        QCOMPARE(m_delivered.size(), 1);
        QCOMPARE(m_delivered.at(0).identifier, QStringLiteral("missed"));
        QVERIFY(m_delivered.at(0).late);
        QCOMPARE(scheduler->pending().size(), 1);

        // What went out is not shown again by a further launch, which finds the file as it
        // should be and leaves it alone (no write, and no sync, at a start).
        scheduler.reset();
        m_delivered.clear();
        // Taken after the first restore has removed the delivered request from the file, so the
        // comparison below covers the second restore only.
        const quint64 file = inodeOf(storePath());
        auto again = makeScheduler();
        again->restore();
        QVERIFY(m_delivered.isEmpty());
        QCOMPARE(inodeOf(storePath()), file);
        // Exactly the due time: a request is due at that moment, not only after it.
        m_clock->set(kStart.addDays(1));
        QCOMPARE(m_delivered.size(), 1);
        QCOMPARE(m_delivered.at(0).identifier, QStringLiteral("later"));
        QVERIFY(!m_delivered.at(0).late);
    }

    void theTimerFiresWithoutAJump()
    {
        // The system clock's path: a real timer, no jump signal.
        murmela::SystemClock clock;
        // Declared after the clock, so it is destroyed first and never holds a clock that is gone.
        NotificationScheduler scheduler(clock, storePath(), [this](const UserNotificationRequest &request, bool late) {
            m_delivered.append({request.identifier, request.body, late});
        });
        scheduler.add(request(QStringLiteral("soon"), QStringLiteral("now")), clock.now().addMSecs(50));
        // Runs the event loop until the delivery arrives or the macro's timeout passes; a plain
        // comparison would be made before the timer could fire.
        QTRY_COMPARE(m_delivered.size(), 1);
        QVERIFY(!m_delivered.at(0).late);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestNotificationScheduler)
#include "tst_notificationscheduler.moc"
