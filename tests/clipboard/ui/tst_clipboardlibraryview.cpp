/*
 * Drives the clipboard library window with clicks, keys and menu actions, and compares what it
 * shows with the store behind it and the rows in the database. Tests put entries into the database
 * with add(); open() then reloads the store and shows a view on it, so entries are added before
 * opening. Inserting, choosing an export path and saving to a note go to callbacks that record
 * their arguments in members. A change shows in the window and the store at once but reaches the
 * database later, which is why checks of stored rows mostly wait with the QTRY macros.
 */
#include <QRegularExpression>
#include <QtTest>

#include <QAccessible>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include "../ClipboardTestSupport.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ui/ClipboardDetailPanel.h"
#include "clipboard/ui/ClipboardLibraryListModel.h"
#include "clipboard/ui/ClipboardLibraryView.h"
#include "clipboard/ui/ClipboardMindPickerSheet.h"
#include "clipboard/ui/ClipboardTexts.h"
#include "clipboard/ui/ClipboardLibraryTranslateSheet.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "support/FakeDesktop.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using namespace murmela;
using test::ClipboardFixture;

namespace {

using murmela::test::t;

// Fills the "%@" placeholder of a translated text, so that expected labels follow the language in
// use: a text "%@ items" with 0 gives "0 items".
QString counted(QStringView key, qint64 n)
{
    return t(key).replace(QLatin1String("%@"), QString::number(n));
}

// The sidebar as "heading: title count, ..." lines.
QStringList sidebarRows(QTreeWidget *tree)
{
    // Column 0 holds the title and column 1 the count, so an app heading with two rows reads like
    // "Apps: Kate 2, Firefox 1". Comparing whole lines checks titles, counts and order together.
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *heading = tree->topLevelItem(i);
        QStringList children;
        for (int j = 0; j < heading->childCount(); ++j)
            children.append(heading->child(j)->text(0) + u' ' + heading->child(j)->text(1));
        rows.append(heading->text(0) + u": "_qs + children.join(u", "_qs));
    }
    return rows;
}

// Finds an action by its exact translated text, the first one if several match, and returns null
// if there is none. Menus show either "pin" or "unpin", so finding one of them tells which state
// the menu was built for.
QAction *action(QMenu *menu, const QString &text)
{
    for (QAction *item : menu->actions())
        if (item->text() == text)
            return item;
    return nullptr;
}

} // namespace

class TestClipboardLibraryView : public QObject
{
    Q_OBJECT

    ClipboardFixture m_f;
    // Stands in for the desktop's clipboard; the store gets a pointer to it, so it is declared
    // before the store and outlives it.
    test::FakePasteboard m_pasteboard;
    // Texts the store handed to its note callback, in order.
    QStringList m_noted;
    // Inserted entries as "id:text", so one comparison covers both which entry was used and what
    // was inserted.
    QStringList m_inserted;
    // The path given as the user's choice when the view asks where to export.
    QString m_exportPath;
    QString m_proposed;
    // The view is built on *m_store. Declared in this order, the view is also destroyed first, as
    // in cleanup().
    std::unique_ptr<ClipboardStore> m_store;
    std::unique_ptr<ClipboardLibraryView> m_view;

