/*
 * Feeds artifact bodies and markdown text to the readers in MindArtifactParse and compares what
 * comes out as one line of text. Each data row names a reader, its input and the expected line;
 * readsBodies calls that reader and prints the result with the describeSpec overload for its type.
 * A new case therefore needs only a new row, but a change to the printed format touches the
 * expectations of all rows that use it.
 */
#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include "mind/chat/MindArtifactParse.h"
#include "support/TestMain.h"

using namespace murmela;
using namespace Qt::StringLiterals;

namespace {

// The quotes keep an empty text apart from a missing one: '' against a bare hyphen.
QString optText(const std::optional<QString> &text)
{
    return text ? u"'"_s + *text + u"'"_s : u"-"_s;
}

// A table as one line: title, then the columns, then each row, cells joined by ",".
QString describeSpec(const std::optional<MindArtifactParse::TableSpec> &table)
{
    if (!table)
        return u"none"_s;
    // A row without cells still adds an empty part, so it shows as a trailing " / " in the line.
    QStringList parts {optText(table->title), table->columns.join(u',')};
    for (const QStringList &row : table->rows)
        parts.append(row.join(u','));
    return parts.join(u" / "_s);
}

// Prints title, kind, points and caption, for example "- bar [a=1] -" for a chart with neither
// title nor caption.
QString describeSpec(const std::optional<MindArtifactParse::ChartSpec> &chart)
{
    if (!chart)
        return u"none"_s;
    QStringList points;
    for (const MindArtifactParse::ChartPoint &point : chart->points)
        points.append(point.label + u"="_s + QString::number(point.value));
    return optText(chart->title) + u" "_s + chart->kind + u" ["_s + points.join(u',') + u"] "_s
        + optText(chart->caption);
}

// A deck is not optional, so a missing body prints as the empty deck "- []" and not as "none".
QString describeSpec(const MindArtifactParse::SlideDeck &deck)
{
    QStringList slides;
    for (const MindArtifactParse::Slide &slide : deck.slides)
        slides.append(slide.title + u"("_s + slide.bullets.join(u';') + u")"_s + optText(slide.layout));
    return optText(deck.title) + u" ["_s + slides.join(u',') + u"]"_s;
}

// An empty string stands for an artifact without a body, which differs from a body whose keys are
// missing.
std::optional<MindClient::ArtifactBodyJSON> body(const char *json)
{
    if (!*json)
        return std::nullopt;
    // The parameter does not hide the json namespace here, because a name before :: is looked up
    // among namespaces and types only.
    return json::decode<MindClient::ArtifactBodyJSON>(QJsonDocument::fromJson(json).object());
}

} // namespace

