/*
 * Tests the scratchpad panel: its quick-note field, the list of recent notes and the preview, all
 * on top of a real fixture database. Saving and reading go through the database's queue, so tests
 * settle the gate before they look at results, or hold the queue to see what the panel shows in
 * the meantime. Changes made outside the panel reach it through a posted notification. The rig
 * records the two requests the panel sends to the app, opening a note and starting a capture.
 */
#include <QtTest>

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ui/panels/NotesScratchpadView.h"
#include "../NotesStoreRig.h"
#include "../NotesTestSupport.h"
#include "support/QueueHold.h"
#include "support/TestMain.h"
#include "NotesUiTestSupport.h"

using namespace murmela;
using murmela::test::NotesFixture;
using murmela::test::NotesStoreRig;
using murmela::test::RawDb;

namespace {

const QString kScratchpadInbox = QLatin1String(NotesScratchpadView::kInboxFolderID);

// Holds the database and the records of app callbacks. Tests declare it before the view, so the
// view, which works on a pointer to that database, is destroyed first.
struct ScratchpadRig
{
    // `settled`: once the first read of the recent notes has landed.
    std::unique_ptr<NotesScratchpadView> view(bool settled = true)
    {
        NotesScratchpadView::App app;
        app.startNoteCapture = [this] { ++captures; };
        app.openNote = [this](const QString &id) { opened.append(id); };
        auto made = std::make_unique<NotesScratchpadView>(app, notes.db.get());
        made->show();
        // The recent notes are read on the database's queue.
        if (settled)
            murmela::test::settleNotesGate();
        return made;
    }

    // Writes straight to the database, past the panel. The body is the title plus " body". Pinning
    // takes a second write, since the note is created unpinned; a failed creation ends the run, as
    // nothing after it would make sense.
    NoteItem create(const QString &title, bool pinned = false)
    {
        std::optional<NoteItem> note = notes.db->createNote(kScratchpadInbox, title, title + QStringLiteral(" body"));
        if (!note)
            qFatal("note not created");
        if (pinned) {
            note->pinned = true;
            notes.db->updateNote(*note);
        }
        return *note;
    }

    NotesFixture notes;
    int captures = 0;
    QStringList opened;
};

} // namespace

