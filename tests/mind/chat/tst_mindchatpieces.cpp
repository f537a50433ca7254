/*
 * Checks the parts behind the chat view without opening a window: merging local and server
 * history, converting wire messages, choosing which sources a question names, per-notebook
 * preferences and the draft controller. A slot ending in `_data` fills a table, and Qt Test runs
 * the slot of the same name once for each row. The preference and draft tests read and write the
 * process-wide UserDefaults, so every run gets a new temporary home from init(), and cleanup()
 * empties the defaults before that home goes.
 */
#include <QtTest>

#include "base/UserDefaults.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "mind/chat/MindChatDraftController.h"
#include "mind/chat/MindChatPieces.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// All messages share one time, so no expected merge order can rest on timestamps. It is written in
// whole seconds, the form convertsWireMessages() expects to be parsed.
MindClient::ChatMessage message(const QString &id, const QString &role, const QString &content)
{
    return {id, role, content, std::nullopt, u"2026-12-19T10:00:00Z"_s};
}

// Joining the ids in list order lets one string comparison check both which messages survive and
// their order. An empty list gives an empty string.
QString ids(const QList<MindClient::ChatMessage> &messages)
{
    QStringList list;
    for (const auto &m : messages)
        list.append(m.id);
    return list.join(u',');
}

MindClient::Source source(const QString &id, const QString &status = u"ready"_s)
{
    MindClient::Source s;
    s.id = id;
    s.status = status;
    return s;
}

} // namespace

// Lets the test tables carry these lists as QVariant values. The macro has to stand at global
// scope, hence the qualified names.
Q_DECLARE_METATYPE(QList<murmela::MindClient::ChatMessage>)
Q_DECLARE_METATYPE(QList<murmela::MindClient::Source>)

class TestMindChatPieces : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init() and cleanup() can replace the home between runs of one test
    // object.
    std::unique_ptr<test::TempHome> m_home;

