/*
 * Runs the goal getters and the streak notifier on user defaults in a temporary home, and checks
 * what is posted as well as what is written back. Streak summaries are built by hand and passed
 * with an explicit time. The notices go to a recording center in the process, or over a D-Bus
 * session to a fake notification service. The notifier keeps its markers in the defaults between
 * calls, so the order of evaluations within a test matters.
 */
#include <QTest>

#include <mutex>

#include "base/UserDefaults.h"
#include "foundation/MurmelaNotifier.h"
#include "foundation/NotifySettingsStore.h"
#include "insights/InsightsEvents.h"
#include "insights/goals/InsightsGoalsStore.h"
#include "insights/goals/InsightsStreakNotifier.h"
#include "platform/UserNotificationCenter.h"
#include "platform/linux/FreedesktopNotificationCenter.h"
#include "support/DBusSession.h"
#include "support/FakeNotificationService.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using test::localAt;

namespace {

class RecordingCenter final : public UserNotificationCenter
{
public:
    void add(const UserNotificationRequest &request) override
    {
        std::lock_guard lock(mutex);
        requests.append(request);
    }
    // Hands out the identifiers gathered since the last call and empties the list, so each step
    // sees its own notices alone. One lock covers the copy and the clear, or a request added in
    // between would be lost.
    QStringList identifiers()
    {
        std::lock_guard lock(mutex);
        QStringList ids;
        for (const UserNotificationRequest &request : std::as_const(requests))
            ids.append(request.identifier);
        requests.clear();
        return ids;
    }

    std::mutex mutex;
    QList<UserNotificationRequest> requests;
};

InsightsSummary streakOf(int days, const QString &start = {})
{
    InsightsSummary summary;
    summary.currentStreak = days;
    // A streak of 0 days has no start, so a start passed along with it is dropped.
    summary.currentStreakStart = days > 0 ? start : QString();
    return summary;
}

QString stored(const QString &key)
{
    return UserDefaults::shared().value(key).toString();
}

} // namespace

// The goals in the user defaults and the streak notices on their way to the desktop.
class TestInsightsGoals : public QObject
{
    Q_OBJECT

    std::optional<test::TempHome> m_home;

private Q_SLOTS:
    void init() { m_home.emplace(); }
    void cleanup()
    {
        // Center and provider are set for the whole process, so they would carry over into the
        // next test if they stayed.
        MurmelaNotifier::setCenter(nullptr);
        MurmelaNotifier::setPreferencesProvider({});
        m_home.reset();
    }

    void goalsReadBack_data()
    {
        QTest::addColumn<QVariant>("wpm");
        QTest::addColumn<QVariant>("fixes");
        QTest::addColumn<int>("wpmTarget");
        QTest::addColumn<int>("fixTarget");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << 60 << 5;
        // A stored 0 means different things to the two goals: the speed falls back to 60, just as
        // -5 does, while 0 fixes is kept as a target.
        QTest::newRow("zeros stored") << QVariant(0) << QVariant(0) << 60 << 0;
        QTest::newRow("a negative speed") << QVariant(-5) << QVariant(7) << 60 << 7;
        QTest::newRow("moved sliders") << QVariant(75) << QVariant(20) << 75 << 20;
    }
    void goalsReadBack()
    {
        QFETCH(QVariant, wpm);
        QFETCH(QVariant, fixes);
        // An invalid variant leaves the key unwritten, so the first row reads the built-in
        // targets.
        if (wpm.isValid())
            UserDefaults::shared().setValue(InsightsGoalsStore::wpmKey, wpm);
        if (fixes.isValid())
            UserDefaults::shared().setValue(InsightsGoalsStore::dailyFixesKey, fixes);
        QTEST(InsightsGoalsStore::wpmTarget(), "wpmTarget");
        QTEST(InsightsGoalsStore::dailyFixTarget(), "fixTarget");
    }

