/*
 * Drives a real NoteEditorView against a store kept in memory and checks what it shows, drafts and
 * saves. An EditorRig opens the editor with callbacks into a FakeStore and with a draft
 * controller. An edit goes from a widget into the editor's note and its draft, then to the store's
 * save, either at once or after the autosave delay. The store announces the save, and the editor
 * loads the note again. Tests play the outside world by changing the store's rows themselves and
 * then posting the change notice. An editor has to be told to leave before it is destroyed, or its
 * last words stay unsaved.
 */
#include <QtTest>

#include <QAccessible>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "base/NotificationCenter.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/navigation/DirtyStateRegistry.h"
#include "notes/records/NotesBlocksCodec.h"
#include "notes/store/NotesDraftController.h"
#include "notes/ui/editor/NoteEditorView.h"
#include "notes/ui/editor/NoteInspectorView.h"
#include "notes/ui/editor/NotesCanvasView.h"
#include "support/TestMain.h"

using namespace murmela;

Q_DECLARE_METATYPE(murmela::NoteBodyEditorMode)

namespace {

const QString kEditorNoteID = QStringLiteral("n1");
const QString kEditorNotesDidChange = QStringLiteral("murmela.notesDidChange");

// The blocks are derived from the same body and checklist, so the three fields agree from the
// start and a save of an untouched note brings no change of its own. A test that alters the
// checklist afterwards has to derive the blocks again.
NoteItem editorNote(const QString &body = QStringLiteral("Body"))
{
    NoteItem item;
    item.id = kEditorNoteID;
    item.folderID = QStringLiteral("inbox");
    item.title = QStringLiteral("Title");
    item.body = body;
    item.checklist = {{QStringLiteral("c1"), QStringLiteral("Milk"), false, std::nullopt}};
    item.blocksJSON = NotesBlocksCodec::storedBlocksJSON(item.body, item.checklist, QStringLiteral("[]"));
    return item;
}

// Listeners run before this returns: tests read the editor's reloaded state on the very next line,
// without going through the event loop.
void post(const QString &noteID)
{
    NotificationCenter::shared().post(kEditorNotesDidChange, {{QStringLiteral("object"), noteID}});
}

// The notes store as the editor sees it: live notes and a trash, writing as the database does
// (the row replaced whole) and announcing each save.
struct FakeStore
{
    // The item is recorded before the announcement, because the editor reacts to that while this
    // call is still running. A save also takes the note out of the trash and puts it among the
    // live ones, so one wrongly sent for a deleted note would show as a note come back to life.
    bool save(const NoteItem &item)
    {
        saves.append(item);
        NoteItem stored = item;
        stored.blocksJSON = NotesBlocksCodec::storedBlocksJSON(item.body, item.checklist, item.blocksJSON);
        trash.remove(item.id);
        live.insert(item.id, stored);
        post(item.id);
        return true;
    }
    // The id has to be live: taking an absent one yields an empty note, which would then land in
    // the trash. The notice goes out after the move, so that an editor asking for the note finds
    // it gone.
    void moveToTrash(const QString &id)
    {
        trash.insert(id, live.take(id));
        post(id);
    }

    QHash<QString, NoteItem> live;
    QHash<QString, NoteItem> trash;
    // The items exactly as the editor handed them over, before the store derives their blocks
    // again. Most tests only compare the size, to tell how many saves an action caused.
    QList<NoteItem> saves;
    QStringList moves;
    QStringList addedTags;
    int restores = 0;
};

// An editor over a fake store and a draft controller of its own with the real delay.
struct EditorRig
{
    // The note is put in the store before the editor opens, since the editor can load it by id
    // from then on. The lambdas made in open() capture this rig, so it has to stay where it was
    // built.
    explicit EditorRig(const NoteItem &start = editorNote(), bool isTrash = false)
        : drafts(NotesDraftController::kAutosaveDelay, registry)
    {
        if (isTrash)
            store.trash.insert(start.id, start);
        else
            store.live.insert(start.id, start);
        open(start, isTrash);
    }

