#include <QtTest>
#include <QAccessible>

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/library/MindLibrary.h"
#include "mind/library/MindLibraryGridModel.h"
#include "mind/ui/library/MindLibraryGridView.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/library/MindLibraryHomePane.h"
#include "mind/ui/window/MindView.h"
#include "mind/ui/library/MindLibraryToolbar.h"
#include "mind/ui/library/MindMemorySearch.h"
#include "mind/ui/library/MindNotebookFolderStrip.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "mind/MindWindowRig.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

namespace {

QStringList notebookIDs(const QList<MindClient::Notebook> &notebooks)
{
    QStringList out;
    for (const MindClient::Notebook &notebook : notebooks)
        out.append(notebook.id);
    return out;
}

QList<MindClient::NotebookFolder> stripFolders(int count)
{
    QList<MindClient::NotebookFolder> list;
    for (int i = 0; i < count; ++i) {
        MindClient::NotebookFolder folder;
        folder.id = u"F%1"_s.arg(i);
        folder.name = u"Folder with a longer name %1"_s.arg(i);
        folder.notebook_count = i;
        list.append(folder);
    }
    return list;
}

// Sends a drag of notebook `notebookID` (or of text that is no payload) onto `chip` and drops it.
bool dragCardOnto(QWidget *chip, const std::optional<QString> &notebookID, bool drop)
{
    QMimeData mime;
    if (notebookID)
        MindNotebookDragPayload {*notebookID}.writeTo(mime);
    else
        mime.setText(u"not a card"_s);
    const QPoint at = chip->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chip, &enter);
    if (!drop)
        return enter.isAccepted();
    QDropEvent dropped(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chip, &dropped);
    return dropped.isAccepted();
}

// A memory search that finds what it is asked for, as the assistant's will.
class EchoMemorySearch final : public MindMemorySearchPanel
{
public:
    using MindMemorySearchPanel::MindMemorySearchPanel;
    void setQuery(const QString &query) override
    {
        queries.append(query);
        Q_EMIT resultsChanged();
    }
    bool hasResults() const override { return !queries.isEmpty() && !queries.constLast().isEmpty(); }
    QStringList queries;
};

} // namespace

