/*
 * Checks the views for tables, paged text, charts, figure tiles and comparison cards by what they
 * put on screen: label texts, geometry, colours and pixels. Layout arithmetic is tested by calling
 * static functions with plain specs and sizes, while the other tests build a view and read its
 * child widgets. Tests that measure a live window show the view first and wait until it is
 * exposed. Table-driven slots take their rows from the slot of the same name ending in _data, so a
 * new case needs only a new row.
 */
#include <QtTest>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>

#include "foundation/L10n/AppLanguageStore.h"
#include "mind/ui/artifacts/MindChartView.h"
#include "mind/ui/artifacts/MindDataTableView.h"
#include "mind/ui/artifacts/MindKpiRowView.h"
#include "mind/ui/artifacts/MindPagedTextView.h"
#include "support/OptionalTextMetaType.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using MindArtifactParse::ChartSpec;

namespace {

// Makes one point per value, labelled P0, P1 and so on. The title and caption stay unset for the
// test to fill in, and an empty list gives a chart with no points.
ChartSpec chartOf(const QString &kind, const QList<double> &values)
{
    ChartSpec spec;
    spec.kind = kind;
    for (qsizetype i = 0; i < values.size(); ++i)
        spec.points.append({u"P%1"_s.arg(i), values.at(i)});
    return spec;
}

} // namespace

