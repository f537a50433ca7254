/*
 * Draws the insights dashboard over events the test holds and checks what its widgets show and how
 * they react. The Dashboard helper wires a model to its own event list and builds the view on top,
 * and tests then find widgets by object name or go through the view's model. Badges, heatmap cells
 * and text formatting are checked on their own, without a dashboard. Model changes can reach the
 * widgets a little later, so many checks of the view wait with the QTRY macros, while a plain
 * comparison demands that the result is there at once.
 */
#include <QTest>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include "base/NotificationCenter.h"
#include "base/UserDefaults.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "insights/InsightsEvents.h"
#include "insights/InsightsTexts.h"
#include "insights/goals/InsightsGoalsStore.h"
#include "insights/model/InsightsViewModel.h"
#include "insights/ui/InsightsCards.h"
#include "insights/ui/InsightsDashboardView.h"
#include "insights/ui/InsightsGoalsView.h"
#include "storage/LocalDatabase.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using test::insightEvent;

namespace {

// Expected texts come from the same catalogue as the view's, so rewording a translation does not
// break these tests.
QString t(QStringView key)
{
    return AppLanguageStore::shared().t(key);
}

// A dashboard over the events the test holds, shown offscreen.
struct Dashboard
{
    // Without a mind, the session and fetchMind hooks are left unset and the dashboard lives on
    // local events alone.
    explicit Dashboard(QList<InsightsSessionEvent> initial = {}, std::optional<CloudInsightsMind> mind = {})
        : events(std::move(initial))
    {
        InsightsViewModel::Environment environment;
        // Captures this, so a test can append to events and have the next reload pick it up. The
        // Dashboard must not be moved after construction.
        environment.readEvents = [this] {
            ++reads;
            return events;
        };
        if (mind) {
            // Supplies a session so that there is something to fetch the counters with. fetchMind
            // ignores the address and the token.
            environment.session = []() -> QCoro::Task<std::optional<InsightsSession>> {
                co_return InsightsSession {u"http://127.0.0.1:9"_qs, u"tok"_qs};
            };
            environment.fetchMind = [mind](QString, QString) -> QCoro::Task<CloudInsightsMind> { co_return *mind; };
        }
        view = std::make_unique<InsightsDashboardView>(new InsightsViewModel(std::move(environment)));
        view->resize(960, 680);
        view->show();
    }

    // Searches all descendants and gives null when nothing has that name, which tests use to show
    // that a card is absent.
    template <typename T = QWidget> T *find(const QString &name) const { return view->findChild<T *>(name); }
    // Collects only labels that are not hidden themselves or through a parent inside the view, so
    // texts of hidden cards do not count.
    QStringList texts() const
    {
        QStringList all;
        for (const QLabel *label : view->findChildren<QLabel *>()) {
            if (label->isVisibleTo(view.get()))
                all.append(label->text());
        }
        return all;
    }

    QList<InsightsSessionEvent> events;
    // Counts how often the model asked for its events, which reveals a reload even when the
    // figures come out the same.
    int reads = 0;
    // Declared last so that it is destroyed first, while the events and the counter its model
    // refers to still exist.
    std::unique_ptr<InsightsDashboardView> view;
};

// The words are spread over 60,000 ms, one minute, so the word count is also the speed: 30 words
// mean 30 words per minute.
InsightsSessionEvent minuteAgo(int words, const QString &category = u"documents"_qs)
{
    return insightEvent(QDateTime::currentDateTime().addSecs(-60), words, 60000, u"Kate"_qs, category);
}

} // namespace

// The dashboard's cards drawn from a model over fixed events.
class TestInsightsDashboard : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;

