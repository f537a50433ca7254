/*
 * Tests the notes canvas from its geometry functions up to mouse and keyboard input on its item
 * widgets. The view edits an item list owned by the fixture, so tests read results straight from
 * that list and count two signals. Adding, moving and deleting announce a change, while typing
 * announces only a text edit. A test that fills the list itself has to call reload() before it
 * looks for widgets.
 */
#include <QtTest>

#include <QPlainTextEdit>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "notes/ui/editor/NotesCanvasView.h"
#include "support/TestMain.h"

using namespace murmela;
using NotesBlocksCodec::CanvasItem;
namespace Geometry = NotesCanvasGeometry;

namespace {

// The text is present but empty, unlike an image's, which is unset. The default size of 180 by 120
// is the one the drag test relies on.
CanvasItem sticky(const QString &id, double x, double y, double w = 180, double h = 120)
{
    CanvasItem item;
    item.id = id;
    item.kind = QStringLiteral("sticky");
    item.x = x;
    item.y = y;
    item.w = w;
    item.h = h;
    item.text = QString();
    return item;
}

// A canvas over its own list, shown offscreen, counting its announcements.
struct Canvas
{
    Canvas()
        : view(items)
        , changes(&view, &NotesCanvasView::changed)
        , edits(&view, &NotesCanvasView::textEdited)
    {
        // The size leaves room for the drags below: a sticky moved to (130, 80) still ends well
        // inside 700 by 500.
        view.resize(700, 500);
        view.show();
        QApplication::processEvents();
    }

    // All item widgets share one object name, so the itemID property tells them apart. Gives
    // nullptr for an unknown id or once the widget is gone.
    QWidget *itemWidget(const QString &id) const
    {
        for (QWidget *widget : view.findChildren<QWidget *>(QStringLiteral("notes.canvas.item"))) {
            if (widget->property("itemID").toString() == id)
                return widget;
        }
        return nullptr;
    }

    // A press at the item's centre, one move by `by`, and the release there.
    void dragWithMouse(const QString &id, QPoint by)
    {
        QWidget *widget = itemWidget(id);
        QVERIFY(widget);
        // Clear of the text field and the delete button.
        const QPoint at(2, widget->height() / 2);
        // sendEvent() delivers at once, so the caller can compare right after the drag. The
        // release reports no buttons held, since the left one has just gone up.
        auto send = [widget](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
            QMouseEvent event(type, pos, widget->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        };
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        send(QEvent::MouseMove, at + by, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at + by, Qt::NoButton);
    }

    // Must stay declared before the view: members are built in this order and destroyed in
    // reverse, so the list outlives the view that works on it, and the view outlives its spies.
    QList<CanvasItem> items;
    NotesCanvasView view;
    QSignalSpy changes;
    QSignalSpy edits;
};

} // namespace

class TestNotesCanvasView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests and fixes the language, so texts don't vary with the machine.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // Placement counts every item, stickies and images together.
    void placesNewItemsInTheirPattern()
    {
        Canvas canvas;
        for (int i = 0; i < 5; ++i)
            canvas.view.addSticky();
        canvas.view.addImage(QStringLiteral("att-1"));
        QList<QPointF> corners;
        for (const CanvasItem &item : canvas.items)
            corners.append({item.x, item.y});
        // Stickies go four to a row, 24 apart, and rows are 28 apart, so the fifth lands at (24,
        // 24 + 28). Images go three to a row in steps of 32. The image here has index 5, which is
        // column 2 of row 1: (104, 72).
        QCOMPARE(corners, (QList<QPointF> {{24, 24}, {48, 24}, {72, 24}, {96, 24}, {24, 52}, {40 + 32 * 2, 40 + 32}}));
        QCOMPARE(canvas.items.first().w, 180.0);
        QCOMPARE(canvas.items.last().kind, u"image"_qs);
        QCOMPARE(canvas.items.last().attachment_id, u"att-1"_qs);
        QCOMPARE(canvas.items.last().text, std::nullopt);
        // One change for each of the five stickies and one for the image.
        QCOMPARE(canvas.changes.count(), 6);
        QCOMPARE(Geometry::nextImageCorner(3), QPointF(40, 72));
    }

    void listsAttachmentsInTheImageMenu()
    {
        Canvas canvas;
        QCOMPARE(canvas.view.imageMenuLabels(), QStringList {AppLanguageStore::shared().t(u"notes.attachmentsEmpty")});
        canvas.view.setAvailableAttachmentIDs({u"abcde"_qs, u"0123456789"_qs});
        // Ids are cut to eight characters, and the ellipsis follows even an id as short as abcde.
        QCOMPARE(canvas.view.imageMenuLabels(), (QStringList {u"abcde\u2026"_qs, u"01234567\u2026"_qs}));
    }