class TestNotesScratchpadView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void quickNoteTitles_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        // The title is the first line as it stands, trailing spaces included.
        QTest::newRow("first line with trailing spaces")
            << QStringLiteral("Buy milk  \nand bread") << QStringLiteral("Buy milk  ");
        QTest::newRow("60 characters") << QString(60, QLatin1Char('x')) << QString(60, QLatin1Char('x'));
        // Sixty characters fit whole. One more, and the title is cut to 57 characters plus an
        // ellipsis, 58 in all.
        QTest::newRow("61 characters") << QString(61, QLatin1Char('y'))
                                       << QString(57, QLatin1Char('y')) + QChar(0x2026);
    }

    void quickNoteTitles()
    {
        QFETCH(QString, body);
        QFETCH(QString, title);
        QCOMPARE(NotesScratchpadView::quickNoteTitle(body), title);
    }

    // The text, trimmed, becomes an Inbox note without tags; the input empties, the tab stays
    // and the preview shows the new note.
    void quickNoteGoesToTheInbox()
    {
        ScratchpadRig rig;
        auto view = rig.view();
        auto *save = view->findChild<QPushButton *>(QStringLiteral("notes.scratchpad.save"));
        // Text of nothing but blanks disables the button, and calling the save directly must not
        // get round that: no note appears.
        view->setQuickText(QStringLiteral(" \n\n "));
        QVERIFY(!save->isEnabled());
        view->saveQuickNote();
        QVERIFY(view->notes().isEmpty());

        view->findChild<QPlainTextEdit *>(QStringLiteral("notes.scratchpad.quick"))
            ->setPlainText(QStringLiteral("\n\nBuy milk  \nsecond line\n"));
        QVERIFY(save->isEnabled());
        save->click();
        murmela::test::settleNotesGate();
        QCOMPARE(view->notes().size(), 1);
        const NoteItem stored = view->notes().first();
        QCOMPARE(stored.folderID, kScratchpadInbox);
        // Trimming works on the whole text and not line by line. The leading and final line feeds
        // go, while the two spaces after "milk" stay in both title and body.
        QCOMPARE(stored.title, QStringLiteral("Buy milk  "));
        QCOMPARE(stored.body, QStringLiteral("Buy milk  \nsecond line"));
        QVERIFY(stored.tagIDs.isEmpty());
        QVERIFY(view->quickText().isEmpty());
        QCOMPARE(view->tab(), ScratchpadTab::capture);
        QCOMPARE(view->previewNoteID(), std::optional<QString>(stored.id));
        QCOMPARE(view->previewNote()->id, stored.id);
    }

    // The rows vary what happens between the press and the database's answer: nothing, further
    // typing, or a refusal.
    void quickNoteWaitsOnTheQueueNotThePanel_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("typedMeanwhile");
        QTest::newRow("stored") << false << false;
        QTest::newRow("typed on while on its way") << false << true;
        QTest::newRow("refused") << true << false;
    }

    // The quick note's button returns while the database is busy; the text stays in the field
    // until the database has the note, and what was typed meanwhile stays after. A refused note
    // keeps the text.
    void quickNoteWaitsOnTheQueueNotThePanel()
    {
        QFETCH(bool, refused);
        QFETCH(bool, typedMeanwhile);
        ScratchpadRig rig;
        auto view = rig.view();
        auto *quick = view->findChild<QPlainTextEdit *>(QStringLiteral("notes.scratchpad.quick"));
        auto *save = view->findChild<QPushButton *>(QStringLiteral("notes.scratchpad.save"));
        quick->setPlainText(QStringLiteral("Buy milk"));
        // Refusing inserts is enough, as a quick note is a new row. The trigger is set before the
        // hold, through a connection of its own.
        if (refused)
            QVERIFY(RawDb(NotesFixture::path())
                        .exec("CREATE TRIGGER refuse BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'no'); END;"));

        auto hold = std::make_unique<murmela::test::QueueHold>();
        // Both presses and the later typing happen while the first save is still waiting. One note
        // at the end shows that the second press was ignored.
        QVERIFY(hold->returnsWithoutWaiting([&] {
            save->click();
            // A second press sends nothing more.
            save->click();
            if (typedMeanwhile)
                quick->setPlainText(QStringLiteral("Buy milk and eggs"));
        }));
        QVERIFY(view->notes().isEmpty());
        // The field must not be cleared at the press, because until the database answers this may
        // be the only copy of the text.
        QVERIFY(!view->quickText().isEmpty());
        hold->release();
        hold.reset();
        murmela::test::settleNotesGate();

        if (refused) {
            // The trigger is removed again before the row ends, so it cannot affect inserts that
            // follow.
            QVERIFY(RawDb(NotesFixture::path()).exec("DROP TRIGGER refuse;"));
            QVERIFY(view->notes().isEmpty());
            QCOMPARE(view->quickText(), QStringLiteral("Buy milk"));
            return;
        }
        QCOMPARE(view->notes().size(), 1);
        // The stored body is the text at the moment of the press. "Buy milk and eggs", typed
        // afterwards, stays in the field and is not part of the note; without further typing the
        // field is emptied.
        QCOMPARE(view->notes().first().body, QStringLiteral("Buy milk"));
        QCOMPARE(view->previewNoteID(), std::optional(view->notes().first().id));
        QCOMPARE(view->quickText(), typedMeanwhile ? QStringLiteral("Buy milk and eggs") : QString());
    }

    // A change elsewhere is read while the database is busy without the panel waiting; the list
    // shows it once the database answers.
    void aChangeElsewhereIsReadOnTheQueue()
    {
        ScratchpadRig rig;
        auto view = rig.view();
        QVERIFY(view->notes().isEmpty());
        const NoteItem fresh = rig.create(QStringLiteral("Fresh"));
        murmela::test::QueueHold hold;
        QVERIFY(hold.returnsWithoutWaiting([&] {
            // The notification carries the note's id under "object". Handling it may only start a
            // read: the list is still empty right after, and filled once the queue has answered.
            NotificationCenter::shared().post(
                QStringLiteral("murmela.notesDidChange"), {{QStringLiteral("object"), fresh.id}});
        }));
        QVERIFY(view->notes().isEmpty());
        hold.release();
        murmela::test::settleNotesGate();
        QCOMPARE(view->notes().size(), 1);
        QCOMPARE(view->notes().first().id, fresh.id);
    }

    // Twenty notes: twelve listed, pinned first; a change elsewhere refreshes the list.
    void recentListIsTheNewestTwelve()
    {
        ScratchpadRig rig;
        QList<NoteItem> pinned;
        for (int i = 0; i < 20; ++i) {
            // The first two notes are the pinned ones. Being the oldest of twenty, they would miss
            // the newest twelve if pinning did not put them in front.
            NoteItem note = rig.create(QStringLiteral("Note %1").arg(i), i < 2);
            if (i < 2)
                pinned.append(note);
        }
        auto view = rig.view();
        QCOMPARE(view->notes().size(), NotesScratchpadView::kRecentLimit);
        QVERIFY(view->notes().at(0).pinned);
        QVERIFY(view->notes().at(1).pinned);
        QVERIFY(!view->notes().at(2).pinned);
        // With nothing selected by the user, the preview takes the first note of the list.
        QCOMPARE(view->previewNoteID(), std::optional<QString>(view->notes().first().id));
        QCOMPARE(view->findChild<QListWidget *>(QStringLiteral("notes.scratchpad.recent"))->count(), 12);

        const NoteItem fresh = rig.create(QStringLiteral("Fresh"));
        NotificationCenter::shared().post(
            QStringLiteral("murmela.notesDidChange"), {{QStringLiteral("object"), fresh.id}});
        // Read on the database's queue.
        murmela::test::settleNotesGate();
        // The new note lands at index 2, the first place after the two pinned ones.
        QCOMPARE(view->notes().at(2).id, fresh.id);
    }

    // A click on a row previews that note; the preview's button opens it in the notes window.
    void recentRowOpensThePreview()
    {
        ScratchpadRig rig;
        const NoteItem older = rig.create(QStringLiteral("Older"));
        rig.create(QStringLiteral("Newer"));
        auto view = rig.view();
        auto *list = view->findChild<QListWidget *>(QStringLiteral("notes.scratchpad.recent"));
        view->setTab(ScratchpadTab::recent);
        // Newest first, so index 1 is the older note. It is not the one previewed by default,
        // which makes the click's effect visible.
        QListWidgetItem *row = list->item(1);
        QCOMPARE(row->data(Qt::UserRole).toString(), older.id);
        // The signal is emitted directly, so the test needs no row geometry or mouse position.
        Q_EMIT list->itemClicked(row);
        QCOMPARE(view->tab(), ScratchpadTab::preview);
        QCOMPARE(view->previewNote()->id, older.id);
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("notes.scratchpad.previewTitle"))->text(),
            QStringLiteral("Older"));
        view->findChild<QPushButton *>(QStringLiteral("notes.scratchpad.openNote"))->click();
        QCOMPARE(rig.opened, QStringList {older.id});
        view->findChild<QPushButton *>(QStringLiteral("notes.scratchpad.record"))->click();
        QCOMPARE(rig.captures, 1);
    }

    // A title with markup in it previews as the text it is.
    void aPreviewTitleIsShownAsPlainText()
    {
        ScratchpadRig rig;
        const QString title = QStringLiteral("<!-- draft --> <i>Plan</i>");
        rig.create(title);
        auto view = rig.view();
        auto *list = view->findChild<QListWidget *>(QStringLiteral("notes.scratchpad.recent"));
        view->setTab(ScratchpadTab::recent);
        Q_EMIT list->itemClicked(list->item(0));
        // The exact comparison asks for one label showing the title, and that one in plain text.
        // The title holds both a comment and a tag, which rich text would swallow or interpret.
        QCOMPARE(test::labelFormatsShowing(view.get(), title), QList<Qt::TextFormat>({Qt::PlainText}));
    }

    // The panel opens while the database is busy, and lists the notes once the read has landed.
    void theFirstOpenDoesNotWaitForTheDatabase()
    {
        ScratchpadRig rig;
        const NoteItem stored = rig.create(QStringLiteral("Plan"));
        std::unique_ptr<NotesScratchpadView> view;
        murmela::test::QueueHold hold;
        // Opened unsettled under the hold: constructing and showing the panel must not wait for
        // the read.
        QVERIFY(hold.returnsWithoutWaiting([&] { view = rig.view(false); }));
        QVERIFY(view->notes().isEmpty());
        hold.release();
        murmela::test::settleNotesGate();
        QCOMPARE(view->notes().size(), 1);
        QCOMPARE(view->notes().first().id, stored.id);
        // The preview picks up its default note when the read lands, although there was none to
        // choose when the panel opened.
        QCOMPARE(view->previewNoteID(), std::optional(stored.id));
    }

    // No notes: an empty list and the preview's empty state.
    void emptyStore()
    {
        ScratchpadRig rig;
        auto view = rig.view();
        QVERIFY(view->notes().isEmpty());
        QVERIFY(!view->previewNote());
        auto *empty = view->findChild<QLabel *>(QStringLiteral("notes.scratchpad.previewEmpty"));
        // The tab has to be switched first, since isVisible is false for a widget on a page that
        // is not current.
        view->setTab(ScratchpadTab::preview);
        QVERIFY(empty->isVisible());
    }
};

MURMELA_TEST_MAIN(TestNotesScratchpadView)
#include "tst_notesscratchpadview.moc"
