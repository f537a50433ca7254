/*
 * Works the history, dictionary and snippet screens through their buttons, keys and menus, and
 * compares the list on screen with the rows in the database. Every case gets a new home, a new
 * LocalDatabase and a blank RecordingNotesWriter from init. Deleting takes two steps: the action
 * opens a question box, then answerDeletion finds that box under the view and presses a button.
 * The views are local to their case, so they are gone before cleanup drops the database they use.
 */
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "storage/LocalDatabase.h"
#include "storage/SyncConflictStore.h"
#include "storage/screens/DictionaryView.h"
#include "storage/screens/HistoryView.h"
#include "storage/screens/SnippetsView.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "RecordingNotesWriter.h"

using namespace murmela;
using namespace murmela::test;

namespace {

// Answers the open question whether to delete: with its Delete button, or with Cancel.
void answerDeletion(QWidget *view, bool confirm)
{
    // The box is a child of the view and does not block: the click or key that opened it has
    // already returned when this runs.
    auto *box = view->findChild<QMessageBox *>();
    QVERIFY(box);
    QVERIFY(box->isVisible());
    // Buttons are told apart by their translated label, so the lookup follows whatever language is
    // shared at the moment.
    const QString label = AppLanguageStore::shared().t(confirm ? u"common.delete" : u"common.cancel");
    QAbstractButton *chosen = nullptr;
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == label)
            chosen = button;
    }
    QVERIFY(chosen);
    chosen->click();
    // The box may be deleted only when the event loop runs. One left behind could be what the next
    // findChild returns, and the second answer of a case would go to the wrong box.
    QTRY_VERIFY(!view->findChild<QMessageBox *>());
}

QAction *action(QMenu *menu, QStringView key)
{
    for (QAction *candidate : menu->actions()) {
        if (candidate->text() == AppLanguageStore::shared().t(key))
            return candidate;
    }
    // No entry with that label; callers check for null before they trigger it.
    return nullptr;
}

} // namespace

