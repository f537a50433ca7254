/*
 * Drives a note editor's menu commands through real clicks, keystrokes and action triggers, and
 * checks the editor, the draft and the store after each. CommandsRig ties it together: the editor
 * loads from and saves into one in-memory map, and the fake summary and history services change
 * that same map, so a test can compare what is shown with what is stored. Promises act as gates
 * that hold a summary or an event creation open while the test looks at the state in between. A
 * test sets gates, revisions or the failure flag after building the rig but before triggering the
 * command that reads them.
 */
#include <QtTest>

#include <QAction>
#include <QFuture>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <QCoro/QCoroFuture>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/store/NotesDraftController.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "support/FakeNotesFileDialogs.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

const QString kCommandsNoteID = u"n1"_qs;

// The blocks are derived from the same body and checklist, so the note starts with its two forms
// of content in agreement.
NoteItem commandNote(const QString &title, const QString &body)
{
    NoteItem item;
    item.id = kCommandsNoteID;
    item.folderID = u"inbox"_qs;
    item.title = title;
    item.body = body;
    item.blocksJSON = NotesBlocksCodec::storedBlocksJSON(item.body, item.checklist, u"[]"_qs);
    return item;
}

// Writes the summary into the stored note the way the summary service does, after the gate opens
// when the test set one; throws instead when asked to.
QCoro::Task<void> summarizeStored(
    QHash<QString, NoteItem> *live, QString noteID, QFuture<void> gate, bool gated, bool fails, QStringList *seen)
{
    // Recorded before any wait, so a test can tell which text the summary started from even while
    // the gate is still closed.
    seen->append(live->value(noteID).body);
    if (gated)
        co_await gate;
    // Thrown after the gate and before the write, so a failing summary still passes through the
    // busy state but leaves the stored note untouched.
    if (fails)
        throw std::runtime_error("no summary");
    // Read again after the wait, because a save may have replaced the entry in the meantime; a
    // copy taken before the gate would undo that save.
    NoteItem stored = live->value(noteID);
    stored.body = u"Summary\n\n"_qs + stored.body;
    live->insert(noteID, stored);
}

// An empty list is still a finished answer, which lets the event sheet complete its loading step
// without any calendar.
QCoro::Task<QList<SystemCalendarInfo>> noCalendars()
{
    co_return QList<SystemCalendarInfo>();
}

// The event is made once the gate opens.
QCoro::Task<QString> createEventAfter(QFuture<void> gate)
{
    co_await gate;
    co_return u"E1"_qs;
}

// An editor over an in-memory store with the real autosave delay, its services all fakes.
struct CommandsRig
{
    // The note goes into the map before the editor exists, so a load finds it from the first
    // moment. The callbacks capture this rig and read its fields when called, which is why tests
    // may still change gate, revisions or summaryFails after construction.
    explicit CommandsRig(const NoteItem &start, bool isTrash = false)
        : drafts(NotesDraftController::kAutosaveDelay, registry)
    {
        live.insert(start.id, start);
        NoteEditorView::Callbacks callbacks;
        // Each save is both logged, for counting, and written to the map, so the summary and the
        // history work on what the editor last saved.
        callbacks.onSave = [this](const NoteItem &saved) {
            saves.append(saved);
            live.insert(saved.id, saved);
            return true;
        };
        callbacks.onShareToTeam = [this] { ++shares; };
        NoteEditorView::Inputs inputs;
        NoteFolder inbox;
        inbox.id = u"inbox"_qs;
        inbox.name = u"Inbox"_qs;
        inputs.folders = {inbox};
        inputs.isTrash = isTrash;
        NoteEditorView::Services services;
        services.loadNote = [this](const QString &id) -> std::optional<NoteItem> {
            if (!live.contains(id))
                return std::nullopt;
            return live.value(id);
        };
        services.fileDialogs = &dialogs;
        services.summarizeNote = [this](QString noteID) {
            // Decided when the command runs. Without a gate an empty future is passed along, and
            // the false flag keeps the coroutine from awaiting it.
            const bool gated = gate != nullptr;
            return summarizeStored(
                &live, std::move(noteID), gated ? gate->future() : QFuture<void>(), gated, summaryFails, &summarized);
        };
        services.eventWriter.writableCalendars = [] { return noCalendars(); };
        services.eventWriter.createConfirmed
            = [this](NotesEventCreateDraft) { return createEventAfter(eventGate.future()); };
        services.versionHistory.list = [this](const QString &, int) { return revisions; };
        // Stands in for the store's restore: only title, body and blocks come from the revision,
        // while the id and folder of the live note stay. An unknown revision id yields nothing and
        // leaves the map alone.
        services.versionHistory.restore = [this](const QString &revisionID) -> std::optional<NoteItem> {
            for (const NotesVersionHistory::Revision &revision : std::as_const(revisions)) {
                if (revision.id != revisionID)
                    continue;
                NoteItem restored = live.value(kCommandsNoteID);
                restored.title = revision.title;
                restored.body = revision.body;
                restored.blocksJSON = revision.blocksJSON;
                live.insert(kCommandsNoteID, restored);
                return restored;
            }
            return std::nullopt;
        };
        // Built last, once the callbacks and services are filled in, then shown and given a round
        // of events so that focus and key presses have a visible window to act on.
        editor = std::make_unique<NoteEditorView>(start, inputs, callbacks, drafts, services);
        editor->resize(700, 600);
        editor->show();
        QApplication::processEvents();
    }

