/*
 * Checks how the orchestrator moves between sections, flushes drafts at quit, and how the rail's
 * collapsed flag is stored. navigate() asks the controller of the section being left, then either
 * changes the section and opens its window through the host or stays put and shows an alert. Fake
 * host and alerts record these calls in lists, and scripted controllers choose the answers. The
 * registry, host and alerts are passed in by reference or pointer and must outlive their use by
 * the orchestrator. Texts are compared as keys, so the wording of translations does not matter
 * here.
 */
#include <QSignalSpy>
#include <QTest>

#include "support/LoggedText.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "base/UserDefaults.h"
#include "foundation/navigation/NavRailPreferences.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "ScriptedCoordinator.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

class FakeHost final : public NavigationHost
{
public:
    explicit FakeHost(NavigationOrchestrator &orchestrator)
        : m_orchestrator(orchestrator)
    {
    }

    bool isSectionWindowVisible(NavigationSection section) const override { return visible.contains(section); }
    void raiseSectionWindow(NavigationSection section) override { raised.append(section); }
    // Calls back into the orchestrator while navigate() is still running, so opening a window
    // itself marks the section as active.
    void openSection(NavigationSection section) override
    {
        m_orchestrator.setActiveSection(section);
        opened.append(section);
    }

    QSet<NavigationSection> visible;
    QList<NavigationSection> raised;
    QList<NavigationSection> opened;

private:
    NavigationOrchestrator &m_orchestrator;
};

// Records title, body and button as one list, in the order used by the alert column below, instead
// of showing a dialog.
class FakeAlerts final : public NavigationAlerts
{
public:
    void showWarning(const QString &title, const QString &text, const QString &button) override
    {
        shown.append({title, text, button});
    }
    QList<QStringList> shown;
};

// None means that no controller is registered at all, which differs from one that answers Proceed.
enum class Answer { None, Proceed, Blocked, Failed };

} // namespace

// Needed before Answer can be a test data column. The macro specialises a Qt template and so has
// to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Answer)

