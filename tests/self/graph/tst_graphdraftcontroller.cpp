/*
 * Checks how GraphDraftController carries a draft between memory, the user defaults and the
 * dirty-state registry. The constructor loads the draft from the defaults, setDraft reports
 * changes to the registry, and persisting or leaving writes the draft back. Keys a test wants
 * loaded must therefore be set before it builds the controller. Controller and test meet in the
 * shared UserDefaults.
 */
#include <QTest>

#include "base/UserDefaults.h"
#include "self/graph/GraphDraftController.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

// The graph's extract text, new entity and selection kept across navigation and launches.
class TestGraphDraftController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new home for each test: several of them expect defaults without the keys another one
    // wrote.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void graphPersistsItsDraft()
    {
        // Declared before the controller that takes it, so it is destroyed after it.
        DirtyStateRegistry registry;
        GraphDraftController graph(registry);
        GraphDraft fields {u"Met Ana at the conference"_s, u"Ana"_s, u"person"_s, u"e-9"_s};
        graph.setDraft(fields);
        graph.persistToDefaults();
        // storedDraft is static and reads the defaults, so this compares what was written, not
        // what the controller still holds.
        QCOMPARE(GraphDraftController::storedDraft(), fields);
        // Dropping the selection must remove its key; the value e-9 written above would otherwise
        // come back.
        fields.selectedEntity.reset();
        graph.setDraft(fields);
        graph.persistToDefaults();
        QCOMPARE(GraphDraftController::storedDraft(), fields);
        QVERIFY(!defaults().contains(u"graph.draft.selectedID"_s));
    }

    // The graph draft is dirty while its fingerprint differs from the baseline; leaving persists.
    void graphDirtyFollowsTheFingerprint()
    {
        DirtyStateRegistry registry;
        // An empty stored kind counts as none: the controller falls back to "person".
        defaults().setValue(u"graph.draft.newKind"_s, QString());
        GraphDraftController graph(registry);
        QCOMPARE(graph.draft().newEntityKind, u"person"_s);
        GraphDraft draft = graph.draft();
        draft.extractText = u"a"_s;
        // Text, name, kind and selection joined by U+001E. The empty name leaves two separators
        // side by side, the missing selection a trailing one.
        QCOMPARE(GraphDraftController::fingerprint(draft),
            QString(u"a"_s + QChar(0x1E) + QChar(0x1E) + u"person"_s + QChar(0x1E)));

        graph.setDraft(draft);
        QCOMPARE(registry.dirtyState(NavigationSection::Graph), DirtyState::dirty());
        // Going back to the baseline text is enough to be clean again; nothing was persisted in
        // between.
        draft.extractText.clear();
        graph.setDraft(draft);
        QCOMPARE(registry.dirtyState(NavigationSection::Graph), DirtyState::clean());

        draft.selectedEntity = u"e-1"_s;
        draft.newEntityName = u"Ana"_s;
        graph.setDraft(draft);
        // Resets name and kind but keeps the selection, which still differs from the baseline,
        // hence dirty below.
        graph.clearNewEntityFields();
        QCOMPARE(graph.draft().newEntityKind, u"person"_s);
        QVERIFY(graph.draft().newEntityName.isEmpty());
        QCOMPARE(registry.dirtyState(NavigationSection::Graph), DirtyState::dirty());

        QCOMPARE(graph.prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(registry.dirtyState(NavigationSection::Graph), DirtyState::clean());
        QCOMPARE(GraphDraftController::storedDraft().selectedEntity, std::optional<QString>(u"e-1"_s));
        // Leaving also moved the baseline to the persisted draft.
        QCOMPARE(graph.baselineFingerprint(), graph.fingerprint());
    }

    // Drafts of earlier versions are taken once from their keys, which then go.
    void graphReadsTheEarlierKeysOnce()
    {
        defaults().setValue(u"graph.draft.entityName"_s, u"Ana"_s);
        defaults().setValue(u"graph.draft.entityKind"_s, u"goal"_s);
        defaults().setValue(u"graph.draft.selectedEntity"_s, u"e-3"_s);
        // The current key has a value, so "topic" wins over the earlier "goal"; name and selection
        // have only their earlier keys.
        defaults().setValue(u"graph.draft.newKind"_s, u"topic"_s);
        DirtyStateRegistry registry;
        GraphDraftController graph(registry);
        QCOMPARE(graph.draft(), (GraphDraft {{}, u"Ana"_s, u"topic"_s, u"e-3"_s}));
        QCOMPARE(graph.dirtyState(), DirtyState::clean());
        // The earlier kind goes as well, although its value was not used.
        for (const QString &key :
            {u"graph.draft.entityName"_s, u"graph.draft.entityKind"_s, u"graph.draft.selectedEntity"_s})
            QVERIFY2(!defaults().contains(key), qPrintable(key));
    }

    void graphStartsFromItsInitialDraft()
    {
        DirtyStateRegistry registry;
        // Empty texts of the earlier keys are taken.
        defaults().setValue(u"graph.draft.entityKind"_s, QString());
        defaults().setValue(u"graph.draft.entityName"_s, QString());
        GraphDraftController graph(registry);
        // An empty earlier kind still ends as "person", while the empty name stays empty.
        QCOMPARE(graph.draft(), (GraphDraft {{}, {}, u"person"_s, std::nullopt}));
        QCOMPARE(registry.dirtyState(NavigationSection::Graph), DirtyState::clean());
    }

private:
    static UserDefaults &defaults() { return UserDefaults::shared(); }

    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestGraphDraftController)
#include "tst_graphdraftcontroller.moc"
