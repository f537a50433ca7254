/*
 * Drives the top navigation bar through its public surface and checks which dot a tab shows, what
 * its labels say, where its clicks lead and what a screen reader is told. Dot rules are checked as
 * a table on a static function, without a bar; the other tests build a real bar over stores held
 * by the test object. Changes are then made through a store or the bar, and the bar is read back
 * on the next line without running the event loop, so it must react synchronously. The stores, the
 * shared language store and the shared orchestrator outlive a single test, so tests that change
 * them put them back.
 */
#include <QAccessible>
#include <QMenu>
#include <QtTest>

#include "app/shell/SelfCaptureOutboxBadgeStore.h"
#include "app/shell/TopNavBar.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "foundation/navigation/NavRailPreferences.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using murmela::DirtyState;
using murmela::NavDot;
using murmela::NavigationSection;
using murmela::TopNavBar;

namespace {

// Records where the orchestrator sends the user.
class RecordingHost final : public murmela::NavigationHost
{
public:
    // Answering false for each section makes the tests expect a navigation in opened, not in
    // raised.
    bool isSectionWindowVisible(NavigationSection) const override { return false; }
    void raiseSectionWindow(NavigationSection section) override { raised.append(section); }
    void openSection(NavigationSection section) override { opened.append(section); }

    // Sections in call order with repeats kept, so comparing against a one-element list also
    // catches a second call.
    QList<NavigationSection> opened;
    QList<NavigationSection> raised;
};

} // namespace

class TestTopNavBar : public QObject
{
    Q_OBJECT

private:
    // Declared first, so it is constructed before the stores below and destroyed after them.
    murmela::test::TempHome m_home;
    // One set of stores serves all the tests in this object: a value left in one is seen by the
    // next bar built.
    murmela::DirtyStateRegistry m_registry;
    murmela::SelfCaptureOutboxBadgeStore m_badge;
    murmela::NavRailPreferences m_prefs;

    // Builds and shows a bar for the given active section. The caller owns it, and it is destroyed
    // at the end of the test, before the stores it was given.
    std::unique_ptr<TopNavBar> bar(NavigationSection section)
    {
        auto made
            = std::make_unique<TopNavBar>(section, m_registry, m_badge, murmela::AppLanguageStore::shared(), m_prefs);
        // Set before the bar is shown, so that it already holds when the tests read state straight
        // after a change.
        made->setReduceMotion(true);
        made->resize(1000, 40);
        // Showing the bar applies its layout; the underline checks and the simulated clicks need
        // real tab geometry.
        made->show();
        return made;
    }

private Q_SLOTS:
    // Each row gives the tab being drawn, the active section, the draft state and the count of
    // queued captures. The draft state marks a tab when that tab is the active one; the count
    // marks the self tab whichever section is active.
    void dots_data()
    {
        QTest::addColumn<NavigationSection>("tab");
        QTest::addColumn<NavigationSection>("active");
        QTest::addColumn<DirtyState>("state");
        QTest::addColumn<int>("pending");
        QTest::addColumn<NavDot>("dot");
        const auto notes = NavigationSection::Notes;
        const auto self = NavigationSection::SelfSection;
        QTest::newRow("dirty active tab") << notes << notes << DirtyState::dirty() << 0 << NavDot::Pending;
        QTest::newRow("saving active tab") << notes << notes << DirtyState::saving() << 0 << NavDot::Pending;
        // The same dirty state as the first row, but Main is active, so the Notes tab stays
        // unmarked.
        QTest::newRow("dirty in another window")
            << notes << NavigationSection::Main << DirtyState::dirty() << 0 << NavDot::None;
        QTest::newRow("clean") << notes << notes << DirtyState::clean() << 0 << NavDot::None;
        QTest::newRow("offline pending") << notes << notes << DirtyState::offlinePending() << 0 << NavDot::None;
        // A failed save must not look clean: it keeps its own dot until the draft is saved.
        QTest::newRow("save failed") << notes << notes << DirtyState::saveFailed(QStringLiteral("disk full")) << 0
                                     << NavDot::SaveFailed;
        QTest::newRow("save failed in another window")
            << notes << NavigationSection::Main << DirtyState::saveFailed(QStringLiteral("x")) << 0 << NavDot::None;
        // The draft is clean and Main is active, so the count of 1 alone produces the dot.
        QTest::newRow("queued captures, self not active")
            << self << NavigationSection::Main << DirtyState::clean() << 1 << NavDot::Pending;
        QTest::newRow("no captures") << self << NavigationSection::Main << DirtyState::clean() << 0 << NavDot::None;
        // Even with 3 captures queued, a tab other than self gets no dot.
        QTest::newRow("captures mark only self")
            << NavigationSection::Main << NavigationSection::Main << DirtyState::clean() << 3 << NavDot::None;
    }

