#include <QApplication>
#include <QAccessible>
#include <QtTest>

#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/library/MindLibrary.h"
#include "foundation/ui/MindBandedPainting.h"
#include "mind/ui/library/MindCardText.h"
#include "mind/ui/library/MindFolderThemePickerSheet.h"
#include "mind/ui/library/MindLibraryGridView.h"
#include "mind/ui/MindPanePieces.h"
#include "mind/stores/MindStoreFile.h"
#include "mind/window/MindWindowModel.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(murmela::MindLibraryTab)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

using murmela::test::t;

// The regions of the paints a widget gets.
class PaintedRegions final : public QObject
{
public:
    explicit PaintedRegions(QWidget *widget) { widget->installEventFilter(this); }
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

// A card title's rectangle and room, drawn by `draw` in the cards' title font.
QImage titleDrawn(
    qreal ratio, const QColor &ground, const std::function<void(QPainter *, const QRect &, int)> &draw, int width = 128)
{
    QImage image(QSize(width + 60, 60) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 24));
    const QRect rect(12, 10, width, 36);
    draw(&painter, rect, rect.width() * 2 - 8);
    return image;
}

QStringList labels(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            out.append(action->text());
    }
    return out;
}

QList<MindClient::FolderTheme> twoThemes()
{
    MindClient::FolderTheme forest;
    forest.id = u"forest"_s;
    forest.label_en = u"Forest"_s;
    forest.asset_url = u"notaurl"_s;
    MindClient::FolderTheme plain;
    plain.id = u"plain"_s;
    return {forest, plain};
}

QJsonObject folderJson(const QString &id, const QString &theme)
{
    return {{u"id"_s, id}, {u"name"_s, u"Folder "_s + id}, {u"theme_id"_s, theme}, {u"created_at"_s, u"t"_s},
        {u"updated_at"_s, u"t"_s}};
}

QAction *action(QMenu *menu, const QString &label)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == label)
            return a;
    }
    return nullptr;
}

QStringList manyIds(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(u"N%1"_s.arg(i));
    return ids;
}

// What the grid's viewport shows with its bar at `value`, painted now.
QImage shownAt(MindLibraryGridView &view, int value)
{
    view.cards()->verticalScrollBar()->setValue(value);
    view.cards()->viewport()->repaint();
    return view.cards()->viewport()->grab().toImage();
}

// What the grid's delegate draws of the card in `row` onto a surface of `ratio`.
QImage cardAt(MindLibraryGridView &view, int row, qreal ratio)
{
    QListView *cards = view.cards();
    const QModelIndex index = cards->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(cards->viewport());
    option.widget = cards->viewport();
    option.rect = QRect(QPoint(0, 0), cards->visualRect(index).size());
    QImage image(option.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(cards->viewport()->font());
    cards->itemDelegate()->paint(&painter, option, index);
    return image;
}

// Shows `view` at `size` and waits for its `rows` cards, laid out; false if they do not come.
bool showGrid(MindLibraryGridView &view, int rows, const QSize &size = QSize(900, 600))
{
    view.resize(size);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view)
        || !QTest::qWaitFor([&] { return view.cards()->model()->rowCount() == rows; }))
        return false;
    view.cards()->doItemsLayout();
    return true;
}