class TestNavigationOrchestrator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without tables every text reads as its key, which is what the checks below compare.
    void initTestCase() { AppLanguageStore::setShared(&m_keysOnly); }
    // The shared pointer refers to a member of this object, so it is cleared before the object
    // goes away.
    void cleanupTestCase() { AppLanguageStore::setShared(nullptr); }
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    // The columns before and after are the controller's state around the question; moves and alert
    // are what the user sees. The answer decides, not the state: a clean section can be blocked,
    // and one left with an offline-pending draft can be left.
    void leavingASectionHonoursItsDraftState_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<DirtyState>("before");
        QTest::addColumn<DirtyState>("after");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<QStringList>("alert");

        QTest::newRow("no controller") << Answer::None << DirtyState::clean() << DirtyState::clean() << true
                                       << QStringList {};
        QTest::newRow("clean") << Answer::Proceed << DirtyState::clean() << DirtyState::clean() << true
                               << QStringList {};
        QTest::newRow("dirty, saved") << Answer::Proceed << DirtyState::dirty() << DirtyState::clean() << true
                                      << QStringList {};
        QTest::newRow("offline pending") << Answer::Proceed << DirtyState::dirty() << DirtyState::offlinePending()
                                         << true << QStringList {};
        // A block has a fixed title and body. A failed save, in the next row, uses the
        // controller's own message as its body.
        QTest::newRow("blocked by recording")
            << Answer::Blocked << DirtyState::clean() << DirtyState::clean() << false
            << QStringList {u"nav.unsaved.recordingTitle"_s, u"nav.unsaved.recordingBody"_s, u"nav.unsaved.ok"_s};
        QTest::newRow("save failed") << Answer::Failed << DirtyState::dirty()
                                     << DirtyState::saveFailed(u"Disk is full"_s) << false
                                     << QStringList {
                                            u"nav.unsaved.failedTitle"_s, u"Disk is full"_s, u"nav.unsaved.ok"_s};
    }
    void leavingASectionHonoursItsDraftState()
    {
        QFETCH(Answer, answer);
        QFETCH(DirtyState, before);
        QFETCH(DirtyState, after);
        QFETCH(bool, moves);
        QFETCH(QStringList, alert);

        DirtyStateRegistry registry;
        NavigationOrchestrator orchestrator(registry);
        FakeHost host(orchestrator);
        FakeAlerts alerts;
        orchestrator.setHost(&host);
        orchestrator.setAlerts(&alerts);
        orchestrator.setActiveSection(NavigationSection::Meetings);

        test::ScriptedCoordinator controller(NavigationSection::Meetings);
        // Set before registering, since the registry takes over the state at that moment.
        controller.setDirtyState(before);
        controller.stateAfter = after;
        if (answer == Answer::Blocked)
            controller.answer = NavigationPrepareResult::blocked(NavigationBlockReason::RecordingInProgress);
        else if (answer == Answer::Failed)
            controller.answer = NavigationPrepareResult::failed(u"Disk is full"_s);
        // In the None row the controller exists but stays unregistered, so its call count must
        // remain 0.
        if (answer != Answer::None)
            registry.registerCoordinator(&controller);

        // No source is given, so the active section, Meetings, is the one asked.
        orchestrator.navigate(NavigationSection::Notes);

        QCOMPARE(controller.calls, answer == Answer::None ? 0 : 1);
        QCOMPARE(orchestrator.activeSection(), moves ? NavigationSection::Notes : NavigationSection::Meetings);
        // A refused move must open nothing; checking the active section alone would miss a window
        // opened too early.
        QCOMPARE(
            host.opened, moves ? QList<NavigationSection> {NavigationSection::Notes} : QList<NavigationSection> {});
        QCOMPARE(alerts.shown, alert.isEmpty() ? QList<QStringList> {} : QList<QStringList> {alert});
        // The registry must hold the state left by the answer, such as the save failure, also when
        // the move did not happen.
        QCOMPARE(registry.dirtyState(NavigationSection::Meetings), after);
    }

    // The second argument names the section being left. Notes was never made active here, yet its
    // controller is the one asked.
    void explicitSourceIsTheSectionAsked()
    {
        DirtyStateRegistry registry;
        NavigationOrchestrator orchestrator(registry);
        test::ScriptedCoordinator notes(NavigationSection::Notes);
        registry.registerCoordinator(&notes);
        // No application delegate yet: the section changes, no window opens.
        orchestrator.navigate(NavigationSection::Mind, NavigationSection::Notes);
        QCOMPARE(notes.calls, 1);
        QCOMPARE(orchestrator.activeSection(), NavigationSection::Mind);
    }

    // Choosing the section that is already active raises its window if visible, opens it if
    // closed, and does nothing without a host.
    void returningToTheActiveSectionAsksNoController_data()
    {
        QTest::addColumn<bool>("hasHost");
        QTest::addColumn<bool>("visible");
        QTest::newRow("visible window") << true << true;
        QTest::newRow("closed window") << true << false;
        QTest::newRow("no delegate") << false << false;
    }
    void returningToTheActiveSectionAsksNoController()
    {
        QFETCH(bool, hasHost);
        QFETCH(bool, visible);
        DirtyStateRegistry registry;
        NavigationOrchestrator orchestrator(registry);
        FakeHost host(orchestrator);
        if (hasHost)
            orchestrator.setHost(&host);
        if (visible)
            host.visible.insert(NavigationSection::Mind);
        orchestrator.setActiveSection(NavigationSection::Mind);
        test::ScriptedCoordinator mind(NavigationSection::Mind);
        // A blocking answer would stop the move if the controller were asked. Nothing is being
        // left, so a recording in progress must not keep the user from getting the window back.
        mind.answer = NavigationPrepareResult::blocked(NavigationBlockReason::RecordingInProgress);
        registry.registerCoordinator(&mind);

        orchestrator.navigate(NavigationSection::Mind);

        QCOMPARE(mind.calls, 0);
        QCOMPARE(orchestrator.activeSection(), NavigationSection::Mind);
        QCOMPARE(
            host.raised, visible ? QList<NavigationSection> {NavigationSection::Mind} : QList<NavigationSection> {});
        // Exactly one of raise and open happens when there is a host: a visible window is not
        // opened a second time.
        QCOMPARE(host.opened,
            hasHost && !visible ? QList<NavigationSection> {NavigationSection::Mind} : QList<NavigationSection> {});
    }

    void quitFlushRunsEveryStepInOrderAndLogsFailures()
    {
        DirtyStateRegistry registry;
        NavigationOrchestrator orchestrator(registry);
        QList<QuitFlushStep> ran;
        // This is the exact reverse of the expected order, so running the steps as installed would
        // fail the comparison.
        const QList<QuitFlushStep> all {QuitFlushStep::Insights, QuitFlushStep::Voice, QuitFlushStep::Clipboard,
            QuitFlushStep::Graph, QuitFlushStep::Compose, QuitFlushStep::SelfBio, QuitFlushStep::MindChat,
            QuitFlushStep::TeamNotes, QuitFlushStep::Notes};
        // Installed out of order on purpose: the flush order is fixed, not the order of plugging in.
        for (QuitFlushStep step : all) {
            // The step is captured by value because the loop variable changes, the list by
            // reference because it is read after the flush.
            orchestrator.setQuitFlushStep(step, [&ran, step] {
                ran.append(step);
                // Two ways to fail are tried: Notes returns a failure and Graph throws. Notes runs
                // first and Graph sixth, so steps follow both of them.
                if (step == QuitFlushStep::Notes)
                    return NavigationPrepareResult::failed(u"note could not be written"_s);
                if (step == QuitFlushStep::Graph)
                    throw std::runtime_error("graph store gone");
                return NavigationPrepareResult::proceed();
            });
        }
        // One failure must not cost the user the other drafts: an exception is caught per step,
        // and all nine still run.
        orchestrator.flushAllDraftsOnTerminate();

        QCOMPARE(ran,
            (QList<QuitFlushStep> {QuitFlushStep::Notes, QuitFlushStep::TeamNotes, QuitFlushStep::MindChat,
                QuitFlushStep::SelfBio, QuitFlushStep::Compose, QuitFlushStep::Graph, QuitFlushStep::Clipboard,
                QuitFlushStep::Voice, QuitFlushStep::Insights}));
        const QString log = test::loggedText();
        QVERIFY2(log.contains(u"[ERROR] Quit flush of notes failed: note could not be written"_s), qPrintable(log));
        QVERIFY2(log.contains(u"[ERROR] Quit flush of graph failed: graph store gone"_s), qPrintable(log));
        // Two errors for two failed steps; the seven that proceed log none.
        QCOMPARE(log.count(u"[ERROR]"_s), 2);
    }

    void navRailPreferenceIsStoredAtOnce()
    {
        NavRailPreferences preferences;
        QCOMPARE(preferences.collapsed(), false);
        QSignalSpy changed(&preferences, &NavRailPreferences::collapsedChanged);
        preferences.setCollapsed(true);
        QCOMPARE(changed.count(), 1);
        // The value is in the store right after the setter, with no save call or destructor in
        // between.
        QCOMPARE(UserDefaults::shared().value(u"nav_rail_collapsed"_s).toBool(), true);
        // A second instance starts from the stored value, as a new run of the application would.
        QCOMPARE(NavRailPreferences().collapsed(), true);
    }

private:
    // The folder has no tables, so each lookup falls back to its key. As a member, the store lives
    // through all tests.
    AppLanguageStore m_keysOnly {u"/nonexistent"_s, QStringList {u"en"_s}};
    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestNavigationOrchestrator)
#include "tst_navigationorchestrator.moc"
