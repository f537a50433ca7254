/*
 * Checks that choosing an insights tab writes it to the user defaults at once, while the registry
 * reports the section dirty until leaving it has been prepared. init gives each test a temporary
 * home and cleanup drops it.
 */
#include <QTest>

#include "base/UserDefaults.h"
#include "insights/InsightsDraftController.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

// The insights tab kept across navigation and launches.
class TestInsightsDraftController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void insightsStoresTheTabAtOnceAndStaysDirtyUntilLeft()
    {
        DirtyStateRegistry registry;
        InsightsDraftController controller(registry);
        controller.updateTab(u"leaderboard"_s);
        QCOMPARE(defaults().stringValue(u"insights.draft.tab"_s), u"leaderboard"_s);
        QCOMPARE(registry.dirtyState(NavigationSection::Insights), DirtyState::dirty());
        // This call both allows the move and clears the mark, so the clean state can be read only
        // after it.
        QCOMPARE(registry.prepareForNavigation(NavigationSection::Insights), NavigationPrepareResult::proceed());
        QCOMPARE(registry.states().value(NavigationSection::Insights), DirtyState::clean());
    }

private:
    static UserDefaults &defaults() { return UserDefaults::shared(); }

    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestInsightsDraftController)
#include "tst_insightsdraftcontroller.moc"
