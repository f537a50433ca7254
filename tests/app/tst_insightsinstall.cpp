/*
 * Seeds a temporary home with a database or a stored tab, installs the Insights window into an
 * AppDelegate and opens it as a section. The checks then read the live widgets and their model.
 * Both slots go through the process-wide LocalDatabase, so each puts in its own before building
 * the delegate and drops it at the end.
 */
#include <QtTest>

#include <QLabel>

#include "app/AppDelegate.h"
#include "app/insights/InsightsInstall.h"
#include "app/shell/WindowSlots.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "base/UserDefaults.h"
#include "foundation/navigation/NavigationSection.h"
#include "insights/model/InsightsViewModel.h"
#include "insights/ui/InsightsDashboardView.h"
#include "insights/ui/InsightsLeaderboardView.h"
#include "insights/ui/InsightsShellView.h"
#include "storage/LocalDatabase.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

// The Insights section opens the usage dashboard over the stored events, and follows new ones.
class TestInsightsInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theInsightsSectionShowsTheStoredEvents()
    {
        test::TempHome home;
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        // 100 words in 30000 ms is half a minute, hence the 200 wpm expected below; the four
        // counts 2 + 1 + 1 + 0 give the 4 fixes.
        LocalDatabase::shared().insertInsightsEvent(
            30000, 100, 104, {2, 1, 1, 0}, u"org.kde.kate"_qs, u"Kate"_qs, u"documents"_qs, u"local"_qs);
        AppDelegate delegate({});
        installInsightsWindow(delegate);
        // Installing registers a factory for the slot; the root view is asked for only after the
        // section is opened.
        QVERIFY(delegate.windows().hasRootFactory(WindowSlot::Insights));
        delegate.openSection(NavigationSection::Insights);
        QWidget *root = delegate.windows().rootView(WindowSlot::Insights);
        QVERIFY(root);
        // The root may be the dashboard itself or a widget around it. Both lookups are needed, as
        // findChild searches descendants and not the object it is called on.
        auto *dashboard = qobject_cast<InsightsDashboardView *>(root);
        if (!dashboard)
            dashboard = root->findChild<InsightsDashboardView *>();
        QVERIFY(dashboard);
        // Polls while events run, since the summary may arrive after the window opens. Once the
        // total is in, the other figures are compared without waiting.
        QTRY_COMPARE(dashboard->model()->summary().totalWords, 100);
        QCOMPARE(dashboard->model()->summary().wpm, 200);
        QCOMPARE(dashboard->model()->summary().fixes.total(), 4);
        QCOMPARE(dashboard->findChild<QLabel *>(u"insights-total-words"_qs)->text(), u"100"_qs);

        // Stored with the window already open and no reload asked for: the label has to move by
        // itself from 100 to 100 + 1200, shown with a grouping space.
        LocalDatabase::shared().insertInsightsEvent(
            60000, 1200, 1200, {}, u"org.kde.kate"_qs, u"Kate"_qs, u"documents"_qs, u"local"_qs);
        QTRY_COMPARE(dashboard->findChild<QLabel *>(u"insights-total-words"_qs)->text(), u"1 300"_qs);
        delegate.windows().window(WindowSlot::Insights)->close();
        // Dropped while the temporary home still exists; `home`, declared first, is destroyed
        // last.
        LocalDatabase::replaceShared(nullptr);
    }

    // The window opens on the tab last chosen; signed out, the leaderboard asks to sign in.
    void theWindowOpensOnItsLastTab()
    {
        test::TempHome home;
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        LocalDatabase::replaceShared(std::make_unique<LocalDatabase>());
        // Has to be stored before the section opens, as the choice of tab is checked with no
        // selectTab call in between.
        UserDefaults::shared().setValue(u"insights.draft.tab"_qs, u"leaderboard"_qs);
        AppDelegate delegate({});
        installInsightsWindow(delegate);
        delegate.openSection(NavigationSection::Insights);
        QWidget *root = delegate.windows().rootView(WindowSlot::Insights);
        QVERIFY(root);
        auto *shell = qobject_cast<InsightsShellView *>(root);
        if (!shell)
            shell = root->findChild<InsightsShellView *>();
        QVERIFY(shell);
        QTRY_COMPARE(shell->tab(), InsightsTab::Leaderboard);
        auto *board = qobject_cast<InsightsLeaderboardView *>(shell->detail());
        QVERIFY(board);
        QTRY_VERIFY(board->errorLine());
        // Compared with the store's own text, so a reworded translation does not break the test.
        QCOMPARE(board->errorLine()->text(), AppLanguageStore::shared().t(u"login.signIn"));
        shell->selectTab(InsightsTab::Usage);
        // No polling here: selectTab must have swapped the detail view and stored the new tab by
        // the time it returns.
        QVERIFY(shell->detail()->findChild<QPushButton *>(u"insights-share"_qs));
        QCOMPARE(UserDefaults::shared().stringValue(u"insights.draft.tab"_qs), u"usage"_qs);
        delegate.windows().window(WindowSlot::Insights)->close();
        LocalDatabase::replaceShared(nullptr);
    }
};

MURMELA_TEST_MAIN(TestInsightsInstall)
#include "tst_insightsinstall.moc"