private Q_SLOTS:
    // A fresh home for each test and data row, so goals stored by one do not show up as another's
    // defaults.
    void init()
    {
        m_home = std::make_unique<test::TempHome>();
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
    }
    void cleanup() { m_home.reset(); }

    // No change counts with the rises: 0 gets a plus sign and the green capsule. A negative number
    // brings its own sign.
    void deltaBadge_data()
    {
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("capsule");
        QColor green(52, 199, 89);
        green.setAlphaF(0.15f);
        QColor orange(255, 149, 0);
        orange.setAlphaF(0.15f);
        QTest::newRow("none") << 0 << u"+0%"_qs << green;
        QTest::newRow("up") << 12 << u"+12%"_qs << green;
        QTest::newRow("down") << -3 << u"-3%"_qs << orange;
    }
    void deltaBadge()
    {
        QFETCH(int, percent);
        const InsightsBadge badge(percent);
        QTEST(badge.text(), "text");
        QTEST(badge.capsule(), "capsule");
    }

    // The period's change comes first; the month's only without one.
    void totalWordsBadge_data()
    {
        QTest::addColumn<std::optional<int>>("words");
        QTest::addColumn<std::optional<int>>("month");
        QTest::addColumn<QString>("shown"); // "", "period" or "month"
        QTest::addColumn<int>("percent");
        // Being set is what matters, not being different from zero: a period change of 0 still
        // goes before a month change of 25.
        QTest::newRow("words before the month") << std::optional<int>(0) << std::optional<int>(25) << u"period"_qs << 0;
        QTest::newRow("the month alone") << std::optional<int>() << std::optional<int>(-8) << u"month"_qs << -8;
        QTest::newRow("neither") << std::optional<int>() << std::optional<int>() << QString() << 0;
    }
    void totalWordsBadge()
    {
        QFETCH(std::optional<int>, words);
        QFETCH(std::optional<int>, month);
        QFETCH(QString, shown);
        InsightsSummary summary;
        summary.periodStats.comparison.wordsPercent = words;
        summary.monthChangePercent = month;
        // The qualifier is needed because this test method has the same name and would hide the
        // free function.
        const auto badge = murmela::totalWordsBadge(summary);
        QCOMPARE(badge.has_value(), !shown.isEmpty());
        if (badge) {
            QCOMPARE(badge->kind == TotalWordsBadge::Kind::PeriodDelta, shown == u"period"_qs);
            QTEST(badge->percent, "percent");
        }
    }

    void noWordsShowTheEmptyStateAlone()
    {
        // There is an event, but it has 0 words, so the empty state depends on the words and not
        // on the number of events.
        Dashboard dashboard({insightEvent(QDateTime::currentDateTime().addSecs(-60), 0)});
        QVERIFY(dashboard.find(u"insights-empty"_qs));
        QVERIFY(!dashboard.find(u"insights-period-week"_qs));
        // The goals view still exists and is merely hidden, whereas the period buttons must not be
        // there at all.
        QVERIFY(!dashboard.view->goalsView()->isVisibleTo(dashboard.view.get()));
        QTRY_VERIFY(dashboard.texts().contains(t(u"insights.empty.title")));
    }

    // Six rows at most, most words first, their bars fading by rank.
    void theBreakdownShowsSixBars()
    {
        QList<InsightsSessionEvent> events;
        const QStringList categories {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs, u"g"_qs, u"h"_qs};
        // The categories get 100, 90 and so on down to 30 words, already in the order the bars are
        // expected in.
        for (qsizetype i = 0; i < categories.size(); ++i)
            events.append(minuteAgo(int(100 - 10 * i), categories.at(i)));
        Dashboard dashboard(events);
        QList<double> opacities;
        for (const auto *bar : dashboard.view->findChildren<InsightsCategoryBar *>())
            opacities.append(bar->opacity());
        // The first bar is solid, ranks two and three share 0.65, and ranks four to six share
        // 0.35. The two smallest categories get no bar.
        QCOMPARE(opacities, (QList<double> {1.0, 0.65, 0.65, 0.35, 0.35, 0.35}));
        QVERIFY(dashboard.find(u"insights-period-week"_qs));
        // 520 is the sum over all eight categories, so the two without a bar still count toward
        // the total.
        QCOMPARE(dashboard.find<QLabel>(u"insights-total-words"_qs)->text(), u"520"_qs);
        QVERIFY(dashboard.view->goalsView()->isVisibleTo(dashboard.view.get()));
    }

    // The five numbers are, in order, notebooks, sources, chats, artifacts and team notebooks.
    void theMindCardHasRules_data()
    {
        QTest::addColumn<std::optional<CloudInsightsMind>>("mind");
        QTest::addColumn<QStringList>("stats"); // empty: no card
        QTest::addColumn<bool>("teamLine");
        QTest::newRow("no counters") << std::optional<CloudInsightsMind>() << QStringList() << false;
        // Twelve chats and three artifacts are not enough to bring up the card while there are no
        // notebooks or sources.
        QTest::newRow("chats and artifacts alone")
            << std::optional<CloudInsightsMind>({0, 0, 12, 3, 0}) << QStringList() << false;
        // Team notebooks bring up the card by themselves. With no own notebooks the first figure
        // shows the team's 2, and the extra line says so.
        QTest::newRow("team notebooks alone")
            << std::optional<CloudInsightsMind>({0, 0, 0, 0, 2}) << QStringList {u"2"_qs, u"0"_qs, u"0"_qs} << true;
        QTest::newRow("own notebooks") << std::optional<CloudInsightsMind>({3, 5, 1, 0, 0})
                                       << QStringList {u"3"_qs, u"5"_qs, u"1"_qs} << false;
    }
    void theMindCardHasRules()
    {
        QFETCH(std::optional<CloudInsightsMind>, mind);
        QFETCH(QStringList, stats);
        QFETCH(bool, teamLine);
        Dashboard dashboard({minuteAgo(10)}, mind);
        // The counters come from a task, so the card is only looked at once the model holds them.
        // In the row without counters this holds from the start.
        QTRY_COMPARE(dashboard.view->model()->mind(), mind);
        const QStringList keys {
            u"insights.mind.notebooks"_qs, u"insights.mind.sources"_qs, u"insights.mind.chatMonth"_qs};
        QStringList shown;
        for (const QLabel *label : dashboard.view->findChildren<QLabel *>(u"insights-mind-stat"_qs))
            shown.append(label->text());
        QStringList expected;
        // Each figure is put into its own text, in the card's order. An empty stats list leaves
        // nothing expected, which asserts that no figure is drawn.
        for (qsizetype i = 0; i < stats.size(); ++i)
            expected.append(AppLanguageStore::fillPlaceholders(t(keys.at(i)), {stats.at(i)}));
        QCOMPARE(shown, expected);
        QCOMPARE(dashboard.find(u"insights-mind-team"_qs) != nullptr, teamLine);
    }

    void theHeatmapWrapsAndShades()
    {
        QList<InsightsDailyBucket> buckets;
        // 29 days are one more than a row of 28 holds, which forces a second row with a single
        // cell. The first day has 100 words, the others 50.
        for (int day = 1; day <= 29; ++day)
            buckets.append({QDate(2026, 2, 1).addDays(day).toString(Qt::ISODate), day == 1 ? 100 : 50, 0, {}, false});
        const InsightsHeatmapGrid grid(buckets, insightsAccent());
        QCOMPARE(grid.columnCount(), 28);
        QCOMPARE(grid.rowCount(), 2);
        // Cell 28 starts the second row, under cell 0. QRect::bottom() is the last row inside the
        // rectangle, so 1 leads past it and 3 is the gap.
        QCOMPARE(grid.cellRect(28).topLeft(), QPoint(grid.cellRect(0).left(), grid.cellRect(0).bottom() + 1 + 3));
        QCOMPARE(grid.cellOpacity(0), 1.0);
        // Shading runs from 0.15 to 1.0 relative to the busiest day: 50 of 100 words give 0.15 +
        // 0.85 * 0.5 = 0.575.
        QCOMPARE(grid.cellOpacity(1), 0.575);
        // When no day has words the maximum is 0, and the result must be the faintest shade and
        // not a division by zero.
        QCOMPARE(InsightsHeatmapGrid::opacity(0, 0), 0.15);
        const InsightsHeatmapGrid empty({}, insightsAccent());
        // The column count stays at 1 even without buckets, while the row count does drop to 0.
        QCOMPARE(empty.columnCount(), 1);
        QCOMPARE(empty.rowCount(), 0);
    }

    void cellToolTips_data()
    {
        QTest::addColumn<InsightsDailyBucket>("bucket");
        QTest::addColumn<QStringList>("parts");
        // The tooltip writes the number plainly as 1234, unlike formatNumber, which groups the
        // digits.
        const QString words = u"2026-03-01: 1234 "_qs + t(u"insights.wordsLabel");
        QTest::newRow("words alone") << InsightsDailyBucket {u"2026-03-01"_qs, 1234, 0, {}, false}
                                     << QStringList {words};
        // The number of applications and the top one are added only when the bucket has them; the
        // row above, with 0 and no name, expects neither.
        QTest::newRow("apps and the top one")
            << InsightsDailyBucket {u"2026-03-01"_qs, 1234, 2, u"Mail"_qs, false}
            << QStringList {
                   words, AppLanguageStore::fillPlaceholders(t(u"insights.heatmap.apps"), {u"2"_qs}), u"Mail"_qs};
    }
    void cellToolTips()
    {
        QFETCH(InsightsDailyBucket, bucket);
        QFETCH(QStringList, parts);
        QCOMPARE(InsightsHeatmapGrid::toolTip(bucket), parts.join(u" \u00B7 "_qs));
    }

    // One value is read two ways, as a plain number and as milliseconds, so the rows serve both
    // formatters.
    void numbersAndDurations_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("duration");
        // Builds the expected texts from the catalogue, which leaves the tested part to be the
        // choice of unit and the figures.
        const auto minutes = [](int n) { return InsightsTexts::count(u"insights.period.minutes", n); };
        const auto hours = [](int h, int m) {
            return AppLanguageStore::fillPlaceholders(
                t(u"insights.period.hours"), {QString::number(h), QString::number(m)});
        };
        // Durations start at one minute, so even 0 ms reads as a minute.
        QTest::newRow("0") << qint64(0) << u"0"_qs << minutes(1);
        QTest::newRow("999") << qint64(999) << u"999"_qs << minutes(1);
        QTest::newRow("a minute short") << qint64(59999) << u"59 999"_qs << minutes(1);
        QTest::newRow("two minutes") << qint64(120000) << u"120 000"_qs << minutes(2);
        // 5,400,000 ms are 90 minutes, which are split into 1 hour and 30 minutes.
        QTest::newRow("an hour and a half") << qint64(5400000) << u"5 400 000"_qs << hours(1, 30);
        QTest::newRow("a thousand") << qint64(1000) << u"1 000"_qs << minutes(1);
    }
    void numbersAndDurations()
    {
        QFETCH(qint64, value);
        QTEST(InsightsTexts::formatNumber(value), "number");
        QTEST(InsightsTexts::formatDuration(value), "duration");
        // A leftover %@ would mean that a placeholder in the translated text was not filled.
        QVERIFY(!InsightsTexts::formatDuration(value).contains(u"%@"_qs));
    }

    // The sliders store the goals as they move, and nothing before; the rings follow.
    void theRingsEditTheGoals()
    {
        Dashboard dashboard({minuteAgo(30)});
        InsightsGoalsView *goals = dashboard.view->goalsView();
        QCOMPARE(goals->wpmTarget(), 60);
        QCOMPARE(goals->fixTarget(), 5);
        // The targets of 60 and 5 above are defaults. Showing them must not write them to the
        // settings, or they would pass for the user's choice.
        QVERIFY(!UserDefaults::shared().contains(InsightsGoalsStore::wpmKey));
        QCOMPARE(goals->wpmRing()->value(), 30);
        // 30 words in one minute against a target of 60 give a half-filled ring.
        QCOMPARE(goals->wpmRing()->progress(), 0.5);
        goals->wpmSlider()->setValue(15); // notches of 5
        // The slider counts steps of five, so position 15 stores 75 words per minute, and the ring
        // drops to 30 / 75 = 0.4.
        QCOMPARE(UserDefaults::shared().intValue(InsightsGoalsStore::wpmKey), 75);
        QCOMPARE(goals->wpmRing()->progress(), 0.4);
        // A goal of 0 is a valid choice. The ring has to stay at 0.0, with no division by the
        // target.
        goals->fixesSlider()->setValue(0);
        QCOMPARE(InsightsGoalsStore::dailyFixTarget(), 0);
        QCOMPARE(goals->fixesRing()->progress(), 0.0);
    }

    void celebratesOnTheCard()
    {
        // 90 words in a minute are above the default speed goal of 60.
        Dashboard dashboard({minuteAgo(90)});
        QVERIFY(dashboard.view->model()->celebrateGoals());
        QVERIFY(dashboard.view->goalsView()->showsCelebration());
        // The celebration ends by itself on a timer, so the event loop has to run. The test allows
        // it five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard.view->goalsView()->showsCelebration(), 5000);
    }

    // A stored event, a period picked and a page turned each reload the figures.
    void reloadsOnChangesPeriodsAndPages()
    {
        Dashboard dashboard({minuteAgo(10)});
        dashboard.events.append(minuteAgo(20));
        NotificationCenter::shared().post(QLatin1String(LocalDatabase::kInsightsDidChange));
        // Compared without waiting: posting the notification must reload the model before post()
        // returns. The label may follow later, hence the wait on the next line.
        QCOMPARE(dashboard.view->model()->summary().totalWords, 30);
        QTRY_COMPARE(dashboard.find<QLabel>(u"insights-total-words"_qs)->text(), u"30"_qs);

        dashboard.find<QPushButton>(u"insights-period-year"_qs)->click();
        QTRY_COMPARE(dashboard.view->model()->period(), InsightsPeriod::Year);
        QTRY_VERIFY(dashboard.find<QPushButton>(u"insights-period-year"_qs)->isChecked());

        // Page 0 is the newest, so there is nothing to go forward to until the user has gone back.
        // The buttons are looked up afresh for each step and not kept across a reload.
        QVERIFY(!dashboard.find<QToolButton>(u"insights-page-forward"_qs)->isEnabled());
        dashboard.find<QToolButton>(u"insights-page-back"_qs)->click();
        QTRY_COMPARE(dashboard.view->model()->heatmapPage(), 1);
        QTRY_VERIFY(dashboard.find<QToolButton>(u"insights-page-forward"_qs)->isEnabled());
        dashboard.find<QToolButton>(u"insights-page-forward"_qs)->click();
        QTRY_COMPARE(dashboard.view->model()->heatmapPage(), 0);
    }

    // An assistive technology checks a segment with its toggle action, which clicks nothing: the
    // figures follow all the same.
    void theAccessibleToggleOfAPeriodReloads_data()
    {
        QTest::addColumn<QString>("period");
        // The names serve twice, as raw values of InsightsPeriod and as the endings of the
        // buttons' object names, so both must keep this spelling.
        for (const char *period : {"day", "week", "month", "year"})
            QTest::newRow(period) << QString::fromLatin1(period);
    }
    void theAccessibleToggleOfAPeriodReloads()
    {
        QFETCH(QString, period);
        const InsightsPeriod picked = *fromRaw<InsightsPeriod>(QStringView(period));
        Dashboard dashboard({minuteAgo(10)});
        // Another period first, so that each one is a change.
        const InsightsPeriod other = picked == InsightsPeriod::Day ? InsightsPeriod::Year : InsightsPeriod::Day;
        dashboard.view->model()->setPeriod(other);
        // Waiting for the first change to reach the buttons lets the counter below start from a
        // settled view.
        QTRY_VERIFY(dashboard.find<QPushButton>(u"insights-period-"_qs + toRaw(other))->isChecked());
        const int reads = dashboard.reads;

        QAccessibleInterface *access
            = QAccessible::queryAccessibleInterface(dashboard.find<QPushButton>(u"insights-period-"_qs + period));
        QVERIFY(access && access->actionInterface());
        // One of them is chosen: a screen reader hears a radio button.
        QCOMPARE(access->role(), QAccessible::RadioButton);
        // Offering the action is part of the contract: an assistive technology finds it in this
        // list before it can use it.
        QVERIFY(access->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        access->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(dashboard.view->model()->period(), picked);
        // More reads than before prove that the toggle fetched the events again and did not just
        // move the check mark.
        QCOMPARE_GT(dashboard.reads, reads);
        QTRY_VERIFY(dashboard.find<QPushButton>(u"insights-period-"_qs + period)->isChecked());
    }
};

// Widgets are created here, so this uses the main with GUI support, unlike the voice test.
MURMELA_TEST_MAIN(TestInsightsDashboard)
#include "tst_insightsdashboard.moc"
