#pragma once

#include <QByteArray>
#include <QJsonDocument>

#include "account/AccountHttp.h"
#include "base/JsonCodec.h"

// The wire form of the assistant's records: compact JSON, unset optional fields left out.
namespace murmela::SelfClient {

// `body` as a `T`; throws Error (domain "json") naming what failed, also for an empty body.
template <typename T> T decode(const QByteArray &body)
{
    return AccountHttp::decodeBody<T>(body);
}

template <typename T> QByteArray encode(const T &record)
{
    return QJsonDocument(json::encode(record)).toJson(QJsonDocument::Compact);
}

} // namespace murmela::SelfClient