    // Finds a menu action by its object name. The result is null for a name the menu lacks, and
    // the tests use it without checking, so a key must match exactly.
    QAction *item(const QString &key) const { return editor->moreMenu()->findChild<QAction *>(key); }
    QPlainTextEdit *body() const { return editor->findChild<QPlainTextEdit *>(u"notes.editor.body"_qs); }

    // Declaration order matters from here on: drafts is constructed with registry, and editor
    // comes last so that it is destroyed first, while the fields its callbacks reach through this
    // rig still exist.
    DirtyStateRegistry registry;
    NotesDraftController drafts;
    QHash<QString, NoteItem> live;
    QList<NoteItem> saves;
    int shares = 0;
    test::FakeNotesFileDialogs dialogs;
    // Null means the summary runs straight through; a test that wants to see the busy state sets
    // and starts a promise here first.
    std::shared_ptr<QPromise<void>> gate;
    bool summaryFails = false;
    QStringList summarized;
    QList<NotesVersionHistory::Revision> revisions;
    QPromise<void> eventGate;
    std::unique_ptr<NoteEditorView> editor;
};

} // namespace

class TestNoteEditorCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The language is shared by the whole process, so it is fixed once, before the first rig
    // builds its labels.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void moreMenuItemsFollowTheNote_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("enabled");
        // Title and body both empty is the case that disables the commands needing content. A
        // single space already counts, so the text is not trimmed before the check.
        QTest::newRow("empty") << QString() << QString() << false;
        QTest::newRow("one space in the title") << u" "_qs << QString() << true;
        QTest::newRow("a body only") << QString() << u"x"_qs << true;
    }

    void moreMenuItemsFollowTheNote()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(bool, enabled);
        CommandsRig rig(commandNote(title, body));
        QVERIFY(rig.editor->moreButton()->isVisibleTo(rig.editor.get()));
        QStringList keys;
        // Separators are written as a dash, so one list comparison covers the order of the entries
        // as well as the place of the divider between the two groups.
        for (const QAction *action : rig.editor->moreMenu()->actions())
            keys.append(action->isSeparator() ? u"-"_qs : action->objectName());
        QCOMPARE(keys,
            (QStringList {u"notes.shareToTeam"_qs, u"notes.exportNote"_qs, u"notes.versionHistory.button"_qs,
                u"notes.summarize"_qs, u"notes.findReplace"_qs, u"notes.eventCreate.action"_qs, u"notes.focusMode"_qs,
                u"-"_qs, u"notes.slash.h1"_qs, u"notes.slash.h2"_qs, u"notes.slash.h3"_qs, u"notes.slash.bullet"_qs,
                u"notes.slash.numbered"_qs, u"notes.slash.checklist"_qs, u"notes.slash.quote"_qs,
                u"notes.slash.divider"_qs}));
        // These three depend on the note having content; the loop below checks that the block
        // commands and focus mode stay enabled even for the empty note.
        for (const QString &key : {u"notes.shareToTeam"_qs, u"notes.exportNote"_qs, u"notes.summarize"_qs})
            QCOMPARE(rig.item(key)->isEnabled(), enabled);
        for (const QAction *action : rig.editor->moreMenu()->actions()) {
            if (action->objectName().startsWith(u"notes.slash.") || action->objectName() == u"notes.focusMode")
                QVERIFY(action->isEnabled());
        }
        // Typing one space is enough.
        rig.body()->setFocus();
        QTest::keyClicks(rig.body(), u" "_qs);
        QVERIFY(rig.item(u"notes.exportNote"_qs)->isEnabled());
        rig.item(u"notes.shareToTeam"_qs)->trigger();
        QCOMPARE(rig.shares, 1);
        // The count is compared right after the trigger with no waiting, so the notification has
        // to arrive within the trigger call itself.
        int focusPosts = 0;
        QObject observer;
        NotificationCenter::shared().observe(
            u"murmela.notes.command.focusMode"_qs, &observer, [&focusPosts](const QVariantMap &) { ++focusPosts; });
        rig.item(u"notes.focusMode"_qs)->trigger();
        QCOMPARE(focusPosts, 1);
    }

    void moreMenuIsAbsentInTheTrash()
    {
        CommandsRig rig(commandNote(u"Plan"_qs, u"Body"_qs), true);
        QVERIFY(!rig.editor->moreButton()->isVisibleTo(rig.editor.get()));
    }

    void blocksGoAtTheEnd_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("result");
        // A line break is put in front only when there is text before the block: an empty body
        // gives "---\n", while "abc" gives "abc\n---\n". The checklist row ends right after its
        // marker, with no closing line break.
        QTest::newRow("divider on an empty body") << QString() << u"notes.slash.divider"_qs << u"---\n"_qs;
        QTest::newRow("divider after text") << u"abc"_qs << u"notes.slash.divider"_qs << u"abc\n---\n"_qs;
        QTest::newRow("checklist after a word") << u"word"_qs << u"notes.slash.checklist"_qs << u"word\n- [ ] "_qs;
    }

    void blocksGoAtTheEnd()
    {
        QFETCH(QString, body);
        QFETCH(QString, key);
        QFETCH(QString, result);
        CommandsRig rig(commandNote(u"Plan"_qs, body));
        // Wherever the cursor is.
        rig.body()->moveCursor(QTextCursor::Start);
        rig.item(key)->trigger();
        // The text field, the editor's note and the draft must agree as soon as the trigger
        // returns; a lag in one of them would let a later save write the older body.
        QCOMPARE(rig.body()->toPlainText(), result);
        QCOMPARE(rig.editor->note().body, result);
        QCOMPARE(rig.drafts.draft()->body, result);
    }

    void exportsTheWorkingCopy_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName");
        // The slash and the colon each become a dash, so "a/b:c" suggests "a-b-c.md"; an empty
        // title falls back to "note.md".
        QTest::newRow("separators") << u"a/b:c"_qs << u"a-b-c.md"_qs;
        QTest::newRow("untitled") << QString() << u"note.md"_qs;
    }

    void exportsTheWorkingCopy()
    {
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        QTemporaryDir folder;
        CommandsRig rig(commandNote(title, u"Body"_qs));
        // The path the fake dialog answers with. The suggested name is checked separately, from
        // the recorded request.
        rig.dialogs.savePath = folder.filePath(u"out.md"_qs);
        rig.body()->setFocus();
        rig.body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(rig.body(), u" typed now"_qs);
        // Not saved yet: the autosave still waits.
        QVERIFY(rig.drafts.isAutosavePending());
        QVERIFY(rig.saves.isEmpty());
        rig.item(u"notes.exportNote"_qs)->trigger();
        QCOMPARE(rig.dialogs.saveRequests.size(), 1);
        QCOMPARE(rig.dialogs.saveRequests.first().first, fileName);
        QFile written(*rig.dialogs.savePath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(written.readAll());
        // The typed words can only come from the working copy, since nothing has been saved.
        // "Inbox" is the folder's display name taken from the inputs; the note itself holds just
        // the lowercase id, which this case-sensitive search would not match.
        QVERIFY(text.contains(u"Body typed now"_qs));
        QVERIFY(text.contains(u"Inbox"_qs));
    }

    void summarisingSavesFirstAndAlwaysEnds_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("summary written") << false;
        QTest::newRow("summary failed") << true;
    }

    void summarisingSavesFirstAndAlwaysEnds()
    {
        QFETCH(bool, fails);
        CommandsRig rig(commandNote(u"Plan"_qs, u"Body"_qs));
        rig.summaryFails = fails;
        // Started but not finished, so the summary stays suspended and the busy label and disabled
        // action can be checked without a race.
        rig.gate = std::make_shared<QPromise<void>>();
        rig.gate->start();
        rig.body()->setFocus();
        rig.body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(rig.body(), u" more"_qs);
        rig.item(u"notes.summarize"_qs)->trigger();
        // The keystrokes reached the stored note before the summary read it.
        QTRY_COMPARE(rig.summarized, QStringList {u"Body more"_qs});
        QVERIFY(rig.editor->summarizing());
        QAction *summarize = rig.item(u"notes.summarize"_qs);
        QVERIFY(!summarize->isEnabled());
        QCOMPARE(summarize->text(), AppLanguageStore::shared().t(u"notes.summarizing"));
        rig.gate->finish();
        QTRY_VERIFY(!rig.editor->summarizing());
        QVERIFY(summarize->isEnabled());
        QCOMPARE(summarize->text(), AppLanguageStore::shared().t(u"notes.summarize"));
        // On failure the typed text stays as it was; on success the summary stands above it. Both
        // rows must leave the busy state and enable the action again.
        const QString shown = fails ? u"Body more"_qs : u"Summary\n\nBody more"_qs;
        QCOMPARE(rig.editor->note().body, shown);
        QCOMPARE(rig.body()->toPlainText(), shown);
        // The stored note is the baseline: nothing to write back over the summary.
        QVERIFY(!rig.drafts.isAutosavePending());
    }

    // Covers typing while the summary is being written. If the autosave has not run when the gate
    // opens, the fake stores "Summary\n\nBody" while the editor holds "Body later", and the editor
    // has to join them into "Summary\n\nBody later" without losing either side.
    void keystrokesDuringTheSummaryStay()
    {
        CommandsRig rig(commandNote(u"Plan"_qs, u"Body"_qs));
        rig.gate = std::make_shared<QPromise<void>>();
        rig.gate->start();
        rig.item(u"notes.summarize"_qs)->trigger();
        QTRY_COMPARE(rig.summarized, QStringList {u"Body"_qs});
        rig.body()->setFocus();
        rig.body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(rig.body(), u" later"_qs);
        rig.gate->finish();
        QTRY_VERIFY(!rig.editor->summarizing());
        QCOMPARE(rig.editor->note().body, u"Summary\n\nBody later"_qs);
        QCOMPARE(rig.body()->toPlainText(), u"Summary\n\nBody later"_qs);
        // The store is polled because the joined text reaches it through a later save, after the
        // editor already shows it.
        QTRY_COMPARE(rig.live.value(kCommandsNoteID).body, u"Summary\n\nBody later"_qs);
    }

    void restoredRevisionReplacesTheCanvasAndSaves()
    {
        CommandsRig rig(commandNote(u"Plan"_qs, u"Now"_qs));
        NotesBlocksCodec::CanvasItem sticky;
        sticky.id = u"s1"_qs;
        sticky.kind = u"sticky"_qs;
        sticky.text = u"Earlier idea"_qs;
        sticky.w = 120;
        sticky.h = 80;
        // The revision differs from the live note in body and in blocks, so the restore has to
        // replace both the text and the canvas. The live canvas starts empty, which makes the
        // single sticky proof of the restore.
        rig.revisions = {{u"r1"_qs, kCommandsNoteID, u"Plan"_qs, u"Before"_qs, {},
            NotesBlocksCodec::upsertCanvas(u"[]"_qs, {sticky}), QDateTime::currentDateTimeUtc()}};
        rig.editor->setBodyMode(NoteBodyEditorMode::canvas);
        QVERIFY(rig.editor->canvasItems().isEmpty());
        rig.item(u"notes.versionHistory.button"_qs)->trigger();
        QVERIFY(rig.editor->showVersionHistory());
        NotesVersionHistorySheet *sheet = rig.editor->versionHistorySheet();
        QVERIFY(sheet);
        // The test never picks a row: the sheet selects the revision by itself, and the restore
        // button acts on that selection.
        QTRY_COMPARE(sheet->selectedID(), u"r1"_qs);
        // Counted just before the click, so a save made while opening the history does not distort
        // the check for exactly one more.
        const qsizetype savesBefore = rig.saves.size();
        QTest::mouseClick(sheet->findChild<QPushButton *>(u"notes.versionHistory.restore"_qs), Qt::LeftButton);
        QCOMPARE(rig.editor->canvasItems().size(), 1);
        QCOMPARE(rig.editor->canvasItems().first().text, u"Earlier idea"_qs);
        QCOMPARE(rig.editor->note().body, u"Before"_qs);
        // The text field has to follow as well, even though the editor is in canvas mode;
        // otherwise switching back would bring up "Now" again.
        QCOMPARE(rig.body()->toPlainText(), u"Before"_qs);
        QCOMPARE(rig.saves.size(), savesBefore + 1);
        QCOMPARE(rig.saves.last().body, u"Before"_qs);
        QTRY_VERIFY(!rig.editor->showVersionHistory());
    }

    // Restoring records the stored note first: what was typed a moment ago has to be there.
    void typedTextIsStoredBeforeTheHistoryOpens()
    {
        CommandsRig rig(commandNote(u"Plan"_qs, u"Now"_qs));
        rig.body()->setFocus();
        rig.body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(rig.body(), u" typed"_qs);
        // Shows that the typing alone has not been stored, so the change seen below must come from
        // opening the history.
        QCOMPARE(rig.live.value(kCommandsNoteID).body, u"Now"_qs);
        rig.item(u"notes.versionHistory.button"_qs)->trigger();
        QVERIFY(rig.editor->showVersionHistory());
        // Checked without waiting: the pending draft is written before the trigger returns, not by
        // the autosave timer.
        QCOMPARE(rig.live.value(kCommandsNoteID).body, u"Now typed"_qs);
        QVERIFY(!rig.drafts.isAutosavePending());
    }

    void inspectorEditsBuildOnTheReplacedBody_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("body");
        // The link goes on a new line after the replaced text. An inspector still holding the
        // earlier body would produce "Now\n[[]]" and wipe out the summary or the restored text.
        QTest::newRow("after the summary") << false << u"Summary\n\nNow\n[[]]"_qs;
        QTest::newRow("after a restore") << true << u"Before\n[[]]"_qs;
    }

    void inspectorEditsBuildOnTheReplacedBody()
    {
        QFETCH(bool, restore);
        QFETCH(QString, body);
        CommandsRig rig(commandNote(u"Plan"_qs, u"Now"_qs));
        if (restore) {
            rig.revisions = {
                {u"r1"_qs, kCommandsNoteID, u"Plan"_qs, u"Before"_qs, {}, u"[]"_qs, QDateTime::currentDateTimeUtc()}};
            rig.item(u"notes.versionHistory.button"_qs)->trigger();
            NotesVersionHistorySheet *sheet = rig.editor->versionHistorySheet();
            QVERIFY(sheet);
            QTRY_COMPARE(sheet->selectedID(), u"r1"_qs);
            QTest::mouseClick(sheet->findChild<QPushButton *>(u"notes.versionHistory.restore"_qs), Qt::LeftButton);
        } else {
            // No gate is set in this test, so the summary runs to its end without being held.
            rig.item(u"notes.summarize"_qs)->trigger();
            QTRY_VERIFY(!rig.editor->summarizing());
        }
        rig.editor->inspector()->insertLink();
        QCOMPARE(rig.editor->note().body, body);
        QCOMPARE(rig.body()->toPlainText(), body);
    }

    void eventSheetTakesTheBodysStart()
    {
        // Longer than both limits on purpose: of 300 characters the snippet keeps the first 280,
        // and the title, being empty in the note, is filled with the first 80.
        const QString body = QString(300, QLatin1Char('b'));
        CommandsRig rig(commandNote(QString(), body));
        rig.item(u"notes.eventCreate.action"_qs)->trigger();
        QVERIFY(rig.editor->showEventCreate());
        NotesEventCreateSheet *sheet = rig.editor->eventCreateSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->draft().bodySnippet, body.left(280));
        QCOMPARE(sheet->draft().title, body.left(80));
        QTest::mouseClick(sheet->findChild<QPushButton *>(u"notes.eventCreate.dismiss"_qs), Qt::LeftButton);
        QTRY_VERIFY(!rig.editor->showEventCreate());
    }

    // The sheet still reports an event made after its editor went; nothing leads back to that editor.
    void anEventMadeAfterTheEditorWentIsHarmless()
    {
        CommandsRig rig(commandNote(u"Plan"_qs, u"Body"_qs));
        rig.eventGate.start();
        rig.item(u"notes.eventCreate.action"_qs)->trigger();
        NotesEventCreateSheet *sheet = rig.editor->eventCreateSheet();
        QVERIFY(sheet);
        // Confirming is held back until the calendar list, empty here, has been answered.
        QTRY_VERIFY(sheet->calendarsLoaded());
        QTest::mouseClick(sheet->findChild<QPushButton *>(u"notes.eventCreate.confirm"_qs), Qt::LeftButton);
        QTRY_VERIFY(sheet->isBusy());
        // The creation is still suspended on the gate at this point, so its continuation runs with
        // the editor already gone. The sheet pointer is not used after this line.
        rig.editor.reset();
        rig.eventGate.finish();
        // Delivers the queued continuation and whatever it posts in turn. There is nothing to
        // compare afterwards; the test passes by getting through this without a crash.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

// The test class is declared in a .cpp, so the generated moc code has to be included below for its
// slots to be found and linked.
MURMELA_TEST_MAIN(TestNoteEditorCommands)
#include "tst_noteeditorcommands.moc"
