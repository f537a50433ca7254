/*
 * Turns an artifact's decoded body, or the pipe table in its text, into the plain records that get
 * drawn. For text, markdownTable() collects runs of pipe lines and tableOfLines() judges each run,
 * with cells() and isSeparator() splitting and classifying the lines. table() and chart() return
 * nothing when there is nothing to draw, while slides() returns an empty deck.
 */
#include "mind/chat/MindArtifactParse.h"

#include <algorithm>

#include <QStringTokenizer>

namespace murmela::MindArtifactParse {

namespace {

// Strips tabs and Unicode space separators only. When all of the text is blank, the two ends meet
// and the view is empty.
QStringView stripBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
}

// Drops the outer pipes before splitting: "|a| b |" becomes "a| b " and then the cells "a" and
// "b". A lone "|" gives one empty cell, so the result is never an empty list.
QStringList cells(const QString &line)
{
    const QString inner = line.size() >= 2 ? line.mid(1, line.size() - 2) : QString();
    QStringList result = inner.split(u'|');
    for (QString &cell : result)
        cell = stripBlanks(cell).toString();
    return result;
}

// The cell matches ^:?-+:?$: dashes, with an optional colon at either end.
bool isDashes(QStringView cell)
{
    // Each end loses one colon at most: ":-:" leaves "-" and matches, while ":" leaves nothing and
    // does not.
    if (cell.startsWith(u':'))
        cell = cell.mid(1);
    if (cell.endsWith(u':'))
        cell = cell.chopped(1);
    return !cell.isEmpty() && std::all_of(cell.begin(), cell.end(), [](QChar c) { return c == u'-'; });
}

bool isSeparator(const QStringList &row)
{
    return std::all_of(row.begin(), row.end(), [](const QString &cell) { return isDashes(cell); });
}

// The lines "|A|B|", "|--|--|", "|1|2|" and "|3|" give the columns A and B and the single row 1,
// 2; the last line has one cell where two are needed.
std::optional<TableSpec> tableOfLines(const QStringList &lines)
{
    if (lines.size() < 2)
        return std::nullopt;
    TableSpec table;
    table.columns = cells(lines.first());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList row = cells(lines.at(i));
        if (isSeparator(row))
            continue;
        const bool filled = std::any_of(row.begin(), row.end(), [](const QString &cell) { return !cell.isEmpty(); });
        if (row.size() == table.columns.size() && filled)
            table.rows.append(row);
    }
    if (table.rows.isEmpty())
        return std::nullopt;
    return table;
}

} // namespace

std::optional<TableSpec> markdownTable(const QString &text)
{
    // One table is one run of lines that begin with "|": a line that does not ends it, so the
    // tables of a long report are not merged into one. The lines are looked at in place, so
    // that a long report's prose costs no copies.
    QStringList lines;
    for (const QStringView raw : QStringTokenizer(text, u'\n')) {
        const QStringView line = stripBlanks(raw);
        // A line that begins with a pipe but does not end with one is left out, yet the run goes
        // on after it.
        if (line.startsWith(u'|')) {
            if (line.endsWith(u'|'))
                lines.append(line.toString());
            continue;
        }
        if (lines.isEmpty())
            continue;
        if (auto table = tableOfLines(lines))
            return table;
        // A run that made no table is forgotten, or its lines would become the header and rows of
        // the next one.
        lines.clear();
    }
    // The text may end inside a run, which no other line has closed.
    return tableOfLines(lines);
}

std::optional<TableSpec> table(
    const std::optional<MindClient::ArtifactBodyJSON> &body, const std::optional<QString> &bodyText)
{
    // hasTable() has to come first, as the columns and rows are dereferenced without a further
    // check.
    if (body && body->hasTable())
        return TableSpec {body->title, *body->columns, *body->rows};
    if (!bodyText)
        return std::nullopt;
    return markdownTable(*bodyText);
}

std::optional<ChartSpec> chart(const std::optional<MindClient::ArtifactBodyJSON> &body)
{
    if (!body || !body->points)
        return std::nullopt;
    ChartSpec spec;
    spec.kind = body->kind ? body->kind->toLower() : QStringLiteral("bar");
    for (const MindClient::ChartPointJSON &point : *body->points) {
        // isShown() guards the two dereferences below it; a point that fails it is skipped and the
        // others keep their order.
        if (point.isShown())
            spec.points.append({*point.labelResolved(), *point.valueResolved()});
    }
    if (spec.points.isEmpty())
        return std::nullopt;
    spec.title = body->title;
    spec.caption = body->caption;
    return spec;
}

SlideDeck slides(const std::optional<MindClient::ArtifactBodyJSON> &body)
{
    if (!body)
        return {};
    SlideDeck deck {body->title, {}};
    for (const MindClient::SlideJSON &slide : body->slides.value_or(QList<MindClient::SlideJSON>())) {
        if (slide.isShown())
            deck.slides.append({*slide.title, slide.bullets.value_or(QStringList()), slide.narration, slide.layout,
                slide.role, slide.quote});
    }
    return deck;
}

} // namespace murmela::MindArtifactParse
