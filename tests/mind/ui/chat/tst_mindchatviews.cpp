/*
 * Drives the chat widgets as a user does, by clicks, keys, scrolling and the clipboard, and checks
 * what they show, copy, save and send. Tests of one widget build it directly, while tests of the
 * whole path open a MindView through ChatNotebook, whose fake service answers the routes and
 * records the requests. Messages arrive and bubbles are made on later turns of the event loop, so
 * those tests wait before they read. The save panel's chooser, the insight saver and the installed
 * MindHost are shared by the whole process, so whoever sets one clears it again before its
 * captured locals or stores go away.
 */
#include <QtTest>

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/MindHost.h"
#include "mind/ui/window/MindDetailPaneRouter.h"
#include "mind/ui/workspace/MindNotebookWorkspacePane.h"
#include "mind/ui/window/MindView.h"
#include "mind/style/MindPersonaStore.h"
#include "mind/ui/style/MindPersonaPicker.h"
#include "foundation/ui/LongText.h"
#include "mind/ui/chat/MindChatBubbleView.h"
#include "mind/ui/chat/MindChatChartImage.h"
#include "mind/ui/chat/MindChatColumn.h"
#include "mind/ui/chat/MindChatInput.h"
#include "mind/ui/chat/MindChatRichContentView.h"
#include "mind/ui/chat/MindChatRichExportBar.h"
#include "mind/ui/chat/MindChatStyle.h"
#include "mind/ui/chat/MindChatThinkingStepper.h"
#include "mind/ui/chat/MindCodeFenceView.h"
#include "mind/ui/chat/MindSavePanel.h"
#include "mind/stores/MindLocalStores.h"
#include "platform/linux/QtPasteboard.h"
#include "mind/stores/MindOfflineCache.h"
#include "mind/stores/MindOutbox.h"
#include "mind/stores/MindStoreFile.h"
#include "mind/window/MindWindowModel.h"
#include "support/FakeService.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "mind/TestMindHost.h"

using namespace murmela;
using namespace murmela::test;
using namespace Qt::StringLiterals;

// Lets the stepper test keep lists of steps in its data table, which stores values by metatype.
// The macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<murmela::MindClient::ChatStep>)

namespace {

// The fixed created_at turns up word for word in the Markdown that the export test compares, so
// the two must change together.
QJsonObject wireMessage(const QString &id, const QString &role, const QString &content)
{
    return {{u"id"_s, id}, {u"role"_s, role}, {u"content"_s, content}, {u"created_at"_s, u"2026-12-19T10:00:00Z"_s}};
}

// Every message made here has the id a1. Tests that put several in one list give each its own id
// afterwards, since they tell bubbles apart by it.
MindChatMessage answer(const QString &text)
{
    MindChatMessage message;
    message.id = u"a1"_s;
    message.role = MindChatMessage::Role::Assistant;
    message.text = text;
    return message;
}

// Gives the text and image formats with their bytes and leaves out any other format on the
// clipboard. Comparing the whole list also catches a format that should not have been offered.
QList<std::pair<QString, QByteArray>> clipboardFormats()
{
    QList<std::pair<QString, QByteArray>> formats;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    for (const QString &format : data->formats()) {
        if (format.startsWith(u"text/"_s) || format.startsWith(u"image/"_s))
            formats.append({format, data->data(format)});
    }
    // Pairs sort by format name first, so text/csv comes before text/plain in whatever order the
    // clipboard lists them.
    std::sort(formats.begin(), formats.end());
    return formats;
}

// The second member stays empty in each step made here. The row with an unknown id depends on
// that: with nothing else to show, the stepper falls back to the id.
MindClient::ChatStep step(const QString &id, std::optional<QString> detail = std::nullopt)
{
    return {id, std::nullopt, std::move(detail)};
}

// Calls `painted` at each paint of `widget`, before the widget draws.
class PaintWatch final : public QObject
{
public:
    PaintWatch(QWidget *widget, std::function<void()> painted)
        : m_painted(std::move(painted))
    {
        // The watch does not own the widget. Qt drops an event filter when the filter object is
        // destroyed, so a watch on the stack may end before the widget it watches.
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted();
        // The event goes on to the widget. Returning true here would swallow the paint, and
        // nothing would be drawn.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
};

// Shows `column` and gives its list's scroll area once the list scrolls; null if it never does.
QScrollArea *shownChat(MindChatColumn &column)
{
    column.show();
    auto *scroll = column.findChild<QScrollArea *>(u"mindChatScroll"_s);
    if (!QTest::qWaitForWindowExposed(&column) || !scroll)
        return nullptr;
    // The scroll range rises above zero only when the laid out bubbles are taller than the view,
    // so a caller that gets a pointer can scroll at once. Too few messages end in a timeout and
    // null, which is why callers verify the result.
    return QTest::qWaitFor([scroll] { return scroll->verticalScrollBar()->maximum() > 0; }) ? scroll : nullptr;
}

// The Mind window open on notebook "Plans" of a fake service whose stored chat is `chat`.
struct ChatNotebook
{
    // `reply`, when given, is the chat route's answer in place of `chat`.
    explicit ChatNotebook(const QJsonArray &chat, std::optional<FakeResponse> reply = std::nullopt)
    {
        // The base address is read from the running service, so the start comes first. The host is
        // installed before view() builds a model.
        fake.start();
        host.base = fake.baseUrl(u"/v1/"_s).toString();
        MindHost::install(&host);
        const QJsonObject notebook {
            {u"id"_s, u"n1"_s}, {u"title"_s, u"Plans"_s}, {u"created_at"_s, u"t"_s}, {u"updated_at"_s, u"t"_s}};
        fake.addRoute(
            "GET", u"/v1/mind/notebooks"_s, FakeResponse::json(200, QJsonObject {{u"items"_s, QJsonArray {notebook}}}));
        fake.addRoute("GET", u"/v1/mind/notebooks/n1"_s, FakeResponse::json(200, notebook));
        fake.addRoute("GET", u"/v1/mind/notebooks/n1/lock"_s,
            FakeResponse::json(200, QJsonObject {{u"notebook_id"_s, u"n1"_s}, {u"locked"_s, false}}));
        // The stored chat goes out wrapped in "items". A given reply goes out as it stands, so a
        // test can also send an error or a body that does not parse.
        fake.addRoute("GET", u"/v1/mind/notebooks/n1/chat"_s,
            reply.value_or(FakeResponse::json(200, QJsonObject {{u"items"_s, chat}})));
    }
    ~ChatNotebook()
    {
        // The window goes first because its model was given pointers to the stores. The writer is
        // then flushed while the temporary home still exists, and the host is taken out last,
        // before its own object ends.
        window.reset();
        writer.flush();
        MindHost::install(nullptr);
    }

    MindView &view()
    {
        // The model gets pointers to the stores of this object, so the ChatNotebook must outlive
        // the view. A second call would replace the window and leave the reference from the first
        // one dangling.
        window = std::make_unique<MindView>(new MindWindowModel({&cache, &outbox, &list, &packs}));
        window->show();
        // This only starts the loading. Callers wait for messages or bubbles before they look at
        // the chat.
        window->model()->selectNotebook(u"n1"_s);
        return *window;
    }