    // Captures a text as if copied from app, then makes the entry age seconds old: 60 is a minute
    // ago, 3 * 86400 three days. A larger age sorts further down in the newest-first order. The
    // store learns of the entry at its next reload, not here.
    QString add(const QString &text, qint64 age, const QString &app = u"Kate"_qs)
    {
        const QString id = m_f.capture(text, app)->id;
        m_f.age(id, age);
        return id;
    }
    void open()
    {
        // The entries were written behind the store's back, so it has to read them before the view
        // is built on it.
        QVERIFY(test::reloadAndWait(*m_store));
        ClipboardLibraryEnvironment environment;
        environment.insert = [this](const QString &text, const QString &id) { m_inserted.append(id + u':' + text); };
        // Answers at once instead of opening a dialog, so an export has run to its end by the time
        // trigger() returns.
        environment.chooseExportPath = [this](const QString &proposed, std::function<void(const QString &)> done) {
            m_proposed = proposed;
            done(m_exportPath);
        };
        m_view = std::make_unique<ClipboardLibraryView>(*m_store, std::move(environment));
        // A fixed size, so that the toolbar test measures the same window width on each run.
        m_view->resize(960, 620);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Return is a shortcut of the window: it needs to be the active one.
        m_view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
        // The detail panel comes in a step after the opening's, once there is an entry to show.
        QTRY_VERIFY(m_view->detailPanel() || m_store->entries().isEmpty());
    }
    void selectRow(const QString &id)
    {
        // rowOf() gives -1 for an entry that is not listed, for example one that was deleted or
        // filtered out; the check stops before an invalid index is selected.
        const int row = m_view->listModel()->rowOf(id);
        QVERIFY(row >= 0);
        // Goes through the selection model, as a click does, so the store's selected IDs and the
        // detail panel follow. ClearAndSelect replaces an earlier selection; a test that wants
        // several rows selected uses Select itself.
        m_view->list()->selectionModel()->select(m_view->listModel()->index(row), QItemSelectionModel::ClearAndSelect);
    }
    bool listShowsEmpty() const
    {
        // The placeholder is a page of a stacked widget, so its parent is that stack. Asking for
        // the current page, not for visibility, gives the right answer whether or not the window
        // is on screen.
        return static_cast<QStackedWidget *>(m_view->emptyPlaceholder()->parentWidget())->currentWidget()
            == m_view->emptyPlaceholder();
    }

private Q_SLOTS:
    // Runs before each test function and each data row. The fixture database is shared by them
    // all, so what an earlier one left behind is removed here.
    void init()
    {
        // A test that makes writes fail may have ended before it let them work again.
        m_f.raw.exec(QStringLiteral("DROP TRIGGER IF EXISTS refuse_pin"));
        m_f.raw.exec(QStringLiteral("DELETE FROM clipboard_entries"));
        m_f.raw.exec(QStringLiteral("DELETE FROM clipboard_collections"));
        // The rows above were deleted with plain SQL, so the search index is built anew from the
        // emptied tables.
        m_f.db->rebuildFTSIndex();
        m_noted.clear();
        m_inserted.clear();
        m_pasteboard.held = {};
        m_exportPath = m_f.home.filePath(u"export.json"_qs);
        // An export left by an earlier run must not pass for one written by this test.
        QFile::remove(m_exportPath);
        // The last argument takes the place of saving a note: it records the text and returns no
        // value, which the store treats as success, as entryActions() shows by its "saved"
        // message.
        m_store = std::make_unique<ClipboardStore>(
            *m_f.db, &m_pasteboard, [this](QString text) -> QCoro::Task<std::optional<QString>> {
                m_noted.append(text);
                co_return std::nullopt;
            });
        // Its first reload, of the emptied history, is read in the background.
        QTRY_COMPARE(m_store->pendingReloads(), 0);
    }
    // Runs after a failed test too. The view goes before the store it was built on.
    void cleanup()
    {
        m_view.reset();
        m_store.reset();
    }

    void anEmptyHistory()
    {
        // With no entries, open() does not wait for a detail panel, since none will come.
        open();
        QVERIFY(listShowsEmpty());
        // The placeholders are written as they first show, the list's and the detail column's.
        QVERIFY(m_view->emptyPlaceholder()->isVisible());
        // The label holds HTML, so the expected text is escaped the same way; a translation with
        // an ampersand or an angle bracket would not be found otherwise.
        QVERIFY(m_view->emptyPlaceholder()->text().contains(t(u"clipboard.empty"_qs).toHtmlEscaped()));
        QVERIFY(m_view->emptyPlaceholder()->text().contains(t(u"clipboard.emptyHint"_qs).toHtmlEscaped()));
        bool selectItemShown = false;
        for (const QLabel *label : m_view->findChildren<QLabel *>())
            selectItemShown = selectItemShown
                || (label->isVisible() && label->text().contains(t(u"clipboard.selectItem"_qs).toHtmlEscaped()));
        QVERIFY(selectItemShown);
        // An empty history has the smart section alone, its rows showing 0 rather than
        // disappearing. The type and app sections come with the first entries, at the indexes 1
        // and 2 used further down.
        QCOMPARE(sidebarRows(m_view->sidebar()),
            QStringList {t(u"clipboard.filter.sectionSmart"_qs) + u": "_qs + t(u"clipboard.filter.all"_qs) + u" 0, "_qs
                + t(u"clipboard.filter.pinned"_qs) + u" 0, "_qs + t(u"clipboard.filter.recentlyUsed"_qs) + u" 0"_qs});
        QVERIFY(!m_view->detailPanel());
        QTreeWidgetItem *smart = m_view->sidebar()->topLevelItem(0);
        for (int row = 0; row < smart->childCount(); ++row)
            QVERIFY2(!smart->child(row)->icon(0).isNull(), qPrintable(smart->child(row)->text(0)));
        QCOMPARE(m_view->footerLabel(0)->text(), counted(u"clipboard.stats.items"_qs, 0));
        QCOMPARE(m_view->footerLabel(1)->text(), counted(u"clipboard.stats.chars"_qs, 0));
        // isHidden() asks whether the widget itself was hidden, not whether its window is showing,
        // so it can't pass just because the window is not on screen yet.
        QVERIFY(m_view->footerLabel(2)->isHidden());
        QVERIFY(m_view->deleteSelectedButton()->isHidden());
    }

