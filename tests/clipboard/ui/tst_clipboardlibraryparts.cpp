/*
 * Checks the pieces of the clipboard library one by one: list rows and their delegate,
 * highlighting, the chip layout, the text label, the detail panel and the two sheets. Most tests
 * measure or paint a piece directly and compare it with a plain Qt widget or with a fresh
 * measurement. The sheet tests run against a real store over a fixture database, with fakes for
 * the service, the pasteboard and the notebooks. Work that finishes through the event loop is
 * waited for with QTRY checks, so the order of press, wait and compare matters.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "../ClipboardTestSupport.h"
#include "base/Error.h"
#include "clipboard/ClipboardStore.h"
#include "clipboard/ui/ClipboardDetailPanel.h"
#include "clipboard/ui/ClipboardLibraryListModel.h"
#include "clipboard/ui/ClipboardListRow.h"
#include "clipboard/ui/ClipboardMindPickerSheet.h"
#include "clipboard/ui/ClipboardTextLabel.h"
#include "clipboard/ui/ClipboardTexts.h"
#include "clipboard/ui/ClipboardLibraryTranslateSheet.h"
#include "clipboard/ui/FlowLayout.h"
#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/appearance/MindColorContrast.h"
#include "foundation/ui/TextContrast.h"
#include "support/FakeDesktop.h"
#include "support/FakeService.h"
#include "support/Screenshots.h"
#include "support/TestCoro.h"
#include "support/TestMain.h"
#include "support/UiText.h"

using namespace murmela;
using test::ClipboardFixture;

namespace {

using murmela::test::t;

// Builds an entry in memory, without a database. The copy time lies 300 seconds back, which the
// row test expects to read as 5 minutes, and the source name is the first item the metadata test
// looks for. The id is the same for each entry made here.
ClipboardEntry entry(const QString &text)
{
    ClipboardEntry e;
    e.id = QStringLiteral("e1");
    e.text = text;
    e.charCount = text.size();
    e.copiedAt = QDateTime::currentDateTimeUtc().addSecs(-300);
    e.sourceAppName = QStringLiteral("Kate");
    return e;
}

// Visible label texts of a widget, in creation order.
QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    // Visibility is asked relative to root, so this also works for a panel that has not been shown
    // itself; isVisible would be false for all its labels then.
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts.append(label->text());
    return texts;
}

// A notebook source whose answer the test decides.
class FakeNotebooks final : public ClipboardMindNotebooks
{
public:
    // The test changes these fields between sheets; a sheet asks for them when it is built.
    bool signedIn = true;
    std::optional<QString> failure;
    QList<Notebook> listed;
    int calls = 0;

    bool isAvailable() const override { return true; }
    bool isSignedIn() const override { return signedIn; }
    QCoro::Task<QList<Notebook>> listNotebooks() override
    {
        // Counted before anything can fail, so that a test can tell a failed listing from one that
        // was not asked for.
        ++calls;
        // The error is thrown inside the coroutine, so it reaches the caller where the task is
        // awaited. Its message is what the picker is expected to show.
        if (failure)
            throw Error(QStringLiteral("MindClient"), 500, *failure);
        co_return listed;
    }
};

// Stands in for the saving of a note. The text is recorded before the answer is chosen, so refused
// saves are counted in sent too. The strings are taken by value because a coroutine may outlive
// its caller's arguments.
QCoro::Task<ClipboardMindResult> saveToMind(QStringList *sent, bool refuse, QString notebook, QString text)
{
    sent->append(notebook + u':' + text);
    co_return ClipboardMindResult {refuse ? ClipboardMindOutcome::NotQueued : ClipboardMindOutcome::Queued, {}};
}

// How a text reads on what it is drawn on; 0 when it shows none.
double readingOf(const QWidget &widget)
{
    // The 0 for a widget without text lies below any contrast minimum, so a missing text fails the
    // check instead of slipping through.
    const std::optional<QColor> ink = TextContrast::inkOf(widget);
    return ink ? MindColorContrast::contrastRatio(*ink, TextContrast::groundOf(widget)) : 0;
}

bool isRed(const QWidget &widget)
{
    // Red has to lead both other channels by more than 40 of 255: (200, 40, 40) passes, (120, 90,
    // 90) does not, as 120 is below 130. A widget without ink gives an invalid colour with all
    // channels 0 and counts as not red.
    const QColor ink = TextContrast::inkOf(widget).value_or(QColor()).toRgb();
    return ink.red() > ink.green() + 40 && ink.red() > ink.blue() + 40;
}

// The lowest line of `image` with any ink on it; -1 when it is blank.
int lowestInk(const QImage &image)
{
    // Scans from the bottom, so the first hit is the lowest. It looks at alpha and not at colour,
    // which is why the images are filled with transparent before they are painted.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return y;
    return -1;
}

// A library list of one entry copied from `text`, its row drawn by the delegate.
struct OneRowList
{
    // The order of these members matters. The text is captured into the fixture's database before
    // the store is made, and on destruction the model goes before the store and the store before
    // the database it refers to.
    ClipboardFixture f;
    std::optional<ClipboardEntry> saved;
    std::unique_ptr<ClipboardStore> store;
    std::unique_ptr<ClipboardLibraryListModel> model;
    ClipboardListRowDelegate delegate;

    explicit OneRowList(const QString &text)
        : saved(f.capture(text, u"Kate"_qs))
        , store(std::make_unique<ClipboardStore>(*f.db, nullptr, ClipboardNoteSaver {}))
    {
        // The model is made after the reload has finished, so the heading and the entry's row
        // exist from the start.
        test::reloadAndWait(*store);
        model = std::make_unique<ClipboardLibraryListModel>(*store);
    }
    // The entry's row, after its day's heading.
    QModelIndex row() const { return model->index(1); }
    // Uses the default font and palette, the same ones the tests hand to ClipboardListRow
    // directly; otherwise the two heights could not be compared.
    QStyleOptionViewItem option(const QRect &rect) const
    {
        QStyleOptionViewItem option;
        option.rect = rect;
        option.font = QFont();
        option.palette = QPalette();
        return option;
    }
    // Its row drawn at the height the delegate asks for it, on a sheet taller than that.
    QImage painted(int width)
    {
        // The delegate is asked with the width alone, as a list does before it knows the height.
        // The 60 px added below give ink that runs out of the row a place to show up.
        const int height = delegate.sizeHint(option(QRect(0, 0, width, 0)), row()).height();
        QImage image(width, height + 60, QImage::Format_ARGB32);
        // A new QImage has undefined pixels; without this fill, lowestInk would read leftovers as
        // ink.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        delegate.paint(&painter, option(QRect(0, 0, width, height)), row());
        return image;
    }
};

} // namespace

class TestClipboardLibraryParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Source, age and kind make the three items that are there without uses or tags. A use count
    // adds one and tags add one together, so one use and three tags give 3 + 1 + 1 = 5, with the
    // tags last and cut to two.
    void rowMetadata_data()
    {
        QTest::addColumn<int>("uses");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("last");
        QTest::newRow("no uses, no tags") << 0 << QStringList {} << 3 << displayName(ClipboardContentKind::Text);
        QTest::newRow("used") << 2 << QStringList {} << 4
                              << t(u"clipboard.usedCount").replace(QLatin1String("%@"), QLatin1String("2"));
        QTest::newRow("one tag") << 0 << QStringList {u"work"_qs} << 4 << u"work"_qs;
        QTest::newRow("three tags show two") << 1 << QStringList {u"a"_qs, u"b"_qs, u"c"_qs} << 5 << u"a, b"_qs;
    }
    void rowMetadata()
    {
        QFETCH(int, uses);
        QFETCH(QStringList, tags);
        QFETCH(int, items);
        QFETCH(QString, last);
        ClipboardEntry e = entry(u"hello"_qs);
        e.useCount = uses;
        e.aiTags = tags;
        const QStringList metadata = ClipboardListRow(e, {}).metadata();
        QCOMPARE(metadata.size(), items);
        QCOMPARE(metadata.first(), u"Kate"_qs);
        QCOMPARE(metadata.last(), last);
    }

    // A summary takes the place of the text in the preview, and a source name made of spaces
    // counts as unknown.
    void rowShowsSummaryPinAndUnknownSource()
    {
        ClipboardEntry e = entry(u"the long text"_qs);
        e.summary = u"A summary"_qs;
        e.sourceAppName = u"  "_qs;
        e.isPinned = true;
        const ClipboardListRow row(e, u"summ"_qs);
        QCOMPARE(row.preview(), u"A summary"_qs);
        QVERIFY(row.showsPin());
        QCOMPARE(row.metadata().first(), t(u"clipboard.unknownApp"));
        QCOMPARE(row.metadata().at(1), t(u"clipboard.age.minutes").replace(QLatin1String("%@"), QLatin1String("5")));
        // Two lines at most, whatever the preview's length.
        ClipboardEntry longOne = entry(QString(115, QLatin1Char('w')) + QStringLiteral(" end"));
        const QFont font;
        // The 115 letters without a break do not fit 120 px, so the row must grow, but by less
        // than two font heights: a second line is allowed, a third is not.
        const int oneLine = ClipboardListRow(entry(u"x"_qs), {}).sizeHint(320, font).height();
        const int narrow = ClipboardListRow(longOne, {}).sizeHint(120, font).height();
        QVERIFY(narrow > oneLine);
        QVERIFY(narrow < oneLine + 2 * QFontMetrics(font).height());
        // Nothing is compared with the picture; this runs the paint with a summary, a pin and a
        // query at once.
        QImage image(320, 60, QImage::Format_ARGB32);
        QPainter painter(&image);
        row.paint(painter, image.rect(), QPalette(), font);
    }

    // `scale` of the preview's advance plus `room` px make the row's width.
    void rowIsTallEnoughForWhatItsPaintDraws_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("room");
        const QString words = u"Quarterly planning notes for the launch"_qs;
        QTest::newRow("one line with room to spare") << words << 1.0 << 140;
        // The preview's line is 49 px shorter than its row: a row 36 to 49 px wider than its
        // text was once measured one line tall where the paint drew two.
        QTest::newRow("text within the row's margins of its width") << words << 1.0 << 42;
        QTest::newRow("text just clear of the margins") << words << 1.0 << 52;
        // With 49 px taken off for the margins, a room of 49 leaves exactly 0.6 of the text's
        // length for each line, so the text needs a second one.
        QTest::newRow("two lines") << words << 0.6 << 49;
        // Four copies of the words at 0.3 of their length would take well over two lines, so here
        // the preview has to be cut.
        QTest::newRow("cut after two lines") << QString(words + u' ').repeated(4) << 0.3 << 49;
        QTest::newRow("a short text broken by a line separator") << u"Quarterly planning\u2028notes"_qs << 1.0 << 140;
        QTest::newRow("a script that shapes") << u"Συνάντηση για την κυκλοφορία της Πέμπτης"_qs << 1.0 << 42;
    }
    void rowIsTallEnoughForWhatItsPaintDraws()
    {
        QFETCH(QString, text);
        QFETCH(double, scale);
        QFETCH(int, room);
        const QFont font;
        const ClipboardListRow row(entry(text), {});
        // The advance comes from the preview's own font, not the row's base font, and is rounded
        // up after scaling. An advance of 250.3 at scale 0.6 with room 49 gives 151 + 49 = 200 px.
        const qreal advance = QFontMetricsF(ClipboardListRow::previewFont(font)).horizontalAdvance(row.preview());
        const int width = int(std::ceil(advance * scale)) + room;

        const int height = row.sizeHint(width, font).height();
        QImage image(width, height + 60, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        row.paint(painter, QRect(0, 0, width, height), QPalette(), font);
        // Painting must be finished before the pixels are read.
        painter.end();
        // A blank image gives -1, which would pass the height check below, so ink is required
        // first.
        QVERIFY(lowestInk(image) >= 0);
        QVERIFY2(
            lowestInk(image) < height, qPrintable(u"ink at %1 in a row %2 tall"_qs.arg(lowestInk(image)).arg(height)));

        // The list's rows are as tall, whether their height was told by the characters' widths or
        // by the laid-out preview, and need no mending once painted.
        OneRowList list(text);
        // The spy is set before the first measurement and the paint, so a correction sent by
        // either would be caught.
        QSignalSpy mended(&list.delegate, &QAbstractItemDelegate::sizeHintChanged);
        QCOMPARE(list.delegate.sizeHint(list.option(QRect(0, 0, width, 0)), list.row()).height(), height);
        const QImage listed = list.painted(width);
        QVERIFY(lowestInk(listed) < height);
        // A correction may be announced through the event loop, as the next test waits for one, so
        // pending events run before zero is checked.
        QCoreApplication::processEvents();
        QCOMPARE(mended.count(), 0);
    }

    void aRowWhosePreviewGrewIsMendedWhenPainted()
    {
        // A summary comes after the row was measured for its entry's text, under the same entry.
        OneRowList list(u"short"_qs);
        const int width = 360;
        // Asking for the height now makes the delegate measure the short text first; the summary
        // then arrives for a row already measured.
        const int oneLine = list.delegate.sizeHint(list.option(QRect(0, 0, width, 0)), list.row()).height();
        const QString summary = QString(u"a summary that takes more than a line "_qs).repeated(3);
        // The summary travels from the database to the store by the reload and from the store to
        // the model by the refresh. Leaving out a step would paint the old preview and test
        // nothing, which the check on previewAt rules out.
        QVERIFY(list.f.db->applyClassification(list.saved->id, summary, {}, std::nullopt, u"en"_qs));
        QVERIFY(test::reloadAndWait(*list.store));
        list.model->refresh();
        QCOMPARE(list.model->previewAt(1), summary);
        QSignalSpy mended(&list.delegate, &QAbstractItemDelegate::sizeHintChanged);
        // Painting the longer preview is what reveals that the height given out earlier is too
        // small, and the delegate then reports the row's index through sizeHintChanged.
        list.painted(width);
        QTRY_COMPARE(mended.count(), 1);
        QCOMPARE(mended.first().first().toModelIndex(), list.row());
        const int grown = list.delegate.sizeHint(list.option(QRect(0, 0, width, 0)), list.row()).height();
        // The corrected height must be the one a new ClipboardListRow measures for the same entry,
        // not merely a larger one.
        QCOMPARE(grown, ClipboardListRow(list.store->entries().first(), {}).sizeHint(width, QFont()).height());
        QVERIFY(grown > oneLine);
        // Painted at its new height, it stays.
        QVERIFY(lowestInk(list.painted(width)) < grown);
        // Once the height is right, another paint must not report it again, or the list would keep
        // laying itself out.
        QCoreApplication::processEvents();
        QCOMPARE(mended.count(), 1);
    }

    void highlightMarksEveryTermWhateverItsCase()
    {
        // The query is split at spaces, and extra spaces make no terms: foo marks two words and
        // bar one, which gives 3. The entry's own <b> has to come out escaped, as the result is
        // shown as rich text.
        const QString html = ClipboardTexts::highlightedHtml(u"Foo bar FOO <b>"_qs, u" foo  bar "_qs);
        QCOMPARE(html.count(QStringLiteral("background-color")), 3);
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;")));
        QCOMPARE(ClipboardTexts::highlightedHtml(u"Foo"_qs, u"  "_qs).count(QStringLiteral("background")), 0);
    }

    void flowLayoutArranges_data()
    {
        QTest::addColumn<QList<QSize>>("items");
        QTest::addColumn<int>("width"); // -1: none proposed
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QPoint>>("placed");
        // With 6 px between items, 40 + 6 + 40 = 86 fits in 100, but 86 + 6 + 30 = 122 does not,
        // so the third item wraps. The first line is as tall as its tallest item, 24, so the
        // second starts at 24 + 6 = 30 and the total is 30 + 18 = 48.
        QTest::newRow("the worked example") << QList<QSize> {{40, 20}, {40, 24}, {30, 18}} << 100 << QSize(100, 48)
                                            << QList<QPoint> {{0, 0}, {46, 0}, {0, 30}};
        // 47 + 6 + 47 is exactly 100: a line breaks when it is exceeded, not when it is reached.
        QTest::newRow("exactly full stays on its line")
            << QList<QSize> {{47, 10}, {47, 10}} << 100 << QSize(100, 10) << QList<QPoint> {{0, 0}, {53, 0}};
        // The wide item gets a line to itself, and the reported width stays the proposed 100. The
        // lines start at 0, 10 + 6 = 16 and 16 + 12 + 6 = 34, and end at 44.
        QTest::newRow("too wide stands alone") << QList<QSize> {{20, 10}, {150, 12}, {20, 10}} << 100 << QSize(100, 44)
                                               << QList<QPoint> {{0, 0}, {0, 16}, {0, 34}};
        // An empty list of places means that positions are not checked for this row.
        QTest::newRow("no width: one line, width 0")
            << QList<QSize> {{40, 20}, {400, 24}} << -1 << QSize(0, 24) << QList<QPoint> {};
        QTest::newRow("no chips") << QList<QSize> {} << 100 << QSize(100, 0) << QList<QPoint> {};
        QList<QSize> hundred(100, QSize(40, 48));
        // 6 of 40 with 6 between fit 270 (5 × 46 + 40); 17 lines of 48 with 16 gaps.
        QTest::newRow("100 tags in 48 px rows") << hundred << 270 << QSize(270, 17 * 48 + 16 * 6) << QList<QPoint> {};
    }
    void flowLayoutArranges()
    {
        QFETCH(QList<QSize>, items);
        QFETCH(int, width);
        QFETCH(QSize, size);
        QFETCH(QList<QPoint>, placed);
        QWidget host;
        auto *layout = new FlowLayout(&host, 6);
        QList<QSpacerItem *> spacers;
        for (const QSize &item : items) {
            // The layout takes ownership of the spacers and the host owns the layout; the list
            // keeps plain pointers to read the positions from later.
            spacers.append(new QSpacerItem(item.width(), item.height(), QSizePolicy::Fixed, QSizePolicy::Fixed));
            layout->addItem(spacers.last());
        }
        const std::optional<int> proposed = width < 0 ? std::nullopt : std::optional<int>(width);
        QCOMPARE(layout->sizeThatFits(proposed), size);
        if (width >= 0)
            QCOMPARE(layout->heightForWidth(width), size.height());
        // Sixteen full lines of 6 hold 96 tags, which leaves 4 for the seventeenth.
        if (items.size() == 100) {
            const auto rows = layout->arrange(width);
            QCOMPARE(rows.size(), 17);
            QCOMPARE(rows.first().items.size(), 6);
            QCOMPARE(rows.last().items.size(), 4);
        }
        if (placed.isEmpty())
            return;
        // The rectangle starts at (10, 5) and not at the origin, so a layout that ignored its
        // offset would fail here.
        layout->setGeometry(QRect(10, 5, width, 200));
        for (int i = 0; i < placed.size(); ++i)
            QCOMPARE(spacers[i]->geometry().topLeft(), placed[i] + QPoint(10, 5));
    }

    // The detail's text label answers the heights a plain label of the same text, font and wrap
    // answers, at widths asked before and after each change.
    void theTextLabelMeasuresAgainAfterAChange()
    {
        ClipboardTextLabel kept;
        QLabel fresh;
        // By default QLabel guesses the format and would take "short" for plain text, so the
        // format is fixed to keep the heights comparable.
        fresh.setTextFormat(Qt::RichText);
        // Width 120 is asked twice with 300 in between, so a height remembered for one width must
        // not be given for the other. A failed check leaves just this lambda; the later steps
        // still run, with the failure recorded.
        const auto same = [&](const char *step) {
            for (const int width : {120, 300, 120})
                QVERIFY2(kept.heightForWidth(width) == fresh.heightForWidth(width), step);
        };
        // Both labels are changed through QLabel, whose setters are not virtual. So the label
        // under test has to notice changes made behind its own interface and drop what it
        // measured.
        const auto both = [&](const auto &change) {
            change(static_cast<QLabel &>(kept));
            change(fresh);
        };
        both([](QLabel &label) {
            label.setWordWrap(true);
            label.setText(u"short"_qs);
        });
        same("short");
        const int shortHeight = kept.heightForWidth(120);
        both([](QLabel &label) {
            label.setText(u"a longer text that wraps over <b>several</b> lines at this width"_qs);
        });
        same("longer");
        // Shows that the new text really is taller; otherwise a height kept by mistake could still
        // match.
        QVERIFY(kept.heightForWidth(120) > shortHeight);
        both([](QLabel &label) {
            QFont larger = label.font();
            larger.setPointSizeF(larger.pointSizeF() * 2);
            label.setFont(larger);
        });
        same("larger font");
        both([](QLabel &label) { label.setWordWrap(false); });
        same("no wrap");
    }

    // A new query over the same words keeps the sizes measured, and each size still answers what
    // a label that measured nothing before answers; other words measure again.
    void theTextLabelKeepsItsSizesUnderAnotherQuery_data()
    {
        // The first two rows keep the words and change the query, so remembered sizes may be used
        // again. The last two change the words, once to more and once to fewer, where a remembered
        // size would be wrong.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("beforeQuery");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("afterQuery");
        const QString words = u"a longer text that wraps over several lines at this width"_qs;
        QTest::newRow("another query") << words << u"lo"_qs << words << u"longer wraps"_qs;
        QTest::newRow("query cleared") << words << u"text"_qs << words << QString();
        QTest::newRow("other words") << u"short"_qs << u"sh"_qs << words << u"sh"_qs;
        QTest::newRow("fewer words") << words << u"a"_qs << u"short"_qs << u"a"_qs;
    }

    void theTextLabelKeepsItsSizesUnderAnotherQuery()
    {
        QFETCH(QString, before);
        QFETCH(QString, beforeQuery);
        QFETCH(QString, after);
        QFETCH(QString, afterQuery);
        ClipboardTextLabel kept;
        kept.setWordWrap(true);
        kept.setHighlightedText(before, beforeQuery);
        const QList<int> widths {120, 300};
        // These calls have no use but to fill the sizes the label remembers, so that the change
        // below has something to keep or to drop.
        for (const int width : widths)
            (void)kept.heightForWidth(width);
        (void)kept.sizeHint();
        (void)kept.minimumSizeHint();

        kept.setHighlightedText(after, afterQuery);
        QCOMPARE(kept.text(), ClipboardTexts::highlightedHtml(after, afterQuery));
        // A plain label given the same markup has no memory of earlier texts, so its answers are
        // the reference for the heights and the least size.
        QLabel fresh;
        fresh.setTextFormat(Qt::RichText);
        fresh.setWordWrap(true);
        fresh.setText(kept.text());
        for (const int width : widths)
            QCOMPARE(kept.heightForWidth(width), fresh.heightForWidth(width));
        QCOMPARE(kept.minimumSizeHint(), fresh.minimumSizeHint());
        // The size hint is compared with a new label of the same class and not with QLabel, since
        // this class ties its hint to its present width, as the last check shows.
        ClipboardTextLabel unmeasured;
        unmeasured.setWordWrap(true);
        unmeasured.setHighlightedText(after, afterQuery);
        QCOMPARE(kept.sizeHint(), unmeasured.sizeHint());
        // Measured at one width, asked again at another: the height is the one at the new width.
        kept.resize(std::max(300, kept.minimumSizeHint().width()), 10);
        QCOMPARE(kept.sizeHint().height(), kept.heightForWidth(kept.width()));
    }

    // A search's next letter over the shown entry highlights anew and keeps the tags' chips; an
    // entry of other tags shows its own.
    // The text label's least size is a plain label's, whatever the words' breaks and lines.
    void theTextLabelsLeastSizeIsALabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("monospaced");
        QTest::newRow("words") << u"a longer text that wraps over several lines"_qs << u"wraps"_qs << false;
        QTest::newRow("a paragraph")
            << u"Quarterly planning notes: the launch moves to the second week of May, pending "
               "the security review and the translated onboarding screens. Marketing wants "
               "the final screenshots by Friday."_qs
            << u"launch"_qs << false;
        QTest::newRow("one long word") << u"Donaudampfschifffahrtsgesellschaftskapitän"_qs << QString() << false;
        QTest::newRow("a link") << u"https://example.org/docs/release-checklist?tab=2&x=y"_qs << u"docs"_qs << false;
        QTest::newRow("lines") << u"Milk\nEggs\n\nCoffee beans with a longer line"_qs << u"eggs"_qs << false;
        QTest::newRow("code") << u"for (const auto &entry : entries)\n    total += entry.charCount;"_qs << u"entry"_qs
                              << true;
        // An entry's text may look like markup; it must be measured as the characters the user
        // copied, tags and entities included.
        QTest::newRow("markup as text") << u"<b>not bold</b> &amp; <br> kept"_qs << u"bold"_qs << false;
        QTest::newRow("empty") << QString() << QString() << false;
    }

    // Alignment, font and markup are copied from the label under test to the plain one, so the
    // class is the one thing left that could make the least sizes differ.
    void theTextLabelsLeastSizeIsALabels()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, monospaced);
        ClipboardTextLabel kept;
        kept.setWordWrap(true);
        kept.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The font is set before the text, so the words are measured in it from the start.
        if (monospaced)
            kept.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        kept.setHighlightedText(text, query);
        QLabel plain;
        plain.setTextFormat(Qt::RichText);
        plain.setWordWrap(true);
        plain.setAlignment(kept.alignment());
        plain.setFont(kept.font());
        plain.setText(kept.text());
        QCOMPARE(kept.minimumSizeHint(), plain.minimumSizeHint());
    }

    void detailPanelKeepsItsChipsUnderAnotherQuery()
    {
        ClipboardDetailPanel panel({});
        ClipboardEntry e = entry(u"alpha beta gamma"_qs);
        e.aiTags = {u"alpha"_qs, u"beta"_qs};
        panel.setEntry(e, u"al"_qs, std::nullopt);
        panel.resize(500, 500);
        // Looks the chips up anew at each call, by the texts of all three tags used here, so that
        // a chip left over and a chip just made are both found.
        const auto chips = [&] {
            QList<QLabel *> found;
            for (QLabel *label : panel.findChildren<QLabel *>())
                if (label->text() == u"alpha"_qs || label->text() == u"beta"_qs || label->text() == u"delta"_qs)
                    found.append(label);
            return found;
        };
        // A QPointer turns null when its label is deleted. That lets the check below tell a chip
        // that was made again from one that was kept, without touching a dead object.
        QList<QPointer<QLabel>> before;
        for (QLabel *chip : chips())
            before.append(chip);
        QCOMPARE(before.size(), 2);
        auto *text = panel.findChild<QLabel *>(u"clipboardText"_qs);
        panel.setEntry(e, u"gam"_qs, std::nullopt);
        for (const QPointer<QLabel> &chip : std::as_const(before))
            QVERIFY2(chip && chips().contains(chip.data()), "the chips were made again");
        QCOMPARE(text->text(), ClipboardTexts::highlightedHtml(e.text, u"gam"_qs));

        e.aiTags = {u"delta"_qs};
        panel.setEntry(e, u"gam"_qs, std::nullopt);
        // Widgets removed with deleteLater remain children until the event loop deletes them.
        // Delivering those events here keeps the old chips out of the next lookup.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList shown;
        for (QLabel *chip : chips())
            shown.append(chip->text());
        QCOMPARE(shown, QStringList {u"delta"_qs});
    }

    // One panel is given four entries in turn, so each step also checks that nothing of the entry
    // before stays behind: collection, summary heading, tags or link.
    void detailPanelShowsWhatTheEntryHas()
    {
        QStringList pressed;
        ClipboardDetailPanel::Actions actions;
        actions.onPin = [&] { pressed.append(u"pin"_qs); };
        actions.onDelete = [&] { pressed.append(u"delete"_qs); };
        ClipboardDetailPanel panel(actions);
        ClipboardEntry e = entry(u"first line\nsecond line"_qs);
        e.detectedLang = u"de"_qs;
        e.aiTags = {u"alpha"_qs, u"beta"_qs};
        // With a summary of spaces and two tags the summary heading is shown; the second entry,
        // with an empty summary and no tags, goes without it.
        e.summary = u"   "_qs;
        e.useCount = 3;
        panel.setEntry(e, u"second"_qs, u"Dev Notes"_qs);
        panel.resize(500, 500);
        QStringList texts = shownTexts(&panel);
        QVERIFY(texts.contains(u"Dev Notes"_qs));
        QVERIFY(texts.contains(t(u"dictation.lang.de")));
        QVERIFY(texts.contains(t(u"clipboard.summary")));
        QVERIFY(texts.contains(u"alpha"_qs));
        // The count includes the line break: 10 + 1 + 11 = 22.
        QVERIFY(texts.contains(t(u"clipboard.chars").replace(QLatin1String("%@"), QLatin1String("22"))));
        QCOMPARE(panel.pinButton()->text(), t(u"clipboard.pin"));
        auto *text = panel.findChild<QLabel *>(u"clipboardText"_qs);
        // The closing span straight after the word shows that the highlight ends with the match.
        QVERIFY(text->text().contains(QStringLiteral("second</span> line")));
        QVERIFY(text->text().contains(QStringLiteral("background-color")));

        // Word wrap off: the first line only, and the choice stays for the next entry.
        panel.findChild<QCheckBox *>()->setChecked(false);
        QVERIFY(!text->text().contains(QStringLiteral("second")));
        QVERIFY(text->text().contains(QStringLiteral("first line…")));
        ClipboardEntry other = entry(u"one\ntwo"_qs);
        other.detectedLang = u"xx"_qs;
        other.isPinned = true;
        other.summary = QString();
        // The panel keeps the wrap setting itself, so showing another entry does not bring the
        // wrap back.
        panel.setEntry(other, {}, std::nullopt);
        QVERIFY(!panel.wordWrap());
        texts = shownTexts(&panel);
        QVERIFY(!texts.contains(u"Dev Notes"_qs));
        QVERIFY(!texts.contains(t(u"clipboard.summary")));
        QVERIFY(!texts.contains(u"alpha"_qs));
        QCOMPARE(panel.pinButton()->text(), t(u"clipboard.unpin"));
        panel.pinButton()->click();
        // A single entry in the list also shows that the delete action was not run.
        QCOMPARE(pressed, QStringList {u"pin"_qs});

        // A link that parses is a link above the whole text; a code entry is monospaced.
        ClipboardEntry link = entry(u" https://example.org/a?b=1 "_qs);
        link.contentKind = ClipboardContentKind::Link;
        panel.setEntry(link, {}, std::nullopt);
        // The copied link has a space on either side, and the address in the markup has none.
        QVERIFY(shownTexts(&panel).join(QString()).contains(QStringLiteral("href=\"https://example.org/a?b=1\"")));
        ClipboardEntry code = entry(u"int x;"_qs);
        code.contentKind = ClipboardContentKind::Code;
        panel.setEntry(code, {}, std::nullopt);
        // The text label found at the start is used again for each entry. QFontInfo tells which
        // font was really matched, not just which one was asked for.
        QVERIFY(QFontInfo(text->font()).fixedPitch());
        QVERIFY(!shownTexts(&panel).join(QString()).contains(QStringLiteral("href")));
    }

    // Follows one sheet through a refused press, a held request, a result and its closing. The
    // service holds its answers, so the translating state lasts until the test releases them.
    void translateSheetFollowsTheStore()
    {
        ClipboardFixture f;
        test::FakeService service;
        service.start();
        service.holdResponses();
        service.addRoute("POST", u"/clipboard/translate"_qs,
            test::FakeResponse::json(200, QJsonObject {{u"translated"_qs, u"Hallo\nWelt"_qs}}));
        test::FakePasteboard pasteboard;
        ClipboardStore store(*f.db, &pasteboard, {});
        // The store asks through this reference at each press, so setting it to true later signs
        // the user in without building a new store.
        bool signedIn = false;
        store.setCloudAccess({[&] { return signedIn; }, [&] { return service.baseUrl().toString(); },
            [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("tok"); }, {}});
        store.clearTranslateState();
        // Translating while signed out leaves an error in the store before the sheet exists. The
        // sheet must open idle and without a message all the same.
        test::runTask(store.translateText(u"old"_qs, u"fr"_qs));
        QVERIFY(store.translateError());

        // Shared with the sheet by reference: it sets the picker at the start, and a new choice in
        // the picker is written back to it.
        QString language = u"de"_qs;
        QStringList inserted;
        ClipboardLibraryTranslateSheet sheet(
            entry(u"Hello\nWorld"_qs), store, language, [&](const QString &text) { inserted.append(text); });
        // A leftover error does not show.
        QCOMPARE(sheet.state(), ClipboardLibraryTranslateSheet::State::Idle);
        QCOMPARE(sheet.errorText(), QString());
        QCOMPARE(sheet.languagePicker()->count(), 19);
        QCOMPARE(sheet.languagePicker()->currentData().toString(), u"de"_qs);

        sheet.translateButton()->click();
        QTRY_COMPARE(sheet.state(), ClipboardLibraryTranslateSheet::State::Idle);
        QCOMPARE(sheet.errorText(), t(u"notify.commandSignIn.body"));
        // The refusal comes before any network use, so the service has seen no request.
        QCOMPARE(service.requests().size(), 0);

        signedIn = true;
        // The spy must exist before the press, or a request held early would be missed.
        QSignalSpy held(&service, &test::FakeService::responseHeld);
        sheet.translateButton()->click();
        QCOMPARE(sheet.state(), ClipboardLibraryTranslateSheet::State::Translating);
        // Waits until the request has reached the service; changing the language sooner would not
        // show that the one sent is fixed at the press.
        QTRY_COMPARE(held.size(), 1);
        // The request keeps the language of the press.
        sheet.languagePicker()->setCurrentIndex(sheet.languagePicker()->findData(u"ja"_qs));
        QCOMPARE(language, u"ja"_qs);
        service.releaseHeld();
        QTRY_COMPARE(sheet.state(), ClipboardLibraryTranslateSheet::State::Result);
        const QJsonObject sent = service.requests().first().jsonBody();
        QCOMPARE(sent.value(u"target_language"_qs).toString(), u"de"_qs);
        QCOMPARE(sent.value(u"text"_qs).toString(), u"Hello\nWorld"_qs);
        QCOMPARE(sheet.resultText(), u"Hallo\nWelt"_qs);

        sheet.copyButton()->click();
        QCOMPARE(pasteboard.text(), u"Hallo\nWelt"_qs);
        sheet.insertButton()->click();
        QCOMPARE(inserted, QStringList {u"Hallo\nWelt"_qs});
        sheet.cancelButton()->click();
        // Closing the sheet clears the result in the store, so the next sheet does not find it.
        QVERIFY(!store.translateResult());
    }

    // Delete and the error lines stay red, and read at 4.5:1 in either scheme, also when the
    // desktop changes its scheme while they are shown.
    void theRedTextsReadInBothSchemes()
    {
        test::ScreenshotScheme scheme(false);
        ClipboardFixture f;
        test::FakePasteboard pasteboard;
        ClipboardStore store(*f.db, &pasteboard, {});
        // Being signed out brings up the error texts this test needs: the translate sheet shows
        // one after its press, the picker on opening.
        store.setCloudAccess({[] { return false; }, [] { return u"http://127.0.0.1:9"_qs; },
            [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("tok"); }, {}});
        store.clearTranslateState();

        // The layout puts the three parts under this window, which then owns them and passes its
        // palette on to them.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *panel = new ClipboardDetailPanel({});
        panel->setEntry(entry(u"a text"_qs), {}, std::nullopt);
        layout->addWidget(panel);
        QString language = u"de"_qs;
        auto *translate = new ClipboardLibraryTranslateSheet(entry(u"Hello"_qs), store, language, {});
        layout->addWidget(translate);
        FakeNotebooks notebooks;
        notebooks.signedIn = false;
        auto *picker = new ClipboardMindPickerSheet(entry(u"a text"_qs), store, notebooks);
        layout->addWidget(picker);
        window.show();
        // The labels are looked up with isVisible, which is true only in a window that is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        translate->translateButton()->click();
        QTRY_VERIFY(!translate->errorText().isEmpty());

        const auto labelShowing = [](QWidget *root, const QString &text) -> QWidget * {
            for (QLabel *label : root->findChildren<QLabel *>())
                if (label->isVisible() && label->text() == text)
                    return label;
            return nullptr;
        };
        QPushButton *deleteButton = nullptr;
        for (QPushButton *button : panel->findChildren<QPushButton *>())
            if (button->text() == t(u"clipboard.delete"))
                deleteButton = button;
        QWidget *translateError = labelShowing(translate, translate->errorText());
        QWidget *pickerMessage = labelShowing(picker, picker->messageText());
        QVERIFY(deleteButton && translateError && pickerMessage);
        // Light, dark and light again: the last turn finds colours that were adapted to dark and
        // not set back.
        for (const bool dark : {false, true, false}) {
            scheme.setDark(dark);
            // The new palette may arrive through events, so the test waits until the window's
            // background has turned before it judges the texts on it.
            QTRY_COMPARE(window.palette().color(QPalette::Window).lightness() < 128, dark);
            for (QWidget *red : {static_cast<QWidget *>(deleteButton), translateError, pickerMessage}) {
                // Contrast and redness are checked together, as either could be had by giving up
                // the other: a near-white text reads well on dark but is no longer red.
                QTRY_VERIFY2(readingOf(*red) >= TextContrast::kMinimum,
                    qPrintable(QStringLiteral("%1 reads %2:1")
                                   .arg(QLatin1String(red->metaObject()->className()))
                                   .arg(readingOf(*red))));
                QVERIFY(isRed(*red));
            }
        }
    }

    // Builds a new sheet for each state, since a sheet asks its source when it opens. The blocks
    // end each sheet before the fake's answer is changed for the next.
    void notebookPickerStates()
    {
        ClipboardFixture f;
        ClipboardStore store(*f.db, nullptr, {});
        QStringList sent;
        bool refuse = true;
        // refuse is captured by reference, so the same saver turns the first note down and accepts
        // the second.
        store.setCloudAccess({[] { return true; }, [] { return u"http://127.0.0.1:9"_qs; },
            [](QString) -> QCoro::Task<QString> { co_return QStringLiteral("tok"); },
            [&](QString notebook, QString text) { return saveToMind(&sent, refuse, notebook, text); }});

        FakeNotebooks notebooks;
        notebooks.signedIn = false;
        {
            ClipboardMindPickerSheet sheet(entry(u"a text"_qs), store, notebooks);
            QCOMPARE(sheet.state(), ClipboardMindPickerSheet::State::Failed);
            QCOMPARE(sheet.messageText(), t(u"notify.commandSignIn.body"));
            QVERIFY(!sheet.sendButton()->isEnabled());
            // Signed out, the sheet fails without asking for the list at all.
            QCOMPARE(notebooks.calls, 0);
        }
        notebooks.signedIn = true;
        notebooks.failure = u"HTTP 500"_qs;
        {
            ClipboardMindPickerSheet sheet(entry(u"a text"_qs), store, notebooks);
            QTRY_COMPARE(sheet.messageText(), u"HTTP 500"_qs);
            QVERIFY(!sheet.sendButton()->isEnabled());
        }
        notebooks.failure.reset();
        {
            ClipboardMindPickerSheet sheet(entry(u"a text"_qs), store, notebooks);
            // An empty list is a state of its own and not a failure, but sending stays disabled
            // here too.
            QTRY_COMPARE(sheet.state(), ClipboardMindPickerSheet::State::Empty);
            QCOMPARE(sheet.messageText(), t(u"mind.selectNotebook"));
            QVERIFY(!sheet.sendButton()->isEnabled());
        }
        notebooks.listed = {{u"n1"_qs, u"Inbox"_qs}, {u"n2"_qs, u"Work"_qs}, {u"n3"_qs, u"Archive"_qs}};
        ClipboardMindPickerSheet sheet(entry(u"a text"_qs), store, notebooks);
        QTRY_COMPARE(sheet.state(), ClipboardMindPickerSheet::State::Listed);
        QCOMPARE(sheet.picker()->count(), 3);
        // The first notebook counts as chosen although the test has picked nothing, so sending
        // works straight away.
        QCOMPARE(sheet.effectiveChoice(), std::optional<QString>(u"n1"_qs));
        QSignalSpy finished(&sheet, &QDialog::finished);
        sheet.sendButton()->click();
        QTRY_COMPARE(sent.size(), 1);
        QCOMPARE(sent.first(), u"n1:a text"_qs);
        // The button comes back once the refusal has been handled. Only then does a count of 0
        // show that the sheet stayed open, with the reason left in the store's action error.
        QTRY_VERIFY(sheet.sendButton()->isEnabled());
        QCOMPARE(finished.size(), 0);
        QCOMPARE(store.actionError(), std::optional<QString>(t(u"mind.saveToMindNotQueuedBody")));
        refuse = false;
        sheet.sendButton()->click();
        QTRY_COMPARE(finished.size(), 1);
        // One refused and one accepted save; the second press did not send the text twice.
        QCOMPARE(sent.size(), 2);

        // The stand-in lists nothing and sends nothing.
        ClipboardMindUnavailable standIn;
        ClipboardMindPickerSheet none(entry(u"a text"_qs), store, standIn);
        // No waiting is needed, as this state is set while the sheet is being built.
        QCOMPARE(none.state(), ClipboardMindPickerSheet::State::Unavailable);
        QCOMPARE(none.messageText(), t(u"clipboard.mindUnavailable"));
        QVERIFY(!none.sendButton()->isEnabled());
    }
};

MURMELA_TEST_MAIN(TestClipboardLibraryParts)
#include "tst_clipboardlibraryparts.moc"