    void clampsADraggedCorner_data()
    {
        QTest::addColumn<QPointF>("translation");
        QTest::addColumn<double>("width");
        QTest::addColumn<QPointF>("corner");
        // The item starts at (100, 100) on a 600 by 400 canvas. Its right limit is 600 - 180 =
        // 420, so 100 + 900 is held there.
        QTest::newRow("past the right edge") << QPointF(900, 0) << 180.0 << QPointF(420, 100);
        QTest::newRow("above the top") << QPointF(0, -500) << 180.0 << QPointF(100, 0);
        // The right limit is 600 - 700 = -100 and wins over the left edge at 0. Clamping in the
        // other order would give 0.
        QTest::newRow("wider than the canvas") << QPointF(-50, 0) << 700.0 << QPointF(-100, 100);
    }

    void clampsADraggedCorner()
    {
        QFETCH(QPointF, translation);
        QFETCH(double, width);
        QFETCH(QPointF, corner);
        QCOMPARE(Geometry::draggedCorner({100, 100}, translation, {width, 120}, {600, 400}), corner);
    }

    void dragsOnlyPastTheThreshold()
    {
        Canvas canvas;
        canvas.items = {sticky(u"a"_qs, 100, 100)};
        canvas.view.reload();
        // Nine pixels stay below the threshold, so neither the list nor the signal count may move.
        canvas.dragWithMouse(u"a"_qs, {9, 0});
        QCOMPARE(QPointF(canvas.items.first().x, canvas.items.first().y), QPointF(100, 100));
        QCOMPARE(canvas.changes.count(), 0);

        canvas.dragWithMouse(u"a"_qs, {30, -20});
        // The item moves by the whole distance, with no threshold taken off: 100 + 30 and 100 -
        // 20.
        QCOMPARE(QPointF(canvas.items.first().x, canvas.items.first().y), QPointF(130, 80));
        QCOMPARE(canvas.changes.count(), 1);
        QCOMPARE(canvas.itemWidget(u"a"_qs)->pos(), QPoint(130, 80));
    }

    void typingChangesTheListWithoutAChange()
    {
        Canvas canvas;
        canvas.view.addSticky();
        // Adding the sticky has already announced a change, which must not count against the
        // typing.
        canvas.changes.clear();
        const QString id = canvas.items.first().id;
        auto *text = canvas.itemWidget(id)->findChild<QPlainTextEdit *>(QStringLiteral("notes.canvas.sticky"));
        QVERIFY(text);
        QTest::keyClicks(text, u"Hi"_qs);
        QCOMPARE(canvas.items.first().text, u"Hi"_qs);
        // One edit for each key typed.
        QCOMPARE(canvas.edits.count(), 2);
        QCOMPARE(canvas.changes.count(), 0);
        // An id not in the list is ignored without a signal.
        canvas.view.setItemText(u"gone"_qs, u"x"_qs);
        QCOMPARE(canvas.edits.count(), 2);
    }

    void deletesAnItem()
    {
        Canvas canvas;
        canvas.view.addSticky();
        canvas.view.addSticky();
        canvas.changes.clear();
        // A copy, since the item it comes from is about to leave the list.
        const QString first = canvas.items.first().id;
        auto *button = canvas.itemWidget(first)->findChild<QToolButton *>(QStringLiteral("notes.canvas.delete"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(canvas.items.size(), 1);
        QVERIFY(canvas.items.first().id != first);
        QCOMPARE(canvas.changes.count(), 1);
        // The list shrinks at once, but the widget may be destroyed later, so its absence is
        // awaited.
        QTRY_VERIFY(!canvas.itemWidget(first));
    }

    void sizesThePreviewAndTheGrid()
    {
        QCOMPARE(Geometry::previewHeight({}), 0.0);
        // The height is the lowest bottom edge plus 16: 0 + 120 + 16 here, and 180 + 120 + 16 =
        // 316 for the pair below. An empty canvas gets no margin.
        QCOMPARE(Geometry::previewHeight({sticky(u"a"_qs, 0, 0, 10, 120)}), 136.0);
        QCOMPARE(Geometry::previewHeight({sticky(u"a"_qs, 0, 0), sticky(u"b"_qs, 0, 180, 10, 120)}), 316.0);
        // Lines fall every 24 from 0 up to the given length; a negative length has none.
        QCOMPARE(Geometry::gridLines(50), (QList<qreal> {0, 24, 48}));
        QCOMPARE(Geometry::gridLines(30), (QList<qreal> {0, 24}));
        QCOMPARE(Geometry::gridLines(-1), QList<qreal> {});
        NotesCanvasPreview preview;
        preview.setItems({});
        QCOMPARE(preview.sizeHint().height(), 0);
        QVERIFY(preview.isHidden());
    }
};

MURMELA_TEST_MAIN(TestNotesCanvasView)
#include "tst_notescanvasview.moc"