    void theDetailPanelComesAfterTheListsFirstPaint()
    {
        add(u"the first entry"_qs, 60);
        add(u"the second entry"_qs, 120);
        QVERIFY(test::reloadAndWait(*m_store));
        // Built by hand, not with open(): open() waits for the detail panel, and the event filter
        // below has to be in place before the window is first shown.
        m_view = std::make_unique<ClipboardLibraryView>(*m_store, ClipboardLibraryEnvironment {});
        m_view->resize(960, 620);
        // Whether the panel was there when the list first painted its rows.
        std::optional<bool> panelAtFirstPaint;
        // Calls back on the first paint event and then drops the callback, so that later paints,
        // by which time the panel may exist, don't overwrite the answer. Returning false lets the
        // paint go on as usual.
        struct FirstPaint final : QObject
        {
            std::function<void()> painted;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && painted) {
                    painted();
                    painted = nullptr;
                }
                return false;
            }
        } firstPaint;
        firstPaint.painted = [&] { panelAtFirstPaint = m_view->detailPanel() != nullptr; };
        // An item view paints its rows on its viewport, so the paint events arrive there and not
        // at the list itself.
        m_view->list()->viewport()->installEventFilter(&firstPaint);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QTRY_VERIFY(panelAtFirstPaint.has_value());
        QVERIFY(!*panelAtFirstPaint);
        QTRY_VERIFY(m_view->detailPanel());
        // Nothing is selected, so the newest entry is shown: 60 seconds old against 120.
        QCOMPARE(m_view->detailPanel()->entry().text, u"the first entry"_qs);
    }

    // The one-off loads made before the first opening show no window, leave none behind and the
    // store as it was, say nothing on standard error (it runs at every start), and the window
    // opened after shows the store's rows.
    void preparingTheFirstOpeningLeavesTheStoreAsItWas()
    {
        // The pattern matches any warning that has at least one character, so a single one fails
        // the test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        const QString older = add(u"an older entry"_qs, 600);
        const QString newer = add(u"the newest entry"_qs, 60);
        QVERIFY(test::reloadAndWait(*m_store));
        // Selects the entry that would not be shown by default, so a selection lost on the way is
        // noticed at the end.
        m_store->setSelectedIDs({older});
        const QWidgetList windowsBefore = QApplication::topLevelWidgets();
        const QList<ClipboardEntry> entriesBefore = m_store->entries();
        const QString filterBefore = m_store->filter().id();
        const std::vector<std::function<void()>> steps = ClipboardLibraryView::firstOpenSteps();
        QVERIFY(!steps.empty());
        for (const auto &step : steps) {
            step();
            // Lets events posted by the step run, so a window it only scheduled would show up in
            // the check that follows.
            QCoreApplication::processEvents();
            for (QWidget *window : QApplication::topLevelWidgets())
                QVERIFY2(!window->isVisible() || windowsBefore.contains(window), "a preparing window showed");
        }
        // processEvents() does not carry out a deleteLater() made at this level, so these
        // deletions are sent on their own; without that, widgets on their way out would still be
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore.size());
        QVERIFY(!m_store->isWatched());
        QCOMPARE(m_store->pendingReloads(), 0);
        QCOMPARE(m_store->entries(), entriesBefore);
        QCOMPARE(m_store->selectedIDs(), QSet<QString> {older});
        QCOMPARE(m_store->filter().id(), filterBefore);
        QVERIFY(m_store->searchQuery().isEmpty());
        open();
        // Row 0 is the day's heading, so the newest entry is at row 1. The detail panel still
        // shows the older one, since the selection made before the steps has lasted.
        QCOMPARE(m_view->listModel()->entryAt(1).id, newer);
        QCOMPARE(m_view->detailPanel()->entry().id, older);
    }

    // Every symbol the Parts name has an icon (the desktop theme's, else the bundled one), so the
    // sidebar's smart rows and every kind show one whatever theme the desktop has.
    void everySymbolHasAnIcon_data()
    {
        QTest::addColumn<QString>("symbol");
        for (const char *name : {"tray.full", "pin.fill", "clock.arrow.circlepath", "app", "globe", "folder",
                 "magnifyingglass", "ellipsis.circle", "pin", "pin.slash", "trash"})
            QTest::newRow(name) << QString::fromLatin1(name);
        // The kinds are taken from the full list of kinds rather than named here, so a new kind is
        // tested without a change to this table.
        for (ClipboardContentKind kind : allClipboardContentKinds())
            QTest::newRow(qPrintable(ClipboardSidebarFilter::contentKind(kind).id()))
                << ClipboardSidebarFilter::contentKind(kind).systemImage();
    }
    void everySymbolHasAnIcon()
    {
        QFETCH(QString, symbol);
        // An icon may be non-null and still have nothing to draw, so a 16 by 16 pixmap is asked
        // for as well.
        QVERIFY(!ClipboardTexts::symbol(symbol).isNull());
        QVERIFY(!ClipboardTexts::symbol(symbol).pixmap(16, 16).isNull());
    }

    void listSidebarAndDetailFollowTheStore()
    {
        add(u"plain words here"_qs, 30);
        const QString link = add(u"https://example.org"_qs, 20, u"Firefox"_qs);
        const QString newest = add(u"x = call(1)"_qs, 10);
        open();
        QVERIFY(!listShowsEmpty());
        // One heading (today) and three rows.
        QCOMPARE(m_view->listModel()->rowCount(), 4);
        QVERIFY(m_view->listModel()->isHeader(0));
        QCOMPARE(m_view->listModel()->data(m_view->listModel()->index(0), Qt::DisplayRole).toString(),
            t(u"clipboard.today"_qs));
        // Nothing selected: the first listed entry is shown, no row is.
        QCOMPARE(m_view->detailPanel()->entry().id, newest);
        QVERIFY(m_view->list()->selectionModel()->selectedIndexes().isEmpty());
        // Kept for comparison after the search: filtering the list must leave the counts as they
        // are. The lines are smart rows, types and apps in that order, and two of the three
        // entries come from add()'s default app.
        const QStringList sidebar = sidebarRows(m_view->sidebar());
        QVERIFY(sidebar.at(1).startsWith(t(u"clipboard.filter.sectionType"_qs)));
        QVERIFY(sidebar.at(2).startsWith(t(u"clipboard.filter.sectionApp"_qs)));
        QVERIFY(sidebar.at(2).contains(u"Kate 2"_qs));

        selectRow(link);
        QCOMPARE(m_store->selectedIDs(), QSet<QString> {link});
        QCOMPARE(m_view->detailPanel()->entry().id, link);
        QVERIFY(!m_view->deleteSelectedButton()->isHidden());
        QCOMPARE(m_view->deleteSelectedButton()->text(), counted(u"clipboard.deleteSelected"_qs, 1));

        // A keystroke of search filters the list once the rows are read off the main thread; the
        // counts stay those of the history.
        QTest::keyClicks(m_view->searchField(), u"plain"_qs);
        QTRY_COMPARE(m_store->entries().size(), 1);
        // The day's heading and the one match.
        QCOMPARE(m_view->listModel()->rowCount(), 2);
        QCOMPARE(sidebarRows(m_view->sidebar()), sidebar);
        // Typed after "plain", so the query is now "plainzzz" and matches nothing. With no rows
        // left, the panel goes too and does not keep showing its last entry.
        QTest::keyClicks(m_view->searchField(), u"zzz"_qs);
        QTRY_VERIFY(listShowsEmpty());
        QVERIFY(!m_view->detailPanel());
        // A query set through accessibility, as a screen reader sets it, filters as typing does.
        QAccessible::queryAccessibleInterface(m_view->searchField())->setText(QAccessible::Value, u"plain"_qs);
        // The query is set at once; the matching rows come once they have been read, hence the
        // wait below.
        QCOMPARE(m_store->searchQuery(), u"plain"_qs);
        QTRY_COMPARE(m_store->entries().size(), 1);
        m_view->searchField()->clear();
        // A blank query must not filter: the link found below has no space in its text.
        QTest::keyClicks(m_view->searchField(), u" "_qs);
        QTRY_COMPARE(m_store->pendingReloads(), 0);

        // Choosing a sidebar row filters.
        const QList<QTreeWidgetItem *> firefox
            = m_view->sidebar()->findItems(u"Firefox"_qs, Qt::MatchExactly | Qt::MatchRecursive);
        // App rows are children of a heading, which is why the search is recursive. The count is
        // in a column of its own, so an exact match on the name works.
        QCOMPARE(firefox.size(), 1);
        m_view->sidebar()->setCurrentItem(firefox.first());
        QTRY_COMPARE(m_store->entries().size(), 1);
        QCOMPARE(m_store->entries().first().id, link);
    }

    // Keys typed while the gate holds the first one's read: the list ends on the newest text's
    // rows, and a change of the store meanwhile (a message going) never shows the rows of one
    // text as found for another.
    void aSearchTypedWhileOneIsReadShowsTheNewestTextsRows()
    {
        // The texts are chosen so that typing narrows the list: "al" and "alp" find three entries,
        // "alph" two. The rows expected for each are listed newest first.
        const QString alpha = add(u"alpha one"_qs, 40);
        const QString alphabet = add(u"alphabet two"_qs, 30);
        const QString alps = add(u"alps three"_qs, 20);
        const QString beta = add(u"beta four"_qs, 10);
        const QHash<QString, QStringList> found {{QString(), {beta, alps, alphabet, alpha}},
            {u"al"_qs, {alps, alphabet, alpha}}, {u"alp"_qs, {alps, alphabet, alpha}}, {u"alph"_qs, {alphabet, alpha}}};
        open();
        ClipboardLibraryListModel *model = m_view->listModel();
        QList<std::pair<QString, QStringList>> shown;
        // Records the query together with the rows at each reset, so a list that held the wrong
        // rows for a moment is caught even though the end result is right.
        connect(model, &QAbstractItemModel::modelReset, this, [&] {
            shown.append({model->searchQuery(), test::idsOf(model->shownEntries())});
        });
        // Taken before the first key, so no read can finish while the keys are typed.
        test::HeldGate gate;
        QTest::keyClicks(m_view->searchField(), u"alp"_qs);
        m_store->clearActionMessages();
        QTest::keyClick(m_view->searchField(), Qt::Key_H);
        m_store->clearActionMessages();
        // Nothing has been read yet, so the list still holds the unfiltered rows, under whatever
        // has been typed.
        QCOMPARE(test::idsOf(model->shownEntries()), found.value(QString()));
        gate.release();
        QTRY_COMPARE(m_store->pendingReloads(), 0);
        QCOMPARE(model->searchQuery(), u"alph"_qs);
        QCOMPARE(test::idsOf(model->shownEntries()), found.value(u"alph"_qs));
        // The detail follows the rows a step later.
        QTRY_COMPARE(m_view->detailPanel()->entry().id, alphabet);
        // The query "a" is not in the table, so its rows would be compared with the filler and
        // fail: the first read, overtaken by later keys, must not reach the list.
        for (const auto &[query, ids] : shown)
            QCOMPARE(ids, found.value(query, {u"<not a text typed>"_qs}));
    }

    // Each order shows within a day, pinned entries first, and with nothing selected the detail
    // column and Return take the first row shown (here never the pinned entry of days ago).
    void sortOrdersShowInTheListAndTheFirstRowIsTheOneUsed_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("pinToday");
        QTest::addColumn<QStringList>("today");
        // Ages are 30, 20 and 10 seconds for a, b and c, and lengths 2, 34 and 10 characters. So
        // newest first is c, b, a and longest first b, c, a. Pinning a moves it to the front and
        // leaves c, b behind it.
        QTest::newRow("newest") << int(ClipboardSortOrder::Newest) << false << QStringList {u"c"_qs, u"b"_qs, u"a"_qs};
        QTest::newRow("oldest") << int(ClipboardSortOrder::Oldest) << false << QStringList {u"a"_qs, u"b"_qs, u"c"_qs};
        QTest::newRow("longest") << int(ClipboardSortOrder::Longest) << false
                                 << QStringList {u"b"_qs, u"c"_qs, u"a"_qs};
        QTest::newRow("shortest") << int(ClipboardSortOrder::Shortest) << false
                                  << QStringList {u"a"_qs, u"c"_qs, u"b"_qs};
        QTest::newRow("pinned first") << int(ClipboardSortOrder::Newest) << true
                                      << QStringList {u"a"_qs, u"c"_qs, u"b"_qs};
    }
    void sortOrdersShowInTheListAndTheFirstRowIsTheOneUsed()
    {
        QFETCH(int, order);
        QFETCH(bool, pinToday);
        QFETCH(QStringList, today);
        QHash<QString, QString> ids;
        ids[u"a"_qs] = add(u"ab"_qs, 30);
        ids[u"b"_qs] = add(u"a much longer text than the others"_qs, 20);
        ids[u"c"_qs] = add(u"middle one"_qs, 10);
        // Pinned, yet listed under its own day: if pinning counted before the day, this entry
        // would take the first row and the checks below would fail.
        const QString old = add(u"pinned days ago"_qs, 3 * 86400);
        m_f.db->setPinned(old, true);
        if (pinToday)
            m_f.db->setPinned(ids[u"a"_qs], true);
        m_store->setSortOrder(ClipboardSortOrder(order));
        open();
        ClipboardLibraryListModel *model = m_view->listModel();
        QStringList shown;
        // Row 0 is the heading, so rows 1 to 3 are today's entries; ids.key() turns each ID back
        // into its letter.
        for (int row = 1; row <= 3; ++row)
            shown.append(ids.key(model->entryAt(row).id));
        QCOMPARE(shown, today);
        QCOMPARE(model->data(model->index(0), Qt::DisplayRole).toString(), t(u"clipboard.today"_qs));
        QCOMPARE(m_view->detailPanel()->entry().id, ids[today.first()]);
        QTest::keyClick(m_view->list(), Qt::Key_Return);
        QCOMPARE(m_inserted.size(), 1);
        QVERIFY(m_inserted.first().startsWith(ids[today.first()] + u':'));
    }

    // With a row selected the delete button joins the toolbar: the search field gives way and
    // every other control stays whole, side by side within the bar.
    void theToolbarFitsWithARowSelected()
    {
        const QString id = add(u"one entry"_qs, 10);
        open();
        selectRow(id);
        QWidget *bar = m_view->searchField()->parentWidget();
        QTRY_VERIFY(m_view->deleteSelectedButton()->isVisible());
        // The delete button has just joined the bar, so the layout may still have to settle before
        // anything is measured.
        QTRY_VERIFY(bar->width() >= bar->minimumSizeHint().width());
        QList<QWidget *> controls;
        for (QWidget *child : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                controls.append(child);
        // Children come in the order they were created, which need not be the order on screen; the
        // overlap check needs neighbours from left to right.
        std::sort(controls.begin(), controls.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        // Guards the loop below, which would prove little with hardly any controls found.
        QVERIFY(controls.size() >= 5);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            QWidget *control = controls.at(i);
            const QString name = QString::fromLatin1(control->metaObject()->className()) + u' ' + control->objectName();
            if (control != m_view->searchField())
                QVERIFY2(control->width() >= control->sizeHint().width(), qPrintable(name));
            // QRect::right() is x + width - 1. A control at x 10 that is 20 wide ends at 29, so
            // the next may start at 30, and the last must end below the bar's width.
            QVERIFY2(control->geometry().right() < bar->width(), qPrintable(name));
            if (i > 0)
                QVERIFY2(control->x() > controls.at(i - 1)->geometry().right(), qPrintable(name));
        }
        QVERIFY(m_view->searchField()->width() >= 80);
    }

    void entryActions()
    {
        const QString a = add(u"alpha text"_qs, 20);
        const QString b = add(u"beta text"_qs, 10);
        open();
        selectRow(a);
        ClipboardDetailPanel *panel = m_view->detailPanel();

        panel->pinButton()->click();
        QCOMPARE(m_view->detailPanel()->pinButton()->text(), t(u"clipboard.unpin"_qs));
        QTRY_VERIFY(m_f.db->fetch(a)->isPinned);
        // The caller owns the menu, hence the unique_ptr. Its actions are tied to the entry passed
        // in, so each state is fetched from the database again.
        std::unique_ptr<QMenu> menu(m_view->rowContextMenu(*m_f.db->fetch(a)));
        QVERIFY(action(menu.get(), t(u"clipboard.unpin"_qs)));
        // This menu, for b, serves the copy, insert and delete below, while a stays selected in
        // the window. That keeps an action on the menu's entry apart from one on the shown entry.
        menu.reset(m_view->rowContextMenu(*m_f.db->fetch(b)));
        QVERIFY(action(menu.get(), t(u"clipboard.pin"_qs)));

        action(menu.get(), t(u"clipboard.copy"_qs))->trigger();
        QCOMPARE(m_pasteboard.text(), u"beta text"_qs);
        action(menu.get(), t(u"clipboard.insert"_qs))->trigger();
        QCOMPARE(m_inserted, QStringList {b + u":beta text"_qs});
        // Return presses insert for the entry shown.
        QTest::keyClick(m_view->list(), Qt::Key_Return);
        QCOMPARE(m_inserted.last(), a + u":alpha text"_qs);

        m_view->saveToNote(*m_f.db->fetch(a));
        QCOMPARE(m_noted, QStringList {u"alpha text"_qs});
        QCOMPARE(m_view->messageLabel()->text(), t(u"clipboard.savedToNote"_qs));
        QVERIFY(m_view->messageLabel()->isVisibleTo(m_view.get()));
        // The message goes away by itself, and has to do so within four seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->actionMessage(), 4000);
        QVERIFY(!m_view->messageLabel()->isVisibleTo(m_view.get()));

        // Deleting the shown entry drops it from the list and the selection.
        action(menu.get(), t(u"clipboard.delete"_qs))->trigger();
        // Gone from the store's list at once; the row in the database follows.
        QCOMPARE(m_store->entries().size(), 1);
        QTRY_VERIFY(!m_f.db->fetch(b));
        // The panel's last push button is the one that deletes. A button added after it would
        // change what is clicked here.
        m_view->detailPanel()->findChildren<QPushButton *>().last()->click();
        QVERIFY(m_store->selectedIDs().isEmpty());
        QVERIFY(!m_view->detailPanel());
        QVERIFY(listShowsEmpty());
        QTRY_VERIFY(!m_f.db->fetch(a));
    }

    // While the gate is held (a long step of an index build) a pin and a delete show in the
    // window at once, and are stored once it is free; a pin the file refuses is told, and the
    // window shows the entry as stored again.
    void entryActionsShowAtOnceWhileTheGateIsHeld()
    {
        const QString a = add(u"alpha text"_qs, 20);
        const QString b = add(u"beta text"_qs, 10);
        open();
        selectRow(a);
        QCOMPARE(m_view->detailPanel()->entry().id, a);
        {
            // Holds up the store's writes until the end of the block, so what the window shows in
            // here can't come from the database.
            test::HeldGate gate;
            m_view->detailPanel()->pinButton()->click();
            QCOMPARE(m_view->detailPanel()->pinButton()->text(), t(u"clipboard.unpin"_qs));
            QVERIFY(m_view->listModel()->entryAt(m_view->listModel()->rowOf(a)).isPinned);
            std::unique_ptr<QMenu> menu(
                m_view->rowContextMenu(m_view->listModel()->entryAt(m_view->listModel()->rowOf(b))));
            action(menu.get(), t(u"clipboard.delete"_qs))->trigger();
            QCOMPARE(m_view->listModel()->rowOf(b), -1);
            // The file still has both entries, and a is still unpinned there: the changes so far
            // are in the window alone.
            QCOMPARE(m_f.storedIDs().size(), 2);
            QCOMPARE(m_f.raw.value(u"SELECT is_pinned FROM clipboard_entries WHERE id = ?"_qs, {a}), u"0"_qs);
        }
        QTRY_COMPARE(m_store->pendingReloads(), 0);
        QCOMPARE(m_f.storedIDs(), QStringList {a});
        QVERIFY(m_f.db->fetch(a)->isPinned);
        QVERIFY(m_view->listModel()->entryAt(m_view->listModel()->rowOf(a)).isPinned);
        QVERIFY(m_view->errorLabel()->isHidden());

        // Makes SQLite refuse any change of is_pinned, leaving the row as it was. The entry is
        // pinned by now, so the click below tries to unpin it.
        QVERIFY(m_f.raw.exec(u"CREATE TRIGGER refuse_pin BEFORE UPDATE OF is_pinned ON clipboard_entries "
                             "BEGIN SELECT RAISE(ABORT, 'no'); END"_qs));
        {
            // Held again: a free gate may answer before the click returns.
            test::HeldGate gate;
            m_view->detailPanel()->pinButton()->click();
            QCOMPARE(m_view->detailPanel()->pinButton()->text(), t(u"clipboard.pin"_qs));
        }
        // The refused write must be over before the trigger is dropped; dropped sooner, it would
        // let the write through and no error would show.
        QTRY_COMPARE(m_store->pendingReloads(), 0);
        QVERIFY(m_f.raw.exec(u"DROP TRIGGER refuse_pin"_qs));
        QCOMPARE(m_view->errorLabel()->text(), t(u"clipboard.changeNotSaved"_qs));
        QVERIFY(m_view->errorLabel()->isVisibleTo(m_view.get()));
        // Back to "unpin": the window had shown the entry as unpinned, and returns to the stored
        // state after the refusal.
        QCOMPARE(m_view->detailPanel()->pinButton()->text(), t(u"clipboard.unpin"_qs));
        QVERIFY(m_f.db->fetch(a)->isPinned);
    }

    void clearAllAsksFirst()
    {
        const QString pinned = add(u"keep me"_qs, 50);
        add(u"drop me"_qs, 10);
        m_f.db->setPinned(pinned, true);
        open();
        m_view->askToClear();
        // askToClear() returns with the box still open, so the test can read its texts and press
        // its buttons.
        QMessageBox *box = m_view->clearConfirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), t(u"clipboard.clearConfirm.title"_qs));
        QCOMPARE(box->informativeText(), t(u"clipboard.clearConfirm.keepPinned"_qs));
        QAbstractButton *cancel = nullptr;
        QAbstractButton *clear = nullptr;
        for (QAbstractButton *button : box->buttons())
            (button->text() == t(u"clipboard.cancel"_qs) ? cancel : clear) = button;
        cancel->click();
        QTRY_VERIFY(!m_view->clearConfirmation());
        // Cancelling keeps both entries, the unpinned one too.
        QCOMPARE(m_f.storedIDs().size(), 2);

        m_view->askToClear();
        for (QAbstractButton *button : m_view->clearConfirmation()->buttons())
            if (button->text() == t(u"clipboard.clearAll"_qs))
                button->click();
        QCOMPARE(test::idsOf(m_store->entries()), QStringList {pinned});
        QTRY_COMPARE(m_f.storedIDs(), QStringList {pinned});
    }

    void copySelectedAndExport()
    {
        const QString a = add(u"a"_qs, 20);
        const QString b = add(u"b"_qs, 10);
        add(u"c"_qs, 30);
        open();
        QAction *copySelected = action(m_view->actionsMenu(), t(u"clipboard.copySelected"_qs));
        QVERIFY(!copySelected->isEnabled());
        // Select adds to the selection where ClearAndSelect would replace it, so both rows end up
        // selected.
        m_view->list()->selectionModel()->select(
            m_view->listModel()->index(m_view->listModel()->rowOf(a)), QItemSelectionModel::Select);
        m_view->list()->selectionModel()->select(
            m_view->listModel()->index(m_view->listModel()->rowOf(b)), QItemSelectionModel::Select);
        QVERIFY(copySelected->isEnabled());
        copySelected->trigger();
        // Copied in the order listed, newest first, not in the order selected: a was selected
        // first, but b is 10 seconds old and a 20.
        QCOMPARE(m_pasteboard.text(), u"b\n\n---\n\na"_qs);

        action(m_view->actionsMenu(), t(u"clipboard.export"_qs))->trigger();
        QVERIFY(m_proposed.startsWith(u"murmela-clipboard-"_qs));
        QFile file(m_exportPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray exported = QJsonDocument::fromJson(file.readAll()).array();
        // Three entries exist and two are selected, so the export covers the selection, in the
        // list's order as well.
        QCOMPARE(exported.size(), 2);
        QCOMPARE(exported.at(0).toObject().value(u"id"_qs).toString(), b);
    }

    void sheetsOpenForTheEntry()
    {
        const QString a = add(u"translate me"_qs, 10);
        open();
        m_view->translate(*m_f.db->fetch(a));
        // translate() opens the sheet and returns, so the sheet can be examined while it is open.
        QVERIFY(m_view->translateSheet());
        QCOMPARE(m_view->translateSheet()->state(), ClipboardLibraryTranslateSheet::State::Idle);
        // Sheets of the window: modal to it alone, without a maximise button, as large as what
        // they show (the translation's result area takes no room before there is one).
        const auto verifySheet = [](QDialog *sheet) {
            QCOMPARE(sheet->windowModality(), Qt::WindowModal);
            QVERIFY(!(sheet->windowFlags() & Qt::WindowMaximizeButtonHint));
            // Waited for, since the sheet reaches its final size only when its layout has settled.
            QTRY_COMPARE(sheet->size(), sheet->sizeHint());
        };
        verifySheet(m_view->translateSheet());
        QVERIFY(m_view->translateSheet()->height() < 300);
        m_view->translateSheet()->reject();
        // The view lets go of a closed sheet a little later, not during reject().
        QTRY_VERIFY(!m_view->translateSheet());
        m_view->sendToMind(*m_f.db->fetch(a));
        QVERIFY(m_view->notebookSheet());
        // open() sets just the insert and export callbacks in the environment. With nothing more,
        // the picker comes up as unavailable and its send button stays disabled.
        QCOMPARE(m_view->notebookSheet()->state(), ClipboardMindPickerSheet::State::Unavailable);
        verifySheet(m_view->notebookSheet());
        QVERIFY(!m_view->notebookSheet()->sendButton()->isEnabled());
    }
};

// The test class is declared in this source file, so its moc output is included below; without it
// the class's meta-object would be undefined at link time.
MURMELA_TEST_MAIN(TestClipboardLibraryView)
#include "tst_clipboardlibraryview.moc"