    void dots()
    {
        QFETCH(NavigationSection, tab);
        QFETCH(NavigationSection, active);
        QFETCH(DirtyState, state);
        QFETCH(int, pending);
        // QTEST reads the expected value from the "dot" column itself, which is why that column is
        // not fetched above.
        QTEST(TopNavBar::dotFor(tab, active, state, pending), "dot");
    }

    // The brand is expected for Mind alone among these rows. Settings and Dictionary have no tab
    // of their own, so the more button is active in their place.
    void tabsMoreMenuAndBrand_data()
    {
        QTest::addColumn<NavigationSection>("section");
        QTest::addColumn<bool>("brand");
        QTest::addColumn<bool>("moreActive");
        QTest::newRow("mind") << NavigationSection::Mind << true << false;
        QTest::newRow("notes") << NavigationSection::Notes << false << false;
        QTest::newRow("settings") << NavigationSection::Settings << false << true;
        QTest::newRow("dictionary") << NavigationSection::Dictionary << false << true;
    }

    void tabsMoreMenuAndBrand()
    {
        QFETCH(NavigationSection, section);
        QFETCH(bool, moreActive);
        const auto made = bar(section);
        QFETCH(bool, brand);
        QCOMPARE(made->mindBrand() != nullptr, brand);
        const murmela::AppLanguageStore &language = murmela::AppLanguageStore::shared();
        int activeTabs = 0;
        for (const NavigationSection tab : TopNavBar::tabSections) {
            const QString title = language.t(murmela::navigationSection::titleKey(tab));
            QCOMPARE(made->tab(tab)->title(), title);
            QCOMPARE(made->tab(tab)->toolTip(), title);
            QCOMPARE(made->tab(tab)->accessibleName(), title);
            // Counted over all the tabs so that a second active tab is noticed, not just a missing
            // one.
            activeTabs += made->tab(tab)->isActive() ? 1 : 0;
        }
        // Exactly one thing is active: for Notes one tab and not the more button, for Settings no
        // tab and the more button.
        QCOMPARE(activeTabs, moreActive ? 0 : 1);
        QCOMPARE(made->moreButton()->isActive(), moreActive);
        QCOMPARE(made->moreButton()->title(), language.t(u"nav.rail.more"));
        QStringList items;
        for (const QAction *item : made->moreMenu()->actions())
            items.append(item->text());
        // Built from moreSections in order, so the comparison checks the menu's order as well as
        // its texts.
        QStringList expected;
        for (const NavigationSection more : TopNavBar::moreSections)
            expected.append(language.t(murmela::navigationSection::titleKey(more)));
        QCOMPARE(items, expected);
        // The underline sits under whatever is active.
        const QRect face = moreActive ? made->moreButton()->geometry() : made->tab(section)->geometry();
        // Compares horizontal centres, so the underline may differ from the face in width and
        // height.
        QCOMPARE(made->underlineTarget().center().x(), face.center().x());
    }

