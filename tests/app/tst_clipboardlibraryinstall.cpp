#include <QPushButton>
#include <QtTest>

#include "app/AppDelegate.h"
#include "app/clipboard/ClipboardInstall.h"
#include "app/shell/WindowSlots.h"
#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ui/ClipboardLibraryView.h"
#include "clipboard/ClipboardTestSupport.h"
#include "dictation/insertion/ClipboardMonitor.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "notes/capture/NotesCaptureIngest.h"
#include "notes/database/NotesDatabase.h"
#include "foundation/navigation/NavigationSection.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

// The clipboard section opens the library over the application's store, and the insertion
// path counts an entry's use through it.
class TestClipboardLibraryInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theClipboardSectionOpensTheLibrary()
    {
        test::TempHome home;
        ClipboardDatabase::replaceShared(std::make_unique<ClipboardDatabase>());
        ClipboardDatabase::shared().save(u"copied words"_qs, std::nullopt, u"Kate"_qs, false, 60);
        AppDelegate delegate({});
        startClipboardHistory(delegate, {});
        QVERIFY(delegate.windows().hasRootFactory(WindowSlot::Clipboard));
        delegate.openSection(NavigationSection::Clipboard);
        QWidget *root = delegate.windows().rootView(WindowSlot::Clipboard);
        QVERIFY(root);
        auto *library = qobject_cast<ClipboardLibraryView *>(root);
        if (!library)
            library = root->findChild<ClipboardLibraryView *>();
        QVERIFY(library);
        QTRY_COMPARE(ClipboardStore::shared()->entries().size(), 1);
        QCOMPARE(library->selectedEntry()->text, u"copied words"_qs);
        delegate.windows().window(WindowSlot::Clipboard)->close();
    }

    // An insertion counts the entry's use while the gate is held (a step of an index build): the
    // count shows at once and is stored once the gate is free, the main thread never waiting.
    void anInsertedEntrysUseIsCountedWithoutWaitingForTheGate()
    {
        test::TempHome home;
        ClipboardDatabase::replaceShared(std::make_unique<ClipboardDatabase>());
        const QString id
            = ClipboardDatabase::shared().save(u"copied words"_qs, std::nullopt, u"Kate"_qs, false, 60)->id;
        AppDelegate delegate({});
        startClipboardHistory(delegate, {});
        ClipboardStore *store = ClipboardStore::shared();
        QVERIFY(store);
        QTRY_COMPARE(store->entries().size(), 1);
        QTRY_COMPARE(store->pendingReloads(), 0);

        test::HeldGate gate;
        QVERIFY(ClipboardMonitor::shared().bumpUseCount(id));
        QCOMPARE(store->entries().first().useCount, 1);
        gate.release();
        QTRY_COMPARE(store->pendingReloads(), 0);
        QCOMPARE(ClipboardDatabase::shared().fetch(id)->useCount, 1);
        QCOMPARE(store->entries().first().useCount, 1);
    }

    // "Save as note" with the gate held (a long step of an index build): the click returns at once
    // without a word said, and the note is written, read back and told saved once the gate opens.
    void savingAsNoteLeavesTheClickWhileTheGateIsHeld()
    {
        test::TempHome home;
        NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        ClipboardDatabase::replaceShared(std::make_unique<ClipboardDatabase>());
        ClipboardDatabase::shared().save(u"  Buy oat milk  "_qs, std::nullopt, u"Kate"_qs, false, 60);
        AppDelegate delegate({});
        startClipboardHistory(delegate, {});
        delegate.openSection(NavigationSection::Clipboard);
        QWidget *root = delegate.windows().rootView(WindowSlot::Clipboard);
        QVERIFY(root);
        ClipboardStore *store = ClipboardStore::shared();
        QTRY_COMPARE(store->entries().size(), 1);
        QTRY_COMPARE(store->pendingReloads(), 0);
        // The detail, and its buttons, are filled a turn after the rows.
        const auto saveButton = [root]() -> QPushButton * {
            for (QPushButton *button : root->findChildren<QPushButton *>())
                if (button->text() == AppLanguageStore::shared().t(u"clipboard.saveToNote"))
                    return button;
            return nullptr;
        };
        QTRY_VERIFY(saveButton());
        QPushButton *save = saveButton();
        const auto captured = [] {
            NotesDatabase::NotesListQuery query;
            query.folderID = ClipboardStore::kCaptureFolderID;
            QStringList bodies;
            for (const NoteItem &note : NotesDatabase::shared().fetchNotesListSync(query).notes)
                bodies.append(note.body);
            return bodies;
        };
        QVERIFY(captured().isEmpty());

        test::HeldGate gate;
        save->click();
        // A second click while the first is on its way makes no second note.
        save->click();
        QVERIFY(!store->actionMessage());
        QVERIFY(!store->actionError());
        gate.release();
        QTRY_COMPARE(store->actionMessage(), AppLanguageStore::shared().t(u"clipboard.savedToNote"));
        QVERIFY(!store->actionError());
        QCOMPARE(captured(), QStringList {u"Buy oat milk"_qs});
        QCOMPARE(ClipboardDatabase::shared().fetch(store->entries().first().id)->text, u"  Buy oat milk  "_qs);
        delegate.windows().window(WindowSlot::Clipboard)->close();
    }

    // A note the database refuses: one kept for later is told as kept (a second press would make
    // it twice once the outbox drains), one neither written nor kept as not saved.
    void aRefusedNoteIsToldAsItWasKept_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("kept");
        QTest::newRow("kept for later") << u"murmela.sqlite"_qs << u"notes.outboxQueued.body"_qs << 1;
        QTest::newRow("not kept") << u".murmela/"_qs << u"clipboard.noteNotSaved"_qs << 0;
    }
    void aRefusedNoteIsToldAsItWasKept()
    {
        QFETCH(QString, refused);
        QFETCH(QString, told);
        QFETCH(int, kept);
        test::TempHome home;
        NotesDatabase::replaceShared(std::make_unique<NotesDatabase>());
        ClipboardDatabase::replaceShared(std::make_unique<ClipboardDatabase>());
        ClipboardDatabase::shared().save(u"Gate code 4411"_qs, std::nullopt, u"Kate"_qs, false, 60);
        AppDelegate delegate({});
        startClipboardHistory(delegate, {});
        ClipboardStore *store = ClipboardStore::shared();
        QTRY_COMPARE(store->entries().size(), 1);
        QTRY_COMPARE(store->pendingReloads(), 0);
        qputenv("MURMELA_WRITE_FAILS", refused.toUtf8());
        store->saveAsNote(store->entries().first());
        QTRY_VERIFY(store->actionError().has_value());
        qunsetenv("MURMELA_WRITE_FAILS");
        QCOMPARE(*store->actionError(), AppLanguageStore::shared().t(told));
        QVERIFY(!store->actionMessage());
        QCOMPARE(NotesCaptureIngest(NotesDatabase::shared()).drainOutbox(), kept);
    }
};

MURMELA_TEST_MAIN(TestClipboardLibraryInstall)
#include "tst_clipboardlibraryinstall.moc"
