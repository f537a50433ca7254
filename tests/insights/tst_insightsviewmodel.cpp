/*
 * Drives the dashboard's model through an environment of callbacks that supply events, a session
 * and the cloud counters, so nothing is read from real storage or fetched from a service. A reload
 * reads the events, computes the summary and today's figures, checks the goals, and asks for the
 * counters if there is a session. Goals and the day of the last celebration live in UserDefaults,
 * which is why a test gets its own temporary home and writes its settings before reloading. Timed
 * effects are awaited through signals or polling.
 */
#include <QTest>

#include <QSignalSpy>

#include <QCoro/QCoroSignal>

#include "base/UserDefaults.h"
#include "insights/InsightsEvents.h"
#include "insights/goals/InsightsGoalsStore.h"
#include "insights/model/InsightsViewModel.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using test::insightEvent;

namespace {

// Holds a fetch until the test lets it go.
class Latch final : public QObject
{
    Q_OBJECT

public:
    // Emitting the signal resumes the coroutine that awaits it; a call made before anything waits
    // has no lasting effect.
    void open() { Q_EMIT opened(); }

Q_SIGNALS:
    void opened();
};

// `words` dictated a minute ago in `seconds`, with `fixes` corrections.
InsightsSessionEvent recent(int words, int seconds, int fixes = 0)
{
    // With 60 seconds the speed equals the number of words. All the fixes go into the first of the
    // four counters, which is enough because the goal looks at their sum.
    return insightEvent(QDateTime::currentDateTime().addSecs(-60), words, seconds * 1000, u"Kate"_qs, u"documents"_qs,
        {fixes, 0, 0, 0});
}

// Keeps the pointer, not the events, so a test can change its list between two reloads. The list
// must therefore outlive the model that reads it.
InsightsViewModel::Environment withEvents(QList<InsightsSessionEvent> *events)
{
    InsightsViewModel::Environment environment;
    environment.readEvents = [events] { return *events; };
    return environment;
}

} // namespace

// The dashboard's state over fixed events: one read per reload, the goal check on today, the
// counters only when signed in.
class TestInsightsViewModel : public QObject
{
    Q_OBJECT

    std::optional<test::TempHome> m_home;

private Q_SLOTS:
    void init() { m_home.emplace(); }
    void cleanup() { m_home.reset(); }

    void celebratesAMetGoal_data()
    {
        // An invalid QVariant means that nothing is stored, which is not the same as a stored 0.
        QTest::addColumn<QVariant>("wpmGoal");
        QTest::addColumn<QVariant>("fixGoal");
        QTest::addColumn<int>("words"); // in one minute
        QTest::addColumn<int>("fixes");
        QTest::addColumn<bool>("celebrates");
        QTest::newRow("60 a minute, default goal") << QVariant() << QVariant() << 60 << 0 << true;
        QTest::newRow("59 a minute") << QVariant() << QVariant() << 59 << 0 << false;
        // For the speed a stored 0 falls back to the default of 60, and 60 words in a minute just
        // reach it.
        QTest::newRow("a stored 0 is 60") << QVariant(0) << QVariant() << 60 << 0 << true;
        // Ten words a minute stay far below the speed goal, so the celebration here can come from
        // the fixes alone.
        QTest::newRow("5 fixes, default goal") << QVariant() << QVariant() << 10 << 5 << true;
        QTest::newRow("4 fixes") << QVariant() << QVariant() << 10 << 4 << false;
        // For the fixes a 0 switches the goal off, unlike the speed's 0: nine fixes would have met
        // the default of 5.
        QTest::newRow("a fixes goal of 0 is none") << QVariant() << QVariant(0) << 10 << 9 << false;
    }
    void celebratesAMetGoal()
    {
        QFETCH(QVariant, wpmGoal);
        QFETCH(QVariant, fixGoal);
        QFETCH(int, words);
        QFETCH(int, fixes);
        QFETCH(bool, celebrates);
        if (wpmGoal.isValid())
            UserDefaults::shared().setValue(InsightsGoalsStore::wpmKey, wpmGoal);
        if (fixGoal.isValid())
            UserDefaults::shared().setValue(InsightsGoalsStore::dailyFixesKey, fixGoal);
        QList<InsightsSessionEvent> events {recent(words, 60, fixes)};
        InsightsViewModel model(withEvents(&events));
        model.reload();
        QCOMPARE(model.celebrateGoals(), celebrates);
    }