// Each screen as a real widget on the offscreen platform, driven through its main action.
class TestStorageScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<LocalDatabase> m_db;
    RecordingNotesWriter m_notes;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TempHome>();
        // Takes no path, so the temporary home has to be in place before the database is opened.
        m_db = std::make_unique<LocalDatabase>();
        QVERIFY(m_db->isAvailable());
        // The test object lives through all cases, so notes recorded by the previous one are
        // thrown away here.
        m_notes = RecordingNotesWriter();
    }

    void cleanup()
    {
        // The database goes first, while its folder still exists.
        m_db.reset();
        m_home.reset();
    }

    void historyListsCopiesDeletesAndAsksToSignIn()
    {
        m_db->insertHistory(
            QStringLiteral("local"), QStringLiteral("Mail"), QStringLiteral("raw one"), QStringLiteral("First."));
        m_db->insertHistory(
            QStringLiteral("cloud"), QStringLiteral("Editor"), QStringLiteral("raw two"), QStringLiteral("Second."));
        HistoryView view(new HistoryViewModel(*m_db, m_notes, nullptr));
        view.show();
        QCOMPARE(view.size(), HistoryView::kSize);
        QCOMPARE(view.list()->count(), 2);
        QCOMPARE(view.countLabel()->text(), QStringLiteral("2"));

        // The newest entry is on top: row 0 is the one inserted last, which is why the clipboard
        // gets "Second." below. The three buttons copy the text, save it as a note and open the
        // picker, in that order.
        const QList<QPushButton *> buttons = view.rowButtons(0);
        QCOMPARE(buttons.size(), 3);
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Second."));
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        QCOMPARE(m_notes.captures.size(), 1);
        QVERIFY(view.statusLine()->text().contains(AppLanguageStore::shared().t(u"history.savedAsNote")));

        QTest::mouseClick(buttons.at(2), Qt::LeftButton);
        QVERIFY(view.picker());
        QVERIFY(view.picker()->emptyLine()->isVisible());
        // The message may arrive after the click has returned, so it is waited for rather than
        // read once.
        QTRY_VERIFY(view.statusLine()->text().contains(AppLanguageStore::shared().t(u"mind.signInRequired")));
        QTest::mouseClick(view.picker()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!view.picker());

        // Delete asks first; Cancel keeps the row.
        view.list()->setCurrentRow(0);
        QTest::keyClick(view.list(), Qt::Key_Delete);
        answerDeletion(&view, false);
        QCOMPARE(view.list()->count(), 2);
        QTest::keyClick(view.list(), Qt::Key_Delete);
        answerDeletion(&view, true);
        QCOMPARE(view.list()->count(), 1);
        // The list alone could hide a row that is still stored, so the database is asked as well.
        QCOMPARE(m_db->recentHistory(30).size(), 1);
    }

    // Each way to delete a row asks, and deletes only what the user agreed to: the row's button,
    // its context menu, the Delete key over a selection.
    void deletingAsksFirstOnEveryScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("way");
        // Three screens times three ways gives nine rows, named like "history, menu".
        for (const char *screen : {"history", "dictionary", "snippets"}) {
            for (const char *way : {"button", "menu", "key"})
                QTest::addRow("%s, %s", screen, way) << QString::fromLatin1(screen) << QString::fromLatin1(way);
        }
    }

    void deletingAsksFirstOnEveryScreen()
    {
        QFETCH(QString, screen);
        QFETCH(QString, way);
        // The screens have different types, so each branch below fills in the same few functions.
        // The steps after that are then the same for all three.
        std::unique_ptr<QWidget> view;
        std::function<int()> stored;
        std::function<QToolButton *(int)> button;
        std::function<QMenu *(int)> menu;
        QListWidget *list = nullptr;
        // Three entries, so that row 1 has a neighbour on either side. For the two rule screens
        // "one" is stored with "ONE" as its counterpart.
        for (const QString &word : {u"one"_qs, u"two"_qs, u"three"_qs}) {
            if (screen == u"history")
                m_db->insertHistory(QStringLiteral("local"), QStringLiteral("Mail"), word, word);
            else if (screen == u"dictionary")
                QVERIFY(m_db->addDictionary(word, word.toUpper()));
            else
                QVERIFY(m_db->addSnippet(word, word.toUpper()));
        }
        if (screen == u"history") {
            auto *history = new HistoryView(new HistoryViewModel(*m_db, m_notes, nullptr));
            view.reset(history);
            list = history->list();
            stored = [this] { return int(m_db->recentHistory(30).size()); };
            button = [history](int row) { return history->deleteButton(row); };
            menu = [history](int row) { return history->rowMenu(row); };
        } else {
            // The two view types are unrelated pointers to the conditional operator. Casting one
            // to the base gives it a common type, and the other converts by itself.
            RuleListView *rules = screen == u"dictionary"
                ? static_cast<RuleListView *>(
                    new DictionaryView(DictionaryView::Presentation::Window, {}, new DictionaryViewModel(*m_db)))
                : new SnippetsView(SnippetsView::Presentation::Window, {}, new SnippetsViewModel(*m_db));
            view.reset(rules);
            list = rules->list();
            stored = [this, screen] {
                return int(screen == u"dictionary" ? m_db->dictionaryEntries().size() : m_db->snippetEntries().size());
            };
            button = [rules](int row) { return rules->deleteButton(row); };
            menu = [rules](int row) { return rules->rowMenu(row); };
        }
        view->show();
        QCOMPARE(list->count(), 3);

        // A failed QVERIFY leaves only this lambda, not the case. No box is open then, so
        // answerDeletion fails next.
        const auto ask = [&](int row) {
            if (way == u"button") {
                QVERIFY(button(row));
                QCOMPARE(button(row)->toolTip(), AppLanguageStore::shared().t(u"common.delete"));
                button(row)->click();
            } else if (way == u"menu") {
                QAction *remove = action(menu(row), u"common.delete");
                QVERIFY(remove);
                remove->trigger();
            } else {
                // The key acts on the list's own row, so the row is made current first.
                list->setCurrentRow(row);
                QTest::keyClick(list, Qt::Key_Delete);
            }
        };
        // The same row is asked about twice: Cancel must leave 3 stored, and only the confirmed
        // second round brings it down to 2.
        ask(1);
        answerDeletion(view.get(), false);
        QCOMPARE(stored(), 3);
        ask(1);
        answerDeletion(view.get(), true);
        QCOMPARE(stored(), 2);
        QCOMPARE(list->count(), 2);
    }

    // Enter in either field of the add row adds the pair.
    void enterAddsTheEntry_data()
    {
        QTest::addColumn<bool>("dictionary");
        QTest::addColumn<bool>("inSecondField");
        QTest::newRow("dictionary, first field") << true << false;
        QTest::newRow("dictionary, second field") << true << true;
        QTest::newRow("snippets, second field") << false << true;
    }

    void enterAddsTheEntry()
    {
        QFETCH(bool, dictionary);
        QFETCH(bool, inSecondField);
        std::unique_ptr<RuleListView> view;
        // make_unique deduces its argument types and cannot take a bare pair of braces, so the
        // empty callback is spelled out as a std::function.
        if (dictionary)
            view = std::make_unique<DictionaryView>(
                DictionaryView::Presentation::Settings, std::function<void()>(), new DictionaryViewModel(*m_db));
        else
            view = std::make_unique<SnippetsView>(
                SnippetsView::Presentation::Settings, std::function<void()>(), new SnippetsViewModel(*m_db));
        view->show();
        QTest::keyClicks(view->firstField(), QStringLiteral("sig"));
        QTest::keyClicks(view->secondField(), QStringLiteral("Kind regards"));
        QTest::keyClick(inSecondField ? view->secondField() : view->firstField(), Qt::Key_Return);
        QCOMPARE(view->list()->count(), 1);
        // An emptied field shows that the entry was accepted and the row is ready for the next
        // one.
        QVERIFY(view->firstField()->text().isEmpty());
    }

    void dictionaryAddsAndDismissesConflictsInItsWindow()
    {
        // Saved before the view is built, because nothing later in this case tells the view to
        // look again.
        SyncConflictStore::save(QString::fromLatin1(SyncConflictStore::kDictionaryKey),
            QList<SyncService::RemoteItem> {
                {QStringLiteral("d1"), QStringLiteral("teh"), QStringLiteral("the"), QStringLiteral("t")}});
        int syncs = 0;
        DictionaryView view(
            DictionaryView::Presentation::Window, [&] { ++syncs; }, new DictionaryViewModel(*m_db));
        view.show();
        // Opening the window asks for one sync, no more.
        QCOMPARE(syncs, 1);
        QCOMPARE(view.size(), QSize(480, 400));
        QVERIFY(view.conflictBanner()->isVisible());
        // The second and third strings of the saved item become the two sides of the line.
        QCOMPARE(view.conflictLines(), QStringList {QStringLiteral("teh \u2192 the")});

        QTest::keyClicks(view.firstField(), QStringLiteral(" murmella "));
        QTest::keyClicks(view.secondField(), QStringLiteral("Murmela"));
        QTest::mouseClick(view.addButton(), Qt::LeftButton);
        QCOMPARE(view.list()->count(), 1);
        QVERIFY(view.firstField()->text().isEmpty());
        // Typed as " murmella " with a space at both ends, but stored without them.
        QCOMPARE(m_db->dictionaryEntries().first().word, QStringLiteral("murmella"));

        // The first field is blank again after the add, so this press has nothing valid to add and
        // must show the error line.
        QTest::mouseClick(view.addButton(), Qt::LeftButton);
        QVERIFY(view.errorLine()->isVisible());

        QTest::mouseClick(view.dismissButton(), Qt::LeftButton);
        QVERIFY(!view.conflictBanner()->isVisible());
    }

    void snippetsInSettingsShowTheEmptyLineAndMakeNotes()
    {
        SnippetsView view(SnippetsView::Presentation::Settings, {}, new SnippetsViewModel(*m_db));
        view.setNotesWriter(m_notes);
        view.show();
        // Checked after show, since Qt reports a child as not visible while its window is hidden.
        QVERIFY(view.emptyLine()->isVisible());
        QVERIFY(!view.conflictBanner()->isVisible());
        QTest::keyClicks(view.firstField(), QStringLiteral("sig"));
        QTest::keyClicks(view.secondField(), QStringLiteral("Kind regards"));
        QTest::mouseClick(view.addButton(), Qt::LeftButton);
        QVERIFY(!view.emptyLine()->isVisible());
        QCOMPARE(view.list()->count(), 1);
        view.createNote(0);
        // Called twice on the same row to show that a repeat is not swallowed: two calls, two
        // recorded notes.
        view.createNote(0);
        QCOMPARE(m_notes.snippets.size(), 2);
        QCOMPARE(m_notes.snippets.first(), qMakePair(QStringLiteral("sig"), QStringLiteral("Kind regards")));
    }
};

// The class with Q_OBJECT sits in a source file, so the moc output has to be included below it.
MURMELA_TEST_MAIN(TestStorageScreens)
#include "tst_storagescreens.moc"
