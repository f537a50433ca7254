#include <QtTest>

#include "../ClipboardTestSupport.h"
#include "base/Coro.h"
#include "base/NotificationCenter.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/popover/ClipboardRowView.h"
#include "clipboard/popover/ClipboardPopoverView.h"
#include "clipboard/popover/ClipboardTranslateSheets.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeDesktop.h"
#include "support/TestMain.h"
#include "support/UiText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace murmela;
using test::ClipboardFixture;

namespace {

using murmela::test::t;

QStringList names(const char *spaced)
{
    return QString::fromLatin1(spaced).split(u' ', Qt::SkipEmptyParts);
}

QStringList previews(const QList<ClipboardRowView *> &rows)
{
    QStringList texts;
    for (const ClipboardRowView *row : rows)
        texts.append(row->entry().text);
    return texts;
}

} // namespace

// The HUD's clipboard popover on a store of its own, offscreen.
class TestClipboardPopover : public QObject
{
    Q_OBJECT

private:
    ClipboardFixture m_f;
    test::FakePasteboard m_pasteboard;
    std::unique_ptr<ClipboardStore> m_store;
    QString m_lastTranscript;

    QString add(const QString &text, qint64 ageSeconds, bool pinned = false, bool sensitive = false)
    {
        const QString id = m_f.capture(text)->id;
        m_f.age(id, ageSeconds);
        // The database keeps no secret of its own making; one from an older version may be there.
        if (sensitive)
            m_f.raw.exec(u"UPDATE clipboard_entries SET is_sensitive = 1 WHERE id = ?"_qs, {id});
        if (pinned)
            m_f.db->setPinned(id, true);
        return id;
    }

    std::unique_ptr<ClipboardPopoverView> makePopover()
    {
        test::reloadAndWait(*m_store);
        return std::make_unique<ClipboardPopoverView>(*m_store, [this] { return m_lastTranscript; });
    }

    ClipboardRowView *rowFor(ClipboardPopoverView &popover, const QString &text)
    {
        for (ClipboardRowView *row : popover.rows())
            if (row->entry().text == text)
                return row;
        return nullptr;
    }

private Q_SLOTS:
    void init()
    {
        m_f.raw.exec(QStringLiteral("DELETE FROM clipboard_entries"));
        m_f.db->rebuildFTSIndex();
        m_pasteboard.held = {};
        m_pasteboard.writes = 0;
        m_lastTranscript.clear();
        m_store = std::make_unique<ClipboardStore>(*m_f.db, &m_pasteboard, ClipboardNoteSaver());
        // Its first reload, of the emptied history, is read in the background.
        QTRY_COMPARE(m_store->pendingReloads(), 0);
    }

    // An opening while the gate is busy shows the lists the store has at once; the history's
    // change while it was closed comes when the gate lets its read in, and a copy captured behind
    // that read is listed too.
    void anOpeningShowsTheListsItHasAndThenTheNewerOnes()
    {
        add(u"one"_qs, 30);
        auto popover = makePopover();
        add(u"two"_qs, 20);
        NotificationCenter::shared().post(u"murmela.clipboardDidChange"_qs);
        QTRY_VERIFY(m_store->isStale());
        test::HeldGate gate;
        popover->show();
        QCOMPARE(previews(popover->rows()), names("one"));
        QCOMPARE(m_store->pendingReloads(), 1);
        // Queued on the gate behind the opening's read, announced as the monitor does.
        auto capturing = [](ClipboardDatabase *db) -> QCoro::Task<void> {
            auto task = db->captureAsync(
                u"three"_qs, std::nullopt, std::nullopt, false, ClipboardDatabase::kDedupeWindowSeconds, 0, 0);
            co_await std::move(task);
            NotificationCenter::shared().post(u"murmela.clipboardDidChange"_qs);
        };
        detach(capturing(m_f.db.get()), u"test capture"_qs);
        gate.release();
        QTRY_COMPARE(previews(popover->rows()), names("three two one"));
        QTRY_COMPARE(m_store->pendingReloads(), 0);
        QCOMPARE(previews(popover->rows()), names("three two one"));
    }

