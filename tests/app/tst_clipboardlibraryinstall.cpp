#include <QtTest>

#include "app/AppDelegate.h"
#include "app/clipboard/ClipboardInstall.h"
#include "app/shell/WindowSlots.h"
#include "clipboard/ClipboardDatabase.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ui/ClipboardLibraryView.h"
#include "foundation/navigation/NavigationSection.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;

// The clipboard section opens the library over the application's store.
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
};

MURMELA_TEST_MAIN(TestClipboardLibraryInstall)
#include "tst_clipboardlibraryinstall.moc"
