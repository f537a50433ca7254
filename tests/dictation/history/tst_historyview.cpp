/*
 * Drives HistoryView with mouse clicks, keys and menu actions and checks what comes of them in the
 * list, the clipboard, the status line, the recorded notes and the database. Each test fills a
 * database of its own first and then builds the view over a HistoryViewModel. The model gets a
 * null hand-over, so sending a row to Mind ends in a request to sign in. Deletions pass through a
 * prompt, which answerDeletion settles with yes or no before the rows are counted again.
 */
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "dictation/history/HistoryView.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "storage/LocalDatabase.h"
#include "support/DeletionPrompt.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "RecordingNotesWriter.h"

using namespace murmela;
using namespace murmela::test;

// The history screen as a real widget on the offscreen platform, driven through its main action.
class TestHistoryView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<LocalDatabase> m_db;
    RecordingNotesWriter m_notes;

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so the three ways of
    // deleting all start from an empty history.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_db = std::make_unique<LocalDatabase>();
        QVERIFY(m_db->isAvailable());
        // Assigned in place: the member keeps its address, while its flags and recorded notes go
        // back to the defaults.
        m_notes = RecordingNotesWriter();
    }

    void cleanup()
    {
        // The database was opened after the temporary home was set up, so it is let go first.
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

        // The list shows the newest row first, so row 0 is "Second.", inserted last. Its buttons
        // are, in order, copy, save as note and send to Mind.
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
        // The picker opens on the click itself, but the sign-in message may come later through the
        // event loop, so this check retries, as does the one for the closed picker.
        QTRY_VERIFY(view.statusLine()->text().contains(AppLanguageStore::shared().t(u"mind.signInRequired")));
        QTest::mouseClick(view.picker()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!view.picker());

        // Delete asks first; Cancel keeps the row.
        view.list()->setCurrentRow(0);
        // The key click returns with the prompt still unanswered, which is what lets the next line
        // answer it.
        QTest::keyClick(view.list(), Qt::Key_Delete);
        answerDeletion(&view, false);
        QCOMPARE(view.list()->count(), 2);
        QTest::keyClick(view.list(), Qt::Key_Delete);
        answerDeletion(&view, true);
        QCOMPARE(view.list()->count(), 1);
        // The list could drop a row that is still stored, so the database is asked as well.
        QCOMPARE(m_db->recentHistory(30).size(), 1);
    }

    // Each way to delete a row asks, and deletes only what the user agreed to: the row's button,
    // its context menu, the Delete key over a selection.
    void deletingAsksFirst_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"button", "menu", "key"})
            QTest::addRow("%s", way) << QString::fromLatin1(way);
    }

    void deletingAsksFirst()
    {
        QFETCH(QString, way);
        for (const QString &word : {u"one"_qs, u"two"_qs, u"three"_qs})
            m_db->insertHistory(QStringLiteral("local"), QStringLiteral("Mail"), word, word);
        HistoryView view(new HistoryViewModel(*m_db, m_notes, nullptr));
        view.show();
        QCOMPARE(view.list()->count(), 3);

        // Asks to delete a row in the way under test and leaves the prompt open. The lambda must
        // return void, because a failed QVERIFY leaves it with a bare return.
        const auto ask = [&](int row) {
            if (way == u"button") {
                QVERIFY(view.deleteButton(row));
                QCOMPARE(view.deleteButton(row)->toolTip(), AppLanguageStore::shared().t(u"common.delete"));
                view.deleteButton(row)->click();
            } else if (way == u"menu") {
                QAction *remove = menuAction(view.rowMenu(row), u"common.delete");
                QVERIFY(remove);
                remove->trigger();
            } else {
                view.list()->setCurrentRow(row);
                QTest::keyClick(view.list(), Qt::Key_Delete);
            }
        };
        // Row 1 is the middle one of three. The refusal comes first, so the same row can then be
        // asked for again and agreed to, taking the count from 3 to 2.
        ask(1);
        answerDeletion(&view, false);
        QCOMPARE(m_db->recentHistory(30).size(), 3);
        ask(1);
        answerDeletion(&view, true);
        QCOMPARE(m_db->recentHistory(30).size(), 2);
        QCOMPARE(view.list()->count(), 2);
    }
};

MURMELA_TEST_MAIN(TestHistoryView)
#include "tst_historyview.moc"
