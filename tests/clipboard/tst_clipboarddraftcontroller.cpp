/*
 * Takes ClipboardDraftController through saving and restoring, with FakeClipboardLibrary standing
 * at both ends. prepareForNavigation writes the view state of the library given to setLibrary into
 * the user defaults, and restore applies what is stored there to the library it is handed. The
 * clipboard.draft keys link the two, and the tests also read or set them directly. They rely on
 * starting with none of these keys set; the TempHome is what is renewed between runs.
 */
#include <QTest>

#include "base/UserDefaults.h"
#include "clipboard/ClipboardDraftController.h"
#include "clipboard/FakeClipboardLibrary.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

// The clipboard library's view state kept across navigation and launches.
class TestClipboardDraftController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test function, and again for each data row.
    void init() { m_home = std::make_unique<test::TempHome>(); }
    void cleanup() { m_home.reset(); }

    void clipboardFilterParsesStoredIds_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("restoredId");
        QTest::newRow("all") << u"all"_s << u"all"_s;
        QTest::newRow("pinned") << u"pinned"_s << u"pinned"_s;
        QTest::newRow("recent") << u"recent"_s << u"recent"_s;
        QTest::newRow("known kind") << u"kind:code"_s << u"kind:code"_s;
        QTest::newRow("unknown kind") << u"kind:video"_s << u"all"_s;
        QTest::newRow("language") << u"lang:ru"_s << u"lang:ru"_s;
        // Application and collection filters fall back to all: their ids lack the display name
        // that such a filter also carries. A language filter is built from its code alone, so it
        // survives.
        QTest::newRow("application") << u"app:com.example.editor"_s << u"all"_s;
        QTest::newRow("collection") << u"collection:42"_s << u"all"_s;
        // Ids are matched with their letter case, so Pinned is not pinned.
        QTest::newRow("garbage") << u"Pinned"_s << u"all"_s;
    }

    void clipboardFilterParsesStoredIds()
    {
        QFETCH(QString, stored);
        QFETCH(QString, restoredId);
        QCOMPARE(ClipboardDraftController::filter(stored).id(), restoredId);
    }

    void clipboardRoundTripsItsViewState()
    {
        DirtyStateRegistry registry;
        ClipboardDraftController controller(registry);
        // Constructing the controller is enough to register it for the clipboard section.
        QCOMPARE(registry.coordinator(NavigationSection::Clipboard), &controller);

        FakeClipboardLibrary library;
        library.m_filter = ClipboardSidebarFilter::contentKind(ClipboardContentKind::Link);
        library.m_sort = ClipboardSortOrder::MostUsed;
        library.m_selected = {u"a"_s, u"b"_s};
        // Nothing to save without an installed store.
        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QVERIFY(!defaults().contains(u"clipboard.draft.filter"_s));

        controller.setLibrary(&library);
        QCOMPARE(controller.prepareForNavigation(), NavigationPrepareResult::proceed());
        QCOMPARE(defaults().stringValue(u"clipboard.draft.filter"_s), u"kind:link"_s);
        QCOMPARE(defaults().stringValue(u"clipboard.draft.sort"_s), u"mostUsed"_s);

        FakeClipboardLibrary fresh;
        controller.restore(fresh);
        QCOMPARE(fresh.m_filter, ClipboardSidebarFilter::contentKind(ClipboardContentKind::Link));
        QCOMPARE(fresh.m_sort, ClipboardSortOrder::MostUsed);
        QCOMPARE(fresh.m_selected, (QSet<QString> {u"a"_s, u"b"_s}));
        // Restoring the whole view state costs two reloads; the rows further down show that a
        // restore which applies nothing costs none.
        QCOMPARE(fresh.reloads, 2);
        QCOMPARE(controller.dirtyState(), DirtyState::clean());
    }

    void clipboardRestoreSkipsWhatIsMissingOrIllTyped_data()
    {
        QTest::addColumn<QVariant>("sort");
        QTest::addColumn<QVariant>("selected");
        QTest::addColumn<int>("reloads");
        // A stored empty selection leaves the library's selection alone instead of clearing it.
        QTest::newRow("unknown sort, empty selection") << QVariant(u"random"_s) << QVariant(QStringList {}) << 0;
        // One element that is not a string rejects the whole list: "a" is not selected either.
        QTest::newRow("sort as number, mixed selection") << QVariant(3) << QVariant(QVariantList {u"a"_s, 7}) << 0;
        QTest::newRow("nothing stored") << QVariant() << QVariant() << 0;
    }

    void clipboardRestoreSkipsWhatIsMissingOrIllTyped()
    {
        QFETCH(QVariant, sort);
        QFETCH(QVariant, selected);
        QFETCH(int, reloads);
        // An invalid QVariant stands for a key that is not stored, so nothing is written for it.
        if (sort.isValid())
            defaults().setValue(u"clipboard.draft.sort"_s, sort);
        if (selected.isValid())
            defaults().setValue(u"clipboard.draft.selectedIDs"_s, selected);
        DirtyStateRegistry registry;
        ClipboardDraftController controller(registry);
        FakeClipboardLibrary library;
        controller.restore(library);
        // Oldest and "keep" are the fake's own starting values, which a skipped restore must leave
        // in place.
        QCOMPARE(library.m_sort, ClipboardSortOrder::Oldest);
        QCOMPARE(library.m_selected, QSet<QString> {u"keep"_s});
        QCOMPARE(library.reloads, reloads);
    }

private:
    static UserDefaults &defaults() { return UserDefaults::shared(); }

    std::unique_ptr<test::TempHome> m_home;
};

MURMELA_TEST_GUILESS_MAIN(TestClipboardDraftController)
#include "tst_clipboarddraftcontroller.moc"
