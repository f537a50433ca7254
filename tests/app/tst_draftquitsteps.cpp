/*
 * Checks that drafts held by shared controllers survive quitting, both when they were edited and
 * when their section was never opened. The first test installs the flush steps on an orchestrator,
 * edits two drafts through the shared controllers, runs the flush, then reads back the stored
 * compose draft and the dirty states. The data-driven test skips the orchestrator: it seeds the
 * settings, builds one controller on a local registry and calls its prepare step directly. Both
 * rely on a fresh temporary home, since they go through process-wide settings.
 */
#include <QTest>

#include "app/shell/DraftQuitSteps.h"
#include "base/UserDefaults.h"
#include "clipboard/ClipboardDraftController.h"
#include "clipboard/FakeClipboardLibrary.h"
#include "compose/window/ComposeDraftController.h"
#include "foundation/navigation/NavigationOrchestrator.h"
#include "insights/InsightsDraftController.h"
#include "mind/chat/MindChatDraftController.h"
#include "self/graph/GraphDraftController.h"
#include "self/window/SelfBioDraftController.h"
#include "support/LoggedText.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "voice/window/VoiceDraftController.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

// The quit flush of the drafts each kept by one shared controller.
class TestDraftQuitSteps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this before every test function and every data row, so keys seeded for one row
    // are not meant to reach the next. The exact key comparison further down depends on that.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    // Resetting here destroys the old home before the next one is built; the assignment in init()
    // alone would construct the new one first.
    void cleanup() { m_home.reset(); }

    void installedStepsFlushTheSharedControllers()
    {
        NavigationOrchestrator orchestrator;
        installDraftQuitSteps(orchestrator);
        // These two sections get no step from the installer, so its flush does not cover them.
        QVERIFY(!orchestrator.hasQuitFlushStep(QuitFlushStep::Notes));
        QVERIFY(!orchestrator.hasQuitFlushStep(QuitFlushStep::TeamNotes));
        QVERIFY(orchestrator.hasQuitFlushStep(QuitFlushStep::Insights));

        const ComposeDraft draft {u"rewrite"_s, {}, u"friendlier"_s, {}, u"Hi all"_s};
        ComposeDraftController::shared().setDraft(draft);
        InsightsDraftController::shared().updateTab(u"voice"_s);
        // Confirms the edit registered as dirty, so the clean state checked later must come from
        // the flush.
        QCOMPARE(DirtyStateRegistry::shared().dirtyState(NavigationSection::Compose), DirtyState::dirty());

        orchestrator.flushAllDraftsOnTerminate();

        // Read through the static accessor, not the controller's draft in memory, so the edit has
        // to have been stored.
        QCOMPARE(ComposeDraftController::storedDraft(), draft);
        const auto states = DirtyStateRegistry::shared().states();
        QCOMPARE(states.value(NavigationSection::Compose), DirtyState::clean());
        QCOMPARE(states.value(NavigationSection::Insights), DirtyState::clean());
        // Controllers not used before are created by the flush and register themselves.
        for (NavigationSection section : {NavigationSection::Mind, NavigationSection::SelfSection,
                 NavigationSection::Graph, NavigationSection::Clipboard, NavigationSection::Voice})
            QVERIFY(DirtyStateRegistry::shared().coordinator(section));
        // A flush step that fails but only logs it would pass the checks above; this one catches
        // it.
        QCOMPARE(test::loggedText().count(u"[ERROR]"_s), 0);
    }

    // A launch that quits without showing the section: the flush writes back what was stored.
    void quitWithoutOpeningKeepsTheStoredDraft_data()
    {
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QVariantMap>("stored");
        const QVariantMap clipboard {{u"clipboard.draft.filter"_s, u"kind:link"_s},
            {u"clipboard.draft.sort"_s, u"mostUsed"_s}, {u"clipboard.draft.selectedIDs"_s, QStringList {u"c-4"_s}}};
        // The key ends in the id that the "mind bound" row passes to bindNotebook(), so binding
        // meets an existing draft.
        const QVariantMap mind {{u"mind.chat.draft.nb-1"_s, u"and the budget?"_s}};
        QTest::newRow("compose") << u"compose"_s
                                 << QVariantMap {{u"compose.draft.intent"_s, u"summarize"_s},
                                        {u"compose.draft.profile"_s, u"chat"_s},
                                        {u"compose.draft.instruction"_s, u"shorter"_s},
                                        {u"compose.draft.thread"_s, u"t-1"_s}, {u"compose.draft.text"_s, u"Hi Ana"_s}};
        QTest::newRow("graph") << u"graph"_s
                               << QVariantMap {{u"graph.draft.extract"_s, u"Met Ana in Riga"_s},
                                      {u"graph.draft.newName"_s, u"Ana"_s}, {u"graph.draft.newKind"_s, u"company"_s},
                                      {u"graph.draft.selectedID"_s, u"e-3"_s}};
        QTest::newRow("clipboard, store installed") << u"clipboard with store"_s << clipboard;
        QTest::newRow("clipboard, no store") << u"clipboard"_s << clipboard;
        QTest::newRow("voice") << u"voice"_s
                               << QVariantMap {{u"voice.draft.search"_s, u"standup"_s},
                                      {u"voice.draft.filterPinned"_s, true}, {u"voice.draft.filterAudio"_s, false},
                                      {u"voice.draft.filterToday"_s, true}, {u"voice.draft.selectedID"_s, u"v-2"_s}};
        QTest::newRow("mind chat, no notebook") << u"mind"_s << mind;
        QTest::newRow("mind chat, notebook bound, no edit") << u"mind bound"_s << mind;
        QTest::newRow("insights") << u"insights"_s << QVariantMap {{u"insights.draft.tab"_s, u"voice"_s}};
        // With an empty map the key check demands that the settings hold no keys at all after the
        // flush.
        QTest::newRow("self bio (stores nothing itself)") << u"self bio"_s << QVariantMap {};
    }

    void quitWithoutOpeningKeepsTheStoredDraft()
    {
        QFETCH(QString, controller);
        QFETCH(QVariantMap, stored);
        // Seeded before any controller exists, so one that loads its draft on construction already
        // finds it.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            defaults().setValue(it.key(), it.value());

        // Declared before the controller, as is the library, so both outlive it: locals are
        // destroyed in reverse order.
        DirtyStateRegistry registry;
        FakeClipboardLibrary library;
        std::unique_ptr<DraftController> created;
        if (controller == u"compose") {
            created = std::make_unique<ComposeDraftController>(registry);
        } else if (controller == u"graph") {
            created = std::make_unique<GraphDraftController>(registry);
        } else if (controller.startsWith(u"clipboard")) {
            // Kept as the concrete type until the store is set, then moved into the base pointer.
            // The prefix matches both clipboard rows; only "clipboard with store" also matches the
            // suffix.
            auto clipboardController = std::make_unique<ClipboardDraftController>(registry);
            // The clipboard subsystem installs its store at launch, long before the library shows.
            if (controller.endsWith(u"with store"))
                clipboardController->setLibrary(&library);
            created = std::move(clipboardController);
        } else if (controller == u"voice") {
            created = std::make_unique<VoiceDraftController>(registry);
        } else if (controller.startsWith(u"mind")) {
            auto mindController = std::make_unique<MindChatDraftController>(registry);
            if (controller.endsWith(u"bound"))
                mindController->bindNotebook(u"nb-1"_s);
            created = std::move(mindController);
        } else if (controller == u"insights") {
            created = std::make_unique<InsightsDraftController>(registry);
        } else {
            // Any name not matched above ends up here, so a row for another controller needs its
            // own branch.
            created = std::make_unique<SelfBioDraftController>(registry);
        }

        // What the quit flush runs for each of these sections.
        QCOMPARE(created->prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(created->dirtyState(), DirtyState::clean());
        QStringList keys = defaults().keys();
        // QVariantMap returns its keys in ascending order, so the settings' keys are sorted to
        // match, for example filter, selectedIDs, sort for the clipboard. Comparing whole lists
        // catches keys the flush added as well as ones it dropped.
        keys.sort();
        QCOMPARE(keys, stored.keys());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(defaults().value(it.key()), it.value());
    }

private:
    static UserDefaults &defaults() { return UserDefaults::shared(); }

    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestDraftQuitSteps)
#include "tst_draftquitsteps.moc"