    // Can be called again after the editor is gone, with the same drafts and store, which is how
    // tests go on to a next editor. The store is not touched: the caller passes the note to show
    // and sees to it that the store has its row.
    void open(const NoteItem &item, bool isTrash = false)
    {
        NoteEditorView::Callbacks callbacks;
        callbacks.onSave = [this](const NoteItem &saved) { return store.save(saved); };
        callbacks.onMoveFolder = [this](const QString &folderID) { store.moves.append(folderID); };
        callbacks.onAddTag = [this](const QString &slug) { store.addedTags.append(slug); };
        callbacks.onRestore = [this] { ++store.restores; };
        NoteEditorView::Inputs inputs;
        inputs.folders = {{QStringLiteral("inbox"), std::nullopt, QStringLiteral("Inbox"), {}, 0, false, {}},
            {QStringLiteral("work"), std::nullopt, QStringLiteral("Work"), {}, 0, false, {}}};
        inputs.isTrash = isTrash;
        NoteEditorView::Services services;
        // Answers for live notes only. A note in the trash gives nullopt, and that is how an open
        // editor can learn that its note was deleted.
        services.loadNote = [this](const QString &id) -> std::optional<NoteItem> {
            if (!store.live.contains(id))
                return std::nullopt;
            return store.live.value(id);
        };
        editor = std::make_unique<NoteEditorView>(item, inputs, callbacks, drafts, services);
        editor->resize(700, 600);
        editor->show();
        // Lets the events of showing the window run, so that tests find widgets laid out and ready
        // for focus and clicks.
        QApplication::processEvents();
    }

    // Gives null when no child has that type and name, so a widget that was renamed makes the
    // tests crash at its first use instead of failing a comparison.
    template <typename T> T *child(const QString &name) const { return editor->findChild<T *>(name); }
    QPlainTextEdit *body() const { return child<QPlainTextEdit>(QStringLiteral("notes.editor.body")); }
    // A text field just filled has its cursor at the start, so without the move "!" would give
    // "!Body" and not "Body!". The keys go in one at a time, each as an edit of its own.
    void typeAtEnd(const QString &text) const
    {
        body()->setFocus();
        body()->moveCursor(QTextCursor::End);
        QTest::keyClicks(body(), text);
    }
    // Looks among the live notes first and then in the trash; a note in neither comes back empty.
    NoteItem stored() const { return store.live.value(kEditorNoteID, store.trash.value(kEditorNoteID)); }
    // The window lets the editor go, as on its close or a switch of notes: its step, then it goes.
    void close()
    {
        // leave() comes first because it is what saves a waiting draft. Destroying the editor
        // alone writes nothing.
        editor->leave();
        editor.reset();
    }

    // The order of these members matters: the drafts are built on the registry, and members are
    // destroyed in reverse, so the editor goes before the store, drafts and registry that it uses.
    DirtyStateRegistry registry;
    NotesDraftController drafts;
    FakeStore store;
    std::unique_ptr<NoteEditorView> editor;
};

} // namespace

class TestNoteEditorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Texts compared with their translations then do not depend on the
    // language of the machine.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    void opensInTheEditModeWithEmptyFindFields()
    {
        EditorRig rig;
        QCOMPARE(rig.editor->bodyMode(), NoteBodyEditorMode::edit);
        QVERIFY(rig.editor->showInspector());
        QVERIFY(!rig.editor->showFindReplace());
        QCOMPARE(rig.editor->findQuery(), QString());
        QCOMPARE(rig.editor->replaceQuery(), QString());
        QCOMPARE(rig.child<QLineEdit>(u"notes.editor.title"_qs)->text(), u"Title"_qs);
        QCOMPARE(rig.body()->toPlainText(), u"Body"_qs);
        // Opening a note gives the drafts a baseline, the state that later edits are measured
        // against. Closing the editor takes it away again.
        QVERIFY(rig.drafts.baseline());
    }

    // An alias expands in either case when it ends the text and starts its line: "/h1" after
    // "Plan\n" becomes "# ". With a space behind it, or with letters right before the slash as in
    // "client/h1", it stays as typed.
    void expandsASlashCommandWhileTyping_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("body");
        QTest::newRow("at the end") << u"Plan\n"_qs << u"/h1"_qs << u"Plan\n# "_qs;
        QTest::newRow("in capitals") << u"Plan\n"_qs << u"/H1"_qs << u"Plan\n# "_qs;
        QTest::newRow("followed by a space") << u"Plan\n"_qs << u"/h1 "_qs << u"Plan\n/h1 "_qs;
        QTest::newRow("inside a path") << u"client"_qs << u"/h1"_qs << u"client/h1"_qs;
    }

    void expandsASlashCommandWhileTyping()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, body);
        EditorRig rig(editorNote(start));
        // As pasted: typed key by key, the alias expands before the space comes.
        rig.body()->moveCursor(QTextCursor::End);
        rig.body()->insertPlainText(typed);
        // The expansion has to reach the widget, the editor's note and the draft alike; if one
        // were left behind, the next save would store "/h1" or the screen would differ from the
        // store.
        QCOMPARE(rig.body()->toPlainText(), body);
        QCOMPARE(rig.editor->note().body, body);
        QCOMPARE(rig.drafts.draft()->body, body);
    }

    // Matches are taken from left to right, and the search goes on behind each match: in "aaa" the
    // first "aa" becomes "b" and the last "a" is left, giving "ba". "banana an" turns into "b",
    // two underscores, "a", a space and one more underscore. The "A" in "Aa a" is never touched.
    void replacesLiterallyAndCaseSensitively_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        QTest::newRow("case") << u"Aa a"_qs << u"a"_qs << u"b"_qs << u"Ab b"_qs;
        QTest::newRow("empty replacement deletes") << u"Aa a"_qs << u"a"_qs << QString() << u"A "_qs;
        QTest::newRow("no regular expressions") << u"a.c abc"_qs << u"."_qs << u"!"_qs << u"a!c abc"_qs;
        QTest::newRow("inside words too") << u"banana an"_qs << u"an"_qs << u"_"_qs << u"b__a _"_qs;
        QTest::newRow("no overlaps") << u"aaa"_qs << u"aa"_qs << u"b"_qs << u"ba"_qs;
    }

    void replacesLiterallyAndCaseSensitively()
    {
        QFETCH(QString, body);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        EditorRig rig(editorNote(body));
        rig.editor->openFindReplace();
        QVERIFY(rig.editor->showFindReplace());
        rig.editor->setFindQuery(find);
        rig.editor->setReplaceQuery(replacement);
        QTest::mouseClick(rig.child<QPushButton>(u"notes.findReplace.replaceButton"_qs), Qt::LeftButton);
        QCOMPARE(rig.editor->note().body, result);
        QCOMPARE(rig.body()->toPlainText(), result);
        QCOMPARE(rig.editor->note().title, u"Title"_qs);
        QCOMPARE(rig.drafts.draft()->body, result);
        // A replacement that ran closes the panel, yet the find text is still there when it opens
        // again.
        QVERIFY(!rig.editor->showFindReplace());
        rig.editor->openFindReplace();
        QCOMPARE(rig.editor->findQuery(), find);
    }

    // The panel opens here by the window's command rather than by a call. An empty text would
    // match at each position, so replacing has to stop before it touches the body; the panel stays
    // open, as nothing was done.
    void anEmptyFindTextChangesNothing()
    {
        EditorRig rig(editorNote(u"Aa a"_qs));
        NotificationCenter::shared().post(u"murmela.notes.command.findReplace"_qs);
        QVERIFY(rig.editor->showFindReplace());
        rig.editor->setReplaceQuery(u"b"_qs);
        rig.editor->replaceAll();
        QVERIFY(rig.editor->showFindReplace());
        QCOMPARE(rig.editor->note().body, u"Aa a"_qs);
    }

    void leavingTheCanvasSavesIt()
    {
        EditorRig rig;
        rig.editor->setBodyMode(NoteBodyEditorMode::canvas);
        // Entering the canvas writes nothing, while leaving it writes once, even with no item
        // added.
        QCOMPARE(rig.store.saves.size(), 0);
        rig.editor->setBodyMode(NoteBodyEditorMode::edit);
        QCOMPARE(rig.store.saves.size(), 1);

        rig.editor->setBodyMode(NoteBodyEditorMode::canvas);
        auto *canvas = rig.child<NotesCanvasView>(u"notes.canvas"_qs);
        canvas->addSticky();
        // Adding an item saves at once: one save from leaving the canvas before, one from the
        // sticky.
        QCOMPARE(rig.store.saves.size(), 2);
        // An image block written from elsewhere while the canvas is open.
        NoteItem outside = rig.store.live.value(kEditorNoteID);
        // The outside row has an empty canvas and a new image, so it disagrees with the open
        // canvas on one part and adds another.
        outside.blocksJSON
            = NotesBlocksCodec::appendImageBlock(NotesBlocksCodec::upsertCanvas(outside.blocksJSON, {}), u"img"_qs);
        rig.store.live.insert(kEditorNoteID, outside);
        post(kEditorNoteID);
        // The reload keeps the sticky, because the open canvas counts over the stored one. Leaving
        // it then saves both: the sticky from the editor and the image that came in meanwhile. A
        // save that wrote back the blocks from before the notice would lose the image.
        QCOMPARE(rig.editor->canvasItems().size(), 1);
        rig.editor->setBodyMode(NoteBodyEditorMode::preview);
        QCOMPARE(rig.store.saves.size(), 3);
        QCOMPARE(NotesBlocksCodec::canvasItems(rig.stored().blocksJSON).size(), 1);
        QCOMPARE(NotesBlocksCodec::imageAttachmentIDs(rig.stored().blocksJSON), QStringList {u"img"_qs});
        QVERIFY(!rig.drafts.isAutosavePending());
    }

    // With no body the text preview is hidden, and images and canvas stand in for it. The note
    // names images "a" and "b" but only "a" has a picture, so one label is expected, its picture
    // brought down from 300 to 240 in height.
    void previewsAnEmptyBodyByItsImagesAndCanvas()
    {
        NoteItem start = editorNote(QString());
        NotesBlocksCodec::CanvasItem item {u"s"_qs, u"sticky"_qs, 0, 0, 100, 100, u"x"_qs, std::nullopt};
        start.blocksJSON = NotesBlocksCodec::upsertCanvas(
            NotesBlocksCodec::appendImageBlock(NotesBlocksCodec::appendImageBlock(start.blocksJSON, u"a"_qs), u"b"_qs),
            {item});
        EditorRig rig(start);
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::red);
        rig.editor->setAttachmentImages({{u"a"_qs, picture}}, {u"a"_qs, u"b"_qs});
        rig.editor->setBodyMode(NoteBodyEditorMode::preview);
        QApplication::processEvents();
        QVERIFY(rig.child<QWidget>(u"notes.preview"_qs)->isHidden());
        QList<QLabel *> images = rig.editor->findChildren<QLabel *>(u"notes.editor.previewImage"_qs);
        // Those of earlier drawings are hidden until they are deleted.
        images.removeIf([](const QLabel *label) { return label->isHidden(); });
        QCOMPARE(images.size(), 1);
        QCOMPARE(images.first()->pixmap().height(), 240);
        QVERIFY(rig.child<QWidget>(u"notes.canvasPreview"_qs)->isVisible());
    }

    void closingWithinTheAutosaveDelaySaves()
    {
        EditorRig rig;
        rig.typeAtEnd(u"!"_qs);
        QVERIFY(rig.drafts.isAutosavePending());
        // The save count is checked before closing, so the stored "Body!" can only come from the
        // editor's leaving and not from the timer.
        QCOMPARE(rig.store.saves.size(), 0);
        rig.close();
        QCOMPARE(rig.stored().body, u"Body!"_qs);
        QVERIFY(!rig.drafts.baseline());
    }

    // Taken apart without its window's step, the editor saves nothing and leaves nothing that
    // calls back into it; the words wait for the note's next editor.
    void anEditorGoneWithoutLeavingSavesNothingAndLosesNothing()
    {
        EditorRig rig;
        rig.typeAtEnd(u"!"_qs);
        rig.editor.reset();
        QCOMPARE(rig.store.saves.size(), 0);
        QVERIFY(!rig.drafts.isAutosavePending());
        // flush() reports false since nobody is left to save through: the editor's destruction
        // withdrew its callback. The draft itself is kept, so the next editor shows "Body!"
        // although it is opened with the stored "Body".
        QVERIFY(!rig.drafts.flush());
        QCOMPARE(rig.store.saves.size(), 0);
        rig.open(editorNote());
        QCOMPARE(rig.body()->toPlainText(), u"Body!"_qs);
        rig.close();
        QCOMPARE(rig.stored().body, u"Body!"_qs);
        QVERIFY(rig.drafts.dirtyState().isClean());
    }

    void autosavesAfterTheDelay()
    {
        EditorRig rig;
        rig.child<QLineEdit>(u"notes.editor.title"_qs)->setFocus();
        QTest::keyClicks(rig.child<QLineEdit>(u"notes.editor.title"_qs), u"s"_qs);
        // The real delay runs here, so the check is repeated until the save arrives. The wait has
        // a limit of its own, 5 seconds by default in Qt Test, and the autosave delay has to stay
        // well below it.
        QTRY_COMPARE(rig.store.saves.size(), 1);
        QCOMPARE(rig.stored().title, u"Titles"_qs);
        // The store's announcement of its own save leaves nothing to save again.
        QVERIFY(!rig.drafts.isAutosavePending());
        QCOMPARE(rig.child<QLineEdit>(u"notes.editor.title"_qs)->text(), u"Titles"_qs);
    }

    // A title set through accessibility, as a screen reader sets it, is saved as a typed one is.
    void aTitleSetThroughAccessibilityIsSaved()
    {
        EditorRig rig;
        QVERIFY(!rig.drafts.isAutosavePending());
        // This way in calls the line edit's setText, which emits textChanged but not textEdited.
        // An editor that listened for typed edits alone would miss the new title.
        QAccessible::queryAccessibleInterface(rig.child<QLineEdit>(u"notes.editor.title"_qs))
            ->setText(QAccessible::Value, u"Read aloud"_qs);
        QTRY_COMPARE(rig.store.saves.size(), 1);
        QCOMPARE(rig.stored().title, u"Read aloud"_qs);
    }

    void stickyTextSurvivesANoteSwitch()
    {
        EditorRig rig;
        rig.editor->setBodyMode(NoteBodyEditorMode::canvas);
        auto *canvas = rig.child<NotesCanvasView>(u"notes.canvas"_qs);
        canvas->addSticky();
        auto *text = rig.child<QPlainTextEdit>(u"notes.canvas.sticky"_qs);
        QVERIFY(text);
        QTest::keyClicks(text, u"Call Ann"_qs);
        // Each key typed into the sticky reaches the draft's blocks before anything is saved.
        // Closing then writes them, and opening another note must not carry them over or drop
        // them.
        QCOMPARE(NotesBlocksCodec::canvasItems(rig.drafts.draft()->blocksJSON).first().text, u"Call Ann"_qs);
        NoteItem other = editorNote();
        other.id = u"n2"_qs;
        rig.store.live.insert(other.id, other);
        rig.close();
        rig.open(other);
        QCOMPARE(
            NotesBlocksCodec::canvasItems(rig.store.live.value(kEditorNoteID).blocksJSON).first().text, u"Call Ann"_qs);
    }

    // Fields are checked for being read-only, and then save() and persistCanvasItems() are called
    // directly, because the missing buttons alone would not stop a call from code. Restoring is
    // the one action left, and it goes to the callback without any save.
    void aTrashedNoteIsReadOnly()
    {
        EditorRig rig(editorNote(), true);
        QVERIFY(!rig.editor->isEditable());
        QVERIFY(rig.body()->isReadOnly());
        QVERIFY(rig.child<QLineEdit>(u"notes.editor.title"_qs)->isReadOnly());
        QVERIFY(!rig.child<QCheckBox>(u"notes.editor.checklistItem"_qs)->isEnabled());
        QVERIFY(rig.child<QPushButton>(u"notes.editor.save"_qs)->isHidden());
        rig.typeAtEnd(u"x"_qs);
        rig.editor->persistCanvasItems();
        rig.editor->save();
        QTest::mouseClick(rig.child<QPushButton>(u"notes.editor.restore"_qs), Qt::LeftButton);
        rig.close();
        QCOMPARE(rig.store.restores, 1);
        QCOMPARE(rig.store.saves.size(), 0);
        QVERIFY(rig.store.trash.contains(kEditorNoteID));
    }

    // A delete from the list while a keystroke waits for the autosave.
    void aDeletedNoteTakesNoMoreSaves()
    {
        EditorRig rig;
        rig.typeAtEnd(u"!"_qs);
        // The notice makes the editor ask for its note and get nothing, so it turns read-only and
        // gives up the waiting "!". Were the draft kept, closing would save it and bring the
        // deleted note back.
        rig.store.moveToTrash(kEditorNoteID);
        QVERIFY(!rig.editor->isEditable());
        rig.editor->save();
        rig.close();
        QCOMPARE(rig.store.saves.size(), 0);
        QVERIFY(!rig.store.live.contains(kEditorNoteID));
        QVERIFY(rig.drafts.unsavedDrafts().isEmpty());
        QVERIFY(rig.drafts.dirtyState().isClean());
    }

    // Deleted without an announcement: the save itself refuses.
    void aSaveIntoATrashedNoteIsRefused()
    {
        EditorRig rig;
        // With no notice the editor still takes its note for a live one. It has to look the note
        // up again at the moment of saving, before it calls the store, whose save would move the
        // row back among the live notes.
        rig.store.trash.insert(kEditorNoteID, rig.store.live.take(kEditorNoteID));
        rig.editor->save();
        QCOMPARE(rig.store.saves.size(), 0);
        QVERIFY(!rig.store.live.contains(kEditorNoteID));
    }

    void reloadsOnlyItsOwnNote()
    {
        EditorRig rig;
        NoteItem changed = rig.store.live.value(kEditorNoteID);
        changed.title = u"Renamed"_qs;
        changed.folderID = u"work"_qs;
        rig.store.live.insert(kEditorNoteID, changed);
        // Neither a notice for another note nor one that names no note makes the editor reload.
        post(u"other"_qs);
        NotificationCenter::shared().post(kEditorNotesDidChange);
        QCOMPARE(rig.editor->note().title, u"Title"_qs);
        post(kEditorNoteID);
        QCOMPARE(rig.editor->note().title, u"Renamed"_qs);
        QCOMPARE(rig.child<QLineEdit>(u"notes.editor.title"_qs)->text(), u"Renamed"_qs);
        // A folder changed from outside is passed on through the move callback, while the reload
        // itself leaves no draft and causes no save.
        QCOMPARE(rig.store.moves, QStringList {u"work"_qs});
        QVERIFY(!rig.drafts.isAutosavePending());
        QCOMPARE(rig.store.saves.size(), 0);
    }

    // A tag added through the store while a keystroke waits: neither undoes the other.
    void aReloadKeepsAPendingKeystroke()
    {
        EditorRig rig;
        rig.typeAtEnd(u"!"_qs);
        NoteItem tagged = rig.store.live.value(kEditorNoteID);
        tagged.tagIDs = {u"t1"_qs};
        rig.store.live.insert(kEditorNoteID, tagged);
        post(kEditorNoteID);
        // The reload merges field by field: the body was edited here, so "Body!" wins over the
        // stored "Body", and the tag list was not, so the stored "t1" is taken. The keystroke
        // still waits for its save afterwards, and that save writes both.
        QCOMPARE(rig.editor->note().body, u"Body!"_qs);
        QCOMPARE(rig.editor->note().tagIDs, QStringList {u"t1"_qs});
        QCOMPARE(rig.body()->toPlainText(), u"Body!"_qs);
        QVERIFY(rig.drafts.isAutosavePending());
        QTRY_COMPARE(rig.store.saves.size(), 1);
        QCOMPARE(rig.stored().body, u"Body!"_qs);
        QCOMPARE(rig.stored().tagIDs, QStringList {u"t1"_qs});
    }

    // Unlike typing, a tick does not wait for the delay, and nothing is left pending after it.
    void aChecklistTickSavesAtOnce()
    {
        EditorRig rig;
        rig.child<QCheckBox>(u"notes.editor.checklistItem"_qs)->click();
        QCOMPARE(rig.store.saves.size(), 1);
        QVERIFY(rig.stored().checklist.first().checked);
        QVERIFY(!rig.drafts.isAutosavePending());
    }

    // A checklist line that came in a form this device cannot read is shown but cannot be ticked:
    // the save writes it back as it came.
    void anUnreadChecklistLineCannotBeTicked()
    {
        NoteItem start = editorNote();
        NoteChecklistItem kept;
        kept.text = QStringLiteral("Eggs");
        kept.unread = QJsonObject {{QStringLiteral("text"), QStringLiteral("Eggs")}};
        start.checklist.append(kept);
        // Derived again because the checklist grew after editorNote() made the blocks.
        start.blocksJSON = NotesBlocksCodec::storedBlocksJSON(start.body, start.checklist, QStringLiteral("[]"));
        EditorRig rig(start);
        const QList<QCheckBox *> lines = rig.editor->findChildren<QCheckBox *>(u"notes.editor.checklistItem"_qs);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0)->isEnabled());
        QVERIFY(!lines.at(1)->isEnabled());
        QCOMPARE(lines.at(1)->text(), QStringLiteral("Eggs"));
    }

    // The inspector column starts shown; its toggle and the window's command switch it.
    void theInspectorColumnToggles()
    {
        EditorRig rig;
        NoteInspectorView *inspector = rig.editor->inspector();
        auto *toggle = rig.child<QToolButton>(u"notes.inspector.toggle"_qs);
        QVERIFY(inspector->isVisible());
        QVERIFY(toggle->isChecked());
        QCOMPARE(toggle->toolTip(), AppLanguageStore::shared().t(u"notes.command.inspectorHint"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!rig.editor->showInspector());
        QVERIFY(!inspector->isVisible());
        QVERIFY(!toggle->isChecked());
        // The command flips the column just as the button does, so posting it twice ends where it
        // began. The button's checked state has to follow both ways.
        NotificationCenter::shared().post(u"murmela.notes.command.inspector"_qs);
        QVERIFY(rig.editor->showInspector());
        QVERIFY(inspector->isVisible());
        QVERIFY(toggle->isChecked());
        NotificationCenter::shared().post(u"murmela.notes.command.inspector"_qs);
        QVERIFY(!inspector->isVisible());
    }

    // Spaces around a tag are cut before it reaches the callback, and the field is then emptied.
    // Input of spaces alone adds nothing and stays in the field.
    void addsTrimmedTags_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("left");
        QTest::newRow("padded word") << u"  work  "_qs << QStringList {u"work"_qs} << QString();
        QTest::newRow("only spaces") << u"   "_qs << QStringList {} << u"   "_qs;
    }

    void addsTrimmedTags()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, added);
        QFETCH(QString, left);
        EditorRig rig;
        rig.child<QLineEdit>(u"notes.editor.newTag"_qs)->setText(typed);
        QTest::mouseClick(rig.child<QPushButton>(u"notes.editor.addTag"_qs), Qt::LeftButton);
        QCOMPARE(rig.store.addedTags, added);
        QCOMPARE(rig.child<QLineEdit>(u"notes.editor.newTag"_qs)->text(), left);
    }
};

MURMELA_TEST_MAIN(TestNoteEditorView)
#include "tst_noteeditorview.moc"
