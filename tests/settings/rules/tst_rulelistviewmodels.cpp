/*
 * Checks the models behind the dictionary and snippets screens without their widgets, on a real
 * database in a temporary home. Text set in the two entry fields goes through add(), which either
 * stores a row and clears the fields or sets an error and keeps them. Rows are read back through
 * the model and, where shown and stored text differ, from the database as well. Conflicts take
 * another path: they come from a shared store, whose saves reach a living model through a
 * notification.
 */
#include <QtTest>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "storage/LocalDatabase.h"
#include "storage/SyncConflictStore.h"
#include "settings/rules/DictionaryViewModel.h"
#include "settings/rules/SnippetsViewModel.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace Qt::StringLiterals;

using namespace murmela;
using namespace murmela::test;

class TestRuleListViewModels : public QObject
{
    Q_OBJECT

private:
    // The home is created before the database and declared before it, so it also outlives the
    // database if cleanup() does not run.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<LocalDatabase> m_db;

private Q_SLOTS:
    // A new home and database for each test and each data row, so counts start from zero.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_db = std::make_unique<LocalDatabase>();
        QVERIFY(m_db->isAvailable());
    }

    void cleanup()
    {
        // The database goes first, while the folder that holds its file still exists.
        m_db.reset();
        m_home.reset();
    }

    void addTrimsClearsAndListsInCaseInsensitiveOrder()
    {
        DictionaryViewModel vm(*m_db);
        QVERIFY(vm.entries().isEmpty());
        vm.setNewFirst(QStringLiteral("  zeta "));
        vm.setNewSecond(QStringLiteral("Zeta\n"));
        vm.add();
        vm.setNewFirst(QStringLiteral("Alpha"));
        vm.setNewSecond(QStringLiteral("A"));
        vm.add();
        // A successful add empties both fields, ready for the next pair.
        QVERIFY(vm.newWord().isEmpty() && vm.newReplacement().isEmpty());
        QVERIFY(!vm.errorText());
        QCOMPARE(vm.entries().size(), 2);
        QCOMPARE(vm.entries().at(0).word, QStringLiteral("Alpha"));
        QCOMPARE(vm.entries().at(1).word, QStringLiteral("zeta"));
        QCOMPARE(vm.entries().at(1).replacement, QStringLiteral("Zeta"));

        // The same word replaces its replacement; another case is a row of its own.
        vm.setNewFirst(QStringLiteral("zeta"));
        // zeta is stored already, so this add changes its replacement and the list stays at 2
        // rows. Zeta below differs in case and makes the third.
        vm.setNewSecond(QStringLiteral("Z"));
        vm.add();
        vm.setNewFirst(QStringLiteral("Zeta"));
        vm.setNewSecond(QStringLiteral("Z2"));
        vm.add();
        QCOMPARE(vm.entries().size(), 3);
    }

    void refusedAddKeepsTheFieldsUntilASuccessfulAdd()
    {
        SnippetsViewModel vm(*m_db);
        // Nothing but white space, which is empty once trimmed and therefore refused.
        vm.setNewFirst(QStringLiteral(" \n"));
        vm.setNewSecond(QStringLiteral("text"));
        vm.add();
        QCOMPARE(vm.errorText(), std::optional(AppLanguageStore::shared().t(u"snippets.error.empty")));
        QCOMPARE(vm.newTrigger(), QStringLiteral(" \n"));
        QCOMPARE(vm.newExpansion(), QStringLiteral("text"));
        // Reloading the list does not clear the error; the successful add below does.
        vm.reload();
        QVERIFY(vm.errorText());
        // Only the first field is set again: the second still holds its text from the refused add,
        // and the stored expansion proves it.
        vm.setNewFirst(QStringLiteral("sig"));
        vm.add();
        QVERIFY(!vm.errorText());
        QCOMPARE(vm.entries().size(), 1);
        QCOMPARE(vm.entries().first().expansion, QStringLiteral("text"));
    }

    // Hostile text: what would reorder, hide or pad a word is dropped before it is kept, and a
    // word too long to be one is refused with the limits, the fields kept as typed.
    void theDictionaryKeepsOnlyWhatShows_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("kept"); // empty: refused
        QTest::newRow("override") << u"\u202Eevil\u202C"_s << u"good"_s << u"evil"_s;
        QTest::newRow("isolates and marks") << u"\u2066a\u2069\u200Fb"_s << u"ab"_s << u"ab"_s;
        QTest::newRow("zero-width") << u"\u200Bte\u200Dam\uFEFF"_s << u"team"_s << u"team"_s;
        // Only the control characters themselves go. The escape character is dropped, but the
        // printable [0m behind it stays, which gives be[0mll.
        QTest::newRow("controls") << u"\abe\x1b[0mll"_s << u"bell"_s << u"be[0mll"_s;
        // A line break turns into a space instead of vanishing, so the two words do not run
        // together.
        QTest::newRow("line break") << u"new\nline"_s << u"newline"_s << u"new line"_s;
        // Nothing is left once the hidden characters are dropped, so the word counts as empty.
        QTest::newRow("only hidden") << u"\u200B\u202E"_s << u"x"_s << QString();
        QTest::newRow("10,000 characters") << QString(10000, u'w') << u"w"_s << QString();
        // Exactly the limit is still accepted.
        QTest::newRow("longest word") << QString(DictionaryEntry::kMaxWordLength, u'w') << u"w"_s
                                      << QString(DictionaryEntry::kMaxWordLength, u'w');
        // One character over the replacement's limit is refused, even with a short word.
        QTest::newRow("replacement too long")
            << u"w"_s << QString(DictionaryEntry::kMaxReplacementLength + 1, u'r') << QString();
    }

    void theDictionaryKeepsOnlyWhatShows()
    {
        QFETCH(QString, word);
        QFETCH(QString, replacement);
        QFETCH(QString, kept);
        DictionaryViewModel vm(*m_db);
        vm.setNewFirst(word);
        vm.setNewSecond(replacement);
        vm.add();
        if (kept.isEmpty()) {
            QVERIFY(vm.entries().isEmpty());
            QVERIFY(vm.errorText());
            QCOMPARE(vm.newWord(), word);
            // Picks the rows refused for length, whose message has to name the limit. The row with
            // only hidden characters has a one-character replacement and a short word, so it skips
            // this check.
            if (word.size() > DictionaryEntry::kMaxWordLength || replacement.size() > 1)
                QVERIFY(vm.errorText()->contains(QString::number(DictionaryEntry::kMaxWordLength)));
            // A refused row has no entry to look at below.
            return;
        }
        QVERIFY(!vm.errorText());
        QCOMPARE(vm.entries().size(), 1);
        QCOMPARE(vm.entries().first().word, kept);
        QVERIFY(!vm.entries().first().replacement.contains(QChar(0x202E)));
    }

    // Entries from sync are kept as the service sent them, but shown and handed to polishing clean.
    void syncedEntriesShowClean()
    {
        // Goes past the model's add() and stores the texts with their hidden characters. The
        // second word consists of nothing else, so it is stored but not listed.
        QVERIFY(m_db->replaceDictionary({{0, u"\u202Eevil\u202C"_s, u"go\u200Bod"_s, {}},
            {0, u"\u200B\u202E"_s, u"hidden"_s, {}}, {0, u"te\u200Dam"_s, u"\x1bteam\uFEFF"_s, {}}}));
        DictionaryViewModel vm(*m_db);
        vm.reload();
        QCOMPARE(vm.entries().size(), 2);
        // team comes before evil because that is the order of the stored words, one of which
        // begins with U+202E, and not of the cleaned ones.
        QCOMPARE(vm.entries().at(0).word, u"team"_s);
        QCOMPARE(vm.entries().at(0).replacement, u"team"_s);
        QCOMPARE(vm.entries().at(1).word, u"evil"_s);
        QCOMPARE(vm.entries().at(1).replacement, u"good"_s);
        // This list holds the replacements, not the words: good belongs to the entry evil. The
        // entry without a visible word is left out.
        QCOMPARE(m_db->dictionaryWords(), (QStringList {u"team"_s, u"good"_s}));
        // Nothing is lost on the way back to the service.
        QCOMPARE(m_db->dictionaryEntries().size(), 3);
    }

    void deletingSeveralRowsReloadsOnce()
    {
        for (const char *word : {"a", "b", "c", "d"})
            m_db->addSnippet(QString::fromLatin1(word), QStringLiteral("x"));
        SnippetsViewModel vm(*m_db);
        vm.reload();
        // Connected after the first reload, so only the signal from the deletion is counted.
        QSignalSpy reloaded(&vm, &RuleListViewModel::entriesChanged);
        // Both indexes refer to the list as it was before the call: 3 is d and 1 is b, which
        // leaves a and c.
        vm.deleteAt({3, 1});
        QCOMPARE(reloaded.count(), 1);
        QCOMPARE(vm.entries().size(), 2);
        QCOMPARE(vm.entries().at(0).trigger, QStringLiteral("a"));
        QCOMPARE(vm.entries().at(1).trigger, QStringLiteral("c"));
    }

    void conflictsFollowTheStoreAndDismissClearsOnlyTheirOwn()
    {
        // Stored before the models exist, to show that a new model picks up its conflicts by
        // itself.
        SyncConflictStore::save(QString::fromLatin1(SyncConflictStore::kDictionaryKey),
            QList<SyncService::RemoteItem> {
                {QStringLiteral("d1"), QStringLiteral("teh"), QStringLiteral("the"), QStringLiteral("t")}});
        DictionaryViewModel dictionary(*m_db);
        SnippetsViewModel snippets(*m_db);
        QCOMPARE(dictionary.conflicts().size(), 1);
        QVERIFY(snippets.conflicts().isEmpty());

        // A sync pass that stores conflicts reaches an open screen through the notification.
        SyncConflictStore::save(QString::fromLatin1(SyncConflictStore::kSnippetsKey),
            QList<SyncService::RemoteSnippet> {
                {QStringLiteral("s1"), QStringLiteral("sig"), QStringLiteral("Regards"), QStringLiteral("t")}});
        // No reload is called: the save alone has to update the model, and before it returns.
        QCOMPARE(snippets.conflicts().size(), 1);
        QCOMPARE(snippets.conflictRows().first().second, QStringLiteral("Regards"));

        snippets.dismissConflicts();
        QVERIFY(snippets.conflicts().isEmpty());
        QCOMPARE(dictionary.conflicts().size(), 1);

        // An undecodable stored list shows no conflicts.
        UserDefaults::shared().setValue(QString::fromLatin1(SyncConflictStore::kDictionaryKey), QStringLiteral("junk"));
        // The value was written straight to the settings, past the conflict store's save(), so the
        // model is told to read it again.
        dictionary.reloadConflicts();
        QVERIFY(dictionary.conflicts().isEmpty());
    }
};

MURMELA_TEST_MAIN(TestRuleListViewModels)
#include "tst_rulelistviewmodels.moc"
