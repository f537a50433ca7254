/*
 * Checks the custom transforms settings from the model up to the widgets: adding, editing,
 * switching, deleting, shortcuts and the limit of eight. The model passes the whole collection to
 * a save callback after a change, and Harness records those calls, so the number of saves tells
 * whether an action was accepted, refused or only opened an editor. TransformEditorState and
 * HotkeyRecorderView are first tested alone. The section test then runs the same rules through
 * real clicks and keys, where each step builds on the list left by the one before.
 */
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/ui/CustomTransformsSectionModel.h"
#include "foundation/ui/CustomTransformsSettingsSection.h"
#include "foundation/ui/HotkeyRecorderView.h"
#include "foundation/ui/TransformEditorSheet.h"
#include "foundation/ui/TransformEditorState.h"
#include "support/TestMain.h"

using namespace murmela;

namespace {

// A transform with a fixed prompt; the remaining fields keep their defaults, so it has no shortcut
// and no updatedAt.
CustomTransform transform(const QString &id, const QString &name = QStringLiteral("summarise"))
{
    CustomTransform item;
    item.id = id;
    item.name = name;
    item.prompt = QStringLiteral("Summarise the selection");
    return item;
}

// The ids follow the positions: collection(3) holds T0, T1 and T2. Tests rely on this when they
// name an item by id and then look it up by index.
CustomTransformsCollection collection(int count)
{
    CustomTransformsCollection result;
    for (int i = 0; i < count; ++i)
        result.items.append(transform(QStringLiteral("T%1").arg(i)));
    return result;
}

// A section model whose saves are recorded.
struct Harness
{
    // Declared before the model, so it exists before the callback can run and is destroyed after
    // the model. Each entry is a whole collection, and the last one is the newest.
    QList<CustomTransformsCollection> saves;
    CustomTransformsSectionModel model;

    // The callback keeps the address of this Harness, so a copy's model would still record into
    // the first object.
    explicit Harness(int count)
        : model(collection(count), [this](const CustomTransformsCollection &c) { saves.append(c); })
    {
    }
};

// Reduces a collection to its ids, so that order and membership are compared without the other
// fields.
QStringList ids(const CustomTransformsCollection &c)
{
    QStringList result;
    for (const auto &item : c.items)
        result.append(item.id);
    return result;
}

} // namespace

class TestCustomTransformsSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addOpensAnEmptyEnabledTransformAndSavesNothing()
    {
        Harness h(2);
        h.model.add();
        QVERIFY(h.model.showEditor());
        const CustomTransform &editing = *h.model.editing();
        // fromString() gives a null id for text it cannot parse, so this proves that a new
        // transform gets a real UUID; the next check wants it in upper case.
        QVERIFY(!QUuid::fromString(editing.id).isNull());
        QCOMPARE(editing.id, editing.id.toUpper());
        QVERIFY(editing.name.isEmpty() && editing.prompt.isEmpty() && editing.enabled && !editing.shortcut);
        h.model.cancelEditor();
        QVERIFY(!h.model.showEditor());
        // Neither opening nor cancelling the editor may save, and the unfinished transform must
        // not stay in the list.
        QVERIFY(h.saves.isEmpty());
        QCOMPARE(h.model.transforms().items.size(), 2);
    }

    void savingReplacesByIdOrAppends()
    {
        Harness h(2);
        // T1 exists already, so it is replaced at its own position; NEW matches no id and goes to
        // the end, giving T0, T1, NEW.
        CustomTransform changed = transform(QStringLiteral("T1"), QStringLiteral("renamed"));
        QVERIFY(h.model.saveFromEditor(changed));
        QVERIFY(h.model.saveFromEditor(transform(QStringLiteral("NEW"))));
        QCOMPARE(h.saves.size(), 2);
        QCOMPARE(
            ids(h.saves.last()), (QStringList {QStringLiteral("T0"), QStringLiteral("T1"), QStringLiteral("NEW")}));
        QCOMPARE(h.saves.last().items.at(1).name, QStringLiteral("renamed"));
        QCOMPARE(h.model.transforms(), h.saves.last());
    }

    void aNinthTransformIsRefusedAndTheEditorStaysOpen()
    {
        // Eight is the limit: canAdd() is already false at this count.
        Harness h(8);
        QVERIFY(!h.model.canAdd());
        h.model.edit(QStringLiteral("T3"));
        QVERIFY(h.model.showEditor());
        // The id decides, not the item being edited. NINTH is unknown and would be appended as a
        // ninth item, so the save is refused even though T3 was opened.
        QVERIFY(!h.model.saveFromEditor(transform(QStringLiteral("NINTH"))));
        QVERIFY(h.saves.isEmpty());
        QVERIFY(h.model.showEditor());
        QCOMPARE(h.model.transforms().items.size(), 8);
        // Replacing one of the eight still works at the limit.
        QVERIFY(h.model.saveFromEditor(transform(QStringLiteral("T3"), QStringLiteral("x"))));
        QCOMPARE(h.saves.size(), 1);
    }

    void switchAndDeleteSaveAtOnce()
    {
        Harness h(5);
        h.model.setEnabled(QStringLiteral("T2"), false);
        QCOMPARE(h.saves.size(), 1);
        QVERIFY(!h.saves.last().items.at(2).enabled);
        // The switch leaves updatedAt unset, unlike a save from the sheet.
        QVERIFY(!h.saves.last().items.at(2).updatedAt);
        // An unknown id changes nothing and must not cause a save either.
        h.model.setEnabled(QStringLiteral("missing"), false);
        QCOMPARE(h.saves.size(), 1);

        // Both positions count in the list as it was before the call: T3 and T1 go. Removing
        // position 1 first and then position 3 of the shortened list would wrongly take T4.
        h.model.remove({3, 1});
        QCOMPARE(ids(h.saves.last()), (QStringList {QStringLiteral("T0"), QStringLiteral("T2"), QStringLiteral("T4")}));
        // Going from eight to seven frees a place, so adding is possible again.
        Harness full(8);
        full.model.remove({0});
        QVERIFY(full.model.canAdd());
    }

    void editorOpensWithTheRightShortcut()
    {
        // Without a stored shortcut the switch starts off, but the proposed binding is already
        // filled in, ready for the moment it is turned on.
        TransformEditorState fresh = TransformEditorState::open(transform(QStringLiteral("A")));
        QVERIFY(!fresh.assignShortcut);
        QCOMPARE(fresh.shortcut, (HotkeyBinding {HotkeyHoldKind::Chord, 17, 0x120000, HotkeyTrigger::Tap}));
        // Switched on without recording: the proposed binding.
        fresh.assignShortcut = true;
        QCOMPARE(fresh.finished().shortcut, std::optional(TransformEditorState::proposedShortcut()));

        CustomTransform withShortcut = transform(QStringLiteral("B"));
        // A key code of 0 is a real key here; it must not be taken for a missing shortcut.
        withShortcut.shortcut = HotkeyBinding {HotkeyHoldKind::Chord, 0, HotkeyModifier::Control, HotkeyTrigger::Tap};
        TransformEditorState editing = TransformEditorState::open(withShortcut);
        QVERIFY(editing.assignShortcut);
        QCOMPARE(editing.shortcut, *withShortcut.shortcut);
        // The switch has the last word: the binding is still in the state, but finished() leaves
        // it out.
        editing.assignShortcut = false;
        // The time is passed in, so the stamp can be compared exactly: a UTC time becomes ISO text
        // ending in Z.
        const CustomTransform saved = editing.finished(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
        QVERIFY(!saved.shortcut);
        QCOMPARE(saved.updatedAt, std::optional<QString>(QStringLiteral("2026-03-04T05:06:07Z")));
    }

    void saveNeedsANameAndAPrompt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both") << QStringLiteral("a") << QStringLiteral("b") << true;
        // Space, tab and no-break space all count as blank, so such a name does not allow saving.
        QTest::newRow("name of spaces") << QStringLiteral(" \t\u00a0") << QStringLiteral("b") << false;
        QTest::newRow("empty prompt") << QStringLiteral("a") << QString() << false;
        // The prompt is judged less strictly than the name: line breaks alone are enough.
        QTest::newRow("prompt of line breaks") << QStringLiteral("a") << QStringLiteral("\n\n") << true;
    }

    void saveNeedsANameAndAPrompt()
    {
        QFETCH(QString, name);
        QFETCH(QString, prompt);
        QFETCH(bool, enabled);
        TransformEditorState state;
        state.transform.name = name;
        state.transform.prompt = prompt;
        QCOMPARE(state.canSave(), enabled);
        // The prompt comes back exactly as typed, with its line breaks, even where saving is not
        // allowed.
        QCOMPARE(state.finished().prompt, prompt);
    }

    void recorderMapsKeysToTheStoredForm()
    {
        const auto binding
            = HotkeyRecorderView::bindingForKey(Qt::Key_T, Qt::ShiftModifier | Qt::MetaModifier, HotkeyTrigger::Tap);
        // Shift, Meta and T give the very binding that the editor proposes, so the recorder and
        // the proposal share one stored form.
        QCOMPARE(binding, std::optional(TransformEditorState::proposedShortcut()));
        // A modifier pressed alone gives no binding, so recording can wait for the key that
        // follows.
        QVERIFY(!HotkeyRecorderView::bindingForKey(Qt::Key_Shift, Qt::ShiftModifier, HotkeyTrigger::Tap));

        HotkeyRecorderView recorder(
            TransformEditorState::proposedShortcut(), HotkeyTrigger::Tap, TransformEditorState::recorderDefault());
        // Created before the first click, so that no signal is missed.
        QSignalSpy changed(&recorder, &HotkeyRecorderView::bindingChanged);
        recorder.show();
        QTest::mouseClick(recorder.findChild<QPushButton *>(), Qt::LeftButton);
        QVERIFY(recorder.isRecording());
        // Escape ends the recording instead of being recorded, and the old binding stays without a
        // signal.
        QTest::keyClick(&recorder, Qt::Key_Escape);
        QVERIFY(!recorder.isRecording());
        QCOMPARE(changed.count(), 0);
        QTest::mouseClick(recorder.findChild<QPushButton *>(), Qt::LeftButton);
        QTest::keyClick(&recorder, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        // The recorder commits after the key event has been handled.
        QTRY_COMPARE(changed.count(), 1);
        // The Alt key of the toolkit is stored as Option, together with Control and the key's own
        // code.
        QCOMPARE(recorder.binding(),
            (HotkeyBinding {
                HotkeyHoldKind::Chord, 40, HotkeyModifier::Control | HotkeyModifier::Option, HotkeyTrigger::Tap}));
    }

    // The widget end to end: add through the sheet, then refuse a ninth with the sheet kept open.
    void sectionAddsThroughTheSheetAndShowsTheLimit()
    {
        // Seven items leave exactly one free place, so the first add succeeds and reaches the
        // limit.
        Harness h(7);
        CustomTransformsSettingsSection section(&h.model);
        section.resize(480, 420);
        section.show();
        QVERIFY(section.addButton()->isVisible());
        QCOMPARE(section.list()->count(), 7);

        QTest::mouseClick(section.addButton(), Qt::LeftButton);
        TransformEditorSheet *sheet = section.editor();
        QVERIFY(sheet);
        // Both fields are empty at first; the button must become active once name and prompt are
        // typed.
        QVERIFY(!sheet->saveButton()->isEnabled());
        QTest::keyClicks(sheet->nameField(), QStringLiteral("note"));
        QTest::keyClicks(sheet->promptField(), QStringLiteral("Make it a note"));
        QVERIFY(sheet->saveButton()->isEnabled());
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QCOMPARE(h.saves.size(), 1);
        QCOMPARE(h.saves.last().items.last().name, QStringLiteral("note"));
        QVERIFY(h.saves.last().items.last().updatedAt);
        // The sheet may go away only through the event loop, so its end is waited for before the
        // list is read.
        QTRY_VERIFY(!section.editor());
        QCOMPARE(section.list()->count(), 8);
        // With eight rows the button disappears, so the limit is normally met before a sheet can
        // open.
        QVERIFY(!section.addButton()->isVisible());

        // The list filled up while a new transform's sheet was open.
        h.model.setTransforms(collection(7));
        QTest::mouseClick(section.addButton(), Qt::LeftButton);
        // Fetched again, because the earlier pointer belongs to the sheet that has closed.
        sheet = section.editor();
        QVERIFY(sheet);
        // Fills the last place behind the open sheet. setTransforms() itself does not save, so the
        // count of saves still stands at one after the refused attempt.
        h.model.setTransforms(collection(8));
        QTest::keyClicks(sheet->nameField(), QStringLiteral("ninth"));
        QTest::keyClicks(sheet->promptField(), QStringLiteral("p"));
        QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
        QCOMPARE(h.saves.size(), 1);
        QVERIFY(section.editor());
        QVERIFY(sheet->limitLine()->isVisible());

        // The row switch and Delete go straight to the save callback.
        section.editor()->reject();
        QTRY_VERIFY(!section.editor());
        // The switch is the second save and needs no sheet.
        section.row(0)->enabledSwitch()->click();
        QCOMPARE(h.saves.size(), 2);
        // Delete acts on the current row, so one is set first; the third save then holds seven of
        // the eight items.
        section.list()->setCurrentRow(1);
        QTest::keyClick(section.list(), Qt::Key_Delete);
        QCOMPARE(h.saves.size(), 3);
        QCOMPARE(h.saves.last().items.size(), 7);
    }

    void untitledAndDisabledRowsAreShown()
    {
        CustomTransformsCollection c;
        CustomTransform unnamed = transform(QStringLiteral("U"), QString());
        unnamed.enabled = false;
        c.items.append(unnamed);
        // Nothing is changed in this test, so the model gets an empty callback. It is declared
        // before its section, which keeps a pointer to it.
        CustomTransformsSectionModel model(c, {});
        CustomTransformsSettingsSection section(&model);
        section.show();
        // Asks the shared store for the text instead of writing it out, so the check holds
        // whatever language is loaded.
        QCOMPARE(section.row(0)->nameLabel()->text(), AppLanguageStore::shared().t(u"settings.transforms.untitled"));
        QVERIFY(!section.row(0)->enabledSwitch()->isChecked());
        // With no transforms at all, a line of text takes the place of the rows.
        CustomTransformsSectionModel none(CustomTransformsCollection {}, {});
        CustomTransformsSettingsSection empty(&none);
        empty.show();
        QVERIFY(empty.emptyLine()->isVisible());
    }
};

MURMELA_TEST_MAIN(TestCustomTransformsSection)
#include "tst_customtransformssection.moc"
