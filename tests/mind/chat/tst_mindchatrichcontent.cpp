/*
 * Checks how the text of an answer is split into prose, code, diagrams, tables, charts, key
 * figures and comparisons, and how a table is written as CSV. MindChatRichContent::parse() yields
 * a list of segments, describe() flattens it to one string, and each table row compares that
 * string with a spelled-out form. The CSV test skips the parser and hands hand-made tables to
 * tableCsv(). The tests share no state, so cases can be added in any order.
 */
#include <QtTest>

#include "mind/chat/MindChatRichContent.h"
#include "mind/chat/MindChatRichExport.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;
using Kind = MindChatRichSegment::Kind;

// Needed at global scope so that a table of cases can hold a TableSpec in a column.
Q_DECLARE_METATYPE(murmela::MindArtifactParse::TableSpec)

namespace {

// Quotes a present value and shows an absent one as a dash, so an empty string (`''`) stays
// distinct from no value (`-`).
QString opt(const std::optional<QString> &text)
{
    return text ? u"'"_s + *text + u"'"_s : u"-"_s;
}

// One line per segment, in a form a table of cases can spell out.
QString describe(const QList<MindChatRichSegment> &segments)
{
    QStringList lines;
    for (const MindChatRichSegment &segment : segments) {
        // A kind without a case here would add no line, so a new kind needs its own form before
        // cases can check it.
        switch (segment.kind) {
        case Kind::Text:
            lines.append(u"text["_s + segment.text + u"]"_s);
            break;
        case Kind::Code:
            lines.append(u"code:"_s + segment.language + u"["_s + segment.text + u"]"_s);
            break;
        case Kind::Mermaid:
            lines.append(u"mermaid["_s + segment.text + u"]"_s);
            break;
        // The payload is read without a check: a Table segment must carry a table, and the same
        // goes for the three kinds below. Cells are not escaped, so cases should avoid commas and
        // semicolons inside them. Rows print at their own length, which makes long and short ones
        // visible.
        case Kind::Table: {
            QStringList rows;
            for (const QStringList &row : segment.table->rows)
                rows.append(row.join(u','));
            lines.append(u"table:"_s + opt(segment.table->title) + u":"_s + segment.table->columns.join(u',') + u"/"_s
                + rows.join(u';'));
            break;
        }
        case Kind::Chart: {
            QStringList points;
            for (const auto &point : segment.chart->points)
                points.append(point.label + u"="_s + QString::number(point.value));
            lines.append(u"chart:"_s + segment.chart->kind + u":"_s + points.join(u','));
            break;
        }
        // Reads as label=value:delta:trend, for example `Revenue=12.5:'+3 %':'up'`.
        case Kind::Kpi: {
            QStringList items;
            for (const auto &item : segment.kpi->items)
                items.append(item.label + u"="_s + item.value + u":"_s + opt(item.delta) + u":"_s + opt(item.trend));
            lines.append(u"kpi:"_s + items.join(u','));
            break;
        }
        // Reads as name(bullets), then subtitle and highlight with nothing between them.
        // `A(x+2)--` is an item with the bullets x and 2 and neither of the other two.
        case Kind::Compare: {
            QStringList items;
            for (const auto &item : segment.compare->items)
                items.append(
                    item.name + u"("_s + item.bullets.join(u'+') + u")"_s + opt(item.subtitle) + opt(item.highlight));
            lines.append(u"compare:"_s + items.join(u','));
            break;
        }
        }
    }
    return lines.join(u'\n');
}

} // namespace