    // Before the store's first read its lists are empty whatever the history holds: the popover
    // says "no entries" only once the read came and found none.
    void theEmptyLineWaitsForTheFirstRead_data()
    {
        QTest::addColumn<bool>("historyEmpty");
        QTest::newRow("entries") << false;
        QTest::newRow("no entries") << true;
    }
    void theEmptyLineWaitsForTheFirstRead()
    {
        QFETCH(bool, historyEmpty);
        if (!historyEmpty)
            add(u"one"_qs, 30);
        std::unique_ptr<ClipboardPopoverView> popover;
        {
            test::HeldGate gate;
            m_store = std::make_unique<ClipboardStore>(*m_f.db, &m_pasteboard, ClipboardNoteSaver());
            popover = std::make_unique<ClipboardPopoverView>(*m_store, [this] { return m_lastTranscript; });
            popover->show();
            QVERIFY(popover->rows().isEmpty());
            QVERIFY(!popover->showsEmptyLine());
            gate.release();
            QTRY_COMPARE(m_store->pendingReloads(), 0);
        }
        QTRY_COMPARE(popover->showsEmptyLine(), historyEmpty);
        QCOMPARE(previews(popover->rows()), historyEmpty ? QStringList() : names("one"));
    }

    void listsAndHeadings_data()
    {
        QTest::addColumn<int>("pinned");
        QTest::addColumn<int>("recent");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QStringList>("rows");
        const QString pinned = t(u"clipboard.pinnedSection");
        const QString recent = t(u"clipboard.filter.recentlyUsed");
        QTest::newRow("recent only, no heading") << 0 << 2 << QString() << QStringList() << names("r0 r1");
        QTest::newRow("both, both headed") << 1 << 1 << QString() << QStringList({pinned, recent}) << names("p0 r0");
        QTest::newRow("six pinned: five newest")
            << 6 << 0 << QString() << QStringList({pinned}) << names("p0 p1 p2 p3 p4");
        QTest::newRow("fourteen pinned keep six recent")
            << 14 << 8 << QString() << QStringList({pinned, recent}) << names("p0 p1 p2 p3 p4 r0 r1 r2 r3 r4 r5");
        QTest::newRow("spaces filter nothing")
            << 1 << 1 << QStringLiteral("   ") << QStringList({pinned, recent}) << names("p0 r0");
        QTest::newRow("search narrows, recent then unheaded")
            << 1 << 2 << QStringLiteral(" R1 ") << QStringList() << names("r1");
        // r7 is in the history but beyond the six shown: the search does not reach it.
        QTest::newRow("search reaches no further") << 0 << 8 << QStringLiteral("r7") << QStringList() << QStringList();
    }

    void listsAndHeadings()
    {
        QFETCH(int, pinned);
        QFETCH(int, recent);
        QFETCH(QString, query);
        QFETCH(QStringList, headings);
        QFETCH(QStringList, rows);
        // Newest first: p0 and r0 are the newest of their kind; the pinned ones are older than all recent.
        for (int i = 0; i < pinned; ++i)
            add(u"p%1"_qs.arg(i), 1000 + i, true);
        for (int i = 0; i < recent; ++i)
            add(u"r%1"_qs.arg(i), 10 + i);
        add(u"r0 a secret"_qs, 1, false, true);
        auto popover = makePopover();
        popover->searchField()->setText(query);
        QCOMPARE(popover->headings(), headings);
        QCOMPARE(previews(popover->rows()), rows);
        QCOMPARE(popover->showsEmptyLine(), rows.isEmpty());
    }

