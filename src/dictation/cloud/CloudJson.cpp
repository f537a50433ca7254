#include "dictation/cloud/CloudJson.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "dictation/cloud/CloudError.h"

namespace murmela::CloudJson {

QJsonValue parse(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    // Qt's reader takes only an object or an array at the top; a bare value is JSON all the same.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + text + "]");
    if (wrapped.isArray() && wrapped.array().size() == 1)
        return wrapped.array().first();
    throw JsonParseError(error.errorString());
}

CloudEngineResult resultOf(const QJsonObject &body)
{
    const QJsonValue polished = body.value(QLatin1String("polished_text"));
    const QJsonValue raw = body.value(QLatin1String("raw_text"));
    CloudEngineResult result;
    result.polishedText = polished.isString() ? polished.toString() : QString();
    result.rawText = raw.isString() ? raw.toString() : result.polishedText;
    return result;
}

} // namespace murmela::CloudJson