// Each test builds its views on the stack, so a failed check, which returns from the slot at once,
// still destroys them.
class TestMindArtifactViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. Shown and spoken texts are translated, so the language is
    // fixed here instead of depending on the machine.
    void initTestCase() { AppLanguageStore::shared().setLanguage(AppLanguage::En, false); }

    // The headings set the number of columns, not the rows. The first row has one value for three
    // columns and is filled up with blanks; the second has four values and loses the last.
    void tableShowsAsManyCellsAsColumns()
    {
        MindDataTableView view({std::nullopt, {u"A"_s, u"B"_s, u"C"_s}, {{u"x"_s}, {u"1"_s, u"2"_s, u"3"_s, u"4"_s}}});
        QVERIFY(!view.titleLabel());
        // Row -1 is the heading row; data rows count from 0.
        QCOMPARE(view.cell(-1, 2)->text(), u"C"_s);
        QCOMPARE(view.cell(0, 0)->text(), u"x"_s);
        // A blank cell is a label with empty text, not a missing one: a null pointer here would
        // crash the test.
        QCOMPARE(view.cell(0, 1)->text(), QString());
        QCOMPARE(view.cell(0, 2)->text(), QString());
        QCOMPARE(view.cell(1, 2)->text(), u"3"_s);
        QVERIFY(!view.cell(1, 3));
        QVERIFY(view.footerLabel()->text().contains(u"2"_s));
        // A longer table scrolls inside this height instead of growing with its rows.
        QCOMPARE(view.scrollArea()->maximumHeight(), 200);

        MindDataTableView one({u"Plan"_s, {u"A"_s}, {{u"x"_s}}});
        QCOMPARE(one.titleLabel()->text(), u"Plan"_s);
        QCOMPARE(one.footerLabel()->text(), MindDataTableView::footerText(1));
        // The comparison above uses footerText on both sides, so it would not notice a placeholder
        // left in the text; this check does.
        QVERIFY(!one.footerLabel()->text().contains(u"{n}"_s));
    }

    // A long table makes its rows as the grid scrolls to its end, and every row comes in the end.
    void aLongTableMakesRowsAsItScrolls()
    {
        MindArtifactParse::TableSpec spec {std::nullopt, {u"N"_s}, {}};
        // Two full batches and five rows more, so the last batch is a partial one.
        const qsizetype rows = MindDataTableView::rowBatch * 2 + 5;
        // Each row holds its own index as text, so a row that is skipped or put in the wrong place
        // shows up as a wrong number.
        for (qsizetype r = 0; r < rows; ++r)
            spec.rows.append({QString::number(r)});
        MindDataTableView view(spec);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Before any scrolling just the first batch exists: row rowBatch - 1 is there and row
        // rowBatch is not.
        QCOMPARE(view.cell(int(MindDataTableView::rowBatch - 1), 0)->text(),
            QString::number(MindDataTableView::rowBatch - 1));
        QVERIFY(!view.cell(int(MindDataTableView::rowBatch), 0));
        // The footer counts the rows of the spec, including those that have no cells yet.
        QCOMPARE(view.footerLabel()->text(), MindDataTableView::footerText(rows));
        QScrollBar *bar = view.scrollArea()->verticalScrollBar();
        // Two batches remain, so two turns are enough if each adds one. The limit of five ends the
        // loop when no rows arrive.
        for (int turn = 0; turn < 5 && !view.cell(int(rows - 1), 0); ++turn) {
            // The scroll range grows only once the layout has taken in the new rows. Without this
            // wait the bar could be set to the value it already has, which emits no valueChanged
            // signal.
            QTRY_VERIFY(bar->maximum() > bar->value());
            bar->setValue(bar->maximum());
        }
        QVERIFY(view.cell(int(rows - 1), 0));
        QCOMPARE(view.cell(int(rows - 1), 0)->text(), QString::number(rows - 1));
        QVERIFY(!view.cell(int(rows), 0));
    }

    // Starts are offsets in UTF-16 units, tested with a page limit of 10.
    void pagesEndAtLineEnds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qsizetype>>("starts");
        // An empty text still has one page, so page 0 always exists.
        QTest::newRow("empty") << QString() << QList<qsizetype> {0};
        QTest::newRow("exactly one page") << u"abcdefghij"_s << QList<qsizetype> {0};
        // The first page may reach index 9. The last line end before that is at index 7, so the
        // next page starts at 8 and its four letters fit.
        QTest::newRow("cut after the last line end") << u"abc\ndef\nghij"_s << QList<qsizetype> {0, 8};
        // With no line end in reach the cut falls at the limit: 21 letters give starts 0, 10 and
        // 20, with one letter on the last page.
        QTest::newRow("a line longer than a page") << u"abcdefghijklmnopqrstu"_s << QList<qsizetype> {0, 10, 20};
        // Cutting after the line end at index 0 would give a page with only a blank line, so this
        // page is filled to 10 units instead.
        QTest::newRow("a line end first") << u"\nabcdefghijklm"_s << QList<qsizetype> {0, 10};
        // A character outside the basic plane is two units: never cut between them.
        QTest::newRow("a character kept whole") << u"abcdefghi\U0001F600xyz"_s << QList<qsizetype> {0, 9};
    }
    void pagesEndAtLineEnds()
    {
        QFETCH(QString, text);
        QFETCH(QList<qsizetype>, starts);
        // In the last row the pair takes indexes 9 and 10. A cut at 10 would fall inside it, so
        // the page ends at 9 and the pair moves on whole.
        QCOMPARE(MindPagedTextView::pageStarts(text, 10), starts);
    }

    void aLongTextShowsAPageAtATime()
    {
        QString text;
        // Adds whole lines until the text is just over two pages long. Cutting at line ends moves
        // only part of a line to the next page, so three pages still hold it.
        for (int line = 0; text.size() < MindPagedTextView::pageChars * 2 + 10; ++line)
            text += u"Line %1 of a long report.\n"_s.arg(line);
        MindPagedTextView view(text);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.pageCount(), 3);
        QVERIFY(view.pageBar()->isVisible());
        QVERIFY(view.browser()->toPlainText().startsWith(u"Line 0 of"_s));
        QVERIFY(view.browser()->toPlainText().size() <= MindPagedTextView::pageChars);
        // The buttons are found by object name; if a name changes, the pointer is null and the
        // next use of it crashes.
        auto *next = view.findChild<QPushButton *>(u"mind-paged-text-next"_s);
        auto *previous = view.findChild<QPushButton *>(u"mind-paged-text-previous"_s);
        QVERIFY(!previous->isEnabled());
        next->click();
        next->click();
        // Pages count from 0, so two clicks reach the last of three.
        QCOMPARE(view.page(), 2);
        QVERIFY(!next->isEnabled());
        QVERIFY(view.browser()->toPlainText().trimmed().endsWith(u"of a long report."_s));
        // The pages together are the text.
        QString joined;
        // The cuts must neither lose nor repeat a character, line ends included.
        for (qsizetype page = 0; page < view.pageCount(); ++page) {
            view.showPage(page);
            joined += view.browser()->toPlainText();
        }
        QCOMPARE(joined, text);

        MindPagedTextView one(u"Short"_s);
        QCOMPARE(one.pageCount(), 1);
        // This view is never shown, and a child of an unshown widget is never visible. Testing
        // !isVisible() would therefore pass for any bar, while isHidden() asks whether it was
        // hidden on purpose.
        QVERIFY(one.pageBar()->isHidden());
    }

    void formatsValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2.0 << u"2"_s;
        QTest::newRow("negative whole") << -3.0 << u"-3"_s;
        QTest::newRow("one decimal") << 3.14 << u"3.1"_s;
        QTest::newRow("negative half") << -0.5 << u"-0.5"_s;
        // Large values are short and keep their sign: a column of digits overflowed and lost it.
        QTest::newRow("beyond 64 bits") << 1e20 << u"1e20"_s;
        // From a million up the value is divided by its unit and kept to one decimal at most:
        // 2500000 / 1000000 gives 2.5M.
        QTest::newRow("millions") << 2'500'000.0 << u"2.5M"_s;
        QTest::newRow("negative billions") << -3e9 << u"-3B"_s;
        // 4.25 lies halfway between 4.2 and 4.3 and goes up.
        QTest::newRow("trillions") << 4.25e12 << u"4.3T"_s;
        QTest::newRow("the largest") << 1e308 << u"1e308"_s;
        // Close to the limit of a double, about 1.8e308, so scaling must not pass through a larger
        // number on the way.
        QTest::newRow("the most negative") << -1.7e308 << u"-1.7e308"_s;
        // 9.96 becomes 10.0 at one decimal, so the power has to step from 20 to 21 to avoid
        // "10e20".
        QTest::newRow("rounds up to the next power") << 9.96e20 << u"1e21"_s;
        // The unit is chosen from the value itself, so one below a million keeps its digits and is
        // not rounded to 1M.
        QTest::newRow("under a million") << 999999.0 << u"999999"_s;
        QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << u"-\u221E"_s;
    }
    void formatsValues()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(MindChartView::format(value), text);
    }

    void barsScaleToTheLargestValue()
    {
        // One gap of 6 in 300 leaves (300 - 6) / 2 = 147 for each bar. The largest value gets the
        // full 124 units, and a zero still gets 4 so that it can be seen.
        const QList<MindChartView::Bar> bars = MindChartView::bars(chartOf(u"bar"_s, {0, 10}), QSizeF(300, 160));
        QCOMPARE(bars.size(), 2);
        QCOMPARE(bars.at(1).rect.height(), 124.0);
        QCOMPARE(bars.at(0).rect.height(), 4.0);
        QCOMPARE(bars.at(0).rect.width(), 147.0);
        QCOMPARE(bars.at(1).rect.left() - bars.at(0).rect.right(), 6.0);
        QCOMPARE(bars.at(1).labelText.bottom(), 160.0);
        // Many points keep 8-point bars and overflow both sides alike.
        const QList<MindChartView::Bar> many
            = MindChartView::bars(chartOf(u"x"_s, QList<double>(40, 1)), QSizeF(100, 160));
        // Forty bars of 8 need at least 320 units in an area of 100, so the row begins left of 0
        // and ends right of 100 by the same distance.
        QCOMPARE(many.first().rect.width(), 8.0);
        QCOMPARE(many.first().rect.left(), 100 - many.last().rect.right());
        // The scale never drops to zero, where dividing by it would fail: values with nothing
        // above zero give 0.001, and no points give 1.
        QCOMPARE(MindChartView::maxValue(chartOf(u"bar"_s, {0, -2})), 0.001);
        QCOMPARE(MindChartView::maxValue(chartOf(u"bar"_s, {})), 1.0);
    }

    void lineRunsEdgeToEdge()
    {
        const QList<QPointF> three = MindChartView::linePoints(chartOf(u"line"_s, {0, 5, 10}), QSizeF(200, 160));
        // Six units stay free above and below, so y = 154 - value / 10 * 148; the value 5 gives
        // 154 - 74 = 80. The x positions are spread evenly over the width.
        QCOMPARE(three, (QList<QPointF> {{0, 154}, {100, 80}, {200, 6}}));
        // With one point there is no step between points, and width / (count - 1) would divide by
        // zero; the point sits at the left edge.
        QCOMPARE(MindChartView::linePoints(chartOf(u"line"_s, {4}), QSizeF(200, 160)).first().x(), 0.0);
        QCOMPARE(MindChartView::linePoints(chartOf(u"line"_s, {0, 0}), QSizeF(200, 160)).first().y(), 154.0);
    }

    void pieTurnsClockwiseFromTheTop()
    {
        const ChartSpec pie = chartOf(u"pie"_s, {1, 1, 2});
        // The total is 4, so the shares of 360 degrees are 90, 90 and 180. Each slice starts where
        // the one before it ended, from -90 at the top.
        const QList<MindChartView::Slice> slices = MindChartView::pieSlices(pie, MindChartView::pieTotal(pie));
        QCOMPARE(slices.size(), 3);
        QCOMPARE(slices.at(0).start, -90.0);
        QCOMPARE(slices.at(0).end, 0.0);
        QCOMPARE(slices.at(1).end, 90.0);
        QCOMPARE(slices.at(2).end, 270.0);
        QCOMPARE(slices.at(2).opacity, 0.69);
        QCOMPARE(MindChartView::pieSlices(chartOf(u"pie"_s, QList<double>(5, 1)), 5).at(4).opacity, 0.45);
        // The first wedge, -90 to 0, covers the upper right quarter of the square.
        const QPainterPath wedge = MindChartView::pieSlicePath(QRectF(0, 0, 100, 100), -90, 0);
        // The centre is (50, 50) and y grows downwards. The two points outside would catch a wedge
        // that starts at a wrong angle or turns the other way.
        QVERIFY(wedge.contains(QPointF(70, 30)));
        QVERIFY(!wedge.contains(QPointF(30, 30)));
        QVERIFY(!wedge.contains(QPointF(70, 70)));
        QCOMPARE(MindChartView::pieTotal(chartOf(u"pie"_s, {0, 0})), 0.001);
        // What is not above zero takes no share, and a pie of nothing else has nothing to show.
        const QList<MindChartView::Slice> mixed = MindChartView::pieSlices(
            chartOf(u"pie"_s, {-5, 1, 0, 3}), MindChartView::pieTotal(chartOf(u"pie"_s, {-5, 1, 0, 3})));
        // Only 1 and 3 count, so the total is 4. The first slice stays at -90, the second ends at
        // 0, the third is empty and the last sweeps 270 degrees to 270.
        QCOMPARE(mixed.at(0).end, mixed.at(0).start);
        QCOMPARE(mixed.at(3).end, 270.0);
        QVERIFY(MindChartView::hasPositive(chartOf(u"pie"_s, {-5, 1})));
        QVERIFY(!MindChartView::hasPositive(chartOf(u"pie"_s, {0, -1e308})));
    }

    void speaksTheTitleOrTheTemplateHead()
    {
        ChartSpec spec = chartOf(u"pie"_s, {1});
        spec.title = u"  Sales "_s;
        const QString titled = MindChartView::accessibilityLabel(spec);
        QVERIFY(titled.contains(u"Sales"_s));
        // The placeholder of the translated template must be replaced by the title.
        QVERIFY(!titled.contains(u"%@"_s));
        spec.title = u"   "_s;
        const QString untitled = MindChartView::accessibilityLabel(spec);
        QVERIFY(!untitled.isEmpty());
        // Blanks count as no title for speech, so the part of the template from the colon on is
        // left out too.
        QVERIFY(!untitled.contains(u':'));
        // The spoken text names the kind of chart; bar and area share one wording.
        QVERIFY(untitled != MindChartView::accessibilityLabel(chartOf(u"line"_s, {1})));
        QCOMPARE(MindChartView::accessibilityLabel(chartOf(u"bar"_s, {1})),
            MindChartView::accessibilityLabel(chartOf(u"area"_s, {1})));
        // A title of blanks is still shown as the heading.
        MindChartView view(spec);
        QVERIFY(view.titleLabel());
        QCOMPARE(view.chartArea()->accessibleName(), untitled);
    }

    // Off screen, with no window: the bars are drawn in teal at the bottom of the chart area.
    void rendersToAnImage()
    {
        ChartSpec spec = chartOf(u"bar"_s, {2, 10});
        spec.title = u"Visits"_s;
        spec.caption = u"per day"_s;
        MindChartView view(spec);
        // The view is laid out 300 units wide and drawn at 2 pixels per unit, hence 600 pixels.
        // The chart area alone accounts for 160 units of the height.
        const QImage image = view.renderImage(300, 2);
        QCOMPARE(image.width(), 600);
        QVERIFY(image.height() >= 2 * 160);
        // Bar rectangles are relative to the chart area: adding its position gives view
        // coordinates, and doubling those gives pixels. Both are read after rendering, since no
        // window has laid out the view before.
        const QPoint area = view.chartArea()->pos();
        const QList<MindChartView::Bar> bars = MindChartView::bars(spec, view.chartArea()->size());
        const QPointF middle = bars.at(1).rect.center() + area;
        const QColor drawn = image.pixelColor((middle * 2).toPoint());
        // A grey or white pixel has equal channels and fails this margin, so the background cannot
        // pass for a bar.
        QVERIFY2(drawn.blue() > drawn.red() + 40, qPrintable(drawn.name()));
        const QPointF above = QPointF(bars.at(1).rect.center().x(), bars.at(1).rect.top() - 30) + area;
        QCOMPARE(image.pixelColor((above * 2).toPoint()), view.palette().color(QPalette::Window));
    }

    void kpiTrends_data()
    {
        QTest::addColumn<std::optional<QString>>("trend");
        QTest::addColumn<std::optional<QString>>("delta");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("tone");
        const std::optional<QString> none;
        QTest::newRow("up in capitals") << std::optional(u"UP"_s) << std::optional(u"+12%"_s) << u"\u2191 +12%"_s
                                        << int(MindKpiRowView::Trend::Up);
        QTest::newRow("down") << std::optional(u"down"_s) << std::optional(u"-3"_s) << u"\u2193 -3"_s
                              << int(MindKpiRowView::Trend::Down);
        QTest::newRow("flat") << std::optional(u"Flat"_s) << std::optional(u"0"_s) << u"\u2192 0"_s
                              << int(MindKpiRowView::Trend::None);
        // The trend word is matched whole, ignoring case but not blanks. A word that does not
        // match brings no arrow, yet the space before the delta stays.
        QTest::newRow("unknown word") << std::optional(u"rising"_s) << std::optional(u"+12%"_s) << u" +12%"_s
                                      << int(MindKpiRowView::Trend::None);
        QTest::newRow("padded word is no trend")
            << std::optional(u" up"_s) << std::optional(u"+1"_s) << u" +1"_s << int(MindKpiRowView::Trend::None);
        QTest::newRow("no trend, negative delta")
            << none << std::optional(u"-5%"_s) << u" -5%"_s << int(MindKpiRowView::Trend::None);
        // Without a delta no line is shown, but the tone still follows the trend.
        QTest::newRow("trend without delta")
            << std::optional(u"down"_s) << none << QString() << int(MindKpiRowView::Trend::Down);
        QTest::newRow("empty delta") << std::optional(u"up"_s) << std::optional(QString()) << QString()
                                     << int(MindKpiRowView::Trend::Up);
    }
    void kpiTrends()
    {
        QFETCH(std::optional<QString>, trend);
        QFETCH(std::optional<QString>, delta);
        QFETCH(QString, line);
        QFETCH(int, tone);
        MindKpiRowView view({std::nullopt, {{u"revenue"_s, u"1.2 M"_s, delta, trend}}});
        QCOMPARE(view.tiles().size(), 1);
        QCOMPARE(int(MindKpiRowView::trendOf(trend)), tone);
        QLabel *shown = view.deltaLabel(0);
        // A missing label and an empty one count as the same here.
        QCOMPARE(shown ? shown->text() : QString(), line);
        // findChildren lists direct children in the order they were added, so the capitalised name
        // comes before the value.
        const QList<QLabel *> texts = view.tiles().first()->findChildren<QLabel *>();
        QCOMPARE(texts.first()->text(), u"REVENUE"_s);
        QCOMPARE(texts.at(1)->text(), u"1.2 M"_s);
        const QColor secondary(Qt::gray);
        const QColor colour = MindKpiRowView::trendColor(trend, Qt::white, secondary);
        // Only the leading channel is checked, so the exact shade can change without breaking the
        // test.
        if (tone == int(MindKpiRowView::Trend::Up))
            QVERIFY(colour.green() > colour.red() && colour.green() > colour.blue());
        else if (tone == int(MindKpiRowView::Trend::Down))
            QVERIFY(colour.red() > colour.green() && colour.red() > colour.blue());
        else
            QCOMPARE(colour, secondary);
    }

    // The limits fit tiles of at least 140 with gaps of 8: two need 2 * 140 + 8 = 288 and three
    // need 3 * 140 + 16 = 436. At 287 the second tile is one short, and below 140 there is still
    // one column.
    void kpiColumnsFitTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 100 << 1;
        QTest::newRow("one") << 287 << 1;
        QTest::newRow("two at 288") << 288 << 2;
        QTest::newRow("two at 300") << 300 << 2;
        QTest::newRow("three at 436") << 436 << 3;
    }
    void kpiColumnsFitTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(MindKpiRowView::columnCount(width), columns);
    }

    void kpiTilesFlowInRows()
    {
        MindKpiRowView view(
            {u"Quarter"_s, {{u"a"_s, u"1"_s, {}, {}}, {u"b"_s, u"2"_s, {}, {}}, {u"c"_s, u"3"_s, {}, {}}}});
        // Gives the window the height its tiles need at this width, or 300 if the view reports
        // none. A width of 300 holds two columns, so the third tile wraps under the first.
        view.resize(300, view.heightForWidth(300) > 0 ? view.heightForWidth(300) : 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<QWidget *> tiles = view.tiles();
        QCOMPARE(tiles.at(0)->y(), tiles.at(1)->y());
        QVERIFY(tiles.at(2)->y() > tiles.at(0)->y());
        QCOMPARE(tiles.at(2)->x(), tiles.at(0)->x());
        // QRect::right() is x + width - 1, so one more is subtracted to get the real gap.
        QCOMPARE(tiles.at(1)->x() - tiles.at(0)->geometry().right() - 1, 8);
        QCOMPARE(view.titleLabel()->text(), u"Quarter"_s);
        QVERIFY(!MindKpiRowView({std::nullopt, {}}).titleLabel());
    }

    void compareCardsShowOnlyWhatIsThere()
    {
        MindCompareCardView view({std::nullopt,
            {{u"Basic"_s, u""_s, {}, std::nullopt},
                {u"Pro"_s, u"For teams"_s, {u"SSO"_s, u"Audit"_s}, u"Best value"_s}}});
        QVERIFY(!view.titleLabel());
        QCOMPARE(view.cards().size(), 2);
        // An empty subtitle, no points and no badge add no labels, which leaves the name alone.
        QCOMPARE(view.cards().at(0)->findChildren<QLabel *>().size(), 1);
        QStringList texts;
        for (QLabel *label : view.cards().at(1)->findChildren<QLabel *>())
            texts.append(label->text());
        // The badge comes before the points, and each point gets a bullet and a space in front.
        QCOMPARE(texts, (QStringList {u"Pro"_s, u"For teams"_s, u"Best value"_s, u"\u2022 SSO"_s, u"\u2022 Audit"_s}));
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Cards share the width equally, however much text each holds.
        QCOMPARE(view.cards().at(0)->width(), view.cards().at(1)->width());
    }
};

// The include below brings in the meta-object code that moc makes for a Q_OBJECT class declared in
// a .cpp file; without it the program does not link.
MURMELA_TEST_MAIN(TestMindArtifactViews)
#include "tst_mindartifactviews.moc"