// What the grid's viewport gets of a pointer's click that comes soon after another at the same
// place: the press, the double click Qt makes of it, the release.
void secondClickOf(QListView *cards, int row)
{
    const QPoint at = cards->visualRect(cards->model()->index(row, 0)).center();
    QCursor::setPos(cards->viewport()->mapToGlobal(at));
    QTest::mousePress(cards->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(cards->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(cards->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestMindLibraryGrid : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MindWindowRig> m_rig;
    std::unique_ptr<MindWindowModel> m_window;

    // The window's callbacks, with the create card counting its presses in `creates`.
    MindDetailPaneCallbacks countingCreates(int &creates) const
    {
        auto callbacks = m_window->mindDetailCallbacks();
        callbacks.createNotebook = [&creates]() -> QCoro::Task<void> {
            ++creates;
            co_return;
        };
        return callbacks;
    }

    // The library list the service gives from now on: the notebooks of `ids`.
    void listOnly(const QStringList &ids)
    {
        QJsonArray items;
        for (const QString &id : ids)
            items.append(MindWindowRig::notebook(id));
        m_rig->fake.setHandler("GET", u"/v1/mind/notebooks"_s, [items](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, items}});
        });
    }

private Q_SLOTS:
    void init()
    {
        AppLanguageStore::shared().setLanguage(AppLanguage::En, false);
        m_rig = std::make_unique<MindWindowRig>();
        QVERIFY(m_rig->start());
        m_rig->library({u"A"_s, u"B"_s});
        m_window = std::make_unique<MindWindowModel>(m_rig->stores());
        runTask(m_window->reload());
    }

    void cleanup()
    {
        m_window.reset();
        m_rig.reset();
    }

    // Thousands of folders made a chip each and froze the window: the strip shows the first ones
    // and a "more" chip; the rest open in a list, and a row there opens its folder.
    void thousandsOfFoldersMakeAFewChips()
    {
        const int count = 2000;
        QJsonArray many;
        for (int i = 0; i < count; ++i)
            many.append(folderJson(u"F%1"_s.arg(i), u"forest"_s));
        m_rig->fake.setHandler("GET", u"/v1/mind/notebook-folders"_s, [many](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, many}});
        });
        runTask(m_window->reload());
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // "All", the chips, "more" and "new folder".
        QTRY_COMPARE(view.folderChips().size(), MindLibraryGridView::kStripChips + 3);
        auto *more = view.findChild<QPushButton *>(u"mindFolderMore"_s);
        QVERIFY(more);
        QVERIFY(more->text().contains(QString::number(count - MindLibraryGridView::kStripChips)));
        more->click();
        QListView *list = nullptr;
        QTRY_VERIFY((list = view.findChild<QListView *>(u"mindFolderList"_s)));
        QCOMPARE(list->model()->rowCount(), count - MindLibraryGridView::kStripChips);
        Q_EMIT list->activated(list->model()->index(0, 0));
        QTRY_COMPARE(view.gridModel()->activeFolderID(), std::optional(u"F%1"_s.arg(MindLibraryGridView::kStripChips)));
    }

    // One click on delete used to remove the notebook and its sources at once.
    void deleteAsksFirstNamingTheNotebook()
    {
        m_rig->fake.addRoute("DELETE", u"/v1/mind/notebooks/A"_s, FakeResponse::json(204, QJsonObject {}));
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        QStringList asked;
        bool answer = false;
        view.setConfirm([&](QWidget *, const QString &question, const QString &) {
            asked.append(question);
            return answer;
        });
        const MindClient::Notebook a = m_window->notebooks().first();
        std::unique_ptr<QMenu> menu(view.cardMenu(a, nullptr));
        action(menu.get(), t(u"mind.library.delete"))->trigger();
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains(u"Notebook A"_s));
        QTest::qWait(0);
        QCOMPARE(m_rig->fake.count("DELETE", u"/v1/mind/notebooks/A"_s), 0);
        answer = true;
        action(menu.get(), t(u"mind.library.delete"))->trigger();
        QTRY_COMPARE(m_rig->fake.count("DELETE", u"/v1/mind/notebooks/A"_s), 1);
    }

    void menuPerTabAndPin_data()
    {
        QTest::addColumn<MindLibraryTab>("tab");
        QTest::addColumn<std::optional<bool>>("pinned");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("pinLabel");
        QTest::addColumn<bool>("sends");
        QTest::newRow("all, pin absent") << MindLibraryTab::All << std::optional<bool>() << 8 << t(u"mind.library.pin")
                                         << true;
        QTest::newRow("mine, pinned") << MindLibraryTab::Mine << std::optional(true) << 8 << t(u"mind.library.unpin")
                                      << false;
        QTest::newRow("archived") << MindLibraryTab::Archived << std::optional<bool>() << 3 << QString() << false;
    }

    void menuPerTabAndPin()
    {
        QFETCH(MindLibraryTab, tab);
        QFETCH(std::optional<bool>, pinned);
        QFETCH(QString, pinLabel);
        m_rig->fake.addRoute(
            "PUT", u"/v1/mind/notebooks/A"_s, FakeResponse::json(200, MindWindowRig::notebook(u"A"_s)));
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        view.gridModel()->setTab(tab);
        MindClient::Notebook a = m_window->notebooks().first();
        a.pinned = pinned;
        std::unique_ptr<QMenu> menu(view.cardMenu(a, nullptr));
        const QStringList shown = labels(menu.get());
        QTEST(int(shown.size()), "items");
        QCOMPARE(shown.first(), t(u"mind.library.open"));
        QCOMPARE(shown.last(), t(u"mind.library.delete"));
        if (pinLabel.isEmpty()) {
            QCOMPARE(shown.at(1), t(u"mind.library.unarchive"));
            return;
        }
        QCOMPARE(shown.at(2), pinLabel);
        const int lists = m_rig->fake.count("GET", u"/v1/mind/notebooks"_s);
        menu->actions().at(2)->trigger();
        QTRY_COMPARE(m_rig->fake.count("PUT", u"/v1/mind/notebooks/A"_s), 1);
        QFETCH(bool, sends);
        QCOMPARE(m_rig->fake.requests("PUT", u"/v1/mind/notebooks/A"_s).first().jsonBody().value(u"pinned"_s).toBool(),
            sends);
        // The library is reloaded after the pin.
        QTRY_VERIFY(m_rig->fake.count("GET", u"/v1/mind/notebooks"_s) > lists);
    }

    // The analysis sheet's busy bar goes with the answer, a failed one too, which says so.
    void analyzeSheetStopsItsBarOnAnyAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("answered") << 200 << u"4 sources: 3 ready, 1 pending, 0 failed"_s;
        QTest::newRow("answered with the cover") << 201
                                                 << u"4 sources: 3 ready, 1 pending, 0 failed\n"_s
                + AppLanguageStore::fillPlaceholders(t(u"mind.library.analyzeCover"), {u"ready"_s});
        QTest::newRow("failed") << 500 << t(u"mind.error.service");
        QTest::newRow("endpoint missing") << 404 << t(u"mind.error.missing");
        QTest::newRow("refused") << 400 << t(u"mind.error.refused");
    }

    void analyzeSheetStopsItsBarOnAnyAnswer()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        QJsonObject answer {
            {u"source_total"_s, 4}, {u"source_ready"_s, 3}, {u"source_pending"_s, 1}, {u"source_failed"_s, 0}};
        if (status == 201)
            answer.insert(u"cover_status"_s, u"ready"_s);
        m_rig->fake.addRoute("GET", u"/v1/mind/notebooks/A/analyze"_s,
            status / 100 == 2 ? FakeResponse::json(200, answer) : FakeResponse::raw(status, "no"));
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        std::unique_ptr<QMenu> menu(view.cardMenu(m_window->notebooks().first(), nullptr));
        action(menu.get(), t(u"mind.library.analyze"))->trigger();
        QPointer<QDialog> sheet = view.findChild<QDialog *>(u"mindAnalyzeSheet"_s);
        QVERIFY(sheet);
        const QProgressBar *bar = sheet->findChild<QProgressBar *>();
        QTRY_VERIFY(!bar->isVisibleTo(sheet));
        QStringList texts;
        for (const QLabel *label : sheet->findChildren<QLabel *>()) {
            if (label->isVisibleTo(sheet))
                texts.append(label->text());
        }
        QVERIFY2(texts.contains(shown), qPrintable(texts.join(u" | "_s)));
        // Every line of the answer shows whole: the sheet grew with it.
        for (const QLabel *label : sheet->findChildren<QLabel *>()) {
            if (label->isVisibleTo(sheet))
                QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
        }
        sheet->close();
    }

    // The two-level move sheet: picking a child moves into the child and closes the sheet.
    void moveSheetMovesIntoTheRowPicked()
    {
        QJsonArray folders;
        for (const auto &[id, parent] :
            QList<std::pair<QString, QString>> {{u"1"_s, u""_s}, {u"2"_s, u"1"_s}, {u"3"_s, u"2"_s}}) {
            QJsonObject f {
                {u"id"_s, id}, {u"name"_s, u"F"_s + id}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
            if (!parent.isEmpty())
                f.insert(u"parent_id"_s, parent);
            folders.append(f);
        }
        m_rig->fake.addRoute(
            "GET", u"/v1/mind/notebook-folders"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, folders}}));
        m_rig->fake.addRoute(
            "POST", u"/v1/mind/notebooks/A/move"_s, FakeResponse::json(200, MindWindowRig::notebook(u"A"_s)));
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        runTask(view.gridModel()->refresh());
        QCOMPARE(view.gridModel()->folders().size(), 3);
        view.openMoveSheet(m_window->notebooks().first());
        QPointer<QDialog> sheet = view.findChild<QDialog *>(u"mind-move-notebook-sheet"_s);
        QVERIFY(sheet);
        auto *rows = sheet->findChild<QListWidget *>(u"mindMoveRows"_s);
        QCOMPARE(rows->count(), 3); // root, F1, its child F2; the grandchild is not offered
        QCOMPARE(rows->item(2)->text(), u"  \U0001F4C1 F2"_s);
        Q_EMIT rows->itemClicked(rows->item(2));
        QTRY_COMPARE(m_rig->fake.count("POST", u"/v1/mind/notebooks/A/move"_s), 1);
        QCOMPARE(m_rig->fake.requests("POST", u"/v1/mind/notebooks/A/move"_s)
                     .first()
                     .jsonBody()
                     .value(u"folder_id"_s)
                     .toString(),
            u"2"_s);
        QTRY_VERIFY(!sheet || !sheet->isVisible());
    }

    // A card dropped on the All chip leaves its folder; JSON of another kind is refused.
    void dropOnAllGivesNoFolder()
    {
        m_rig->fake.addRoute(
            "POST", u"/v1/mind/notebooks/A/move"_s, FakeResponse::json(200, MindWindowRig::notebook(u"A"_s)));
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        QWidget *all = view.folderChips().first();
        QCOMPARE(all->objectName(), u"mindFolderAll"_s);
        auto drop = [all](const QByteArray &json) {
            QMimeData mime;
            mime.setData(u"application/json"_s, json);
            QDragEnterEvent enter(QPoint(2, 2), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(all, &enter);
            QDropEvent dropped(QPointF(2, 2), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(all, &dropped);
            return dropped.isAccepted() && enter.isAccepted();
        };
        QVERIFY(!drop(R"({"id":"A"})"));
        QVERIFY(drop(MindNotebookDragPayload {u"A"_s}.toJson()));
        QTRY_COMPARE(m_rig->fake.count("POST", u"/v1/mind/notebooks/A/move"_s), 1);
        QVERIFY(
            !m_rig->fake.requests("POST", u"/v1/mind/notebooks/A/move"_s).first().jsonBody().contains(u"folder_id"_s));
    }

    void offlineBadgeFollowsThePackFile()
    {
        QVERIFY(!m_window->hasOfflinePack(u"A"_s));
        const QString folder = m_rig->home.filePath(u".murmela/mind_offline_packs"_s);
        QDir().mkpath(folder);
        QFile pack(folder + u'/' + *mindStoreFileName(u"A"_s));
        QVERIFY(pack.open(QIODevice::WriteOnly));
        pack.write("{}");
        pack.close();
        QVERIFY(m_window->hasOfflinePack(u"A"_s));
        QVERIFY(!m_window->hasOfflinePack(u"B"_s));
    }

    // Once the grid rests, the cards of the screen below the view are drawn ahead: a scroll of a
    // screen then draws no card anew.
    void aRestingGridDrawsTheCardsBelowTheViewAhead()
    {
        QStringList ids;
        for (int i = 0; i < 120; ++i)
            ids.append(u"N%1"_s.arg(i));
        m_rig->library(ids);
        runTask(m_window->reload());
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        view.resize(900, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QListView *cards = view.cards();
        QTRY_COMPARE(cards->model()->rowCount(), 121);
        cards->viewport()->repaint();
        QVERIFY(view.keptDrawings() > 0);
        // The cards of the view and of the screen below it.
        const QRect twoScreens(0, 0, cards->viewport()->width(), 2 * cards->viewport()->height());
        int around = 0;
        for (int row = 0; row < cards->model()->rowCount(); ++row)
            around += cards->visualRect(cards->model()->index(row, 0)).intersects(twoScreens);
        QVERIFY(around > view.keptDrawings());
        QTRY_VERIFY(!view.drawingAhead() && view.keptDrawings() >= around);
        const int kept = view.keptDrawings();
        cards->verticalScrollBar()->setValue(cards->viewport()->height());
        cards->viewport()->repaint();
        QCOMPARE(view.keptDrawings(), kept);
    }

    // A grid that showed no notebook draws the cards below the view in the turn after its first
    // paint, before a wheel notch can come: it does not wait for the cards to rest first.
    void aGridFilledAnewDrawsBelowTheViewRightAfterItsFirstPaint()
    {
        listOnly({});
        runTask(m_window->reload());
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        // The bar shown from the start: its coming lays nothing out again.
        view.cards()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QVERIFY(showGrid(view, 1));
        listOnly(manyIds(120));
        runTask(m_window->reload());
        QListView *cards = view.cards();
        QTRY_COMPARE(cards->model()->rowCount(), 121);
        cards->doItemsLayout();
        cards->viewport()->repaint();
        int inView = 0;
        for (int row = 0; row < cards->model()->rowCount(); ++row)
            inView += cards->visualRect(cards->model()->index(row, 0)).intersects(cards->viewport()->rect());
        // The first paint may have come, and the slice after it, while the list was loading.
        QCoreApplication::processEvents();
        QVERIFY2(
            view.keptDrawings() > inView, qPrintable(u"%1 kept, %2 in view"_s.arg(view.keptDrawings()).arg(inView)));
    }

    // A grid shown before its notebooks come makes the cards' frame on a turn of its own once it
    // is laid out: the first paint of notebook cards finds it made, and blank cards made from it.
    void theFirstNotebookCardsFindTheirFrameMade()
    {
        listOnly({});
        runTask(m_window->reload());
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        view.cards()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QVERIFY(showGrid(view, 1));
        // The create card alone asks for no frame.
        QTRY_COMPARE(view.framesMade(), 1);
        QTRY_VERIFY(view.blanksReady() > 0);
        listOnly(manyIds(40));
        runTask(m_window->reload());
        QListView *cards = view.cards();
        QTRY_COMPARE(cards->model()->rowCount(), 41);
        cards->doItemsLayout();
        cards->viewport()->repaint();
        // The notebooks' cards besides the create card.
        QVERIFY(view.cardsDrawn() > 1);
        QCOMPARE(view.framesMade(), 1);
    }

    // The view keeps room for its scroll bar from the start: when the bar comes, the cards keep
    // their size and are not drawn again.
    void theCardsKeepTheirSizeWhenTheScrollBarComes()
    {
        listOnly({u"A"_s});
        runTask(m_window->reload());
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        QVERIFY(showGrid(view, 2));
        QListView *cards = view.cards();
        QVERIFY(!cards->verticalScrollBar()->isVisible());
        shownAt(view, 0);
        const QSize cell = cards->gridSize();
        listOnly(manyIds(120));
        runTask(m_window->reload());
        QTRY_COMPARE(cards->model()->rowCount(), 121);
        QTRY_VERIFY(cards->verticalScrollBar()->isVisible());
        shownAt(view, 0);
        QCOMPARE(cards->gridSize(), cell);
        const int drawn = view.cardsDrawn();
        shownAt(view, 0);
        QCOMPARE(view.cardsDrawn(), drawn);
    }

    // A notebook that changes is drawn anew, in view and among the cards drawn ahead below it:
    // the grid then shows what a grid made afresh shows.
    void aChangedNotebookIsDrawnAgain()
    {
        const QStringList ids = manyIds(120);
        m_rig->library(ids);
        runTask(m_window->reload());
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        QVERIFY(showGrid(view, 121));
        const int screen = view.cards()->viewport()->height();
        const QImage top = shownAt(view, 0);
        QTRY_VERIFY(!view.drawingAhead());
        const QImage below = shownAt(view, screen);
        shownAt(view, 0);
        QTRY_VERIFY(!view.drawingAhead());

        QJsonArray renamed;
        for (const QString &id : ids) {
            QJsonObject notebook = MindWindowRig::notebook(id);
            notebook.insert(u"title"_s, u"Renamed "_s + id);
            renamed.append(notebook);
        }
        m_rig->fake.setHandler("GET", u"/v1/mind/notebooks"_s, [renamed](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, renamed}});
        });
        runTask(m_window->reload());
        QTRY_VERIFY(view.cards()->model()->index(1, 0).data().toString().startsWith(u"Renamed "_s));

        MindLibraryGridView fresh(m_window.get(), m_window->mindDetailCallbacks());
        QVERIFY(showGrid(fresh, 121));
        QCOMPARE(fresh.cards()->viewport()->height(), screen);
        const QImage renamedTop = shownAt(view, 0);
        QVERIFY(renamedTop != top);
        QCOMPARE(renamedTop, shownAt(fresh, 0));
        const QImage renamedBelow = shownAt(view, screen);
        QVERIFY(renamedBelow != below);
        QCOMPARE(renamedBelow, shownAt(fresh, screen));
    }

    // A refresh that brings what the grid shows keeps its cells, its chips and its drawings; one
    // notebook changed draws only its card again, and the folders' change makes the chips anew.
    void aRefreshChangesOnlyWhatChanged()
    {
        const QStringList ids = manyIds(40);
        m_rig->library(ids);
        const auto folders = [this](const QString &id) {
            m_rig->fake.setHandler("GET", u"/v1/mind/notebook-folders"_s, [id](const RecordedRequest &) {
                return FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {folderJson(id, u"forest"_s)}}});
            });
        };
        folders(u"F1"_s);
        runTask(m_window->reload());
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        QVERIFY(showGrid(view, 41));
        runTask(view.gridModel()->refresh());
        shownAt(view, 0);
        QTRY_VERIFY(!view.drawingAhead());
        const QList<QWidget *> chips = view.folderChips();
        QCOMPARE(chips.size(), 3);
        QSignalSpy resets(view.cards()->model(), &QAbstractItemModel::modelReset);
        const int drawn = view.cardsDrawn();

        runTask(view.gridModel()->refresh());
        shownAt(view, 0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(view.folderChips(), chips);
        QCOMPARE(view.cardsDrawn(), drawn);

        QJsonArray one;
        for (const QString &id : ids) {
            QJsonObject notebook = MindWindowRig::notebook(id);
            if (id == u"N3"_s)
                notebook.insert(u"title"_s, u"Renamed N3"_s);
            one.append(notebook);
        }
        m_rig->fake.setHandler("GET", u"/v1/mind/notebooks"_s, [one](const RecordedRequest &) {
            return FakeResponse::json(200, QJsonObject {{u"items"_s, one}});
        });
        folders(u"F2"_s);
        runTask(view.gridModel()->refresh());
        const QImage renamed = shownAt(view, 0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(view.cards()->model()->index(4, 0).data().toString(), u"Renamed N3"_s);
        QCOMPARE(view.cardsDrawn(), drawn + 1);
        QTRY_VERIFY(!view.folderChips().contains(chips.at(1)));
        QCOMPARE(view.folderChips().at(1)->objectName(), u"mindFolder-F2"_s);

        MindLibraryGridView fresh(m_window.get(), m_window->mindDetailCallbacks());
        QVERIFY(showGrid(fresh, 41));
        QCOMPARE(renamed, shownAt(fresh, 0));
    }

    // A kept drawing, and the pieces cards share (the shape, the blank cards made ahead of it, a
    // stub cover, the meta line), are drawn anew for other inks, another size, another font or
    // another pixel ratio: the grid then shows what a grid made afresh shows, not what it showed
    // before.
    void aChangeOfInksSizeOrRatioIsDrawnAnew_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("dark inks") << u"palette"_s;
        QTest::newRow("wider cards") << u"size"_s;
        QTest::newRow("italic font") << u"font"_s;
        QTest::newRow("pixel ratio 2") << u"ratio"_s;
    }

    void aChangeOfInksSizeOrRatioIsDrawnAnew()
    {
        QFETCH(QString, change);
        m_rig->library(manyIds(40));
        runTask(m_window->reload());
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        QVERIFY(showGrid(view, 41));
        QTRY_VERIFY(!view.drawingAhead());
        const QImage before = shownAt(view, 0);
        const QImage card = cardAt(view, 1, 1);
        // Blanks of the old shape lie ready: no card after the change may start on one.
        QTRY_VERIFY(view.blanksReady() > 0);

        const QPalette palette = QApplication::palette();
        const QFont appFont = QApplication::font();
        const auto restore = qScopeGuard([&] {
            QApplication::setPalette(palette);
            QApplication::setFont(appFont);
        });
        QSize size(900, 600);
        if (change == u"font"_s) {
            QFont italic = appFont;
            italic.setItalic(true);
            QApplication::setFont(italic);
            QTRY_COMPARE(view.cards()->viewport()->font().italic(), true);
        } else if (change == u"palette"_s) {
            QPalette dark(QColor(0x2a, 0x2a, 0x2e), QColor(0x1e, 0x1e, 0x21));
            dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xf0));
            dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xf0));
            QApplication::setPalette(dark);
        } else if (change == u"size"_s) {
            size = QSize(1300, 600);
            view.resize(size);
            QTRY_VERIFY(view.cards()->visualRect(view.cards()->model()->index(1, 0)).width() != card.width());
        }
        MindLibraryGridView fresh(m_window.get(), m_window->mindDetailCallbacks());
        QVERIFY(showGrid(fresh, 41, size));
        if (change == u"ratio"_s) {
            const QImage sharp = cardAt(view, 1, 2);
            QVERIFY(sharp != card.scaled(card.size() * 2));
            QCOMPARE(sharp, cardAt(fresh, 1, 2));
            QCOMPARE(cardAt(view, 1, 1), card);
            return;
        }
        const QImage after = shownAt(view, 0);
        QVERIFY(after != before);
        QCOMPARE(after, shownAt(fresh, 0));
        QCOMPARE(cardAt(view, 1, 1), cardAt(fresh, 1, 1));
    }

    // Drawn in bands, a blit and a gradient's fill give the pixels of one call, under a clip of
    // several rectangles too, at every pixel ratio.
    void bandsDrawWhatOneCallDraws_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1") << 1.0;
        QTest::newRow("2") << 2.0;
        QTest::newRow("1.5, one call") << 1.5;
    }

    void bandsDrawWhatOneCallDraws()
    {
        QFETCH(qreal, ratio);
        QPixmap card(QSize(180, 179) * ratio);
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QLinearGradient gradient(QPointF(5, 3), QPointF(185, 104));
        gradient.setColorAt(0, QColor(200, 30, 60, 200));
        gradient.setColorAt(1, QColor(20, 90, 200, 120));
        {
            QPainter painter(&card);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(gradient);
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(3.5, 2.5, 170, 170));
        }
        const QRegion clip = QRegion(0, 0, 400, 300) - QRegion(100, 100, 7, 9);
        const auto onto = [&](const std::function<void(QPainter *)> &draw) {
            QImage image(QSize(400, 300) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(QColor(40, 40, 44));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipRegion(clip);
            draw(&painter);
            return image;
        };
        const QImage banded = onto([&](QPainter *p) { mindDrawInBands(p, QPoint(11, 7), card); });
        QCOMPARE(banded, onto([&](QPainter *p) { p->drawPixmap(QPoint(11, 7), card); }));
        QVERIFY(banded != onto([](QPainter *) {}));
        // A part of it: a column down its side, and a strip across the top, from their own tops.
        for (const QRect &part : {QRect(QPoint(0, 2) * ratio, QSize(2, 175) * ratio),
                 QRect(QPoint(0, 0), QSize(180, 3) * ratio), QRect(QPoint(90, 1) * ratio, QSize(4, 170) * ratio)}) {
            const QPointF at = QPointF(11, 7) + QPointF(part.topLeft()) / ratio;
            QCOMPARE(onto([&](QPainter *p) { mindDrawInBands(p, at, card, part); }),
                onto([&](QPainter *p) { p->drawPixmap(at, card, QRectF(part)); }));
        }
        const QRect cover(5, 3, 180, 101);
        QCOMPARE(onto([&](QPainter *p) { mindFillInBands(p, cover, gradient); }),
            onto([&](QPainter *p) { p->fillRect(cover, gradient); }));
    }

    // A card's title, drawn from one layout, has the pixels of the text elided to two lines' room
    // and then wrapped into its rectangle, on a cover's opaque ink and on a clear surface, at
    // both pixel ratios: titles that wrap, that are elided, a word longer than the line, and
    // those the one layout would place otherwise.
    void aTitleDrawsAsItsElidedTextWrapped_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << QString();
        QTest::newRow("one letter") << u"N"_s;
        QTest::newRow("fits on a line") << u"Tides"_s;
        QTest::newRow("wraps") << u"Notebook 12 on the harbour's tides"_s;
        QTest::newRow("wraps onto a third line") << u"A tide a day keeps the harbour master at bay"_s;
        QTest::newRow("elided") << u"Notebook 12 on the harbour's tides and the moon's pull on the bay in spring"_s;
        QTest::newRow("one long word") << u"Gezeitentabellenzusammenfassungsnotizbuch"_s;
        QTest::newRow("one very long word") << u"Gezeitentabellenzusammenfassungsnotizbuchsammlungsverzeichnis"_s;
        QTest::newRow("spaces only") << u"     "_s;
        QTest::newRow("trailing spaces") << u"Tide tables      "_s;
        QTest::newRow("emoji") << u"\U0001F30A Waves and \U0001F319 moons over the harbour"_s;
        QTest::newRow("accents") << u"Marées d'équinoxe à Saint-Malo, été 2026"_s;
        QTest::newRow("right to left") << u"לוח הגאות והשפל של הנמל בחורף"_s;
        QTest::newRow("arabic") << u"جدول المد والجزر في الميناء"_s;
        QTest::newRow("mixed directions") << u"Tides: לוח הגאות 2026 and more"_s;
        QTest::newRow("a line break") << u"Tides\nand moons"_s;
        QTest::newRow("a tab") << u"Tides\tand moons"_s;
        QTest::newRow("a soft hyphen") << u"Gezeiten\u00ADtabellen\u00ADzusammen\u00ADfassung"_s;
    }

    void aTitleDrawsAsItsElidedTextWrapped()
    {
        QFETCH(QString, title);
        for (const qreal ratio : {1.0, 2.0}) {
            for (const QColor &ground : {QColor(30, 60, 90), QColor(Qt::transparent)}) {
                const QString where = u"at %1 on %2"_s.arg(ratio).arg(ground.name(QColor::HexArgb));
                const QImage drawn = titleDrawn(ratio, ground,
                    [&](QPainter *p, const QRect &rect, int elide) { mindDrawElidedWrapped(p, rect, title, elide); });
                const QImage expected = titleDrawn(ratio, ground, [&](QPainter *p, const QRect &rect, int elide) {
                    p->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                        p->fontMetrics().elidedText(title, Qt::ElideRight, elide));
                });
                QVERIFY2(drawn == expected, qPrintable(where));
                if (!title.trimmed().isEmpty())
                    QVERIFY2(
                        drawn != titleDrawn(ratio, ground, [](QPainter *, const QRect &, int) {}), qPrintable(where));
            }
        }
    }

    // Around the width where elision begins, a letter and a pixel of room at a time: each title is
    // kept or elided as the elision does it.
    void aTitleIsElidedWhereTheElisionWould()
    {
        const QString words = u"Notebook of the harbour's tides, the moon's pull and the spring floods of the bay"_s;
        int elided = 0;
        int kept = 0;
        for (qsizetype length = 20; length <= words.size(); length += 3) {
            const QString title = words.left(length);
            for (int width = 60; width <= 200; ++width) {
                const auto expected = [&](QPainter *p, const QRect &rect, int elide) {
                    const QString shown = p->fontMetrics().elidedText(title, Qt::ElideRight, elide);
                    ++(shown == title ? kept : elided);
                    p->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
                };
                const auto drawn
                    = [&](QPainter *p, const QRect &rect, int elide) { mindDrawElidedWrapped(p, rect, title, elide); };
                QVERIFY2(titleDrawn(1.0, QColor(30, 60, 90), drawn, width)
                        == titleDrawn(1.0, QColor(30, 60, 90), expected, width),
                    qPrintable(u"%1 in %2 px"_s.arg(title).arg(width)));
            }
        }
        QVERIFY(elided > 100);
        QVERIFY(kept > 100);
    }

    // A card's meta line too long for the card gave up its date, the part users look for: the
    // counts before it give way first.
    void aMetaLineKeepsItsDateWhole_data()
    {
        QTest::addColumn<QString>("meta");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("ends");
        const QString line = u"3 sources · 2 studio items · 20 Oct 2026"_s;
        const QFontMetrics metrics(QFont {});
        QTest::newRow("fits") << line << metrics.horizontalAdvance(line) << line;
        QTest::newRow("the counts elided") << line << metrics.horizontalAdvance(line) * 2 / 3 << u"… · 20 Oct 2026"_s;
        QTest::newRow("one part") << u"3 sources"_s << metrics.horizontalAdvance(u"3 sour"_s) << u"…"_s;
        QTest::newRow("room for the date alone") << line << metrics.horizontalAdvance(u" · 20 Oct 2026"_s) << u"…"_s;
    }

    void aMetaLineKeepsItsDateWhole()
    {
        QFETCH(QString, meta);
        QFETCH(int, width);
        QFETCH(QString, ends);
        const QFontMetrics metrics(QFont {});
        const QString fitted = mindFitMetaLine(metrics, meta, width);
        QVERIFY2(fitted.endsWith(ends), qPrintable(fitted));
        QVERIFY2(metrics.horizontalAdvance(fitted) <= width, qPrintable(fitted));
    }

    // A cover's icon drawn from its kept layout has the pixels drawText gives it, the second time
    // too and after a change of font.
    void anIconDrawsAsDrawTextDrawsIt_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::newRow("a letter") << u"N"_s;
        QTest::newRow("a narrow letter") << u"i"_s;
        QTest::newRow("an emoji") << u"\U0001F4D3"_s;
        QTest::newRow("a flag") << u"\U0001F1EB\U0001F1F7"_s;
        QTest::newRow("an accented letter") << u"E\u0301"_s;
        QTest::newRow("right to left") << u"ש"_s;
        QTest::newRow("two letters") << u"Ab"_s;
        QTest::newRow("with a space") << u"A b"_s;
        QTest::newRow("empty") << QString();
    }

    void anIconDrawsAsDrawTextDrawsIt()
    {
        QFETCH(QString, icon);
        MindCenteredGlyphs glyphs;
        for (const int pixels : {22, 22, 18}) {
            for (const qreal ratio : {1.0, 2.0}) {
                const auto drawn = [&](const std::function<void(QPainter *, const QRect &)> &draw) {
                    QImage image(QSize(60, 50) * ratio, QImage::Format_ARGB32_Premultiplied);
                    image.setDevicePixelRatio(ratio);
                    image.fill(QColor(80, 40, 120));
                    QPainter painter(&image);
                    painter.setRenderHint(QPainter::Antialiasing);
                    QFont font = painter.font();
                    font.setPixelSize(pixels);
                    painter.setFont(font);
                    painter.setPen(Qt::white);
                    draw(&painter, QRect(8, 7, 40, 34));
                    return image;
                };
                QVERIFY2(drawn([&](QPainter *p, const QRect &rect) { glyphs.draw(p, rect, icon); })
                        == drawn([&](QPainter *p, const QRect &rect) { p->drawText(rect, Qt::AlignCenter, icon); }),
                    qPrintable(u"%1 px at %2"_s.arg(pixels).arg(ratio)));
            }
        }
    }

    // The grid's scroll bar repaints only where its handle was and is as it moves: what it then
    // shows, each paint put over the one before as the window keeps it, is what a whole paint
    // shows, moving down, up, by a jump and to either end and back.
    void theScrollBarRepaintedWhereItsHandleMovedShowsAWholePaint_data()
    {
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("down a step at a time") << QList<int> {40, 80, 120, 160, 200};
        QTest::newRow("up a step at a time") << QList<int> {5000, 4960, 4920, 4880};
        QTest::newRow("a jump and back") << QList<int> {100, 9000, 150};
        // -1 stands for the maximum.
        QTest::newRow("to either end and back") << QList<int> {300, 0, 250, -1, 19000, -1, 500};
    }

    void theScrollBarRepaintedWhereItsHandleMovedShowsAWholePaint()
    {
        QFETCH(QList<int>, values);
        QScrollArea area;
        auto *content = new QWidget;
        content->setFixedSize(100, 20000);
        area.setWidget(content);
        mindHandleOnlyScrollBar(&area);
        mindOpaqueScrollBar(&area);
        area.resize(200, 600);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QScrollBar *bar = area.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 19000);
        PaintedRegions painted(bar);
        const auto whole = [bar] {
            QImage image(bar->size() * bar->devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(bar->devicePixelRatio());
            image.fill(Qt::transparent);
            bar->render(&image);
            return image;
        };
        QImage shown = whole();
        int partly = 0;
        for (const int value : values) {
            painted.regions.clear();
            bar->setValue(value < 0 ? bar->maximum() : value);
            QTRY_VERIFY(!painted.regions.isEmpty());
            for (const QRegion &region : std::as_const(painted.regions)) {
                // The region's corner is drawn at the offset given.
                bar->render(&shown, region.boundingRect().topLeft(), region);
                partly += region != QRegion(bar->rect());
            }
            QVERIFY2(shown == whole(), qPrintable(u"at %1"_s.arg(value)));
        }
        QVERIFY(partly > 0);
    }

    // Scrolling up, the cards of the screen above are drawn ahead, and they are the right ones.
    void scrollingUpDrawsTheScreenAboveAhead()
    {
        m_rig->library(manyIds(300));
        runTask(m_window->reload());
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        QVERIFY(showGrid(view, 301));
        const int screen = view.cards()->viewport()->height();
        QScrollBar *bar = view.cards()->verticalScrollBar();
        shownAt(view, bar->maximum() / 2);
        shownAt(view, bar->maximum() / 2 - bar->singleStep());
        QTRY_VERIFY(!view.drawingAhead());
        const int drawn = view.cardsDrawn();
        const QImage above = shownAt(view, bar->maximum() / 2 - bar->singleStep() - screen);
        QCOMPARE(view.cardsDrawn(), drawn);

        MindLibraryGridView fresh(m_window.get(), m_window->mindDetailCallbacks());
        QVERIFY(showGrid(fresh, 301));
        QCOMPARE(above, shownAt(fresh, bar->value()));
    }

    // The first screen keeps its drawings through a scroll over more cards than the kept
    // drawings hold: the way back to the top draws no card.
    void theTopKeepsItsDrawingsThroughALongScroll()
    {
        m_rig->library(manyIds(600));
        runTask(m_window->reload());
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        QVERIFY(showGrid(view, 601));
        QScrollBar *bar = view.cards()->verticalScrollBar();
        const QImage top = shownAt(view, 0);
        // Screen by screen to the bottom, without a turn of the event loop: nothing is drawn ahead.
        for (int value = 0; value < bar->maximum(); value += view.cards()->viewport()->height())
            shownAt(view, value);
        shownAt(view, bar->maximum());
        QVERIFY(view.cardsDrawn() >= 601);
        const int drawn = view.cardsDrawn();
        QCOMPARE(shownAt(view, 0), top);
        QCOMPARE(view.cardsDrawn(), drawn);
    }

    // A click soon after another at the same place reaches Qt's view as a double click, which
    // emits no click: back in the library, the card under the pointer opened nothing when the
    // first of the two was on the back button or on this card before the notebook was left. The
    // second click of a double click on the create card makes no second notebook.
    void aQuickClickOnACardOpensIt_data()
    {
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("secondRow");
        QTest::addColumn<bool>("leftBetween");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("created");
        QTest::newRow("first click elsewhere") << -1 << 2 << false << u"B"_s << 0;
        QTest::newRow("same card after the notebook was left") << 1 << 1 << true << u"A"_s << 0;
        QTest::newRow("create card twice") << 0 << 0 << false << QString() << 1;
    }
    void aQuickClickOnACardOpensIt()
    {
        QFETCH(int, firstRow);
        QFETCH(int, secondRow);
        QFETCH(bool, leftBetween);
        QFETCH(QString, opened);
        QFETCH(int, created);
        int creates = 0;
        MindLibraryGridView view(m_window.get(), countingCreates(creates));
        QVERIFY(showGrid(view, 3));
        QListView *cards = view.cards();
        if (firstRow >= 0) {
            const QPoint at = cards->visualRect(cards->model()->index(firstRow, 0)).center();
            QCursor::setPos(cards->viewport()->mapToGlobal(at));
            QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, at);
        }
        if (leftBetween) {
            QCOMPARE(m_window->selectedID(), std::optional(opened));
            m_window->selectNotebook(std::nullopt);
            view.hide();
            view.show();
        }
        secondClickOf(cards, secondRow);
        QCOMPARE(m_window->selectedID(), opened.isEmpty() ? std::nullopt : std::optional(opened));
        QCOMPARE(creates, created);
    }

    // A screen reader reaches the painted cards: each is a named item, pressed to open it as a
    // click opens it, a notebook's card with its menu as "show menu"; Return opens the current card.
    void theCardsAreReachedWithoutAPointer()
    {
        int creates = 0;
        MindLibraryGridView view(m_window.get(), countingCreates(creates));
        QVERIFY(showGrid(view, 3));
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(view.cards());
        QVERIFY(grid);
        QCOMPARE(grid->childCount(), 3);
        QAccessibleInterface *create = grid->child(0);
        QAccessibleInterface *second = grid->child(2);
        QVERIFY(create && second && create->actionInterface() && second->actionInterface());
        QCOMPARE(create->text(QAccessible::Name), t(u"mind.library.create"));
        QCOMPARE(second->text(QAccessible::Name), view.cards()->model()->index(2, 0).data(Qt::DisplayRole).toString());
        QCOMPARE(grid->indexOfChild(second), 2);
        QCOMPARE(create->actionInterface()->actionNames(), QStringList {QAccessibleActionInterface::pressAction()});
        QVERIFY(second->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

        create->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(creates, 1);
        second->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QVERIFY(!menu->actions().isEmpty());
        menu->close();
        QCOMPARE(m_window->selectedID(), std::nullopt);
        second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_window->selectedID(), std::optional(u"B"_s));

        m_window->selectNotebook(std::nullopt);
        view.cards()->setFocus();
        view.cards()->setCurrentIndex(view.cards()->model()->index(1, 0));
        QTest::keyClick(view.cards(), Qt::Key_Return);
        QCOMPARE(m_window->selectedID(), std::optional(u"A"_s));
    }

    // The grid lists the create card and every notebook; the archived tab drops the create card.
    void cellsPerTab()
    {
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        QCOMPARE(view.cards()->model()->rowCount(), 3);
        view.gridModel()->setTab(MindLibraryTab::Archived);
        QCOMPARE(view.cards()->model()->rowCount(), 2);
        QCOMPARE(view.cards()->model()->index(0, 0).data(MindLibraryGridView::CardIdentifierRole).toString(),
            u"mind-notebook-card-A"_s);
        QCOMPARE(view.cards()->model()->index(0, 0).data(Qt::AccessibleTextRole),
            view.cards()->model()->index(0, 0).data(Qt::DisplayRole));
    }

    // The picker only reports: Auto, Regenerate and a tile call their actions unless busy, and
    // Cancel works always, also with an empty catalogue.
    void themePickerReportsAndHoldsWhileBusy()
    {
        QStringList calls;
        MindFolderThemePickerSheet::Actions actions;
        actions.onPick = [&](QString id) { calls.append(u"pick "_s + id); };
        actions.onAuto = [&] { calls.append(u"auto"_s); };
        actions.onRegenerate = [&] { calls.append(u"regenerate"_s); };
        actions.onCancel = [&] { calls.append(u"cancel"_s); };
        MindFolderThemePickerSheet sheet(u"Work"_s, twoThemes(), std::nullopt, false, actions);
        QCOMPARE(sheet.size(), QSize(440, 440));
        QCOMPARE(sheet.accessibleName(), u"mind-folder-theme-picker"_s);
        QCOMPARE(sheet.regenerateButton()->accessibleName(), u"mind-folder-theme-regenerate"_s);
        QCOMPARE(sheet.autoButton()->text(), t(u"mind.library.folderThemeAuto"));
        QCOMPARE(sheet.regenerateButton()->text(), t(u"mind.library.folderThemeRegenerate"));
        QAbstractItemModel *tiles = sheet.tiles()->model();
        QCOMPARE(tiles->rowCount(), 2);
        QCOMPARE(tiles->index(0, 0).data().toString(), u"Forest"_s);
        // Without a label the tile is named by its id.
        QCOMPARE(tiles->index(1, 0).data().toString(), u"plain"_s);
        sheet.autoButton()->click();
        sheet.regenerateButton()->click();
        sheet.pickTile(u"plain"_s);
        sheet.pickTile(u"unknown"_s);
        QCOMPARE(calls, (QStringList {u"auto"_s, u"regenerate"_s, u"pick plain"_s}));

        calls.clear();
        sheet.setBusy(true);
        QVERIFY(!sheet.autoButton()->isEnabled());
        QVERIFY(!sheet.regenerateButton()->isEnabled());
        QVERIFY(sheet.cancelButton()->isEnabled());
        QVERIFY(!(tiles->flags(tiles->index(0, 0)) & Qt::ItemIsEnabled));
        sheet.autoButton()->click();
        sheet.pickTile(u"forest"_s);
        QVERIFY(calls.isEmpty());
        sheet.cancelButton()->click();
        QCOMPARE(calls, QStringList {u"cancel"_s});

        calls.clear();
        MindFolderThemePickerSheet empty(u"Empty"_s, {}, u"forest"_s, false, actions);
        QCOMPARE(empty.tiles()->model()->rowCount(), 0);
        empty.autoButton()->click();
        empty.regenerateButton()->click();
        empty.cancelButton()->click();
        QCOMPARE(calls, (QStringList {u"auto"_s, u"regenerate"_s, u"cancel"_s}));
    }

    // Each of the picker's three actions reaches the service for the folder it opened on; the
    // picker is busy until the answer and then closes, and the folder takes the answered theme.
    void themePickerActionsReachTheService_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("auto") << u"auto"_s << QByteArray("POST") << u"/v1/mind/notebook-folders/F1/theme/auto"_s;
        QTest::newRow("regenerate") << u"regenerate"_s << QByteArray("POST")
                                    << u"/v1/mind/notebook-folders/F1/theme/regenerate"_s;
        QTest::newRow("tile") << u"tile"_s << QByteArray("PATCH") << u"/v1/mind/notebook-folders/F1"_s;
    }

    void themePickerActionsReachTheService()
    {
        QFETCH(QString, press);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        m_rig->fake.addRoute("GET", u"/v1/mind/notebook-folders"_s,
            FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {folderJson(u"F1"_s, u"forest"_s)}}}));
        m_rig->fake.addRoute("GET", u"/v1/mind/folder-themes"_s,
            FakeResponse::json(200,
                QJsonObject {{u"items"_s,
                    QJsonArray {QJsonObject {{u"id"_s, u"forest"_s}, {u"label_en"_s, u"Forest"_s}},
                        QJsonObject {{u"id"_s, u"sea"_s}}}}}));
        m_rig->fake.addRoute(method, path, FakeResponse::json(200, folderJson(u"F1"_s, u"sea"_s)));
        MindLibraryGridView view(m_window.get(), m_window->mindDetailCallbacks());
        runTask(view.gridModel()->refresh());
        QCOMPARE(view.gridModel()->folders().size(), 1);
        view.openThemePicker(view.gridModel()->folders().first());
        QPointer<MindFolderThemePickerSheet> sheet = view.findChild<MindFolderThemePickerSheet *>();
        QVERIFY(sheet);
        QTRY_COMPARE(sheet->tiles()->model()->rowCount(), 2);
        m_rig->fake.holdResponses();
        if (press == u"auto")
            sheet->autoButton()->click();
        else if (press == u"regenerate")
            sheet->regenerateButton()->click();
        else
            sheet->pickTile(u"sea"_s);
        QTRY_COMPARE(m_rig->fake.heldCount(), 1);
        QVERIFY(!sheet->autoButton()->isEnabled());
        QVERIFY(!sheet->regenerateButton()->isEnabled());
        // A second press while the first runs sends nothing.
        sheet->pickTile(u"forest"_s);
        m_rig->fake.releaseHeld();
        QTRY_VERIFY(!sheet || !sheet->isVisible());
        QCOMPARE(m_rig->fake.count(method, path), 1);
        if (method == "PATCH")
            QCOMPARE(m_rig->fake.requests(method, path).first().jsonBody().value(u"theme_id"_s).toString(), u"sea"_s);
        QCOMPARE(view.gridModel()->folders().first().theme_id, std::optional<QString>(u"sea"_s));
        QVERIFY(!view.gridModel()->message());
    }
};

MURMELA_TEST_MAIN(TestMindLibraryGrid)
#include "tst_mindlibrarygrid.moc"
