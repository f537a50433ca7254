/*
 * Drives the history, dictionary and snippet screens as widgets, with real clicks and key presses,
 * on top of a database created afresh for every test. Expectations are read from both ends: what
 * the widgets show, and what reached the database, the clipboard or a notes writer that records
 * its calls. Rows and conflicts are stored before a view is built, since the view shows them when
 * it opens.
 */
#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "storage/LocalDatabase.h"
#include "storage/SyncConflictStore.h"
#include "mind/screens/DictionaryView.h"
#include "mind/screens/HistoryView.h"
#include "mind/screens/SnippetsView.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "RecordingNotesWriter.h"

using namespace murmela;
using namespace murmela::test;

// Each screen as a real widget on the offscreen platform, driven through its main action.
class TestStorageScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<LocalDatabase> m_db;
    RecordingNotesWriter m_notes;

private Q_SLOTS:
    // Order matters: the temporary home is in place before the database is opened, and cleanup()
    // closes the database before the home goes away. The recorder is replaced because the test
    // object lives through all tests and would otherwise carry over earlier calls.
    void init()
    {
        m_home = std::make_unique<TempHome>();
        m_db = std::make_unique<LocalDatabase>();
        QVERIFY(m_db->isAvailable());
        m_notes = RecordingNotesWriter();
    }

    void cleanup()
    {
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

        // Row 0 is the newest entry, so it shows "Second.". Its buttons copy the text, save it as
        // a note and open a picker, in that order.
        const QList<QPushButton *> buttons = view.rowButtons(0);
        QCOMPARE(buttons.size(), 3);
        QTest::mouseClick(buttons.at(0), Qt::LeftButton);
        // The finished text is copied, not the raw one stored beside it.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Second."));
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        QCOMPARE(m_notes.captures.size(), 1);
        QVERIFY(view.statusLine()->text().contains(AppLanguageStore::shared().t(u"history.savedAsNote")));

        QTest::mouseClick(buttons.at(2), Qt::LeftButton);
        QVERIFY(view.picker());
        QVERIFY(view.picker()->emptyLine()->isVisible());
        // The sign-in message and the removal of the picker further down may come only after the
        // event loop has run, so both are polled.
        QTRY_VERIFY(view.statusLine()->text().contains(AppLanguageStore::shared().t(u"mind.signInRequired")));
        QTest::mouseClick(view.picker()->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!view.picker());

        // The Delete key acts on the current row, so one has to be selected first. The entry must
        // vanish from the database as well as from the list.
        view.list()->setCurrentRow(0);
        QTest::keyClick(view.list(), Qt::Key_Delete);
        QCOMPARE(view.list()->count(), 1);
        QCOMPARE(m_db->recentHistory(30).size(), 1);
    }

    void dictionaryAddsAndDismissesConflictsInItsWindow()
    {
        SyncConflictStore::save(QString::fromLatin1(SyncConflictStore::kDictionaryKey),
            QList<SyncService::RemoteItem> {
                {QStringLiteral("d1"), QStringLiteral("teh"), QStringLiteral("the"), QStringLiteral("t")}});
        // Declared ahead of the view because the callback holds a reference to it.
        int syncs = 0;
        DictionaryView view(
            DictionaryView::Presentation::Window, [&] { ++syncs; }, new DictionaryViewModel(*m_db));
        view.show();
        // Opening the window asks for one sync without any click.
        QCOMPARE(syncs, 1);
        QCOMPARE(view.size(), QSize(480, 400));
        QVERIFY(view.conflictBanner()->isVisible());
        QCOMPARE(view.conflictLines(), QStringList {QStringLiteral("teh \u2192 the")});

        // Typed with spaces around it; the word is stored trimmed, as the database check below
        // shows.
        QTest::keyClicks(view.firstField(), QStringLiteral(" murmella "));
        QTest::keyClicks(view.secondField(), QStringLiteral("Murmela"));
        QTest::mouseClick(view.addButton(), Qt::LeftButton);
        QCOMPARE(view.list()->count(), 1);
        QVERIFY(view.firstField()->text().isEmpty());
        QCOMPARE(m_db->dictionaryEntries().first().word, QStringLiteral("murmella"));

        // The first field was cleared by the successful add, so this second click has no word to
        // add and must show the error line.
        QTest::mouseClick(view.addButton(), Qt::LeftButton);
        QVERIFY(view.errorLine()->isVisible());

        QTest::mouseClick(view.dismissButton(), Qt::LeftButton);
        QVERIFY(!view.conflictBanner()->isVisible());
    }

    void snippetsInSettingsShowTheEmptyLineAndMakeNotes()
    {
        SnippetsView view(SnippetsView::Presentation::Settings, {}, new SnippetsViewModel(*m_db));
        // Set before createNote() is called, as the notes made below go to this writer.
        view.setNotesWriter(m_notes);
        view.show();
        // isVisible() is true only once the parent window is shown too, so this check has to come
        // after show().
        QVERIFY(view.emptyLine()->isVisible());
        QVERIFY(!view.conflictBanner()->isVisible());
        QTest::keyClicks(view.firstField(), QStringLiteral("sig"));
        QTest::keyClicks(view.secondField(), QStringLiteral("Kind regards"));
        QTest::mouseClick(view.addButton(), Qt::LeftButton);
        QVERIFY(!view.emptyLine()->isVisible());
        QCOMPARE(view.list()->count(), 1);
        // Making a note from the same snippet twice gives two notes; repeats are not merged.
        view.createNote(0);
        view.createNote(0);
        QCOMPARE(m_notes.snippets.size(), 2);
        QCOMPARE(m_notes.snippets.first(), qMakePair(QStringLiteral("sig"), QStringLiteral("Kind regards")));
    }
};

// Widgets need a full GUI application object, so this test can't use the guiless main of the logic
// tests.
MURMELA_TEST_MAIN(TestStorageScreens)
#include "tst_storagescreens.moc"
