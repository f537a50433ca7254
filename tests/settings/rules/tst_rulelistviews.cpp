/*
 * Operates the dictionary and snippets screens the way a user does, with typed keys, clicks, menu
 * actions and the accessibility interface, and checks both the widgets and the database behind
 * them. Both screens share the base RuleListView, so the tests for deleting and for Enter run the
 * same steps on either through a base pointer. A view is built on the database that init() made
 * and is local to its test, so it is gone before cleanup() closes that database.
 */
#include <QtTest>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "storage/LocalDatabase.h"
#include "storage/SyncConflictStore.h"
#include "settings/rules/DictionaryView.h"
#include "settings/rules/SnippetsView.h"
#include "support/DeletionPrompt.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "dictation/history/RecordingNotesWriter.h"

using namespace murmela;
using namespace murmela::test;

// The dictionary and snippets screens as real widgets on the offscreen platform, driven through
// their main actions.
class TestRuleListViews : public QObject
{
    Q_OBJECT

private:
    // The order of these two matters: the database lives inside the home and is released first,
    // here as in cleanup().
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<LocalDatabase> m_db;
    // Stands in for the real notes and only records what it is given, so a test can read back the
    // notes that were asked for.
    RecordingNotesWriter m_notes;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_db = std::make_unique<LocalDatabase>();
        QVERIFY(m_db->isAvailable());
        // The writer is a plain member and would otherwise carry the notes of one test into the
        // next.
        m_notes = RecordingNotesWriter();
    }

    void cleanup()
    {
        m_db.reset();
        m_home.reset();
    }

    // Each way to delete a row asks, and deletes only what the user agreed to: the row's button,
    // its context menu, the Delete key over a selection.
    void deletingAsksFirstOnEveryScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("way");
        // Two screens and three ways make six rows, each with a fresh database.
        for (const char *screen : {"dictionary", "snippets"}) {
            for (const char *way : {"button", "menu", "key"})
                QTest::addRow("%s, %s", screen, way) << QString::fromLatin1(screen) << QString::fromLatin1(way);
        }
    }

    void deletingAsksFirstOnEveryScreen()
    {
        QFETCH(QString, screen);
        QFETCH(QString, way);
        const bool dictionary = screen == u"dictionary";
        for (const QString &word : {u"one"_qs, u"two"_qs, u"three"_qs})
            QVERIFY(dictionary ? m_db->addDictionary(word, word.toUpper()) : m_db->addSnippet(word, word.toUpper()));
        // The two branches have different pointer types, so one is cast to the common base; the
        // conditional operator could not find a shared type by itself.
        std::unique_ptr<RuleListView> view(dictionary
                ? static_cast<RuleListView *>(
                    new DictionaryView(DictionaryView::Presentation::Window, {}, new DictionaryViewModel(*m_db)))
                : new SnippetsView(SnippetsView::Presentation::Window, {}, new SnippetsViewModel(*m_db)));
        // Counts rows in the database, not in the list, so a row that only vanished from the
        // screen would not pass as deleted.
        const auto stored
            = [&] { return int(dictionary ? m_db->dictionaryEntries().size() : m_db->snippetEntries().size()); };
        QListWidget *list = view->list();
        view->show();
        QCOMPARE(list->count(), 3);

        // Starts a deletion in the row's way and stops at the question; answerDeletion() then
        // gives the answer.
        const auto ask = [&](int row) {
            if (way == u"button") {
                QVERIFY(view->deleteButton(row));
                QCOMPARE(view->deleteButton(row)->toolTip(), AppLanguageStore::shared().t(u"common.delete"));
                view->deleteButton(row)->click();
            } else if (way == u"menu") {
                QAction *remove = menuAction(view->rowMenu(row), u"common.delete");
                QVERIFY(remove);
                remove->trigger();
            } else {
                // The Delete key acts on the list's selection, so the row has to be made current
                // first.
                list->setCurrentRow(row);
                QTest::keyClick(list, Qt::Key_Delete);
            }
        };
        ask(1);
        answerDeletion(view.get(), false);
        QCOMPARE(stored(), 3);
        // Asked anew, since the refusal ended the first question. Going from 3 rows to 2 shows
        // that the agreement removes exactly one.
        ask(1);
        answerDeletion(view.get(), true);
        QCOMPARE(stored(), 2);
        // The screen has to follow the database without a reload from the test.
        QCOMPARE(list->count(), 2);
    }

    // Enter in either field of the add row adds the pair, typed or set through accessibility as a
    // screen reader sets it.
    void enterAddsTheEntry_data()
    {
        QTest::addColumn<bool>("dictionary");
        QTest::addColumn<bool>("inSecondField");
        QTest::addColumn<bool>("throughAccessibility");
        QTest::newRow("dictionary, first field") << true << false << false;
        QTest::newRow("dictionary, second field") << true << true << false;
        QTest::newRow("snippets, second field") << false << true << false;
        QTest::newRow("dictionary, set through accessibility") << true << false << true;
        QTest::newRow("snippets, set through accessibility") << false << true << true;
    }

    // Fills both fields, presses Return in one of them and expects a single row, whichever field
    // had the key.
    void enterAddsTheEntry()
    {
        QFETCH(bool, dictionary);
        QFETCH(bool, inSecondField);
        QFETCH(bool, throughAccessibility);
        std::unique_ptr<RuleListView> view;
        if (dictionary)
            view = std::make_unique<DictionaryView>(
                DictionaryView::Presentation::Settings, std::function<void()>(), new DictionaryViewModel(*m_db));
        else
            view = std::make_unique<SnippetsView>(
                SnippetsView::Presentation::Settings, std::function<void()>(), new SnippetsViewModel(*m_db));
        view->show();
        // Both texts are in place before Return is pressed, because a pair with an empty half
        // could be refused.
        for (const auto &[field, text] : {std::pair {view->firstField(), QStringLiteral("sig")},
                 std::pair {view->secondField(), QStringLiteral("Kind regards")}}) {
            // Text set through the accessible interface arrives without key events, so the view
            // must not depend on typing to notice it.
            if (throughAccessibility)
                QAccessible::queryAccessibleInterface(field)->setText(QAccessible::Value, text);
            else
                QTest::keyClicks(field, text);
        }
        QTest::keyClick(inSecondField ? view->secondField() : view->firstField(), Qt::Key_Return);
        QCOMPARE(view->list()->count(), 1);
        QVERIFY(view->firstField()->text().isEmpty());
    }

    void dictionaryAddsAndDismissesConflictsInItsWindow()
    {
        SyncConflictStore::save(QString::fromLatin1(SyncConflictStore::kDictionaryKey),
            QList<SyncService::RemoteItem> {
                {QStringLiteral("d1"), QStringLiteral("teh"), QStringLiteral("the"), QStringLiteral("t")}});
        // Counts the calls of the sync callback. It stands at 1 after show(), so opening the
        // window asks for one sync.
        int syncs = 0;
        DictionaryView view(
            DictionaryView::Presentation::Window, [&] { ++syncs; }, new DictionaryViewModel(*m_db));
        view.show();
        QCOMPARE(syncs, 1);
        QCOMPARE(view.size(), QSize(480, 400));
        QVERIFY(view.conflictBanner()->isVisible());
        // The conflict is shown as a single line, the word, an arrow and the replacement.
        QCOMPARE(view.conflictLines(), QStringList {QStringLiteral("teh \u2192 the")});

        // Typed with a space on either side; the stored word below has neither.
        QTest::keyClicks(view.firstField(), QStringLiteral(" murmella "));
        QTest::keyClicks(view.secondField(), QStringLiteral("Murmela"));
        QTest::mouseClick(view.addButton(), Qt::LeftButton);
        QCOMPARE(view.list()->count(), 1);
        QVERIFY(view.firstField()->text().isEmpty());
        QCOMPARE(m_db->dictionaryEntries().first().word, QStringLiteral("murmella"));

        // The first add emptied the fields, so the same click now submits nothing and brings up
        // the error line.
        QTest::mouseClick(view.addButton(), Qt::LeftButton);
        QVERIFY(view.errorLine()->isVisible());

        QTest::mouseClick(view.dismissButton(), Qt::LeftButton);
        QVERIFY(!view.conflictBanner()->isVisible());
    }

    void snippetsInSettingsShowTheEmptyLineAndMakeNotes()
    {
        SnippetsView view(SnippetsView::Presentation::Settings, {}, new SnippetsViewModel(*m_db));
        view.setNotesWriter(m_notes);
        // isVisible() is false for the children of a window that is not shown, so this has to come
        // before the visibility checks.
        view.show();
        QVERIFY(view.emptyLine()->isVisible());
        QVERIFY(!view.conflictBanner()->isVisible());
        QTest::keyClicks(view.firstField(), QStringLiteral("sig"));
        QTest::keyClicks(view.secondField(), QStringLiteral("Kind regards"));
        QTest::mouseClick(view.addButton(), Qt::LeftButton);
        QVERIFY(!view.emptyLine()->isVisible());
        QCOMPARE(view.list()->count(), 1);
        // Asked twice for the same row, and both requests reach the writer: nothing filters out
        // the repetition.
        view.createNote(0);
        view.createNote(0);
        QCOMPARE(m_notes.snippets.size(), 2);
        QCOMPARE(m_notes.snippets.first(), qMakePair(QStringLiteral("sig"), QStringLiteral("Kind regards")));
    }
};

MURMELA_TEST_MAIN(TestRuleListViews)
#include "tst_rulelistviews.moc"
