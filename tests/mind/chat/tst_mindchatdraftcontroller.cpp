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
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void mindStoresTheChatDraftPerNotebook()
    {
        DirtyStateRegistry registry;
        MindChatDraftController controller(registry);
        int titleCleared = 0;
        controller.setClearTitleCallback([&] { ++titleCleared; });

        controller.setChatDraft(u"draft without notebook"_s);
        controller.prepareForNavigation();
        QVERIFY(defaults().keys().isEmpty());

        controller.bindNotebook(u"nb-7"_s);
        controller.setChatDraft(u"  what did we decide?  "_s);
        controller.setNewNotebookTitleDraft(u"   "_s);
        controller.changeState(DirtyState::dirty());
        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(MindChatDraftController::storedChatDraft(u"nb-7"_s), u"  what did we decide?  "_s);
        QVERIFY(defaults().contains(u"mind.chat.draft.nb-7"_s));
        QCOMPARE(titleCleared, 0);
        QCOMPARE(registry.states().value(NavigationSection::Mind), DirtyState::clean());

        controller.setChatDraft(u" \n "_s);
        controller.setNewNotebookTitleDraft(u"Reading list"_s);
        controller.prepareForNavigation();
        QVERIFY(!defaults().contains(u"mind.chat.draft.nb-7"_s));
        QCOMPARE(titleCleared, 1);
        QCOMPARE(controller.newNotebookTitleDraft(), QString());
    }

private:
    static UserDefaults &defaults() { return UserDefaults::shared(); }

    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestMindChatDraftController)
#include "tst_mindchatdraftcontroller.moc"
