#include <QtTest>

#include "ClipboardTestSupport.h"
#include "base/NotificationCenter.h"
#include "clipboard/ClipboardSpotlightIndexer.h"
#include "platform/SearchIndex.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"

using namespace murmela;
using test::ClipboardFixture;

namespace {

// Says yes to application items, so the indexer has a reason to make a pass.
class FillableIndex final : public SearchIndex
{
public:
    bool takesApplicationItems() const override { return true; }
};

} // namespace

// The history in the desktop's search: a burst of changes is one pass; hits are told apart.
class TestClipboardSpotlight : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void burstOfChangesIsOnePass()
    {
        ClipboardFixture f;
        FillableIndex index;
        ClipboardSpotlightIndexer indexer(index, *f.db);
        indexer.install();
        for (int i = 0; i < 3; ++i)
            NotificationCenter::shared().post(u"murmela.clipboardDidChange"_qs);
        QVERIFY(indexer.isPending());
        QTRY_VERIFY(!indexer.isPending());
        QCOMPARE(indexer.passes(), 1);

        // With an index that does nothing, even an installed indexer settles without a pass.
        NoopSearchIndex none;
        ClipboardSpotlightIndexer idle(none, *f.db);
        idle.install();
        QTRY_VERIFY(!idle.isPending());
        QCOMPARE(idle.passes(), 0);
    }

    // An unknown id and an empty one are turned down without calling open; handle() works here
    // without install().
    void onlyClipboardEntriesAreItsHits()
    {
        ClipboardFixture f;
        NoopSearchIndex none;
        ClipboardSpotlightIndexer indexer(none, *f.db);
        const QString id = f.capture(u"a copied text"_qs)->id;
        QStringList opened;
        const auto open = [&](const QString &entry) { opened.append(entry); };
        QVERIFY(!test::runTask(indexer.handle(u"01900000-0000-7000-8000-00000000abcd"_qs, open)));
        QVERIFY(!test::runTask(indexer.handle({}, open)));
        QVERIFY(test::runTask(indexer.handle(id, open)));
        QCOMPARE(opened, QStringList {id});
    }
};

MURMELA_TEST_GUILESS_MAIN(TestClipboardSpotlight)
#include "tst_clipboardspotlight.moc"
