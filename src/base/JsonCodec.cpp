/*
 * Turns bytes into JSON objects and arrays, or into raw pieces when they may be damaged.
 * parseObject() and parseArray() share parse() and then check the outermost type; topLevelParts()
 * does not use the parser, but scans the bytes once, tracking strings and nesting.
 */
#include "base/JsonCodec.h"

namespace murmela::json {

namespace {

std::optional<QJsonDocument> parse(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError {};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // `error` is written only on failure; after a success it keeps what the caller had in it.
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    return document;
}

} // namespace

std::optional<QJsonObject> parseObject(const QByteArray &bytes, QString *error)
{
    auto document = parse(bytes, error);
    if (!document)
        return std::nullopt;
    if (!document->isObject()) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return document->object();
}

std::optional<QJsonArray> parseArray(const QByteArray &bytes, QString *error)
{
    auto document = parse(bytes, error);
    if (!document)
        return std::nullopt;
    if (!document->isArray()) {
        if (error)
            *error = QStringLiteral("not a JSON array");
        return std::nullopt;
    }
    return document->array();
}

QList<QByteArray> topLevelParts(const QByteArray &bytes)
{
    QList<QByteArray> parts;
    qsizetype i = 0;
    while (i < bytes.size() && QChar::isSpace(uchar(bytes[i])))
        ++i;
    if (i == bytes.size() || (bytes[i] != '{' && bytes[i] != '['))
        return parts;
    const char close = bytes[i] == '{' ? '}' : ']';
    qsizetype start = ++i;
    // Counts the brackets open inside the outermost one. In {"a":[1,2],"b":3} the comma between 1
    // and 2 is at depth 1 and does not split, so the parts are "a":[1,2] and "b":3.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if (c == close || (c == ',' && depth == 0)) {
            // The part may be empty: {} gives one empty part, not an empty list.
            parts.append(bytes.mid(start, i - start));
            if (c == close)
                return parts;
            start = i + 1;
        }
    }
    // The text ended before the outermost bracket closed; what is left becomes the last part,
    // perhaps cut off inside a value.
    parts.append(bytes.mid(start));
    return parts;
}

} // namespace murmela::json
