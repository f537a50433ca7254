#pragma once

#include <optional>

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela::MindClient {

// A free-form JSON value, as the service passes details its records do not declare. Reading
// never fails; every number is held as a double, so an integer beyond 2^53 comes back rounded.
// There is no equality: compare toJson() where a test must.
class JSONValue
{
public:
    enum class Kind { String, Number, Bool, Object, Array, Null };

    JSONValue() = default;
    JSONValue(QString text);
    JSONValue(double number);
    JSONValue(bool flag);
    JSONValue(const QMap<QString, JSONValue> &members);
    JSONValue(const QList<JSONValue> &elements);

    static JSONValue fromJson(const QJsonValue &value);
    QJsonValue toJson() const { return m_value; }

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }
    std::optional<QString> string() const;
    std::optional<double> number() const;
    std::optional<bool> boolean() const;
    std::optional<QMap<QString, JSONValue>> object() const;
    std::optional<QList<JSONValue>> array() const;

private:
    QJsonValue m_value {QJsonValue::Null};
};

} // namespace murmela::MindClient

namespace murmela::json {

template <> struct Codec<MindClient::JSONValue>
{
    static std::optional<MindClient::JSONValue> decode(const QJsonValue &v, DateCoding)
    {
        return MindClient::JSONValue::fromJson(v);
    }
    static QJsonValue encode(const MindClient::JSONValue &v, DateCoding) { return v.toJson(); }
};

} // namespace murmela::json