    void collapsedAndLanguageRedrawAtOnce()
    {
        const auto made = bar(NavigationSection::Notes);
        // The bar already exists, so this checks that it follows a change in the preferences, not
        // just their value at construction.
        m_prefs.setCollapsed(true);
        QVERIFY(made->tab(NavigationSection::Main)->isCollapsed());
        QVERIFY(made->moreButton()->isCollapsed());
        // The tooltip must still name the section while the tab is collapsed.
        QCOMPARE(
            made->tab(NavigationSection::Main)->toolTip(), murmela::AppLanguageStore::shared().t(u"nav.rail.main"));
        // The preferences are shared with later tests, which expect an expanded bar.
        m_prefs.setCollapsed(false);

        murmela::AppLanguageStore::shared().setLanguage(murmela::AppLanguage::Ru, false);
        QCOMPARE(
            made->tab(NavigationSection::Notes)->title(), murmela::AppLanguageStore::shared().t(u"nav.rail.notes"));
        // The comparison above would also pass if the store kept returning English, so this proves
        // that the text really changed.
        QVERIFY(made->tab(NavigationSection::Notes)->title() != QStringLiteral("Notes"));
        // Returns the process-wide store to English for the tests that follow, and checks the
        // redraw in the other direction.
        murmela::AppLanguageStore::shared().setLanguage(murmela::AppLanguage::En, false);
        QCOMPARE(made->tab(NavigationSection::Notes)->title(), QStringLiteral("Notes"));
    }

    void pendingCapturesMarkTheSelfTabUntilTheyAreGone()
    {
        const auto made = bar(NavigationSection::Notes);
        // Notes is active and nothing is marked dirty here, so the dot on the self tab comes from
        // the badge count.
        m_badge.setPendingCount(1);
        QCOMPARE(made->tab(NavigationSection::SelfSection)->dot(), NavDot::Pending);
        m_badge.setPendingCount(0);
        QCOMPARE(made->tab(NavigationSection::SelfSection)->dot(), NavDot::None);
    }

    void clicksNavigateThroughTheOrchestrator()
    {
        RecordingHost host;
        murmela::NavigationOrchestrator::shared().setHost(&host);
        const auto made = bar(NavigationSection::Notes);
        QTest::mouseClick(made->tab(NavigationSection::Mind), Qt::LeftButton);
        QCOMPARE(host.opened, QList<NavigationSection> {NavigationSection::Mind});
        // Index 2 is the third entry of the more menu, so reordering moreSections means updating
        // this expectation.
        made->moreMenu()->actions().at(2)->trigger();
        QCOMPARE(host.opened.last(), NavigationSection::Clipboard);
        // The orchestrator is shared and was given a pointer to a local host, so it is cleared
        // before that host goes out of scope.
        murmela::NavigationOrchestrator::shared().setHost(nullptr);
    }

    // To a screen reader each tab is a page tab, the current one selected, and its action goes
    // where a click goes.
    void aTabIsATabToAScreenReader()
    {
        RecordingHost host;
        murmela::NavigationOrchestrator::shared().setHost(&host);
        const auto made = bar(NavigationSection::Notes);
        QAccessibleInterface *current = QAccessible::queryAccessibleInterface(made->tab(NavigationSection::Notes));
        QAccessibleInterface *other = QAccessible::queryAccessibleInterface(made->tab(NavigationSection::Mind));
        // The interfaces are dereferenced below, so a null one must end the test here.
        QVERIFY(current && other && other->actionInterface());
        QCOMPARE(current->role(), QAccessible::PageTab);
        QCOMPARE(other->role(), QAccessible::PageTab);
        QVERIFY(current->state().selected);
        QVERIFY(!other->state().selected);
        QVERIFY(!current->state().checkable);
        // Pressing through the accessibility interface must open the section once, just as a mouse
        // click does.
        other->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(host.opened, QList<NavigationSection> {NavigationSection::Mind});
        murmela::NavigationOrchestrator::shared().setHost(nullptr);
    }

    void underlineFollowsTheActiveSection()
    {
        const auto made = bar(NavigationSection::Main);
        // Moves the active section on a live bar: the underline target must move to Voice, and
        // Main must stop being active.
        made->setActiveSection(NavigationSection::Voice);
        QCOMPARE(made->underlineTarget().center().x(), made->tab(NavigationSection::Voice)->geometry().center().x());
        QVERIFY(!made->tab(NavigationSection::Main)->isActive());
    }
};

MURMELA_TEST_MAIN(TestTopNavBar)
#include "tst_topnavbar.moc"