    // The order of these members matters. The home comes before the paths made from it and the
    // writer before the four stores that point to it; destruction runs the other way round, so the
    // stores end before the writer and the home.
    TempHome home;
    FakeService fake;
    TestMindHost host;
    MindStoreWriter writer;
    MindOfflineCache cache {home.filePath(u".murmela/mind_offline_cache.json"_s), &writer};
    MindOutbox outbox {home.filePath(u".murmela/mind_outbox.json"_s), &writer};
    MindCache list {home.filePath(u".murmela/mind_cache.json"_s), &writer};
    MindOfflinePackStore packs {home.filePath(u".murmela/mind_offline_packs"_s), &writer};
    std::unique_ptr<MindView> window;
};

} // namespace

class TestMindChatViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // A cited source opens from the pointer, the keyboard and a screen reader's press alike.
    void aCitationOpensWithoutAPointer()
    {
        MindChatMessage message = answer(u"Peaks on the 21st [1]."_s);
        // The citation's number, 1, is the end of the chip's object name and the "[1]" at the
        // start of its accessible name. The source id s1 is what the last signal must carry.
        message.citations.append({u"c"_s, 1, u"k1"_s, u"s1"_s, u"tide-tables.txt"_s, u"the 21st"_s, {}, {}});
        MindChatBubbleView bubble(message, u"n1"_s);
        bubble.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bubble));
        // The chip has to be on view before it can take the mouse or the focus, so the sources are
        // unfolded first.
        bubble.sourcesToggle()->click();
        auto *chip = bubble.findChild<QAbstractButton *>(u"mind-citation-chip-1"_s);
        QVERIFY(chip && chip->isVisible());
        QSignalSpy opened(&bubble, &MindChatBubbleView::citationActivated);
        QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
        QCOMPARE(opened.size(), 1);
        chip->setFocus();
        QTest::keyClick(chip, Qt::Key_Space);
        QCOMPARE(opened.size(), 2);
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(chip);
        QVERIFY(access && access->actionInterface());
        QCOMPARE(access->text(QAccessible::Name), u"[1] tide-tables.txt"_s);
        access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Qt's button answers an accessible press with an animated click, whose signal comes on a
        // later turn. The mouse and the key above deliver theirs at once, so only this compare has
        // to wait.
        QTRY_COMPARE(opened.size(), 3);
        QCOMPARE(opened.last().first().value<MindChatCitation>().sourceID, u"s1"_s);
    }

    void copiesExactlyWhatTheUserSees()
    {
        // An answer with blanks around it is copied as it stands.
        MindChatBubbleView bubble(answer(u"  Hello\n"_s), u"n1"_s);
        bubble.copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"  Hello\n"_s);

        MindCodeFenceView code(u"python"_s, u"print(1)"_s);
        code.copyButton()->click();
        // The whole list is compared, so a copy that also offered HTML would fail, even with the
        // right plain text.
        QCOMPARE(clipboardFormats(), (QList<std::pair<QString, QByteArray>> {{u"text/plain"_s, "print(1)"}}));
        QVERIFY(code.copied());
        QCOMPARE(code.copyButton()->text(), AppLanguageStore::shared().t(u"mind.codeCopied"));
        // The mark clears itself after kCopiedMs, and three times that leaves room for a slow
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(!code.copied(), MindCodeFenceView::kCopiedMs * 3);

        MindArtifactParse::TableSpec table;
        table.columns = {u"a"_s, u"b"_s};
        table.rows = {{u"1"_s, u"say \"x\""_s}};
        MindChatRichExportBar tableBar(table);
        tableBar.copy();
        // Each field is quoted, the headers too, and a quote inside a field is doubled: say "x"
        // becomes "say ""x""". A line feed parts the rows, with none after the last.
        const QByteArray csv = "\"a\",\"b\"\n\"1\",\"say \"\"x\"\"\"";
        QCOMPARE(
            clipboardFormats(), (QList<std::pair<QString, QByteArray>> {{u"text/csv"_s, csv}, {u"text/plain"_s, csv}}));

        MindArtifactParse::ChartSpec chart;
        chart.kind = u"bar"_s;
        chart.points = {{u"A"_s, 3}, {u"B"_s, 5}};
        MindChatRichExportBar chartBar(chart);
        chartBar.copy();
        // Decoding the pasted bytes shows that they are a complete PNG. Bytes that do not decode
        // give a null image, whose size is not 720 by 400.
        const QImage pasted = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data(u"image/png"_s), "PNG");
        QCOMPARE(pasted.size(), QSize(720, 400));
    }

    void copiesCountAsTheUsersOwn()
    {
        // The clipboard history leaves out what the application writes for itself; a copy the
        // user asked for in the chat must not look like one of those.
        QtPasteboard pasteboard;
        MindCodeFenceView code(u"sh"_s, u"ls -la"_s);
        code.copy();
        // The pasteboard must see the new text before its change count is read, or the count could
        // belong to an earlier change.
        QTRY_COMPARE(pasteboard.text(), u"ls -la"_s);
        QVERIFY(!pasteboard.isOwnChange(pasteboard.changeCount()));
        pasteboard.setText(u"own"_s);
        // The opposite case shows that isOwnChange can tell the two apart: a function that
        // answered false for everything would pass the check above.
        QVERIFY(pasteboard.isOwnChange(pasteboard.changeCount()));
    }

    void rendersChartsAt720By400_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("points");
        QTest::newRow("bar, one point") << u"bar"_s << 1;
        QTest::newRow("pie, nine points") << u"pie"_s << 9;
        QTest::newRow("line, forty points") << u"line"_s << 40;
        QTest::newRow("unknown kind draws bars") << u"radar"_s << 3;
    }

    // Only the size is compared. This proves that each kind and number of points gives a PNG that
    // decodes, not that the drawing in it is right.
    void rendersChartsAt720By400()
    {
        QFETCH(QString, kind);
        QFETCH(int, points);
        MindArtifactParse::ChartSpec chart;
        chart.kind = kind;
        chart.title = u"Title"_s;
        // The values run from 1 up to the number of points, so no bar or slice is zero.
        for (int i = 0; i < points; ++i)
            chart.points.append({u"P%1"_s.arg(i), double(i + 1)});
        const QImage image = QImage::fromData(MindChatChartImage::png(chart), "PNG");
        QCOMPARE(image.size(), QSize(720, 400));
    }

    void richBlocksShowInTheirRenderers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("pipe table") << u"| a | b |\n|---|---|\n| 1 | 2 |"_s << u"murmela::MindDataTableView"_s
                                    << u"2"_s;
        QTest::newRow("chart")
            << u"```chart\n{\"kind\":\"pie\",\"title\":\"Share\",\"points\":[{\"label\":\"A\",\"value\":1}]}\n```"_s
            << u"murmela::MindChartView"_s << u"Share"_s;
        QTest::newRow("kpi") << u"```kpi\n{\"items\":[{\"label\":\"A\",\"value\":\"1\"}]}\n```"_s
                             << u"murmela::MindKpiRowView"_s << u"1"_s;
        QTest::newRow("compare") << u"```compare\n{\"items\":[{\"name\":\"Basic\"},{\"name\":\"Pro\"}]}\n```"_s
                                 << u"murmela::MindCompareCardView"_s << u"Pro"_s;
        // An empty renderer turns the class check off. The row asks only that the source of the
        // diagram can be read in a label.
        QTest::newRow("mermaid as code") << u"```mermaid\ngraph TD\n```"_s << QString() << u"graph TD"_s;
    }

    void richBlocksShowInTheirRenderers()
    {
        QFETCH(QString, text);
        QFETCH(QString, renderer);
        QFETCH(QString, shown);
        MindChatRichContentView view;
        view.setText(text);
        // Each sample has to become exactly one segment, as the checks below look at the first one
        // only.
        QCOMPARE(view.segmentWidgets().size(), 1);
        QWidget *block = view.segmentWidgets().first();
        if (!renderer.isEmpty()) {
            const QList<QWidget *> children = block->findChildren<QWidget *>();
            // className gives the name with its namespace, and only for a class with Q_OBJECT; a
            // renderer without it would report its base class and not be found. The search covers
            // the children of the segment, not the segment itself.
            QVERIFY(std::any_of(children.begin(), children.end(),
                [&](const QWidget *w) { return QString::fromLatin1(w->metaObject()->className()) == renderer; }));
        }
        QStringList texts;
        for (const QLabel *label : block->findChildren<QLabel *>())
            texts.append(label->text());
        // A label must have exactly the expected text, as with the cell "2" of the pipe table; a
        // longer label that contains it does not count. On failure all label texts are printed.
        QVERIFY2(texts.contains(shown), qPrintable(texts.join(u" | "_s)));
    }

    // Widgets are compared by address throughout, so a bubble deleted and made again with the same
    // text fails, though it would look the same on screen.
    void streamedPieceRedrawsOnlyTheStreamingAnswer()
    {
        ChatNotebook notebook({wireMessage(u"m1"_s, u"user"_s, u"Question?"_s),
            wireMessage(u"m2"_s, u"assistant"_s, u"Answer with ```sh\nls\n```"_s),
            wireMessage(u"m3"_s, u"user"_s, u"And then?"_s)});
        MindView &view = notebook.view();
        QTRY_COMPARE(view.chatColumn()->bubbles().size(), 3);
        const QList<MindChatBubbleView *> before = view.chatColumn()->bubbles();
        // The second message mixes prose with a code fence, so its parts would give away a
        // needless rebuild of a finished answer.
        const QList<QWidget *> answerParts = before.at(1)->richContent()->segmentWidgets();

        QString streamed;
        QWidget *prose = nullptr;
        MindChatBubbleView *streaming = nullptr;
        for (int i = 0; i < 12; ++i) {
            streamed += u"fragment"_s;
            view.model()->setStreamingContent(streamed);
            // The first piece makes the streaming bubble, and its text widget is remembered. The
            // eleven pieces that follow have to reuse both.
            if (!streaming) {
                streaming = view.chatColumn()->streamingBubble();
                QVERIFY(streaming);
                prose = streaming->richContent()->segmentWidgets().constFirst();
            }
            QCOMPARE(view.chatColumn()->streamingBubble(), streaming);
            QCOMPARE(streaming->richContent()->segmentWidgets(), QList<QWidget *> {prose});
            // The streaming bubble is kept apart from bubbles(), so the three stored ones stay
            // equal to the list taken before.
            QCOMPARE(view.chatColumn()->bubbles(), before);
            QCOMPARE(before.at(1)->richContent()->segmentWidgets(), answerParts);
        }
        // The cast holds only while plain prose is drawn in a QLabel. The label must have the full
        // text of all twelve pieces, not just the last one.
        QCOMPARE(static_cast<QLabel *>(prose)->text(), streamed);
        // An empty optional ends the streaming: its bubble goes and the stored bubbles stay the
        // same objects.
        view.model()->setStreamingContent(std::nullopt);
        QCOMPARE(view.chatColumn()->streamingBubble(), nullptr);
        QCOMPARE(view.chatColumn()->bubbles(), before);
    }

    // A long chat opens at its last page; older bubbles come a few at a time ahead of the view,
    // and what was in view stays where it was.
    void aLongChatOpensAtItsEndAndMakesOlderPagesOnTheWay()
    {
        QList<MindChatMessage> messages;
        for (int i = 1; i <= 100; ++i) {
            MindChatMessage message = answer(u"Answer number %1"_s.arg(i));
            message.id = u"m%1"_s.arg(i);
            messages.append(message);
        }
        MindChatColumn column;
        column.resize(480, 600);
        column.setNotebookID(u"n1"_s);
        column.setMessages(messages);
        const qsizetype page = MindChatColumn::kPageSize;
        QCOMPARE(column.bubbles().size(), page);
        QCOMPARE(column.bubbles().constLast()->message().id, u"m100"_s);
        // firstShown is the index of the oldest message that has a bubble. Before the column is
        // shown it makes one page, so with 100 messages that index is 100 - page.
        QCOMPARE(column.firstShown(), 100 - page);

        // A new message keeps the bubbles made.
        const QList<MindChatBubbleView *> before = column.bubbles();
        MindChatMessage next = answer(u"Answer number 101"_s);
        next.id = u"m101"_s;
        messages.append(next);
        column.setMessages(messages);
        // The list passed in is a whole new one that begins with the same messages. The column
        // must recognise them and add a single bubble at the end.
        QCOMPARE(column.bubbles().mid(0, page), before);
        QCOMPARE(column.firstShown(), 100 - page);
        QCOMPARE(column.bubbles().size(), page + 1);

        // Shown, the column makes older bubbles until it has a few screens of them above the view,
        // never a whole page in one turn.
        QScrollArea *scroll = shownChat(column);
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        // Showing the column starts the making of older bubbles, and the numbers below hold only
        // once it has stopped.
        QTRY_VERIFY(!column.makingOlder());
        QVERIFY(column.firstShown() < 100 - page);
        // The older bubbles went in front, so the last page + 1 entries must still be the objects
        // from before the show, with m101 at the end.
        QCOMPARE(
            column.bubbles().mid(column.bubbles().size() - page - 1), before + QList {column.bubbles().constLast()});
        // The top of the oldest bubble has a negative y when it lies above the view, and the sign
        // is turned to give a distance: a top at -1800 means 1800 pixels of history above, three
        // screens of a 600 pixel viewport.
        const auto aboveView
            = [&] { return -column.bubbles().constFirst()->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
        QVERIFY(aboveView() >= 3 * scroll->viewport()->height());

        // Dragged to the top, the view shows the oldest bubble made, and the older ones come
        // above it.
        MindChatBubbleView *top = column.bubbles().constFirst();
        // Taken before the jump, since the wait below tells the arrival of older bubbles by
        // firstShown falling under this value.
        const qsizetype firstBefore = column.firstShown();
        bar->setValue(bar->minimum());
        QTRY_VERIFY(column.firstShown() < firstBefore);
        QTRY_VERIFY(!column.makingOlder());
        // Bubbles were put in above this one, and yet it is still at the top edge. That works only
        // if the scroll position grows by the height that was added.
        QCOMPARE(top->mapTo(scroll->viewport(), QPoint(0, 0)).y(), 0);
        QVERIFY(column.firstShown() == 0 || aboveView() >= 3 * scroll->viewport()->height());
        QCOMPARE(column.bubbles().size(), 101 - column.firstShown());
        // Indexes count from 0 and ids from 1, so a firstShown of 20 would mean that the oldest
        // bubble is m21.
        QCOMPARE(column.bubbles().constFirst()->message().id, u"m%1"_s.arg(column.firstShown() + 1));

        // Another chat opens at its own last page.
        column.setMessages(messages.mid(40, 60));
        // mid(40, 60) gives m41 to m100 under the same notebook id. The column has to go by the
        // messages: it starts afresh with one page, not with the bubbles of the longer list.
        QCOMPARE(column.firstShown(), 60 - page);
        QCOMPARE(column.bubbles().size(), page);
        QCOMPARE(column.bubbles().constLast()->message().id, u"m100"_s);
    }

    // Scrolled up notch by notch to its first message, a long chat's older history comes in
    // whole and in order above what is in view, and what is in view stays where it is at every
    // paint while it comes.
    void olderHistoryComesWholeAndInOrderWhileScrollingUp()
    {
        constexpr int count = 240;
        QList<MindChatMessage> messages;
        for (int i = 1; i <= count; ++i) {
            // i % 7 adds from none to six extra phrases, so the bubbles differ in height. With
            // equal heights, a correction by the wrong bubble's height could go unseen.
            MindChatMessage message
                = answer(u"Answer number %1, %2"_s.arg(i).arg(u"with a longer line "_s.repeated(i % 7)));
            message.id = u"m%1"_s.arg(i);
            if (i % 2)
                message.role = MindChatMessage::Role::User;
            messages.append(message);
        }
        MindChatColumn column;
        column.resize(480, 600);
        column.setNotebookID(u"n1"_s);
        column.setMessages(messages);
        QScrollArea *scroll = shownChat(column);
        QVERIFY(scroll);
        QScrollBar *bar = scroll->verticalScrollBar();
        // The climb starts from the very end, so it passes through the whole history.
        QTRY_COMPARE(bar->value(), bar->maximum());

        // The bubble at the top of the view, and where the user's scrolling put it.
        QPointer<MindChatBubbleView> anchor;
        int anchorAt = 0;
        int paints = 0;
        QStringList moved;
        const auto place = [&] { return anchor->mapTo(scroll->viewport(), QPoint(0, 0)).y(); };
        // Watches the paints of the list's content widget, so a shift that is corrected before the
        // next paint does not count. The misplacements are gathered in a list because a QCOMPARE
        // in here would only leave the lambda, and the test would run on.
        PaintWatch watch(scroll->widget(), [&] {
            ++paints;
            if (anchor && place() != anchorAt)
                moved.append(u"%1 at %2, not %3"_s.arg(anchor->message().id).arg(place()).arg(anchorAt));
        });
        int steps = 0;
        // The loop ends when the oldest message has its bubble and the bar is at its top. The
        // limit of 4000 keeps a stuck list from running for ever, and the checks after the loop
        // then fail.
        while ((column.firstShown() > 0 || bar->value() > bar->minimum()) && steps < 4000) {
            ++steps;
            anchor = nullptr;
            for (MindChatBubbleView *bubble : column.bubbles()) {
                // The first bubble whose bottom edge lies below the top of the viewport is the
                // topmost one in view, even if only its last pixels show.
                if (bubble->mapTo(scroll->viewport(), QPoint(0, bubble->height())).y() > 0) {
                    anchor = bubble;
                    break;
                }
            }
            QVERIFY(anchor);
            bar->setValue(bar->value() - 3 * bar->singleStep());
            // Read after the scroll, so the user's own movement is allowed for. Any move after
            // this point comes from the list.
            anchorAt = place();
            // Between two notches the list gets the turns it needs to have a screen made above
            // the view, as the idle turns between a user's notches give it; a loaded machine
            // makes fewer bubbles a turn and needs more of them.
            const auto madeAbove = [&] {
                // A screen is ready when the oldest bubble begins at least one viewport height
                // above the top edge. With nothing older left there is nothing to wait for.
                return column.firstShown() == 0
                    || column.bubbles().constFirst()->mapTo(scroll->viewport(), QPoint(0, 0)).y()
                    <= -scroll->viewport()->height();
            };
            int turns = 0;
            // At least one turn runs for each notch. The place is checked after every turn as well
            // as at each paint, so a shift is caught even if no paint happens to follow it.
            do {
                QCoreApplication::processEvents();
                QCOMPARE(place(), anchorAt);
            } while (!madeAbove() && ++turns < 1000);
        }
        QCOMPARE(moved, QStringList());
        // Without a single paint the empty list of moves would prove nothing.
        QVERIFY(paints > 0);
        QCOMPARE(column.firstShown(), 0);
        QCOMPARE(bar->value(), bar->minimum());

        // Each message once, in order, in the list as on screen.
        const QList<MindChatBubbleView *> bubbles = column.bubbles();
        QCOMPARE(bubbles.size(), count);
        // Holds the last pixel row of the bubble before, and -1 lets the first one begin at 0. A
        // bubble from 0 with a height of 50 gives 49, so the next may start at 50: touching is
        // allowed, overlapping is not.
        int above = -1;
        for (int i = 0; i < count; ++i) {
            QCOMPARE(bubbles.at(i)->message().id, u"m%1"_s.arg(i + 1));
            const int y = bubbles.at(i)->mapTo(scroll->widget(), QPoint(0, 0)).y();
            QVERIFY2(y > above, qPrintable(u"m%1"_s.arg(i + 1)));
            above = y + bubbles.at(i)->height() - 1;
        }
    }

    void exportsThroughTheSavePanelAndRemovesItsFolder()
    {
        ChatNotebook notebook({wireMessage(u"m1"_s, u"user"_s, u"Question?"_s)});
        const QString target = notebook.home.filePath(u"saved.md"_s);
        QString offered;
        QString exportFolder;
        // The chooser takes the place of the save dialog: it gets the suggested name and returns
        // the path to save to.
        MindSavePanel::setChooser([&](QWidget *, const QString &suggested) {
            offered = suggested;
            // While the panel is open the export waits in a folder of its own.
            for (const QString &name : QDir::temp().entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                // The export folder's name is not known, so the folder is found by the file inside
                // it. Its path is kept to check later that it was removed.
                if (QFileInfo::exists(QDir::temp().filePath(name + u"/Plans-chat.md"_s)))
                    exportFolder = QDir::temp().filePath(name);
            }
            return target;
        });
        MindView &view = notebook.view();
        QTRY_COMPARE(view.chatColumn()->bubbles().size(), 1);
        // One export menu: the chat column's header has it, the message list's own is not shown.
        auto *headerExport = view.findChild<QToolButton *>(u"mind-chat-export"_s);
        QVERIFY(headerExport);
        QTRY_VERIFY(headerExport->isVisible());
        QVERIFY(!view.chatColumn()->exportButton()->isVisible());
        // An empty result goes with success here, as the checks below find the saved file.
        QCOMPARE(view.exportChat(MindChatExportFormat::Markdown), std::nullopt);
        // The chooser refers to locals of this function, so it has to go before they do.
        MindSavePanel::setChooser({});
        QCOMPARE(offered, u"Plans-chat.md"_s);
        // Shows that the folder was really seen while the panel was open. An empty path does not
        // exist either, so the next check alone would pass without it.
        QVERIFY(!exportFolder.isEmpty());
        QVERIFY(!QFileInfo::exists(exportFolder));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The three escaped bytes are an em dash in UTF-8. The space after them also ends the last
        // escape, which would take in any hex digit that followed.
        QCOMPARE(saved.readAll(), QByteArray("# Plans\n\n## User \xE2\x80\x94 2026-12-19T10:00:00Z\n\nQuestion?\n"));
    }

    // The composer's buttons and the panes' record run the window's operations on the open notebook.
    void theComposerAndTheRecordAskTheOpenNotebook()
    {
        ChatNotebook notebook({wireMessage(u"m1"_s, u"user"_s, u"Question?"_s)});
        const QString chat = u"/v1/mind/notebooks/n1/chat"_s;
        const QJsonObject answer {{u"answer"_s, u"Blue."_s}, {u"message_id"_s, u"m3"_s}};
        // The answer is one server-sent event. Its JSON is compact because a data line ends at a
        // line break, and indented JSON has several.
        notebook.fake.addRoute(
            "POST", chat, FakeResponse::events({"data: " + QJsonDocument(answer).toJson(QJsonDocument::Compact)}));
        MindView &view = notebook.view();
        QTRY_COMPARE(view.chatColumn()->bubbles().size(), 1);
        MindChatInput *composer = view.chatColumn()->composer();
        composer->field()->setPlainText(u"Which colour?"_s);
        // Typing alone brings the text to the model; no send is needed for it.
        QCOMPARE(view.model()->chatInput(), u"Which colour?"_s);

        composer->sendButton()->click();
        QTRY_COMPARE(notebook.fake.count("POST", chat), 1);
        QCOMPARE(
            notebook.fake.requests("POST", chat).first().jsonBody().value(u"message"_s).toString(), u"Which colour?"_s);
        // The composer is read after the send has ended, when both the text and the pending images
        // must be gone.
        QTRY_VERIFY(!view.model()->chatSendInFlight());
        QCOMPARE(composer->text(), QString());
        QVERIFY(composer->pendingImages().isEmpty());

        const QString target = notebook.home.filePath(u"record.md"_s);
        MindSavePanel::setChooser([&](QWidget *, const QString &) { return target; });
        // Calls the record directly, without any button, to show that it acts on the open notebook
        // by itself.
        view.mindDetailCallbacks().exportChat(MindChatExportFormat::Markdown);
        QVERIFY(QFileInfo::exists(target));
        // The header's menu runs the same record: its export reaches the save panel too.
        QVERIFY(QFile::remove(target));
        // The file from the first export was removed just above, so the last check can be met only
        // by this one. The action is triggered without opening the menu.
        view.findChild<QToolButton *>(u"mind-chat-export"_s)->menu()->actions().first()->trigger();
        MindSavePanel::setChooser({});
        QVERIFY(QFileInfo::exists(target));
    }

    // One send that works and two that fail, with a server error and with a missing route, have to
    // leave the composer in the same state.
    void theComposerEndsItsSend_data()
    {
        QTest::addColumn<FakeResponse>("reply");
        const QJsonObject answer {{u"answer"_s, u"Blue."_s}, {u"message_id"_s, u"m3"_s}};
        QTest::newRow("an answer") << FakeResponse::events(
            {"data: " + QJsonDocument(answer).toJson(QJsonDocument::Compact)});
        QTest::newRow("a 500") << FakeResponse::json(500, QJsonObject {{u"error"_s, u"no route"_s}});
        QTest::newRow("a 404") << FakeResponse::json(404, QJsonObject {{u"error"_s, u"not found"_s}});
    }

    // Once a send has ended, however it ended, Send stands where Stop stood and sends again.
    void theComposerEndsItsSend()
    {
        QFETCH(FakeResponse, reply);
        ChatNotebook notebook({});
        const QString chat = u"/v1/mind/notebooks/n1/chat"_s;
        // The reply is added twice because the test sends two questions.
        notebook.fake.addRoute("POST", chat, reply);
        notebook.fake.addRoute("POST", chat, reply);
        MindView &view = notebook.view();
        MindChatInput *composer = view.chatColumn()->composer();
        QTRY_VERIFY(!composer->sendButton()->isHidden());
        composer->field()->setPlainText(u"Which colour?"_s);
        composer->sendButton()->click();
        // Read straight after the click, with no turn of the event loop between. If the flag rose
        // later, the next wait could pass before the send had begun.
        QVERIFY(view.model()->chatSendInFlight());
        QTRY_VERIFY(!view.model()->chatSendInFlight());
        // The buttons may follow the model's flag on a later turn, so they get a wait of their
        // own.
        QTRY_VERIFY(composer->stopButton()->isHidden());
        QVERIFY(!composer->sendButton()->isHidden());
        QCOMPARE(notebook.fake.count("POST", chat), 1);
        composer->field()->setPlainText(u"And now?"_s);
        composer->sendButton()->click();
        // A second request proves that Send works again and is not merely on view.
        QTRY_COMPARE(notebook.fake.count("POST", chat), 2);
        QTRY_VERIFY(!view.model()->chatSendInFlight());
        QTRY_VERIFY(composer->stopButton()->isHidden());
    }

    // The chosen persona's prompt goes with each message; a persona without one sends none.
    void theActivePersonaPromptGoesWithTheMessage()
    {
        ChatNotebook notebook({});
        const QString chat = u"/v1/mind/notebooks/n1/chat"_s;
        const QJsonObject answer {{u"answer"_s, u"Blue."_s}, {u"message_id"_s, u"m3"_s}};
        // One answer for each of the two questions below.
        for (int i = 0; i < 2; ++i)
            notebook.fake.addRoute(
                "POST", chat, FakeResponse::events({"data: " + QJsonDocument(answer).toJson(QJsonDocument::Compact)}));
        MindView &view = notebook.view();
        // In the workspace, made on first need.
        auto *personas = view.router()->workspace()->findChild<MindPersonaPicker *>();
        QVERIFY(personas);
        // The second chip is Teacher, which the next compare confirms. A change in the order of
        // the built-in personas shows up there.
        personas->chips().at(1)->click();
        QCOMPARE(view.personaStore()->activePersona().name, u"Teacher"_s);
        MindChatInput *composer = view.chatColumn()->composer();
        composer->field()->setPlainText(u"Which colour?"_s);
        composer->sendButton()->click();
        QTRY_COMPARE(notebook.fake.count("POST", chat), 1);
        QCOMPARE(notebook.fake.requests("POST", chat).first().jsonBody().value(u"persona_prompt"_s).toString(),
            MindPersona::teacher().systemPrompt);
        QTRY_VERIFY(!view.model()->chatSendInFlight());

        // Nothing picks the new persona by hand. Teacher has a prompt, so the second question can
        // go without one only if upsert also makes the new persona the active one.
        view.personaStore()->upsert({QUuid::createUuid(), u"Plain"_s, QString(), 0.4, u"sparkles"_s});
        composer->field()->setPlainText(u"And now?"_s);
        composer->sendButton()->click();
        QTRY_COMPARE(notebook.fake.count("POST", chat), 2);
        // The field must be absent altogether. An empty string under the same name would fail
        // here.
        QVERIFY(!notebook.fake.requests("POST", chat).last().jsonBody().contains(u"persona_prompt"_s));
        QTRY_VERIFY(!view.model()->chatSendInFlight());
    }

    void thinkingStepperShowsWhereTheAnswerIs_data()
    {
        QTest::addColumn<QList<MindClient::ChatStep>>("steps");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("collapsed");
        // Chips read as label, detail if there is one, then state. Grounding came last, so it is
        // current and shows its detail, Retrieving before it is reached, and Drafting has had no
        // step yet. The folded line shows the latest step.
        QTest::newRow("grounding after retrieving")
            << QList<MindClient::ChatStep> {step(u"retrieving"_s), step(u"grounding"_s, u"3 sources"_s)}
            << QStringList {u"Retrieving:reached"_s, u"Grounding · 3 sources:current"_s, u"Drafting:pending"_s}
            << u"Grounding · 3 sources"_s;
        // A thinking_step has no chip of its own. It only marks the first stage as reached, and
        // its note shows in the folded line.
        QTest::newRow("a reasoning note reaches the first stage")
            << QList<MindClient::ChatStep> {step(u"thinking_step"_s, u"weighing"_s)}
            << QStringList {u"Retrieving:reached"_s, u"Grounding:pending"_s, u"Drafting:pending"_s}
            << u"Thinking · weighing"_s;
        // Done adds a fourth chip that the other rows lack. Grounding counts as reached though no
        // step named it, and Drafting loses its detail "old" once it is no longer current.
        QTest::newRow("done shows last") << QList<MindClient::ChatStep> {step(u"drafting"_s, u"old"_s), step(u"done"_s)}
                                         << QStringList {u"Retrieving:reached"_s, u"Grounding:reached"_s,
                                                u"Drafting:reached"_s, u"Done:current"_s}
                                         << u"Done"_s;
        // An id that matches no stage moves the stages as a note does: Retrieving is reached and
        // nothing is current. The folded line shows the bare id.
        QTest::newRow("unknown id without a label")
            << QList<MindClient::ChatStep> {step(u"ranking"_s)}
            << QStringList {u"Retrieving:reached"_s, u"Grounding:pending"_s, u"Drafting:pending"_s} << u"ranking"_s;
    }

    void thinkingStepperShowsWhereTheAnswerIs()
    {
        QFETCH(QList<MindClient::ChatStep>, steps);
        QFETCH(QStringList, chips);
        QFETCH(QString, collapsed);
        MindChatThinkingStepper stepper;
        stepper.setSteps(steps);
        // The stepper unfolds when it becomes active and folds when it stops, without a click.
        // stageChips is read while it is open and collapsedLine after it has folded.
        stepper.setActive(true);
        QVERIFY(stepper.expanded());
        QCOMPARE(stepper.stageChips(), chips);
        stepper.setActive(false);
        QVERIFY(!stepper.expanded());
        QCOMPARE(stepper.collapsedLine(), collapsed);
        // The next answer opens it again; the header folds it while the answer streams.
        stepper.setActive(true);
        QVERIFY(stepper.expanded());
        // Folding by hand leaves the stepper active, and the folded line must read the same as
        // after the answer ended.
        stepper.header()->click();
        QVERIFY(!stepper.expanded());
        QCOMPARE(stepper.collapsedLine(), collapsed);
    }

    void composerSendsOnlyWhatItHolds()
    {
        MindChatInput input;
        input.setReadySourceCount(2);
        QSignalSpy sends(&input, &MindChatInput::sendRequested);
        // Spaces and line breaks alone count as nothing to send.
        input.setText(u"  \n "_s);
        QVERIFY(!input.sendButton()->isEnabled());
        // Return asks the host anyway; the host sends nothing.
        input.field()->setFocus();
        QTest::keyClick(input.field(), Qt::Key_Return);
        QCOMPARE(sends.size(), 1);
        // Both files have the same name, so removing one has to go by id. Attachments alone are
        // enough to enable Send, as the text is still blank.
        input.setPendingPDFs({{u"p1"_s, u"a.pdf"_s, "%PDF"}, {u"p2"_s, u"a.pdf"_s, "%PDF"}});
        QVERIFY(input.sendButton()->isEnabled());
        input.removePDF(u"p1"_s);
        QCOMPARE(input.pendingPDFs().size(), 1);
        QCOMPARE(input.pendingPDFs().first().id, u"p2"_s);
        QTemporaryDir folder;
        const QStringList files {folder.filePath(u"1.png"_s), folder.filePath(u"missing.png"_s),
            folder.filePath(u"2.png"_s), folder.filePath(u"3.png"_s)};
        // missing.png is not created. Each of the others holds its own base name as its bytes, so
        // "1" in the list of images can only have come from 1.png.
        for (const QString &name : {files.at(0), files.at(2), files.at(3)}) {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QFileInfo(name).baseName().toUtf8());
        }
        // An unreadable file is left out; the others keep their pick order.
        input.addFiles(files, false);
        QCOMPARE(input.pendingImages(), (QList<QByteArray> {"1", "2", "3"}));
        // The index counts the images held now, not the files picked: of "1", "2", "3", index 1 is
        // "2".
        input.removeImage(1);
        QCOMPARE(input.pendingImages(), (QList<QByteArray> {"1", "3"}));
        // Busy closes Send even though images are waiting, but leaves the field open, so the next
        // question can be typed meanwhile.
        input.setBusy(true);
        QVERIFY(!input.sendButton()->isEnabled());
        QVERIFY(!input.voiceButton()->isEnabled());
        QVERIFY(input.field()->isEnabled());
        // With no source ready the voice button is hidden, not just disabled, and the field shows
        // another placeholder.
        input.setReadySourceCount(0);
        QVERIFY(input.voiceButton()->isHidden());
        QCOMPARE(input.field()->placeholderText(), AppLanguageStore::shared().t(u"mind.chatPlaceholderEmpty"));
    }

    // A long history comes whole and in order, and the chat opens at its end; a history that
    // cannot be read is told and shows no message.
    void aLongHistoryArrivesWholeAndInOrder()
    {
        constexpr int count = 300;
        QJsonArray chat;
        for (int i = 1; i <= count; ++i)
            chat.append(wireMessage(u"m%1"_s.arg(i), i % 2 ? u"user"_s : u"assistant"_s, u"Message %1"_s.arg(i)));
        ChatNotebook notebook(chat);
        MindView &view = notebook.view();
        QTRY_COMPARE(view.model()->chatMessages().size(), count);
        // The model holds the whole history, while the column below has bubbles only for the end
        // of it.
        for (int i = 0; i < count; ++i)
            QCOMPARE(view.model()->chatMessages().at(i).id, u"m%1"_s.arg(i + 1));
        // The column makes its bubbles on a turn after the model has the messages.
        QTRY_VERIFY(!view.chatColumn()->bubbles().isEmpty());
        const QList<MindChatBubbleView *> bubbles = view.chatColumn()->bubbles();
        // Bubble i stands for the message at firstShown + i, and ids run one ahead of indexes:
        // with a firstShown of 280, the first bubble must be m281.
        for (qsizetype i = 0; i < bubbles.size(); ++i)
            QCOMPARE(bubbles.at(i)->message().id, u"m%1"_s.arg(view.chatColumn()->firstShown() + i + 1));
        QCOMPARE(bubbles.constLast()->message().id, u"m%1"_s.arg(count));

        // The status is 200 and the JSON is cut short, so the error has to come from reading the
        // body. This notebook installs its own host over the first one's, so the first window must
        // not be used after this point.
        ChatNotebook broken({}, FakeResponse::raw(200, "{\"items\": [{\"id\"", "application/json"));
        MindView &other = broken.view();
        QTRY_VERIFY(other.model()->errorMessage().has_value());
        QVERIFY(other.model()->chatMessages().isEmpty());
        QCOMPARE(other.chatColumn()->bubbles().size(), 0);
    }

    // A message that arrives while older pages are being made, after a jump to the top, joins
    // at the end; the older ones still come, each once and in order.
    void aMessageArrivingWhileOlderPagesComeJoinsAtTheEnd()
    {
        constexpr int count = 160;
        QList<MindChatMessage> messages;
        for (int i = 1; i <= count; ++i) {
            MindChatMessage message = answer(u"Answer number %1"_s.arg(i));
            message.id = u"m%1"_s.arg(i);
            messages.append(message);
        }
        MindChatColumn column;
        column.resize(480, 600);
        column.setNotebookID(u"n1"_s);
        column.setMessages(messages);
        QScrollArea *scroll = shownChat(column);
        QVERIFY(scroll);
        // The making that follows the show has to end first, so that the jump below is what starts
        // it again.
        QTRY_VERIFY(!column.makingOlder());
        const qsizetype firstBefore = column.firstShown();
        // Some history must be left without bubbles, or the jump would have nothing to make.
        QVERIFY(firstBefore > 0);
        scroll->verticalScrollBar()->setValue(0);
        // Read with no event loop turn in between: the jump itself marks the column as making
        // older bubbles.
        QVERIFY(column.makingOlder());
        // One slice of older bubbles in, the rest still to come.
        QTRY_VERIFY(column.firstShown() < firstBefore);
        MindChatMessage next = answer(u"A new answer"_s);
        next.id = u"m%1"_s.arg(count + 1);
        messages.append(next);
        // The new list arrives between two slices. Its message has to get a bubble at once,
        // without waiting for the older ones or stopping them.
        column.setMessages(messages);
        QCOMPARE(column.bubbles().constLast()->message().id, next.id);
        // Goes back to the top, wherever the new message left the view, so that the making carries
        // on from there.
        scroll->verticalScrollBar()->setValue(0);
        QTRY_VERIFY(!column.makingOlder());
        const QList<MindChatBubbleView *> bubbles = column.bubbles();
        // There are now 161 messages. The count and the ids together rule out a bubble made twice
        // or one left out where the slices meet.
        QCOMPARE(bubbles.size(), messages.size() - column.firstShown());
        for (qsizetype i = 0; i < bubbles.size(); ++i)
            QCOMPARE(bubbles.at(i)->message().id, messages.at(column.firstShown() + i).id);
    }

    // A card drawn in bands, whole or a strip at a time as a scroll asks, has the pixels of its
    // shape drawn in one go, over a page that shows any blend that differs.
    void aCardPaintsTheSamePixelsInBands_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QRect>("asked");
        QTest::newRow("short, whole") << QSize(300, 24) << 1.0 << QRect(0, 0, 300, 24);
        QTest::newRow("tall, whole") << QSize(420, 317) << 1.0 << QRect(0, 0, 420, 317);
        QTest::newRow("tall, a scroll's strip") << QSize(420, 317) << 1.0 << QRect(0, 203, 420, 60);
        QTest::newRow("tall, the top corners") << QSize(420, 317) << 1.0 << QRect(0, 0, 420, 37);
        // Rows 291 to 316 are the last 26 of 317, which take in the bottom corners with their
        // radius of 12.
        QTest::newRow("tall, the bottom corners") << QSize(420, 317) << 1.0 << QRect(0, 291, 420, 26);
        QTest::newRow("twice the pixels, whole") << QSize(420, 317) << 2.0 << QRect(0, 0, 420, 317);
        QTest::newRow("twice the pixels, a strip") << QSize(420, 317) << 2.0 << QRect(0, 150, 420, 61);
        QTest::newRow("a ratio of 1.5, whole") << QSize(420, 317) << 1.5 << QRect(0, 0, 420, 317);
    }

    void aCardPaintsTheSamePixelsInBands()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, ratio);
        QFETCH(QRect, asked);
        // Both colours let the page through, so a row painted twice where two bands meet comes out
        // darker, and a row left out shows the bare page.
        const QColor fill(40, 120, 200, 36);
        const QColor border(20, 20, 20, 26);
        // Sizes are in device pixels: 420 by 317 at a ratio of 1.5 is 630 by 475.5, which rounds
        // to 476 rows. A band's edge can then fall inside a pixel.
        QImage page((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        page.setDevicePixelRatio(ratio);
        {
            // The inner block ends the painter before the page is copied. The same holds for the
            // next one, before the images are compared.
            QPainter painter(&page);
            QLinearGradient gradient(0, 0, size.width(), size.height());
            gradient.setColorAt(0, Qt::white);
            gradient.setColorAt(1, QColor(30, 60, 30));
            painter.fillRect(QRect(QPoint(), size), gradient);
        }
        QImage expected = page;
        {
            QPainter painter(&expected);
            painter.setClipRect(asked);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(border, 1));
            painter.setBrush(fill);
            // The inset of half a pixel puts the 1 wide pen on whole pixel rows. Inset, pen and
            // radius must match those of the card, since the images are compared pixel by pixel.
            painter.drawRoundedRect(QRectF(QRect(QPoint(), size)).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        }
        MindChatCard card;
        card.setColors(fill, border);
        card.resize(size);
        // Starts from the same page as the expected image. DrawChildren is given without
        // DrawWindowBackground, so no window background covers the page under the translucent
        // card.
        QImage painted = page;
        // The region's corner lands on the offset given.
        card.render(&painted, asked.topLeft(), QRegion(asked), QWidget::DrawChildren);
        QVERIFY(painted != page);
        QCOMPARE(painted, expected);
    }

    // The chat's selectable text keeps its height for each width it was measured at: after a
    // change of what it shows, or of how, it measures as a label made afresh with it.
    void aTextsKeptHeightFollowsWhatItShows_data()
    {
        // The number picks a case of the switch in the test, and 5 falls to its default. A new row
        // needs a case of its own.
        QTest::addColumn<int>("change");
        QTest::newRow("longer text") << 0;
        QTest::newRow("larger font") << 1;
        QTest::newRow("indent") << 2;
        QTest::newRow("margin") << 3;
        QTest::newRow("contents margins") << 4;
        QTest::newRow("no wrap") << 5;
    }

    void aTextsKeptHeightFollowsWhatItShows()
    {
        QFETCH(int, change);
        const QString text = u"The spring tide peaks on the 21st; high water at 06:12 and 18:40, a little later "_s
                             u"each day, and the neap tide a week after."_s;
        const QList<int> widths {200, 320};
        QLabel *kept = MindChatStyle::selectableText(text);
        // selectableText gives a label without a parent, so the test has to delete it.
        QScopedPointer<QLabel> owner(kept);
        QList<int> before;
        // Measuring once before the change gives the label heights to keep. Without this there
        // would be nothing out of date to find.
        for (const int width : widths)
            before.append(kept->heightForWidth(width));
        // The same change goes to the kept label and to the fresh one, so the two can differ only
        // by what the kept one remembers.
        const auto apply = [&](QLabel &label) {
            switch (change) {
            case 0:
                label.setText(text + u" Then the next spring tide, a fortnight on."_s);
                break;
            case 1: {
                QFont font = label.font();
                font.setPointSizeF(font.pointSizeF() * 1.6);
                label.setFont(font);
                break;
            }
            case 2:
                label.setIndent(120);
                break;
            case 3:
                label.setMargin(20);
                break;
            case 4:
                label.setContentsMargins(6, 10, 6, 14);
                break;
            default:
                label.setWordWrap(false);
            }
        };
        apply(*kept);
        // Set up by hand like the labels of selectableText, and measured only after the change. If
        // the setup there changes, it has to change here too.
        QLabel fresh;
        fresh.setTextFormat(Qt::PlainText);
        fresh.setText(text);
        fresh.setWordWrap(true);
        fresh.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        fresh.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        apply(fresh);
        QList<int> after;
        QList<int> expected;
        for (const int width : widths) {
            after.append(kept->heightForWidth(width));
            expected.append(fresh.heightForWidth(width));
        }
        QCOMPARE(after, expected);
        // Shows that the change does alter the height. If it did not, a label that went on giving
        // its old heights would pass as well.
        QVERIFY(after != before);
    }

    // An answer or a question of a megabyte without a break lays out only its beginning, in
    // bounded pieces; a button under it opens the whole, which the message keeps.
    void aHugeMessageIsShownInPart_data()
    {
        QTest::addColumn<bool>("fromUser");
        QTest::newRow("answer") << false;
        QTest::newRow("question") << true;
    }
    void aHugeMessageIsShownInPart()
    {
        QFETCH(bool, fromUser);
        const QString huge(1024 * 1024, u'x');
        MindChatMessage message = answer(huge);
        if (fromUser)
            message.role = MindChatMessage::Role::User;
        MindChatBubbleView bubble(message, u"n1"_s);
        // A question is shown in a plain label and an answer in the rich view, so the limit is
        // checked in both.
        const QString shown = fromUser ? bubble.plainText()->text() : bubble.richContent()->text();
        // Allows for one added break for each piece, and one more character: with 1000 shown
        // characters in pieces of 100, the limit would be 1000 + 10 + 1 = 1011.
        QVERIFY(shown.size() <= LongText::kShownChars + LongText::kShownChars / LongText::kPieceChars + 1);
        QVERIFY(!bubble.wholeTextButton()->isHidden());
        QCOMPARE(bubble.message().text, huge);
        bubble.wholeTextButton()->click();
        auto *opened = bubble.findChild<QDialog *>(u"whole-text"_s);
        QVERIFY(opened);
        // The dialog may break the text into lines too. The message has no line breaks of its own,
        // so taking them out must give back exactly what was sent.
        QCOMPARE(opened->findChild<QPlainTextEdit *>()->toPlainText().remove(u'\n'), huge);
        opened->close();
        // A short answer fits as a whole, so the button stays hidden, though it exists on every
        // answer bubble made here.
        MindChatBubbleView small(answer(u"Because."_s), u"n1"_s);
        QVERIFY(small.wholeTextButton()->isHidden());
    }

    void bubbleShowsTheActionsOfAnAnswerOnly()
    {
        MindChatMessage question = answer(u"Why?"_s);
        question.role = MindChatMessage::Role::User;
        MindChatBubbleView user(question, u"n1"_s);
        QVERIFY(user.plainText());
        // The getter gives null for a question: the button is not made at all, rather than hidden.
        QVERIFY(!user.copyButton());
        // An answer without a notebook id can be copied but has no notebook to be saved to, so it
        // gets no save button.
        MindChatBubbleView unsaved(answer(u"Because."_s), QString());
        QVERIFY(unsaved.copyButton());
        QVERIFY(!unsaved.saveButton());

        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        MindChatMessage withImages = question;
        // Bytes that do not decode as an image get no tile, so two entries make one tile. The 4 by
        // 4 picture still gets the full 72 by 72.
        withImages.images = {"not an image", png};
        MindChatBubbleView pictures(withImages, u"n1"_s);
        const QList<QLabel *> tiles = pictures.findChildren<QLabel *>(u"mindChatImageTile"_s);
        QCOMPARE(tiles.size(), 1);
        QCOMPARE(tiles.first()->size(), QSize(72, 72));

        // The saver is static and serves every bubble. This first one reports failure without any
        // service behind it.
        MindChatBubbleView::setInsightSaver([](QString, MindChatMessage) -> QCoro::Task<bool> { co_return false; });
        MindChatBubbleView saved(answer(u"   "_s), u"n1"_s);
        saved.saveButton()->click();
        // The save runs as a coroutine, so its result is read once the bubble is no longer busy.
        QTRY_VERIFY(!saved.insightBusy());
        QVERIFY(!saved.insightErrorLine()->isHidden());
        // The bubble was made before this saver was set, so it has to use the saver in place at
        // the time of the click. The same bubble can then try again after a failure.
        MindChatBubbleView::setInsightSaver([](QString, MindChatMessage) -> QCoro::Task<bool> { co_return true; });
        saved.saveButton()->click();
        QTRY_VERIFY(saved.insightSaved());
        QVERIFY(saved.insightErrorLine()->isHidden());
        // After a save that worked the button is closed, so the same answer is not saved twice,
        // and the error line from the first try is gone.
        QVERIFY(!saved.saveButton()->isEnabled());
        MindChatBubbleView::setInsightSaver({});
    }
};

MURMELA_TEST_MAIN(TestMindChatViews)
#include "tst_mindchatviews.moc"
