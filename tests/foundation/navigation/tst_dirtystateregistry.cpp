/*
 * Checks the registry that maps each navigation section to the controller holding its unsaved
 * draft. Scripted controllers supply the answers, so the tests can tell the live state of a
 * controller from the map the registry publishes through states(). Registering, refreshing and
 * preparing for navigation are the steps shown to bring that map up to date. The registry does not
 * own its controllers and has to cope with one being destroyed. The first two tests cover the
 * section names and the comparison of draft states.
 */
#include <QSignalSpy>
#include <QTest>

#include "foundation/navigation/DirtyStateRegistry.h"
#include "ScriptedCoordinator.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

class TestDirtyStateRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionsHaveTheirRawValuesAndOrder()
    {
        // The count and the two ends pin the list, so adding a section or moving one to either end
        // needs a change here.
        const auto all = navigationSection::allCases();
        QCOMPARE(all.size(), 14u);
        QCOMPARE(all.front(), NavigationSection::Main);
        QCOMPARE(all.back(), NavigationSection::Hub);
        // The raw value is "self" while the enumerator is SelfSection. Lookup goes by raw value
        // and is case-sensitive, so "selfSection" and "Notes" both give nothing.
        QCOMPARE(navigationSection::fromRawValue(u"self"), NavigationSection::SelfSection);
        QVERIFY(!navigationSection::fromRawValue(u"selfSection"));
        QVERIFY(!navigationSection::fromRawValue(u"Notes"));
        QCOMPARE(navigationSection::titleKey(NavigationSection::SelfSection), u"nav.rail.self"_s);
        QCOMPARE(navigationSection::id(NavigationSection::Clipboard), u"clipboard"_s);
        for (NavigationSection section : all) {
            // Turning a section into its id and back must give the same section, which also rules
            // out two sections sharing one id.
            QCOMPARE(navigationSection::fromRawValue(navigationSection::id(section)), section);
            QVERIFY(!navigationSection::systemImage(section).isEmpty());
        }
    }

    void dirtyStateEqualityComparesFailureMessages()
    {
        QCOMPARE(DirtyState::saveFailed(u"disk full"_s), DirtyState::saveFailed(u"disk full"_s));
        // The message is part of the value: two failures with different texts are different
        // states.
        QVERIFY(!(DirtyState::saveFailed(u"a"_s) == DirtyState::saveFailed(u"b"_s)));
        QVERIFY(!(DirtyState::dirty() == DirtyState::saving()));
        QVERIFY(DirtyState::dirty().showsBadge() && DirtyState::saving().showsBadge());
        QVERIFY(!DirtyState::offlinePending().showsBadge());
    }

    // Asking about a section that nobody registered must not leave an entry behind in the
    // published map.
    void sectionWithoutControllerIsCleanAndProceeds()
    {
        DirtyStateRegistry registry;
        QCOMPARE(registry.dirtyState(NavigationSection::Dictionary), DirtyState::clean());
        QCOMPARE(registry.prepareForNavigation(NavigationSection::Dictionary), NavigationPrepareResult::proceed());
        QVERIFY(registry.states().isEmpty());
    }

    void registeringTakesTheStateAndReplacesEarlierController()
    {
        DirtyStateRegistry registry;
        QSignalSpy changed(&registry, &DirtyStateRegistry::statesChanged);
        test::ScriptedCoordinator first(NavigationSection::Notes);
        first.setDirtyState(DirtyState::dirty());
        registry.registerCoordinator(&first);
        // The controller was dirty before it was registered. Its state is taken over at that
        // moment with a single statesChanged, no refresh needed.
        QCOMPARE(registry.states().value(NavigationSection::Notes), DirtyState::dirty());
        QCOMPARE(changed.count(), 1);

        test::ScriptedCoordinator second(NavigationSection::Notes);
        registry.registerCoordinator(&second);
        QCOMPARE(registry.coordinator(NavigationSection::Notes), &second);
        // The second controller is clean, so the dirty state of the first must not linger, and
        // only the second is asked from now on.
        QCOMPARE(registry.dirtyState(NavigationSection::Notes), DirtyState::clean());
        registry.prepareForNavigation(NavigationSection::Notes);
        QCOMPARE(first.calls, 0);
        QCOMPARE(second.calls, 1);
    }

    void refreshFollowsTheControllerAndDropsReleasedOnes()
    {
        DirtyStateRegistry registry;
        auto controller = std::make_unique<test::ScriptedCoordinator>(NavigationSection::Voice);
        registry.registerCoordinator(controller.get());
        controller->setDirtyState(DirtyState::dirty());
        // The live controller answers even before a refresh; the published map waits for it.
        QCOMPARE(registry.dirtyState(NavigationSection::Voice), DirtyState::dirty());
        QCOMPARE(registry.states().value(NavigationSection::Voice), DirtyState::clean());
        // setDirtyState on a registered controller does not touch the published map; refresh
        // copies the live state into it.
        registry.refresh(NavigationSection::Voice);
        QCOMPARE(registry.states().value(NavigationSection::Voice), DirtyState::dirty());

        // The registry holds no ownership, so the controller can go away while still registered.
        // Until the next refresh the last published state, dirty, is the answer; refresh then
        // removes the entry and the section counts as clean.
        controller.reset();
        QCOMPARE(registry.dirtyState(NavigationSection::Voice), DirtyState::dirty()); // last known
        registry.refresh(NavigationSection::Voice);
        QVERIFY(!registry.states().contains(NavigationSection::Voice));
        QCOMPARE(registry.dirtyState(NavigationSection::Voice), DirtyState::clean());
        QCOMPARE(registry.prepareForNavigation(NavigationSection::Voice), NavigationPrepareResult::proceed());
    }

    void prepareHandsBackTheAnswerAndRecordsTheNewState()
    {
        DirtyStateRegistry registry;
        test::ScriptedCoordinator controller(NavigationSection::Notes);
        controller.setDirtyState(DirtyState::dirty());
        registry.registerCoordinator(&controller);
        controller.answer = NavigationPrepareResult::failed(u"could not save"_s);
        controller.stateAfter = DirtyState::saveFailed(u"could not save"_s);

        // The failure comes back unchanged with its message. The controller switched to stateAfter
        // while answering, and the registry records that state without a separate refresh.
        QCOMPARE(registry.prepareForNavigation(NavigationSection::Notes),
            NavigationPrepareResult::failed(u"could not save"_s));
        QCOMPARE(registry.states().value(NavigationSection::Notes), DirtyState::saveFailed(u"could not save"_s));
    }
};

MURMELA_TEST_GUILESS_MAIN(TestDirtyStateRegistry)
#include "tst_dirtystateregistry.moc"