class TestMindLibraryToolbar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // The team's notebooks were out of reach: the team chip asks for them, each scope keeps its
    // list, and the personal one comes back from its cache at once.
    void theScopeChipsShowEachScopesNotebooks()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s, u"B"_s});
        int teamStatus = 200;
        rig.fake.setHandler("GET", u"/v1/team/mind/notebooks"_s, [&teamStatus](const RecordedRequest &) {
            return teamStatus == 200
                ? FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {MindWindowRig::notebook(u"T"_s)}}})
                : FakeResponse::json(teamStatus, QJsonObject {{u"error"_s, u"down"_s}});
        });
        MindView view(new MindWindowModel(rig.stores()));
        view.resize(1200, 800);
        view.show();
        QTRY_COMPARE(notebookIDs(view.model()->notebooks()), (QStringList {u"A"_s, u"B"_s}));
        MindLibraryToolbar *bar = view.router()->libraryHome()->toolbar();
        QVERIFY(bar->scopeChip(MindWindowModel::Scope::Personal)->isChecked());
        QVERIFY(bar->newNotebookButton()->isEnabled());

        rig.fake.holdResponsesTo("GET", u"/v1/team/mind/notebooks"_s);
        bar->scopeChip(MindWindowModel::Scope::Team)->click();
        QTRY_COMPARE(rig.fake.heldCount(), 1);
        // The library's own refresh while the list is out (its filters, a card's change) asks
        // nothing more: one request a click.
        runTask(view.router()->libraryHome()->grid()->gridModel()->refresh());
        QCOMPARE(rig.fake.count("GET", u"/v1/team/mind/notebooks"_s), 1);
        rig.fake.releaseHeld();
        QTRY_COMPARE(notebookIDs(view.model()->notebooks()), QStringList {u"T"_s});
        QCOMPARE(rig.fake.count("GET", u"/v1/team/mind/notebooks"_s), 1);
        QVERIFY(bar->scopeChip(MindWindowModel::Scope::Team)->isChecked());
        QVERIFY(!bar->scopeChip(MindWindowModel::Scope::Personal)->isChecked());
        // The team's notebooks are not made here.
        QVERIFY(!bar->newNotebookButton()->isEnabled());

        bar->scopeChip(MindWindowModel::Scope::Personal)->click();
        // Shown from the cache before the list is asked for again.
        QCOMPARE(notebookIDs(view.model()->notebooks()), (QStringList {u"A"_s, u"B"_s}));
        QTRY_VERIFY(bar->newNotebookButton()->isEnabled());
        teamStatus = 500;
        bar->scopeChip(MindWindowModel::Scope::Team)->click();
        QCOMPARE(notebookIDs(view.model()->notebooks()), QStringList {u"T"_s});
        QTRY_COMPARE(view.model()->errorMessage(), std::optional(AppLanguageStore::shared().t(u"mind.error.service")));
        QCOMPARE(notebookIDs(view.model()->notebooks()), QStringList {u"T"_s});
    }

    // The two searches exclude each other; the memory search's query reaches the view the
    // application handed in, and the stand-in shows nothing.
    void theSearchesTakeTurnsAndTheMemoryQueryIsHandedOn()
    {
        MindWindowRig rig;
        QVERIFY(rig.start());
        rig.library({u"A"_s});
        MindView view(new MindWindowModel(rig.stores()));
        view.resize(1200, 800);
        view.show();
        MindLibraryHomePane *home = view.router()->libraryHome();
        auto *standIn = qobject_cast<MindMemorySearchStandIn *>(home->memorySearch());
        QVERIFY(standIn);
        MindLibraryToolbar *bar = home->toolbar();
        QTest::keyClicks(bar->memorySearchField(), u"tide"_s);
        QCOMPARE(standIn->query(), u"tide"_s);
        QVERIFY(home->memorySearch()->isHidden());

        EchoMemorySearch *echo = nullptr;
        view.setMemorySearchFactory([&](QWidget *parent) { return echo = new EchoMemorySearch(parent); });
        QVERIFY(echo && home->memorySearch() == echo);
        // The query typed before is the new view's first.
        QCOMPARE(echo->queries, QStringList {u"tide"_s});
        QVERIFY(!echo->isHidden());
        QTest::keyClicks(bar->mindSearchField(), u"moon"_s);
        QCOMPARE(bar->memorySearchField()->text(), QString());
        QCOMPARE(echo->queries.constLast(), QString());
        QVERIFY(echo->isHidden());
        QTest::keyClicks(bar->memorySearchField(), u"x"_s);
        QCOMPARE(bar->mindSearchField()->text(), QString());
        QCOMPARE(echo->queries.constLast(), u"x"_s);
        // Clearing one leaves the other alone.
        QTest::keyClicks(bar->mindSearchField(), u"y"_s);
        bar->mindSearchField()->clear();
        Q_EMIT bar->mindSearchField()->textEdited(QString());
        QCOMPARE(bar->memorySearchField()->text(), QString());

        // A Mind hit opened there selects its notebook and empties the memory query.
        QTest::keyClicks(bar->memorySearchField(), u"tide"_s);
        Q_EMIT echo->notebookChosen(u"A"_s);
        QCOMPARE(view.model()->selectedID(), std::optional<QString>(u"A"_s));
        QCOMPARE(bar->memorySearchField()->text(), QString());
        QCOMPARE(echo->queries.constLast(), QString());
    }

    // A search set through accessibility, as a screen reader sets it, is handed on as a typed one
    // is, and empties the other search; the toolbar's own writes hand nothing on.
    void aSearchSetThroughAccessibilityIsHandedOn_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("other");
        QTest::newRow("library filter") << u"mind-library-filter"_s << QString();
        QTest::newRow("mind search") << u"mind-library-search"_s << u"mind-library-memory-search"_s;
        QTest::newRow("memory search") << u"mind-library-memory-search"_s << u"mind-library-search"_s;
    }

    void aSearchSetThroughAccessibilityIsHandedOn()
    {
        QFETCH(QString, field);
        QFETCH(QString, other);
        MindLibraryToolbar bar;
        QSignalSpy library(&bar, &MindLibraryToolbar::libraryQueryEdited);
        QSignalSpy mind(&bar, &MindLibraryToolbar::mindSearchQueryEdited);
        QSignalSpy memory(&bar, &MindLibraryToolbar::memorySearchQueryEdited);
        bar.setLibraryQuery(u"old"_s);
        bar.setMindSearchQuery(u"old"_s);
        bar.setMemorySearchQuery(u"old"_s);
        QCOMPARE(library.size() + mind.size() + memory.size(), 0);

        QAccessible::queryAccessibleInterface(bar.findChild<QLineEdit *>(field))
            ->setText(QAccessible::Value, u"tide"_s);
        QSignalSpy &handed = field == u"mind-library-filter"_s ? library
            : field == u"mind-library-search"_s                ? mind
                                                               : memory;
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.constFirst().constFirst().toString(), u"tide"_s);
        if (!other.isEmpty()) {
            QCOMPARE(bar.findChild<QLineEdit *>(other)->text(), QString());
            QSignalSpy &emptied = &handed == &mind ? memory : mind;
            QCOMPARE(emptied.size(), 1);
            QCOMPARE(emptied.constFirst().constFirst().toString(), QString());
        }
    }

    // At twenty folders the chips were cut, at a few hundred the strip was blank: it scrolls
    // sideways, each chip whole, the create button at its end.
    void theFolderStripScrollsSideways()
    {
        MindNotebookFolderStrip strip;
        strip.resize(600, 40);
        strip.setFolders(stripFolders(300), std::nullopt, false, u"All notebooks"_s);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        const QList<QWidget *> chips = strip.chips();
        QCOMPARE(chips.size(), MindNotebookFolderStrip::kChips + 3);
        QTRY_VERIFY(strip.horizontalScrollBar()->maximum() > 0);
        for (QWidget *chip : chips) {
            QVERIFY2(chip->width() >= chip->sizeHint().width(), qPrintable(chip->objectName()));
            QVERIFY(chip->height() >= chip->sizeHint().height());
        }
        // The strip keeps a height of its own whatever the count: chips and the scroll bar.
        QVERIFY(strip.height() >= chips.first()->height() + strip.horizontalScrollBar()->sizeHint().height());
        QWidget *create = chips.constLast();
        QCOMPARE(create->objectName(), u"mindFolderCreate"_s);
        QVERIFY(!strip.viewport()->rect().contains(create->mapTo(strip.viewport(), create->rect().center())));
        QWheelEvent wheel(QPointF(10, 10), strip.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -12000), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip.viewport(), &wheel);
        QCOMPARE(strip.horizontalScrollBar()->value(), strip.horizontalScrollBar()->maximum());
        QVERIFY(strip.viewport()->rect().contains(create->mapTo(strip.viewport(), create->rect().center())));
    }

    // The chip a card is dragged over stays marked when the strip is made again, takes the drop,
    // and a strip without a drop handler refuses it.
    void aDraggedCardIsTakenByItsChip()
    {
        MindNotebookFolderStrip strip;
        QList<std::pair<std::optional<QString>, QString>> dropped;
        MindNotebookFolderStrip::Callbacks callbacks;
        callbacks.onDropNotebook = [&](std::optional<QString> folder, QString notebook) {
            dropped.append({folder, notebook});
        };
        strip.setCallbacks(callbacks);
        strip.setFolders(stripFolders(3), std::nullopt, false, u"All notebooks"_s);
        QVERIFY(dragCardOnto(strip.chips().at(2), u"N1"_s, false));
        QCOMPARE(strip.dragOverID(), u"F1"_s);
        // Busy now: the chips are made again, the one under the drag still marked.
        strip.setFolders(stripFolders(3), std::nullopt, true, u"All notebooks"_s);
        auto *marked = qobject_cast<QPushButton *>(strip.chips().at(2));
        QVERIFY(marked->isChecked());
        QVERIFY(!qobject_cast<QPushButton *>(strip.chips().at(1))->isChecked());
        QVERIFY(dragCardOnto(marked, u"N1"_s, true));
        QVERIFY(dragCardOnto(strip.chips().first(), u"N2"_s, true));
        QVERIFY(!dragCardOnto(strip.chips().first(), std::nullopt, true));
        QCOMPARE(dropped.size(), 2);
        QCOMPARE(dropped.at(0), (std::pair<std::optional<QString>, QString> {u"F1"_s, u"N1"_s}));
        QCOMPARE(dropped.at(1), (std::pair<std::optional<QString>, QString> {std::nullopt, u"N2"_s}));
        QCOMPARE(strip.dragOverID(), QString::fromLatin1(MindNotebookFolderStrip::kNoneKey));

        strip.setCallbacks({});
        strip.setFolders(stripFolders(4), std::nullopt, false, u"All notebooks"_s);
        QVERIFY(!dragCardOnto(strip.chips().at(1), u"N3"_s, true));
        QCOMPARE(dropped.size(), 2);
    }
};

MURMELA_TEST_MAIN(TestMindLibraryToolbar)
#include "tst_mindlibrarytoolbar.moc"
