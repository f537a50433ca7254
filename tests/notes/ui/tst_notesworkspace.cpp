/*
 * Exercises the column sizing of the notes window and the JSON form of a dragged note or folder.
 * The layout tests build a workspace from three bare widgets, show it and let pending events run
 * before reading widths, because a layout settles only then. The drag tests need no window: they
 * send payloads through encoding, mime data and drop, and compare what comes out at the far end.
 */
#include <QtTest>

#include <QMimeData>
#include <QSplitter>

#include "notes/ui/NotesDragMime.h"
#include "notes/ui/window/NotesWorkspace.h"
#include "support/TestMain.h"

using namespace murmela;

// Lets a list of widths pass through QVariant, which is how a data row reaches QFETCH.
Q_DECLARE_METATYPE(QList<int>)

class TestNotesWorkspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheColumnsInTheirRanges_data()
    {
        QTest::addColumn<QList<int>>("asked");
        QTest::addColumn<int>("sidebar");
        QTest::addColumn<int>("list");
        // An empty list skips setSizes, so this row measures the widths the workspace picks by
        // itself.
        QTest::newRow("first display") << QList<int> {} << 240 << 272;
        // 50 and 60 lie below the lower limits and are raised to 200 and 220.
        QTest::newRow("too narrow") << QList<int> {50, 60, 1090} << 200 << 220;
        // 500 and 500 lie above the upper limits and are cut to 320 and 360, and the detail column
        // takes up the rest of the 1200.
        QTest::newRow("too wide") << QList<int> {500, 500, 200} << 320 << 360;
    }

    void keepsTheColumnsInTheirRanges()
    {
        QFETCH(QList<int>, asked);
        QFETCH(int, sidebar);
        QFETCH(int, list);
        QWidget *side = new QWidget;
        QWidget *middle = new QWidget;
        QWidget *detail = new QWidget;
        NotesWorkspace workspace(side, middle, detail);
        workspace.resize(1200, 700);
        workspace.show();
        QApplication::processEvents();
        if (!asked.isEmpty())
            workspace.splitter()->setSizes(asked);
        QApplication::processEvents();
        QCOMPARE(side->width(), sidebar);
        QCOMPARE(middle->width(), list);
        QVERIFY(detail->width() > 0);
    }

    void fitsItsMinimumSize()
    {
        NotesWorkspace workspace(new QWidget, new QWidget, new QWidget);
        QCOMPARE(workspace.minimumSize(), QSize(900, 560));
        workspace.resize(100, 100);
        workspace.show();
        QApplication::processEvents();
        QCOMPARE(workspace.size(), QSize(900, 560));
        workspace.splitter()->setSizes({0, 0, 900});
        const QList<int> sizes = workspace.splitter()->sizes();
        // 420 is 200 + 220, the lower limits of the first two columns: asking for zero neither
        // hides nor collapses them. Of the 900 that leaves at most 480 for the detail column,
        // hence the looser check against 400.
        QCOMPARE(sizes.at(0) + sizes.at(1), 420);
        QVERIFY(sizes.at(2) > 400);
    }

    void roundTripsAPayload()
    {
        const NotesDragPayload payload {NotesDragKind::note, u"abc"_qs};
        // Compares exact bytes, so the key order and the lack of spaces are fixed on the writing
        // side. Reading is laxer and takes the keys in either order.
        QCOMPARE(NotesDragMime::encode(payload), QByteArray(R"({"kind":"note","id":"abc"})"));
        QCOMPARE(NotesDragMime::decode(NotesDragMime::encode(payload)), payload);
        // A quote and a backslash in the id must be escaped in the JSON, or decoding would fail or
        // return another id.
        const NotesDragPayload quoted {NotesDragKind::folder, u"a\"b\\c"_qs};
        QCOMPARE(NotesDragMime::decode(NotesDragMime::encode(quoted)), quoted);
        std::unique_ptr<QMimeData> mime(NotesDragMime::mimeData({payload}));
        QCOMPARE(mime->formats(), QStringList {u"application/json"_qs});
        QCOMPARE(NotesDragMime::payloads(*mime), QList<NotesDragPayload> {payload});
    }

    void decodesOnlyTheWireForm_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("id first") << QByteArray(R"({"id":"x","kind":"folder"})") << true;
        QTest::newRow("extra member") << QByteArray(R"({"kind":"note","id":"x","title":"t"})") << true;
        // The kind is matched with its letter case, so "Note" is as unknown as "tag".
        QTest::newRow("capital kind") << QByteArray(R"({"kind":"Note","id":"x"})") << false;
        QTest::newRow("other kind") << QByteArray(R"({"kind":"tag","id":"x"})") << false;
        QTest::newRow("id a number") << QByteArray(R"({"kind":"note","id":7})") << false;
        QTest::newRow("no id") << QByteArray(R"({"kind":"note"})") << false;
        QTest::newRow("not json") << QByteArray("note:x") << false;
        QTest::newRow("an array") << QByteArray(R"(["note","x"])") << false;
    }

    void decodesOnlyTheWireForm()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, decodes);
        QCOMPARE(NotesDragMime::decode(data).has_value(), decodes);
    }

    void dropsOnlyTheFirstPayload()
    {
        const NotesDragPayload first {NotesDragKind::note, u"a"_qs};
        const NotesDragPayload second {NotesDragKind::note, u"b"_qs};
        std::unique_ptr<QMimeData> mime(NotesDragMime::mimeData({first, second}));
        QList<NotesDragPayload> handled;
        auto handle = [&handled](const NotesDragPayload &payload, const QString &folderID) {
            handled.append(payload);
            // The handler's answer becomes the result of drop: "work" gives true and "inbox"
            // false, though the handler runs both times.
            return folderID == u"work";
        };
        QVERIFY(NotesDragMime::drop(NotesDragMime::payloads(*mime), u"work"_qs, handle));
        QCOMPARE(handled, QList<NotesDragPayload> {first});
        QVERIFY(!NotesDragMime::drop(NotesDragMime::payloads(*mime), u"inbox"_qs, handle));
        QMimeData foreign;
        foreign.setData(u"application/json"_qs, R"({"kind":"tag","id":"x"})");
        QVERIFY(!NotesDragMime::drop(NotesDragMime::payloads(foreign), u"work"_qs, handle));
        // One call for "work" and one for "inbox". The foreign data adds none, so its false comes
        // from having no payload and not from the handler.
        QCOMPARE(handled.size(), 2);
    }
};

MURMELA_TEST_MAIN(TestNotesWorkspace)
#include "tst_notesworkspace.moc"
