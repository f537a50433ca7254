/*
 * Turns JSON text into a value for decodeRecord and words the errors thrown when that fails. The
 * templates in the header find the failing key path, and the code here builds the message from it.
 */
#include "mind/records/MindCoding.h"

namespace murmela::MindClient {

// The base class gets the kind's position as its code, so reordering Kind changes the codes:
// MissingKey is 1.
DecodingError::DecodingError(Kind kind, QString path, QString message)
    : Error(QStringLiteral("json"), int(kind), std::move(message))
    , m_kind(kind)
    , m_path(std::move(path))
{
}

namespace detail {

DecodingError decodingError(DecodingError::Kind kind, const QString &path)
{
    // An empty path means the top value, giving "the value has the wrong type" instead of naming
    // an empty key.
    const QString where = path.isEmpty() ? QStringLiteral("the value") : QStringLiteral("key \"%1\"").arg(path);
    QString message;
    switch (kind) {
    case DecodingError::Kind::MalformedJSON:
        message = QStringLiteral("malformed JSON text");
        break;
    case DecodingError::Kind::MissingKey:
        message = QStringLiteral("missing key \"%1\"").arg(path);
        break;
    case DecodingError::Kind::NullValue:
        message = where + QStringLiteral(" is null where a value is required");
        break;
    case DecodingError::Kind::WrongType:
        message = where + QStringLiteral(" has the wrong type");
        break;
    }
    return DecodingError(kind, path, message);
}

QJsonValue parsedText(const QByteArray &text)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // Checked first, because a failed parse leaves a null document that would otherwise be
    // reported as NullValue.
    if (parseError.error != QJsonParseError::NoError) {
        throw DecodingError(DecodingError::Kind::MalformedJSON, QString(),
            QStringLiteral("malformed JSON text: %1 at offset %2")
                .arg(parseError.errorString())
                .arg(parseError.offset));
    }
    if (document.isObject())
        return document.object();
    // A top-level array passes here, but decodeRecord then rejects it as WrongType.
    if (document.isArray())
        return document.array();
    return QJsonValue(QJsonValue::Null);
}

} // namespace detail

} // namespace murmela::MindClient