class TestMindArtifactParse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every reader of an artifact body, one case a row: what it reads and what it makes of it.
    void readsBodies_data()
    {
        // The "json" column feeds the table, chart and slides readers, the "text" column the md
        // and table readers.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        auto md = [](const char *name, const QString &text, const QString &expected) {
            QTest::newRow(name) << u"md"_s << QByteArray() << text << expected;
        };
        // "| 3 |" has one cell for two columns and is left out, while the row before it stays.
        md("short row dropped", u"| a | b |\n| --- | :-: |\n| 1 | 2 |\n| 3 |"_s, u"- / a,b / 1,2"_s);
        md("second table stays apart", u"|a|b|\n|-|-|\n|1|2|\n\ntext\n|c|d|\n|--|--|\n|3|4|"_s, u"- / a,b / 1,2"_s);
        // The first run has a header and a separator but no row, so reading goes on after the
        // blank line. The second run shows that a separator line is not required.
        md("a run without rows is passed over", u"|x|\n|-|\n\n|c|d|\n|3|4|"_s, u"- / c,d / 3,4"_s);
        // Without a blank line the one-cell lines belong to the same run, and each is too short
        // for two columns.
        md("narrower table dropped", u"|a|b|\n|-|-|\n|1|2|\n|c|\n|-|\n|3|"_s, u"- / a,b / 1,2"_s);
        // A row goes only when all its cells are blank; "|x||" has two cells, one of them empty,
        // and prints as "x,".
        md("blank row dropped, half row kept", u"|a|b|\n|-|-|\n|  |  |\n|x||"_s, u"- / a,b / x,"_s);
        // "-x-" holds more than hyphens, so it is data.
        md("lone hyphen is a separator", u"|a|\n|-|\n|-x-|"_s, u"- / a / -x-"_s);
        md("indented lines read", u"   |a|\n\t|1|"_s, u"- / a / 1"_s);
        // "|1" lacks its closing pipe and is skipped without ending the run, so "|2|" is still
        // read.
        md("open line ignored", u"|a|\n|1\n|2|"_s, u"- / a / 2"_s);
        md("header and separator only", u"|a|b|\n|---|---|"_s, u"none"_s);
        md("single pipe line", u"|a|b|"_s, u"none"_s);
        // The backslash has no special meaning: the cells are "x\" and "y".
        md("escaped pipe still splits", u"|a|b|\n|x\\|y|"_s, u"- / a,b / x\\,y"_s);
        md("no-break spaces trimmed", u"|\u00a0a\u2003|\n|\u00a01|"_s, u"- / a / 1"_s);
        md("lone pipe is an empty row", u"|a|\n|\n|b|"_s, u"- / a / b"_s);

        auto table = [](const char *name, const char *json, const QString &text, const QString &expected) {
            QTest::newRow(name) << u"table"_s << QByteArray(json) << text << expected;
        };
        // Rows from a body are taken as they are, with the extra cell and the empty row, unlike
        // the rows of a markdown table.
        table("body columns and rows", R"({"title":"T","columns":["a"],"rows":[["1","extra"],[]]})", QString(),
            u"'T' / a / 1,extra / "_s);
        // The fallback replaces the whole table: the title "T" is lost along with the columns.
        table("empty rows falls back to text", R"({"title":"T","columns":["a"],"rows":[]})", u"|c|\n|-|\n|9|"_s,
            u"- / c / 9"_s);
        table("no body reads the text", "", u"|c|\n|9|"_s, u"- / c / 9"_s);
        table("no body, no text", "", QString(), u"none"_s);

        auto chart = [](const char *name, const char *json, const QString &expected) {
            QTest::newRow(name) << u"chart"_s << QByteArray(json) << QString() << expected;
        };
        chart("kind defaults to bar", R"({"points":[{"label":"a","value":1}]})", u"- bar [a=1] -"_s);
        chart("kind lowered", R"({"kind":"PIE","title":"","points":[{"label":"a","value":1}],"caption":"c"})",
            u"'' pie [a=1] 'c'"_s);
        chart("name and y", R"({"points":[{"name":"n","y":2.5}]})", u"- bar [n=2.5] -"_s);
        // An empty label is still a label; name is used only when the label key is missing.
        chart("empty label beats name", R"({"points":[{"label":"","name":"n","value":3}]})", u"- bar [=3] -"_s);
        // A point needs a label or name and also a value or y. The first has no number and the
        // second no label, so only b=5 remains.
        chart(
            "label only dropped", R"({"points":[{"label":"a"},{"value":4},{"label":"b","y":5}]})", u"- bar [b=5] -"_s);
        chart("all points dropped", R"({"points":[{"label":"a"}]})", u"none"_s);
        chart("no points", R"({"kind":"bar"})", u"none"_s);
        chart("no body", "", u"none"_s);

        auto deck = [](const char *name, const char *json, const QString &expected) {
            QTest::newRow(name) << u"slides"_s << QByteArray(json) << QString() << expected;
        };
        deck("untitled slides skipped", R"({"title":"D","slides":[{"title":"A"},{"title":""},{"bullets":["x"]}]})",
            u"'D' [A()-]"_s);
        // A single blank is not an empty title, and it is not trimmed.
        deck("blank title kept", R"({"slides":[{"title":" ","bullets":["x","y"],"layout":"checklist"}]})",
            u"- [ (x;y)'checklist']"_s);
        deck("no slides key", R"({"title":"D"})", u"'D' []"_s);
        deck("no body", "", u"- []"_s);
    }
    void readsBodies()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // constData of an empty QByteArray points to a terminating zero and is not null, so body
        // can look at its first character.
        const auto parsed = body(json.constData());
        QString got;
        // A null text reaches the table reader as no text at all.
        if (reader == u"md")
            got = describeSpec(MindArtifactParse::markdownTable(text));
        else if (reader == u"table")
            got = describeSpec(MindArtifactParse::table(parsed, text.isNull() ? std::nullopt : std::optional(text)));
        else if (reader == u"chart")
            got = describeSpec(MindArtifactParse::chart(parsed));
        else
            got = describeSpec(MindArtifactParse::slides(parsed));
        QCOMPARE(got, expected);
    }
};

MURMELA_TEST_GUILESS_MAIN(TestMindArtifactParse)
#include "tst_mindartifactparse.moc"
