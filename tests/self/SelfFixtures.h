#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include "account/UrlError.h"

// Answers and helpers the assistant client's tests share.
namespace murmela::test::self {

inline const QByteArray kBrief = R"({"generated_at":"g","mode":"m","summary":"s"})";
inline const QByteArray kPersona
    = R"({"bio":"b","roles":["r"],"goals":[],"values":["v"],"locale":"en","updated_at":"u"})";
inline const QByteArray kLife
    = R"({"enabled":true,"sync_notes":false,"sync_history":true,"cloud_sync":false,"source_count":4})";

// JSON text in one spelling, so that key order and spaces do not count; empty stays empty.
inline QByteArray canonical(const QByteArray &text)
{
    return text.isEmpty() ? text : QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact);
}

// How a test names a UrlError it expects.
inline QString urlError(UrlError::Code code)
{
    return QStringLiteral("URLError %1").arg(int(code));
}

} // namespace murmela::test::self
