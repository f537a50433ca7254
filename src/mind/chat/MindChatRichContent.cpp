/*
 * Splits the text of an answer into an ordered list of segments such as prose, tables, charts,
 * diagrams and code. parse() cuts the text at closed triple-backtick fences, hands what lies
 * between them to pushProse(), which lifts out pipe tables, and hands each fence to
 * blockSegment(), which chooses a reader by the fence's tag. A reader returns nothing when a field
 * it requires is missing or has the wrong type, and the fence then becomes a code segment, so its
 * body is kept. Calls share no state but the compiled fence pattern.
 */
#include "mind/chat/MindChatRichContent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

namespace murmela::MindChatRichContent {

namespace {

using namespace MindArtifactParse;

MindChatRichSegment textSegment(const QString &text)
{
    MindChatRichSegment segment;
    segment.text = text;
    segment.source = text;
    return segment;
}

bool isSpaceButBreak(QChar c)
{
    // The excluded characters are those that break a line. Callers split at line feeds only, so
    // the others can still occur inside a line and must survive the stripping.
    return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029) && c != QChar(0x0B)
        && c != QChar(0x0C) && c != QChar(0x85);
}

QString stripSpacesKeepingBreaks(const QString &line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    // On a line of nothing but spaces this loop runs up to the end, the second one does not start,
    // and the result is empty.
    while (start < end && isSpaceButBreak(line.at(start)))
        ++start;
    while (end > start && isSpaceButBreak(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

// Collects ordinary lines in a buffer until a run of table lines begins, then writes out the
// buffer and the run in that order. "Intro", three table lines and "End" give text, table, text,
// provided markdownTable() accepts the three lines.
void pushProse(QList<MindChatRichSegment> &segments, const QString &run)
{
    QStringList buffer;
    // Blank lines around a table leave no segment of their own, because a buffer that trims to
    // nothing is dropped.
    auto flush = [&] {
        const QString joined = buffer.join(u'\n').trimmed();
        if (!joined.isEmpty())
            segments.append(textSegment(joined));
        buffer.clear();
    };
    // A line holding a single "|" passes as well, since that one character both starts and ends
    // it.
    auto isTableLine = [](const QString &stripped) { return stripped.startsWith(u'|') && stripped.endsWith(u'|'); };
    const QStringList lines = run.split(u'\n');
    // The loop header does not advance the index. The prose branch steps by one, and the inner
    // loop runs at least once because its first line has just passed the test.
    for (qsizetype i = 0; i < lines.size();) {
        QString stripped = stripSpacesKeepingBreaks(lines.at(i));
        if (!isTableLine(stripped)) {
            buffer.append(lines.at(i));
            ++i;
            continue;
        }
        QStringList block;
        while (i < lines.size() && isTableLine(stripped)) {
            block.append(stripped);
            ++i;
            // At the end of the run's lines the old value stays, but the loop condition checks the
            // index first and stops.
            if (i < lines.size())
                stripped = stripSpacesKeepingBreaks(lines.at(i));
        }
        // The prose before the table has to be written first, or the segments would change places.
        flush();
        const QString joined = block.join(u'\n');
        if (auto table = markdownTable(joined)) {
            MindChatRichSegment segment;
            segment.kind = MindChatRichSegment::Kind::Table;
            segment.table = std::move(table);
            segment.source = joined;
            segments.append(segment);
        } else {
            // A block that markdownTable() refuses stays text, as a segment apart from the prose
            // around it.
            segments.append(textSegment(joined));
        }
    }
    flush();
}

// The default description of a decoded value, as table cells and bullets show it.
QString describe(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 reads "0.3" and
        // 3.0 reads "3". From 1e15 on the exponent form appears, as "1e+15".
        return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        // The compact form keeps a nested value on one line within its cell or bullet.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

// A value of another type counts as missing, so a numeric title gives no title.
std::optional<QString> stringAt(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The first of `keys` that holds a string.
std::optional<QString> firstString(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    for (QLatin1StringView key : keys) {
        // An empty string counts as found and ends the search: an empty "label" hides a filled
        // "name".
        if (auto text = stringAt(object, key))
            return text;
    }
    return std::nullopt;
}

std::optional<QStringList> stringArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue &element : value.toArray()) {
        // One element that is not a string refuses the whole array. An empty array is accepted and
        // gives an empty list, which callers have to tell apart from nothing.
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

// The value of the first of `keys` present at all, even when it is null.
std::optional<QJsonValue> firstPresent(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    for (QLatin1StringView key : keys) {
        if (object.contains(key))
            return object.value(key);
    }
    return std::nullopt;
}

std::optional<TableSpec> tableFromDict(const QJsonObject &object)
{
    std::optional<QStringList> columns = stringArray(object.value(QLatin1StringView("columns")));
    // "headers" is tried when "columns" is missing or holds something other than strings. An empty
    // "columns" array is not replaced and ends in no table.
    if (!columns)
        columns = stringArray(object.value(QLatin1StringView("headers")));
    if (!columns || columns->isEmpty())
        return std::nullopt;
    const QJsonValue rows = object.value(QLatin1StringView("rows"));
    if (!rows.isArray() || rows.toArray().isEmpty())
        return std::nullopt;
    TableSpec table;
    table.columns = *columns;
    for (const QJsonValue &row : rows.toArray()) {
        // A single row that is not an array refuses the table. The number of cells is not compared
        // with the number of columns, so rows may be shorter or longer than the header.
        if (!row.isArray())
            return std::nullopt;
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(describe(cell));
        table.rows.append(cells);
    }
    table.title = stringAt(object, QLatin1StringView("title"));
    return table;
}

std::optional<ChartSpec> chartFromDict(const QJsonObject &object)
{
    const QJsonValue points = object.value(QLatin1StringView("points"));
    if (!points.isArray() || points.toArray().isEmpty())
        return std::nullopt;
    // This pass over all points runs before anything is built: one point that is not an object
    // refuses the chart, while an object lacking a label or value is merely skipped below.
    for (const QJsonValue &point : points.toArray()) {
        if (!point.isObject())
            return std::nullopt;
    }
    ChartSpec chart;
    // A missing kind means "bar". The name is lowered but not compared with a list of known kinds.
    chart.kind = stringAt(object, QLatin1StringView("kind")).value_or(QStringLiteral("bar")).toLower();
    for (const QJsonValue &element : points.toArray()) {
        const QJsonObject point = element.toObject();
        const QString label
            = firstString(point, {QLatin1StringView("label"), QLatin1StringView("name")}).value_or(QString());
        std::optional<double> value;
        // "value" goes before "y", and only JSON numbers count: with "value" as the string "7" and
        // "y" as 7, the point takes its number from "y".
        for (QLatin1StringView key : {QLatin1StringView("value"), QLatin1StringView("y")}) {
            if (point.value(key).isDouble()) {
                value = point.value(key).toDouble();
                break;
            }
        }
        // The test is for presence, so a value of 0 is kept. Points A with 3, B without a value
        // and C with 0 leave A and C.
        if (value && !label.isEmpty())
            chart.points.append({label, *value});
    }
    if (chart.points.isEmpty())
        return std::nullopt;
    chart.title = stringAt(object, QLatin1StringView("title"));
    chart.caption = stringAt(object, QLatin1StringView("caption"));
    return chart;
}

std::optional<KpiSpec> kpiFromJSON(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const auto list
        = firstPresent(object, {QLatin1StringView("items"), QLatin1StringView("metrics"), QLatin1StringView("kpis")});
    // The first key present decides, so "items" set to null ends here even if "metrics" holds a
    // list.
    if (!list || !list->isArray())
        return std::nullopt;
    KpiSpec spec;
    for (const QJsonValue &element : list->toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        KpiItem kpi;
        kpi.label
            = firstString(item, {QLatin1StringView("label"), QLatin1StringView("name")}).value_or(QString()).trimmed();
        // "amount" is read when "value" is neither string nor number, and must itself be a string.
        // An empty string in "value" does not fall back to it; the item is dropped below.
        const QJsonValue value = item.value(QLatin1StringView("value"));
        if (value.isString())
            kpi.value = value.toString();
        else if (value.isDouble())
            kpi.value = describe(value);
        else
            kpi.value = stringAt(item, QLatin1StringView("amount")).value_or(QString());
        kpi.value = kpi.value.trimmed();
        if (kpi.label.isEmpty() || kpi.value.isEmpty())
            continue;
        if (auto delta = firstString(item, {QLatin1StringView("delta"), QLatin1StringView("change")}))
            kpi.delta = delta->trimmed();
        if (auto trend = firstString(item, {QLatin1StringView("trend"), QLatin1StringView("direction")})) {
            // Case is ignored, but any word other than these three leaves the trend unset while
            // the item itself stays.
            const QString lower = trend->toLower();
            if (lower == u"up" || lower == u"down" || lower == u"flat")
                kpi.trend = lower;
        }
        spec.items.append(kpi);
    }
    if (spec.items.isEmpty())
        return std::nullopt;
    spec.title = stringAt(object, QLatin1StringView("title"));
    return spec;
}

// Folds missing and blank text into one case, so that having a value means there is something to
// show.
std::optional<QString> nonEmptyTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<CompareSpec> compareFromJSON(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const auto list
        = firstPresent(object, {QLatin1StringView("items"), QLatin1StringView("options"), QLatin1StringView("sides")});
    // At least two entries are needed for a comparison. This count still includes entries that the
    // loop may skip, so it is repeated on the finished items.
    if (!list || !list->isArray() || list->toArray().size() < 2)
        return std::nullopt;
    CompareSpec spec;
    for (const QJsonValue &element : list->toArray()) {
        if (!element.isObject())
            continue;
        const QJsonObject item = element.toObject();
        CompareItem compare;
        compare.name
            = firstString(item, {QLatin1StringView("name"), QLatin1StringView("title"), QLatin1StringView("label")})
                  .value_or(QString())
                  .trimmed();
        // An entry without a name is skipped instead of refusing the whole comparison.
        if (compare.name.isEmpty())
            continue;
        compare.subtitle
            = nonEmptyTrimmed(firstString(item, {QLatin1StringView("subtitle"), QLatin1StringView("summary")}));
        compare.highlight
            = nonEmptyTrimmed(firstString(item, {QLatin1StringView("highlight"), QLatin1StringView("value")}));
        QJsonArray bullets;
        // The first of these keys that holds an array is used, even an empty one; an empty
        // "bullets" therefore hides a filled "points".
        if (item.value(QLatin1StringView("bullets")).isArray())
            bullets = item.value(QLatin1StringView("bullets")).toArray();
        else if (item.value(QLatin1StringView("points")).isArray())
            bullets = item.value(QLatin1StringView("points")).toArray();
        else if (item.value(QLatin1StringView("features")).isArray())
            bullets = item.value(QLatin1StringView("features")).toArray();
        for (const QJsonValue &bullet : bullets) {
            // Bullets need not be strings: the number 5 becomes "5" and a nested object its
            // compact JSON.
            const QString text = describe(bullet).trimmed();
            if (!text.isEmpty())
                compare.bullets.append(text);
        }
        spec.items.append(compare);
    }
    if (spec.items.size() < 2)
        return std::nullopt;
    spec.title = stringAt(object, QLatin1StringView("title"));
    return spec;
}

// Standard JSON of a fence body; nothing when it does not decode.
std::optional<QJsonValue> decode(const QString &body)
{
    // Wrapped so that a bare value decodes too, and nothing may follow the value.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + body.toUtf8() + "]", &error);
    // An empty body turns into an empty array and "1, 2" into an array of two; the size check
    // refuses both.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

// Chooses the segment for one fence. Each branch returns only when its reader succeeded; every
// other path runs on to the code segment at the end, be it an unknown tag, broken JSON or missing
// fields.
MindChatRichSegment blockSegment(const QString &tag, const QString &rawBody)
{
    const QString language = tag.toLower();
    const QString body = rawBody.trimmed();
    MindChatRichSegment segment;
    segment.source = body;
    segment.language = language;
    // Only tags whose readers take JSON are decoded, so a fence of source code or a diagram is not
    // run through the parser.
    const std::optional<QJsonValue> json = (language == u"table" || language == u"kpi" || language == u"compare"
                                               || language == u"chart" || language == u"json")
        ? decode(body)
        : std::nullopt;
    const QJsonObject object = json && json->isObject() ? json->toObject() : QJsonObject();
    // Kept apart from the object because that one is empty both for an empty JSON object and for
    // no object at all.
    const bool isObject = json && json->isObject();
    if (language == u"table" && isObject) {
        // The assignment stores the result in the segment and tests in the same step whether there
        // is one.
        if ((segment.table = tableFromDict(object))) {
            segment.kind = MindChatRichSegment::Kind::Table;
            return segment;
        }
    } else if (language == u"mermaid" && !body.isEmpty()) {
        segment.kind = MindChatRichSegment::Kind::Mermaid;
        segment.text = body;
        return segment;
    } else if (language == u"kpi" && json) {
        if ((segment.kpi = kpiFromJSON(*json))) {
            segment.kind = MindChatRichSegment::Kind::Kpi;
            return segment;
        }
    } else if (language == u"compare" && json) {
        if ((segment.compare = compareFromJSON(*json))) {
            segment.kind = MindChatRichSegment::Kind::Compare;
            return segment;
        }
    } else if ((language == u"chart" || language == u"json") && isObject) {
        // The chart reader goes first, so an object with usable points becomes a chart even if it
        // also has columns and rows.
        if ((segment.chart = chartFromDict(object))) {
            segment.kind = MindChatRichSegment::Kind::Chart;
            return segment;
        }
        if ((segment.table = tableFromDict(object))) {
            segment.kind = MindChatRichSegment::Kind::Table;
            return segment;
        }
    }
    // A fresh segment is built so that nothing from the attempts above carries over. A fence
    // without a tag gets the language "text".
    MindChatRichSegment code;
    code.kind = MindChatRichSegment::Kind::Code;
    code.language = language.isEmpty() ? QStringLiteral("text") : language;
    code.text = body;
    code.source = body;
    return code;
}

} // namespace

QList<MindChatRichSegment> parse(const QString &text)
{
    if (text.isEmpty())
        return {};
    // The body match is lazy, so a fence ends at the next three backticks. Without closing
    // backticks there is no match and the text stays prose. The tag may be empty but must be
    // followed directly by a line feed.
    static const QRegularExpression fence(QStringLiteral("```([a-zA-Z0-9_-]*)\\n([\\s\\S]*?)```"));
    QList<MindChatRichSegment> segments;
    qsizetype cursor = 0;
    QRegularExpressionMatchIterator matches = fence.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // The cursor stands at the end of the previous fence. For "Hi", a line feed and a kpi
        // fence with the body "{}", the fence starts at 3, "Hi" becomes text, and the empty
        // object, having no items, becomes code.
        if (match.capturedStart() > cursor)
            pushProse(segments, text.mid(cursor, match.capturedStart() - cursor));
        segments.append(blockSegment(match.captured(1), match.captured(2)));
        cursor = match.capturedEnd();
    }
    if (cursor < text.size())
        pushProse(segments, text.mid(cursor));
    // Text of only whitespace produces no segment above. It is returned untrimmed as one, so text
    // that is not empty gives at least one segment.
    if (segments.isEmpty())
        segments.append(textSegment(text));
    return segments;
}

} // namespace murmela::MindChatRichContent
