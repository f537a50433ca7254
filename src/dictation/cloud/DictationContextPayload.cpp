/*
 * Turns one dictation's context into compact JSON text by way of toJson().
 */
#include "dictation/cloud/DictationContextPayload.h"

#include <QJsonDocument>

namespace murmela {

QByteArray DictationContextPayload::toJsonText() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

} // namespace murmela