class TestMindChatRichContent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesAnswers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("segments");
        // Empty text yields no segment at all, whereas the blank text in the next row is kept as
        // it is.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks stay one text unchanged") << u"  \n \n"_s << u"text[  \n \n]"_s;
        // A chart without a kind becomes a bar chart. Points may use `name` for the label and `y`
        // for the value, and the line breaks next to the fence do not end up in the prose.
        QTest::newRow("chart between prose")
            << u"Before\n```chart\n{\"points\":[{\"label\":\"A\",\"value\":3},{\"name\":\"B\",\"y\":5}]}\n```\nAfter"_s
            << u"text[Before]\nchart:bar:A=3,B=5\ntext[After]"_s;
        // The tag must be followed directly by a line feed. With a blank in between, the whole
        // block stays prose, backticks included.
        QTest::newRow("blank after the tag is no fence")
            << u"```python \nx = 1\n```"_s << u"text[```python \nx = 1\n```]"_s;
        QTest::newRow("carriage return after the tag is no fence")
            << u"```python\r\nx = 1\n```"_s << u"text[```python\r\nx = 1\n```]"_s;
        // Blocks are read as strict JSON. One that fails becomes code under its own tag, with the
        // blanks around the body trimmed.
        QTest::newRow("kpi with a trailing comma is code")
            << u"```kpi\n {\"items\":[{\"label\":\"A\",\"value\":\"1\"},]} \n```"_s
            << u"code:kpi[{\"items\":[{\"label\":\"A\",\"value\":\"1\"},]}]"_s;
        QTest::newRow("Mermaid with a capital")
            << u"```Mermaid\ngraph TD; A-->B\n```"_s << u"mermaid[graph TD; A-->B]"_s;
        QTest::newRow("empty mermaid is code") << u"```mermaid\n\n```"_s << u"code:mermaid[]"_s;
        QTest::newRow("no tag is text code") << u"```\nplain\n```"_s << u"code:text[plain]"_s;
        // A plus sign is not accepted in a tag, so the opening line is not seen as a fence.
        QTest::newRow("c++ tag is no fence") << u"```c++\nint x;\n```"_s << u"text[```c++\nint x;\n```]"_s;
        // Tags are lower-cased: `Python` comes out as `python`.
        QTest::newRow("python code keeps its tag") << u"```Python\nprint(1)\n```"_s << u"code:python[print(1)]"_s;
        // A `json` block is recognised by its shape, here by columns and rows. The row of three
        // cells stays whole under the single column, and its numbers become text.
        QTest::newRow("json table keeps long rows")
            << u"```json\n{\"columns\":[\"n\"],\"rows\":[[1,2,3]]}\n```"_s << u"table:-:n/1,2,3"_s;
        QTest::newRow("json neither chart nor table is code")
            << u"```json\n{\"a\":1}\n```"_s << u"code:json[{\"a\":1}]"_s;
        // `headers` can stand in for `columns`. The cells true and null become words, and the
        // short second row is not padded.
        QTest::newRow("table json with headers and title")
            << u"```table\n{\"title\":\"T\",\"headers\":[\"a\",\"b\"],\"rows\":[[\"x\",true],[null]]}\n```"_s
            << u"table:'T':a,b/x,true;null"_s;
        // A `table` fence accepts JSON only. The pipe syntax is recognised in prose, not inside
        // the fence.
        QTest::newRow("pipe table inside a table fence is code")
            << u"```table\n| a | b |\n|---|---|\n| 1 | 2 |\n```"_s << u"code:table[| a | b |\n|---|---|\n| 1 | 2 |]"_s;
        QTest::newRow("malformed chart is code tagged chart")
            << u"```chart\n{points:[]}\n```"_s << u"code:chart[{points:[]}]"_s;
        // The first point has an empty label and the second no value, so only y=2 remains. The
        // kind is lower-cased from `PIE`.
        QTest::newRow("chart drops points without value or label")
            << u"```chart\n{\"kind\":\"PIE\",\"points\":[{\"label\":\"\",\"value\":1},{\"label\":\"x\"},{\"label\":\"y\",\"value\":2}]}\n```"_s
            << u"chart:pie:y=2"_s;
        QTest::newRow("compare with one item is code") << u"```compare\n{\"items\":[{\"name\":\"A\"}]}\n```"_s
                                                       << u"code:compare[{\"items\":[{\"name\":\"A\"}]}]"_s;
        // A single item without a name is enough to turn this pair back into code.
        QTest::newRow("compare with a nameless item is code")
            << u"```compare\n{\"items\":[{\"name\":\"A\"},{\"subtitle\":\"s\"}]}\n```"_s
            << u"code:compare[{\"items\":[{\"name\":\"A\"},{\"subtitle\":\"s\"}]}]"_s;
        // Shows the alternative keys and the cleaning: ` A ` is trimmed, the blank bullet is
        // dropped, the number 2 becomes text and the blank summary counts as absent. For B,
        // `label` gives the name and `value` the highlight.
        QTest::newRow("compare of two")
            << u"```compare\n{\"options\":[{\"title\":\" A \",\"points\":[\"x\",\" \",2],\"summary\":\" \"},{\"label\":\"B\",\"value\":\"best\"}]}\n```"_s
            << u"compare:A(x+2)--,B()-'best'"_s;
        QTest::newRow("kpi from kpis with a number, change and direction")
            << u"```kpi\n{\"kpis\":[{\"name\":\"Revenue\",\"value\":12.5,\"change\":\"+3 %\",\"direction\":\"UP\"}]}\n```"_s
            << u"kpi:Revenue=12.5:'+3 %':'up'"_s;
        // Only known direction words give a trend. `rising` is not one of them, so the trend is
        // absent, but the item itself is kept.
        QTest::newRow("kpi direction rising gives no trend")
            << u"```kpi\n{\"kpis\":[{\"name\":\"Revenue\",\"value\":12.5,\"change\":\"+3 %\",\"direction\":\"rising\"}]}\n```"_s
            << u"kpi:Revenue=12.5:'+3 %':-"_s;
        // The presence of `items` decides, even when it is null; `kpis` is then not consulted and
        // the block is code.
        QTest::newRow("kpi with null items is code")
            << u"```kpi\n{\"items\":null,\"kpis\":[{\"name\":\"Revenue\",\"value\":12.5}]}\n```"_s
            << u"code:kpi[{\"items\":null,\"kpis\":[{\"name\":\"Revenue\",\"value\":12.5}]}]"_s;
        // A pipe line ends the prose before it even when no table comes of it, which is why three
        // text segments result instead of one.
        QTest::newRow("one pipe row alone is text")
            << u"Intro\n| a | b |\nEnd"_s << u"text[Intro]\ntext[| a | b |]\ntext[End]"_s;
        // Indentation and a trailing tab are tolerated. The line of dashes, with or without
        // alignment colons, is not a data row.
        QTest::newRow("pipe table between prose")
            << u"Intro\n  | a | b |\n|:--|--:|\n| 1 | 2 |\t\nEnd"_s << u"text[Intro]\ntable:-:a,b/1,2\ntext[End]"_s;
        // No line of dashes is needed. `| 1 |` has one cell where the header has two and is
        // dropped, and so is the row of blank cells; only 3,4 is left.
        QTest::newRow("pipe table rows of another width are dropped")
            << u"| a | b |\n| 1 |\n|  |  |\n| 3 | 4 |"_s << u"table:-:a,b/3,4"_s;
        // Without a closing fence the opening line is ordinary text, and the lines after it are
        // still searched for pipe tables.
        QTest::newRow("unclosed fence stays prose and its pipe table is found")
            << u"```python\nx\n| a | b |\n|---|---|\n| 1 | 2 |"_s << u"text[```python\nx]\ntable:-:a,b/1,2"_s;
        // The closing backticks need not start a line. What follows them becomes prose, trimmed of
        // its leading blank.
        QTest::newRow("closing fence in the middle of a line")
            << u"```sh\nls``` tail"_s << u"code:sh[ls]\ntext[tail]"_s;
    }

    void parsesAnswers()
    {
        QFETCH(QString, text);
        QFETCH(QString, segments);
        QCOMPARE(describe(MindChatRichContent::parse(text)), segments);
    }

    void writesTableCsv_data()
    {
        QTest::addColumn<MindArtifactParse::TableSpec>("table");
        QTest::addColumn<QString>("csv");
        MindArtifactParse::TableSpec cut;
        cut.columns = {u"a"_s, u"b"_s};
        // One row is a cell too long and one a cell too short for the two columns. The export cuts
        // the 3 and fills the gap after x with an empty quoted field, unlike parsing, which keeps
        // the lengths of JSON rows.
        cut.rows = {{u"1"_s, u"2"_s, u"3"_s}, {u"x"_s}};
        QTest::newRow("rows cut and padded") << cut << u"\"a\",\"b\"\n\"1\",\"2\"\n\"x\",\"\""_s;
        MindArtifactParse::TableSpec titled = cut;
        titled.title = u"Ignored"_s;
        QTest::newRow("title not written") << titled << u"\"a\",\"b\"\n\"1\",\"2\"\n\"x\",\"\""_s;
        MindArtifactParse::TableSpec quoted;
        quoted.columns = {u"say \"hi\""_s};
        quoted.rows = {{u"a,b\nc"_s}};
        // Every field is quoted and a quote inside is doubled, so the comma and the line break in
        // the cell can stay unchanged. Lines are joined by a line feed, with none after the last.
        QTest::newRow("quotes doubled") << quoted << u"\"say \"\"hi\"\"\"\n\"a,b\nc\""_s;
    }

    void writesTableCsv()
    {
        QFETCH(MindArtifactParse::TableSpec, table);
        QFETCH(QString, csv);
        QCOMPARE(MindChatRichExport::tableCsv(table), csv);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindChatRichContent)
#include "tst_mindchatrichcontent.moc"