    // Each milestone once per streak, the lapse of a streak once: not every day the streak lasts,
    // nor every day after it ended.
    void eachNoticeIsToldOnce()
    {
        const test::ZoneScope zone("Europe/Berlin");
        auto center = std::make_shared<RecordingCenter>();
        MurmelaNotifier::setCenter(center);
        struct Step
        {
            int day;
            int streak;
            int startDay;
            QStringList told;
        };
        // Day of March, streak length, first day, expected identifiers. A streak of 7 on the 9th
        // began on the 3rd, as 3 + 7 - 1 = 9. The date in an identifier is the day of the
        // evaluation, not the start of the streak.
        const QList<Step> steps {
            {4, 2, 3, {}},
            {5, 3, 3, {u"murmela.insights.streak.3.2026-03-05"_qs}},
            {5, 3, 3, {}},
            {6, 4, 3, {}},
            {9, 7, 3, {u"murmela.insights.streak.7.2026-03-09"_qs}},
            {9, 7, 3, {}},
            {11, 0, 0, {u"murmela.insights.streak.lost.2026-03-11"_qs}},
            {11, 0, 0, {}},
            {12, 0, 0, {}},
            // A new streak reaches its milestones again; one first seen past several tells the highest.
            {20, 3, 18, {u"murmela.insights.streak.3.2026-03-20"_qs}},
            {30, 15, 16, {u"murmela.insights.streak.14.2026-03-30"_qs}},
        };
        for (const Step &step : steps) {
            // The lapse rows have start day 0, which is no valid date; it is raised to 1 here and
            // then dropped by streakOf.
            const QString start = QDate(2026, 3, std::max(step.startDay, 1)).toString(Qt::ISODate);
            InsightsStreakNotifier::evaluate(streakOf(step.streak, start), localAt(2026, 3, step.day, 18));
            QCOMPARE(center->identifiers(), step.told);
            // The length is stored even when nothing is told, which lets a fall from 7 to 0 be
            // distinguished from a 0 that follows a 0.
            QCOMPARE(UserDefaults::shared().intValue(InsightsStreakNotifier::lastKey), step.streak);
        }
        // The milestone marker joins the start of the streak to the milestone: the streak of 15
        // began on the 16th and was told 14. Since a new streak has a new start, its 3 does not
        // match the marker of an earlier one.
        QCOMPARE(stored(InsightsStreakNotifier::milestoneKey), u"2026-03-16-14"_qs);
        QCOMPARE(stored(InsightsStreakNotifier::lostWarnDayKey), u"2026-03-11"_qs);
    }

    // Held back by the gate, a notice is not shown later, and its markers are written all the same.
    void theGateHoldsNoticesBack_data()
    {
        QTest::addColumn<bool>("switchedOn");
        QTest::addColumn<NotifyPressure>("pressure");
        QTest::addColumn<bool>("quietNow");
        QTest::addColumn<bool>("shown");
        QTest::newRow("let through") << true << NotifyPressure::Balanced << false << true;
        QTest::newRow("quiet hours") << true << NotifyPressure::Active << true << false;
        QTest::newRow("quiet pressure") << true << NotifyPressure::Quiet << false << false;
        QTest::newRow("insights switched off") << false << NotifyPressure::Active << false << false;
    }
    void theGateHoldsNoticesBack()
    {
        QFETCH(bool, switchedOn);
        QFETCH(NotifyPressure, pressure);
        QFETCH(bool, quietNow);
        QFETCH(bool, shown);
        test::DBusSession bus;
        QVERIFY2(bus.isValid(), qPrintable(bus.errorString()));
        test::FakeNotificationService service;
        QVERIFY(service.registerOn(bus.connect(u"daemon"_qs)));
        // The center sends over a second connection to the same bus, as an application apart from
        // the daemon would.
        MurmelaNotifier::setCenter(std::make_shared<FreedesktopNotificationCenter>(bus.connect(u"app"_qs)));
        MurmelaNotifier::setPreferencesProvider([switchedOn] {
            NotificationPreferences preferences;
            preferences.insights = switchedOn;
            return preferences;
        });
        NotifySettingsStore::setPressure(pressure);
        const QDateTime now = QDateTime::currentDateTime();
        // An hour on each side puts now inside the quiet hours. They may span midnight: at 00:30
        // they run from 23:30 to 01:30.
        if (quietNow) {
            NotifySettingsStore::setQuietStart(now.addSecs(-3600).toString(u"HH:mm"));
            NotifySettingsStore::setQuietEnd(now.addSecs(3600).toString(u"HH:mm"));
        }
        const QString start = now.date().addDays(-2).toString(Qt::ISODate);

        // The first call reaches the milestone of 3 days, the second sees the streak fall from 3
        // to 0 and tells the lapse.
        InsightsStreakNotifier::evaluate(streakOf(3, start), now);
        InsightsStreakNotifier::evaluate(streakOf(0), now);
        // A notice that always passes marks when the others would have arrived.
        MurmelaNotifier::post(MurmelaNotificationCategory::Critical, u"Marker"_qs, u"always"_qs);
        QTRY_VERIFY(!service.received().isEmpty() && service.received().constLast().summary == u"Marker"_qs);
        // Two notices and the marker make 3; when the gate holds, the marker is alone.
        QCOMPARE(service.received().size(), shown ? 3 : 1);
        if (shown) {
            QVERIFY(service.received().at(0).body.contains(u'3'));
            QVERIFY(!service.received().at(0).summary.isEmpty());
            QVERIFY(!service.received().at(1).summary.isEmpty());
        }
        QCOMPARE(stored(InsightsStreakNotifier::milestoneKey), start + u"-3"_qs);
        QCOMPARE(stored(InsightsStreakNotifier::lostWarnDayKey), now.date().toString(Qt::ISODate));
        // The fallback of -1 tells a stored 0 from a key that was never written.
        QCOMPARE(UserDefaults::shared().intValue(InsightsStreakNotifier::lastKey, -1), 0);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestInsightsGoals)
#include "tst_insightsgoals.moc"