    // Once a day: the day is remembered past the model (a restart), and the flag drops by itself.
    void celebratesOnceADay()
    {
        QList<InsightsSessionEvent> events {recent(80, 60)};
        // Stores a day long past, so the first reload has to see that it differs from today and
        // celebrate.
        UserDefaults::shared().setValue(InsightsViewModel::lastCelebrateDayKey, u"1.0"_qs);
        {
            InsightsViewModel model(withEvents(&events));
            QSignalSpy changes(&model, &InsightsViewModel::celebrateGoalsChanged);
            model.reload();
            model.reload();
            // The second reload finds today already stored and stays quiet, so the signal has come
            // once.
            QCOMPARE(changes.size(), 1);
            QVERIFY(model.celebrateGoals());
            // The seeded value has this ending too, so the check is about the stored form and not
            // about the day itself.
            QVERIFY(UserDefaults::shared().stringValue(InsightsViewModel::lastCelebrateDayKey).endsWith(u".0"_qs));
            // Waits for the second change, the one that drops the flag, and allows twice the
            // celebration's length for a slow machine.
            QVERIFY(changes.wait(InsightsViewModel::kCelebrationMs * 2));
            QVERIFY(!model.celebrateGoals());
        }
        // The first model is gone by now, so what holds the new one back is the stored day and not
        // a flag in memory.
        InsightsViewModel again(withEvents(&events));
        again.reload();
        QVERIFY(!again.celebrateGoals());
    }