private Q_SLOTS:
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup()
    {
        // The shared defaults outlive a single run, so a draft or persona stored by one row could
        // otherwise show up in the next.
        for (const QString &key : UserDefaults::shared().keys())
            UserDefaults::shared().remove(key);
        m_home.reset();
    }

    void mergesTheHistory_data()
    {
        using L = QList<MindClient::ChatMessage>;
        QTest::addColumn<L>("local");
        QTest::addColumn<L>("server");
        QTest::addColumn<QString>("merged");
        const auto a = message(u"A"_s, u"user"_s, u"first"_s);
        const auto b = message(u"B"_s, u"assistant"_s, u"answer"_s);
        QTest::newRow("no history") << L {a, b} << L {} << u"A,B"_s;
        QTest::newRow("no local") << L {} << L {a} << u"A"_s;
        // A local message is dropped when the server has one with the same role and text. Roles
        // match without regard to case (`user` and `USER`) and texts after trimming, so `  what
        // now?\n` equals `what now?` and only S is left.
        QTest::newRow("echo with blanks and another id") << L {message(u"local-u-1"_s, u"user"_s, u"  what now?\n"_s)}
                                                         << L {message(u"S"_s, u"USER"_s, u"what now?"_s)} << u"S"_s;
        QTest::newRow("case of the text counts")
            << L {message(u"L"_s, u"user"_s, u"Hello"_s)} << L {message(u"S"_s, u"user"_s, u"hello"_s)} << u"S,L"_s;
        // Text that is blank after trimming never identifies an echo, so both messages stay
        // although role and text are equal.
        QTest::newRow("blank echo has no key") << L {message(u"local-a-1"_s, u"assistant"_s, u"  "_s)}
                                               << L {message(u"S"_s, u"assistant"_s, u"  "_s)} << u"S,local-a-1"_s;
        // An equal id is enough to count as the same message, whatever the text, so a single A
        // remains.
        QTest::newRow("same id, other text: server wins")
            << L {message(u"A"_s, u"user"_s, u"edited"_s)} << L {a} << u"A"_s;
        // B2 repeats the role and text of the server's B and is dropped; C is unknown to the
        // server and follows its messages.
        QTest::newRow("server first, then the rest")
            << L {message(u"B2"_s, u"assistant"_s, u"answer"_s), message(u"C"_s, u"user"_s, u"later"_s)} << L {a, b}
            << u"A,B,C"_s;
        // Echoes are looked for between local and server messages, not among the local ones: x and
        // x2 say the same and both stay.
        QTest::newRow("identical local echoes stay")
            << L {message(u"x"_s, u"user"_s, u"q"_s), message(u"x2"_s, u"user"_s, u"q"_s)}
            << L {message(u"S"_s, u"user"_s, u"other"_s)} << u"S,x,x2"_s;
    }

    void mergesTheHistory()
    {
        QFETCH(QList<MindClient::ChatMessage>, local);
        QFETCH(QList<MindClient::ChatMessage>, server);
        QFETCH(QString, merged);
        QCOMPARE(ids(mergeMindChatHistory(local, server)), merged);
    }

    void convertsWireMessages()
    {
        // Unlike the merge, this conversion takes the role literally: `User` with a capital is not
        // the user role and falls back to Assistant.
        QCOMPARE(MindChatMessage::fromAPI(message(u"1"_s, u"User"_s, u"x"_s)).role, MindChatMessage::Role::Assistant);
        QCOMPARE(MindChatMessage::fromAPI(message(u"1"_s, u"system"_s, u"x"_s)).role, MindChatMessage::Role::System);
        auto fractional = message(u"1"_s, u"user"_s, u"x"_s);
        QVERIFY(MindChatMessage::fromAPI(fractional).createdAt.has_value());
        // A time with fractional seconds is not parsed. The message is still converted, but
        // without a creation time.
        fractional.created_at = u"2026-12-19T10:00:00.5Z"_s;
        QVERIFY(!MindChatMessage::fromAPI(fractional).createdAt.has_value());
    }

    void keepsTheSourceScope()
    {
        const QList<MindClient::Source> abc {source(u"A"_s), source(u"B"_s), source(u"C"_s)};
        // The result follows the current sources: A keeps its stored `false`, D has no source any
        // more and is dropped, B and C are new and start as included.
        const MindChatSourceScope synced = mindChatSyncSourceScope(abc, {{u"A"_s, false}, {u"D"_s, false}});
        QCOMPARE(synced, (MindChatSourceScope {{u"A"_s, false}, {u"B"_s, true}, {u"C"_s, true}}));
        QVERIFY(mindChatSyncSourceScope({}, synced).isEmpty());
    }

    void sendsTheNarrowedSources_data()
    {
        QTest::addColumn<QList<MindClient::Source>>("sources");
        QTest::addColumn<MindChatSourceScope>("scope");
        QTest::addColumn<QStringList>("sent");
        const QList<MindClient::Source> abc {source(u"A"_s), source(u"B"_s), source(u"C"_s)};
        // A source without a scope entry counts as included, which is why C is sent next to A.
        QTest::newRow("narrowed") << abc << MindChatSourceScope {{u"A"_s, true}, {u"B"_s, false}}
                                  << QStringList {u"A"_s, u"C"_s};
        // An empty list stands for no narrowing: with every source included, no ids are named.
        QTest::newRow("all included") << abc << MindChatSourceScope {} << QStringList {};
        QTest::newRow("none included") << abc << MindChatSourceScope {{u"A"_s, false}, {u"B"_s, false}, {u"C"_s, false}}
                                       << QStringList {};
        // Only the exact status `ready` qualifies, so B is left out despite its `true` entry. A is
        // then the only candidate and is included, so nothing is narrowed and the list is empty.
        QTest::newRow("not ready never sent")
            << QList<MindClient::Source> {source(u"A"_s), source(u"B"_s, u"Ready"_s), source(u"C"_s, u"processing"_s)}
            << MindChatSourceScope {{u"B"_s, true}} << QStringList {};
    }

    void sendsTheNarrowedSources()
    {
        QFETCH(QList<MindClient::Source>, sources);
        QFETCH(MindChatSourceScope, scope);
        QFETCH(QStringList, sent);
        QCOMPARE(mindChatSourceIDsForSend(sources, scope), sent);
    }

    void keepsLearningModeAndPersonaPerNotebook()
    {
        MindChatLearningPrefs prefs;
        prefs.setLearningMode(true); // unbound: not stored
        // Blanks around the id are trimmed, as the key ending in plain `nb1` shows below. Binding
        // also replaces the value set while unbound.
        prefs.bind(u"  nb1 "_s);
        QCOMPARE(prefs.learningMode(), false);
        prefs.setLearningMode(true);
        prefs.setAPIPersona(MindChatAPIPersonaID::Skeptic);
        QCOMPARE(UserDefaults::shared().value(u"mind.chat.learning.nb1"_s).toBool(), true);
        QCOMPARE(UserDefaults::shared().stringValue(u"mind.chat.apiPersona.nb1"_s), u"skeptic"_s);
        prefs.bind(u"nb2"_s);
        QCOMPARE(prefs.learningMode(), false);
        QCOMPARE(prefs.apiPersonaID(), std::nullopt);
        // Personas are stored in lower case, like `skeptic` above; a capitalised value is expected
        // to read as no persona.
        UserDefaults::shared().setValue(u"mind.chat.apiPersona.nb2"_s, u"Tutor"_s);
        prefs.bind(u"nb2"_s);
        QCOMPARE(prefs.apiPersonaID(), std::nullopt);
        prefs.bind(u"nb1"_s);
        QCOMPARE(prefs.apiPersonaID(), std::optional(MindChatAPIPersonaID::Skeptic));
        // Choosing no persona removes the key instead of storing an empty value.
        prefs.setAPIPersona(std::nullopt);
        QVERIFY(!UserDefaults::shared().contains(u"mind.chat.apiPersona.nb1"_s));
        prefs.bind(std::nullopt);
        QCOMPARE(prefs.notebookID(), QString());
    }

    void draftControllerFollowsTheWindow_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("restored"); // what the window's input receives
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("nothing stored, nothing typed") << QString() << QString() << QString() << false << QString();
        // A restored draft already counts as unsaved work. The empty last column is not the
        // expectation here: the test falls back to `stored` when nothing is typed.
        QTest::newRow("stored comes back")
            << u"half a question"_s << QString() << u"half a question"_s << true << QString();
        QTest::newRow("typed is stored untrimmed") << QString() << u" why? "_s << QString() << true << u" why? "_s;
        QTest::newRow("blank removes") << u"old"_s << u"  "_s << u"old"_s << false << QString();
    }

    void draftControllerFollowsTheWindow()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, restored);
        QFETCH(bool, dirty);
        QFETCH(QString, storedAfter);
        if (!stored.isEmpty())
            UserDefaults::shared().setValue(MindChatDraftController::draftKey(u"nb"_s), stored);
        // Declared before the controller so that it is destroyed after it.
        DirtyStateRegistry registry;
        MindChatDraftController drafts(registry);
        QString input;
        int titleCleared = 0;
        drafts.bind(
            u"nb"_s, [&](const QString &text) { input = text; }, [&] { ++titleCleared; });
        QCOMPARE(input, restored);
        if (!typed.isEmpty())
            drafts.updateChatDraft(typed, u"nb"_s);
        // Read before the title draft is set, so the state reflects the chat draft alone.
        QCOMPARE(registry.dirtyState(NavigationSection::Mind) == DirtyState::dirty(), dirty);
        drafts.updateNewTitleDraft(u"Title"_s);
        // Leaving the section discards the title through the second callback, while the chat draft
        // stays stored.
        drafts.prepareForNavigation();
        QCOMPARE(titleCleared, 1);
        // With `half a question` stored and nothing typed, the stored text must survive. In the
        // row that types two blanks, `typed` is not empty, so the empty `storedAfter` stands and
        // the old draft must be gone.
        const QString after = storedAfter.isEmpty() && typed.isEmpty() ? stored : storedAfter;
        QCOMPARE(MindChatDraftController::storedChatDraft(u"nb"_s), after);
        drafts.unbind();
        QCOMPARE(registry.dirtyState(NavigationSection::Mind), DirtyState::clean());
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindChatPieces)
#include "tst_mindchatpieces.moc"
