/*
 * Checks that the Mind chat controller keeps unsent text in UserDefaults under one key per
 * notebook and drops it once it is blank. The first test sets drafts and stores them through
 * prepareForNavigation, the second binds with callbacks and expects each updateChatDraft to reach
 * the disk by itself. Both run in a temporary home, so they start without stored settings.
 */
#include <QCoreApplication>
#include <QTest>

#include "base/UserDefaults.h"
#include "mind/chat/MindChatDraftController.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

// The Mind chat's unsent text, kept per notebook.
class TestMindChatDraftController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new home for each test: the first one checks that no key exists at all. QtTest calls
    // cleanup after a failed check too.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void mindStoresTheChatDraftPerNotebook()
    {
        DirtyStateRegistry registry;
        MindChatDraftController controller(registry);
        int titleCleared = 0;
        controller.setClearTitleCallback([&] { ++titleCleared; });

        // With no notebook bound there is no key to store the text under, so nothing is written.
        controller.setChatDraft(u"draft without notebook"_s);
        controller.prepareForNavigation();
        QVERIFY(defaults().keys().isEmpty());

        controller.bindNotebook(u"nb-7"_s);
        controller.setChatDraft(u"  what did we decide?  "_s);
        // A title of blanks counts as no title, so the callback is not called for it. The chat
        // draft, in contrast, keeps its outer blanks when stored.
        controller.setNewNotebookTitleDraft(u"   "_s);
        // Marked dirty first, so that the clean state in the registry below can only come from
        // prepareForNavigation.
        controller.changeState(DirtyState::dirty());
        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(MindChatDraftController::storedChatDraft(u"nb-7"_s), u"  what did we decide?  "_s);
        QVERIFY(defaults().contains(u"mind.chat.draft.nb-7"_s));
        QCOMPARE(titleCleared, 0);
        QCOMPARE(registry.states().value(NavigationSection::Mind), DirtyState::clean());

        // A draft of white space removes the key instead of storing blanks. The title now has real
        // text and is cleared, with exactly one call of the callback.
        controller.setChatDraft(u" \n "_s);
        controller.setNewNotebookTitleDraft(u"Reading list"_s);
        controller.prepareForNavigation();
        QVERIFY(!defaults().contains(u"mind.chat.draft.nb-7"_s));
        QCOMPARE(titleCleared, 1);
        QCOMPARE(controller.newNotebookTitleDraft(), QString());
    }

    // A kill once the last key's write has landed: what the next launch reads is the newest text, also
    // over a draft an earlier quit kept, and a bind to another notebook keeps what was typed.
    void eachEditIsOnDiskBeforeAKill()
    {
        DirtyStateRegistry registry;
        MindChatDraftController controller(registry);
        controller.bind(
            u"nb-1"_s, [](const QString &) {}, [] {});
        controller.updateChatDraft(u"older question"_s, u"nb-1"_s);
        controller.prepareForNavigation(); // a normal quit
        // The write may land after the call has returned, so the check polls until the file holds
        // the text.
        QTRY_COMPARE(afterAKill(u"nb-1"_s), u"older question"_s);

        controller.updateChatDraft(u"newer question, not sent"_s, u"nb-1"_s);
        QTRY_COMPARE(afterAKill(u"nb-1"_s), u"newer question, not sent"_s);

        QString restored;
        controller.bind(
            u"nb-2"_s, [&](const QString &text) { restored = text; }, [] {});
        controller.updateChatDraft(u"for the second notebook"_s, u"nb-2"_s);
        // Leaves nb-2 right after an edit. The bind must hand back the newest text of nb-1, not
        // "older question", and the text typed for nb-2 must still reach the disk.
        controller.bind(
            u"nb-1"_s, [&](const QString &text) { restored = text; }, [] {});
        QCOMPARE(restored, u"newer question, not sent"_s);
        QTRY_COMPARE(afterAKill(u"nb-2"_s), u"for the second notebook"_s);

        // An empty text removes the key, so that a sent question does not come back as a draft at
        // the next launch.
        controller.updateChatDraft(QString(), u"nb-1"_s); // sent
        QTRY_VERIFY(!UserDefaults().contains(MindChatDraftController::draftKey(u"nb-1"_s)));
    }

private:
    // What a new process reads: a second instance reads the file afresh.
    static QString afterAKill(const QString &notebookId)
    {
        // The shared instance would not do here, since it could answer from memory with text that
        // is not in the file yet.
        return UserDefaults().stringValue(MindChatDraftController::draftKey(notebookId));
    }

    static UserDefaults &defaults() { return UserDefaults::shared(); }

    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestMindChatDraftController)
#include "tst_mindchatdraftcontroller.moc"