    // The goal check looks at today whatever the period shows.
    void theGoalCheckIgnoresThePeriod_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("celebrates");
        QTest::newRow("met today") << 0 << true;
        QTest::newRow("met earlier this year") << 1 << false;
    }
    void theGoalCheckIgnoresThePeriod()
    {
        QFETCH(int, daysAgo);
        QList<InsightsSessionEvent> events {
            insightEvent(QDateTime::currentDateTime().addDays(-daysAgo).addSecs(-60), 200, 60000)};
        InsightsViewModel model(withEvents(&events));
        QSignalSpy reloads(&model, &InsightsViewModel::summaryChanged);
        // Setting a period reloads by itself, so there is no call to reload here. Setting the same
        // one again does nothing, which the single signal shows.
        model.setPeriod(InsightsPeriod::Year);
        model.setPeriod(InsightsPeriod::Year);
        QCOMPARE(reloads.size(), 1);
        QCOMPARE(model.summary().period, InsightsPeriod::Year);
        // Today's figures are kept apart from the summary: an event of yesterday leaves today's
        // speed at 0.
        QCOMPARE(model.today().wpm, daysAgo == 0 ? 200 : 0);
        QTEST(model.celebrateGoals(), "celebrates");
    }

    void reloadsComputeAndAnimate()
    {
        QList<InsightsSessionEvent> events {recent(120, 60)};
        InsightsViewModel model(withEvents(&events));
        QCOMPARE(model.summary().period, InsightsPeriod::Week);
        model.reload();
        QCOMPARE(model.summary().wpm, 120);
        QCOMPARE(model.summary().totalWords, 120);
        // The shown speed moves to its target over time, so it is polled, while the summary is
        // right as soon as reload returns.
        QTRY_COMPARE(model.animatedWPM(), 120.0);
        // The model reads through the pointer to this list, so the next reload finds no events and
        // the shown speed has to run back to 0.
        events.clear();
        model.reload();
        QCOMPARE(model.summary().totalWords, 0);
        QTRY_COMPARE(model.animatedWPM(), 0.0);
    }

    void pagesTheHeatmap()
    {
        // Ninety days back lies on page 3, which covers 84 to 112 days before now, and on neither
        // page 0 nor page 2.
        QList<InsightsSessionEvent> events {insightEvent(QDateTime::currentDateTime().addDays(-90), 5)};
        InsightsViewModel model(withEvents(&events));
        model.reload();
        QVERIFY(model.summary().heatmap.isEmpty());
        // Page 0 is the newest, so going forward from it changes nothing and the number never
        // turns negative.
        model.pageForward();
        QCOMPARE(model.heatmapPage(), 0);
        for (int i = 0; i < 3; ++i)
            model.pageBack();
        // Paging recomputes the heatmap without a reload by the test, so the old event shows up as
        // soon as its page is reached.
        QCOMPARE(model.heatmapPage(), 3);
        QCOMPARE(model.summary().heatmap.size(), 1);
        model.pageForward();
        QCOMPARE(model.heatmapPage(), 2);
        QVERIFY(model.summary().heatmap.isEmpty());
    }

    void countersComeOnlyWhenSignedIn_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("shown");
        QTest::newRow("signed out") << false << false << 0 << false;
        QTest::newRow("signed in") << true << false << 1 << true;
        // A failed fetch still counts as a request; it just leaves the counters unset, and the
        // exception does not escape from reload.
        QTest::newRow("the service fails") << true << true << 1 << false;
    }
    void countersComeOnlyWhenSignedIn()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, fails);
        QList<InsightsSessionEvent> events;
        InsightsViewModel::Environment environment = withEvents(&events);
        environment.session = [signedIn]() -> QCoro::Task<std::optional<InsightsSession>> {
            if (!signedIn)
                co_return std::nullopt;
            co_return InsightsSession {u"http://127.0.0.1:9/v1"_qs, u"tok"_qs};
        };
        int fetched = 0;
        environment.fetchMind = [&fetched, fails](QString, QString token) -> QCoro::Task<CloudInsightsMind> {
            ++fetched;
            if (fails)
                throw std::runtime_error("500");
            // The first counter is the token's length, so the 3 expected below shows that the
            // session's "tok" was handed on to the fetch.
            co_return CloudInsightsMind {int(token.size()), 1, 2, 3, 4};
        };
        InsightsViewModel model(std::move(environment));
        // Neither callback suspends, and a QCoro task starts at once, so the whole chain has
        // finished when reload returns and the checks need no waiting.
        model.reload();
        QTEST(fetched, "requests");
        // The model's own count has to agree with the calls that really reached the callback.
        QTEST(model.mindRequests(), "requests");
        QTEST(model.mind().has_value(), "shown");
        if (model.mind())
            QCOMPARE(*model.mind(), (CloudInsightsMind {3, 1, 2, 3, 4}));
    }

    // A model gone while its fetch waits writes nothing when the answer comes.
    void aFetchOutlivingItsModelWritesNothing()
    {
        QList<InsightsSessionEvent> events;
        InsightsViewModel::Environment environment = withEvents(&events);
        environment.session = []() -> QCoro::Task<std::optional<InsightsSession>> {
            co_return InsightsSession {u"http://127.0.0.1:9"_qs, u"tok"_qs};
        };
        Latch latch;
        bool answered = false;
        environment.fetchMind = [&latch, &answered](QString, QString) -> QCoro::Task<CloudInsightsMind> {
            // Suspends here until the latch opens, which leaves the request under way while the
            // test destroys the model.
            co_await qCoro(&latch, &Latch::opened);
            answered = true;
            co_return CloudInsightsMind {1, 1, 1, 1, 1};
        };
        auto model = std::make_unique<InsightsViewModel>(std::move(environment));
        QPointer<InsightsViewModel> watched(model.get());
        model->reload();
        // Confirms that the fetch has begun; without this the rest could pass with no fetch
        // waiting at all.
        QCOMPARE(model->mindRequests(), 1);
        // The model has to go before the latch opens, so that the answer arrives with nobody left
        // to take it.
        model.reset();
        latch.open();
        // The flag shows that the coroutine did resume and go on to its answer after the model's
        // end, so the case was really exercised.
        QTRY_VERIFY(answered);
        QVERIFY(!watched);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestInsightsViewModel)
#include "tst_insightsviewmodel.moc"
