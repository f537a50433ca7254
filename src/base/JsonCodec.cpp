#include "base/JsonCodec.h"

namespace murmela::json {

namespace {

std::optional<QJsonDocument> parse(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError {};
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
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

} // namespace murmela::json
