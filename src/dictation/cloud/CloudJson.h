#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

#include "dictation/cloud/CloudEngineResult.h"

namespace murmela::CloudJson {

// Any JSON text, a bare number, string or literal included; throws JsonParseError otherwise.
QJsonValue parse(const QByteArray &text);

// The result in a reply or "final" body: "polished_text" when a string (else empty), and
// "raw_text" when a string (else the polished text).
CloudEngineResult resultOf(const QJsonObject &body);

} // namespace murmela::CloudJson