    // The card shows a transcript with words only, and inserts it without an entry.
    void lastDictationCard()
    {
        add(u"an entry"_qs, 10);
        m_lastTranscript = u"  \n "_qs;
        auto blank = makePopover();
        blank->show();
        QVERIFY(!blank->lastDictationInsertButton());
        blank.reset();

        m_lastTranscript = u"dictated words"_qs;
        auto popover = makePopover();
        popover->show();
        QList<std::pair<QString, std::optional<QString>>> inserted;
        popover->onInsert = [&](const QString &text, const std::optional<QString> &id) { inserted.append({text, id}); };
        QVERIFY(popover->lastDictationInsertButton());
        popover->lastDictationInsertButton()->click();
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().first, u"dictated words"_qs);
        QVERIFY(!inserted.first().second);
    }

    // Insert passes the entry's id; copy puts the text on the clipboard and adds nothing; pin moves
    // the row to the pinned group; delete takes it off the list and out of the selection.
    void rowActions()
    {
        const QString first = add(u"first"_qs, 20);
        const QString second = add(u"second"_qs, 10);
        auto popover = makePopover();
        QList<std::pair<QString, std::optional<QString>>> inserted;
        popover->onInsert = [&](const QString &text, const std::optional<QString> &id) { inserted.append({text, id}); };

        rowFor(*popover, u"first"_qs)->insertButton()->click();
        QCOMPARE(inserted, (QList<std::pair<QString, std::optional<QString>>>({{u"first"_qs, first}})));

        rowFor(*popover, u"second"_qs)->copyButton()->click();
        QCOMPARE(m_pasteboard.text(), u"second"_qs);
        QCOMPARE(m_f.storedIDs().size(), 2);

        rowFor(*popover, u"first"_qs)->pinButton()->click();
        QTRY_COMPARE(popover->headings().size(), 2);
        QCOMPARE(previews(popover->rows()), names("first second"));
        QVERIFY(rowFor(*popover, u"first"_qs)->entry().isPinned);

        m_store->setSelectedIDs({first, second});
        rowFor(*popover, u"second"_qs)->deleteButton()->click();
        QTRY_COMPARE(previews(popover->rows()), names("first"));
        QCOMPARE(m_store->selectedIDs(), QSet<QString>({first}));
        QTRY_COMPARE(m_f.storedIDs(), QStringList({first}));
    }

    // The lists come from the database when the store changes, never at a drawing.
    void listsAreReadOnChangeNotOnPaint()
    {
        add(u"one"_qs, 10);
        auto popover = makePopover();
        popover->show();
        const int reads = popover->listReads();
        popover->grab();
        popover->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(popover->listReads(), reads);
        add(u"two"_qs, 5);
        QVERIFY(test::reloadAndWait(*m_store));
        QCOMPARE(popover->listReads(), reads + 1);
        QCOMPARE(previews(popover->rows()), names("two one"));
        popover->searchField()->setText(u"tw"_qs);
        QCOMPARE(popover->listReads(), reads + 1);
    }

    // The language chosen in one sheet is the next one's; a new popover starts at English.
    void languageIsKeptPerPopover()
    {
        add(u"hello"_qs, 10);
        auto popover = makePopover();
        popover->show();
        rowFor(*popover, u"hello"_qs)->translateButton()->click();
        QVERIFY(qobject_cast<ClipboardPopoverTranslateSheet *>(popover->sheet()));
        QCOMPARE(popover->sheet()->languagePicker()->currentData().toString(), u"en"_qs);
        popover->sheet()->setLanguage(DictationLanguage::De);
        popover->sheet()->onDismiss();
        QTRY_VERIFY(!popover->sheet());
        popover->translateCurrentButton()->click();
        QVERIFY(qobject_cast<ClipboardCurrentTranslateSheet *>(popover->sheet()));
        QCOMPARE(popover->sheet()->languagePicker()->currentData().toString(), u"de"_qs);
        QCOMPARE(popover->translateLanguage(), DictationLanguage::De);
        popover.reset();

        auto fresh = makePopover();
        fresh->translateCurrentButton()->click();
        QCOMPARE(fresh->sheet()->languagePicker()->currentData().toString(), u"en"_qs);
    }

    // A pinned row is marked and offers unpinning; any row without a source says so.
    void rowShowsPinAndSource()
    {
        add(u"pinned one"_qs, 20, true);
        add(u"loose one"_qs, 10);
        auto popover = makePopover();
        popover->show();
        ClipboardRowView *pinned = rowFor(*popover, u"pinned one"_qs);
        ClipboardRowView *loose = rowFor(*popover, u"loose one"_qs);
        QVERIFY(pinned->pinMark()->isVisibleTo(pinned));
        QCOMPARE(pinned->pinButton()->property("symbol").toString(), u"pin.slash"_qs);
        // Symbols, not words: the pin control and the pinned mark are icons.
        QVERIFY(!pinned->pinButton()->icon().isNull());
        QVERIFY(pinned->pinButton()->text().isEmpty());
        QVERIFY(!pinned->pinMark()->pixmap().isNull());
        QCOMPARE(pinned->pinButton()->toolTip(), t(u"clipboard.unpin"));
        QVERIFY(!loose->pinMark()->isVisibleTo(loose));
        QCOMPARE(loose->pinButton()->property("symbol").toString(), u"pin"_qs);
        QCOMPARE(loose->pinButton()->toolTip(), t(u"clipboard.pin"));
        QVERIFY(loose->metaLabel()->text().startsWith(t(u"clipboard.unknownApp")));
        // The age follows the clock at each drawing.
        const QDateTime copied = loose->entry().copiedAt;
        QVERIFY(loose->metaText(copied.addSecs(120)) != loose->metaText(copied.addSecs(3 * 3600)));
    }
};

MURMELA_TEST_MAIN(TestClipboardPopover)
#include "tst_clipboardpopover.moc"
