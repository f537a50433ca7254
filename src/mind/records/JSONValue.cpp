/*
 * Wraps a QJsonValue so that free-form details can be built, inspected and written back. Outside
 * JSON enters through fromJson(), which normalises the whole tree, while the constructors assemble
 * values from parts already wrapped. The accessors test the stored type first and convert nothing,
 * and the container accessors pass their children through fromJson() again to wrap them.
 */
#include "mind/records/JSONValue.h"

#include <QJsonArray>
#include <QJsonObject>

namespace murmela::MindClient {

namespace {

// Numbers as doubles all the way down: the parser keeps whole numbers as 64-bit integers.
QJsonValue normalised(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        // Going through double rounds large integers: 9007199254740993 comes out as
        // 9007199254740992.
        return QJsonValue(value.toDouble());
    case QJsonValue::Object: {
        QJsonObject object = value.toObject();
        // Assigning through the iterator replaces a member's value in this local copy; the keys
        // stay, so the iteration remains valid.
        for (auto it = object.begin(); it != object.end(); ++it)
            *it = normalised(it.value());
        return object;
    }
    case QJsonValue::Array: {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = normalised(*it);
        return array;
    }
    case QJsonValue::Bool:
    case QJsonValue::String:
        return value;
    case QJsonValue::Null:
    // Undefined joins Null here, so toJson() never hands out Undefined, which an object would
    // treat as a removal on insert.
    case QJsonValue::Undefined:
        break;
    }
    return QJsonValue(QJsonValue::Null);
}

} // namespace

JSONValue::JSONValue(QString text)
    : m_value(std::move(text))
{
}

JSONValue::JSONValue(double number)
    : m_value(number)
{
}

JSONValue::JSONValue(bool flag)
    : m_value(flag)
{
}

// Members are already JSONValues, so their inner values go in without another normalising pass. An
// empty map gives `{}`, not null.
JSONValue::JSONValue(const QMap<QString, JSONValue> &members)
{
    QJsonObject object;
    for (auto it = members.begin(); it != members.end(); ++it)
        object.insert(it.key(), it.value().m_value);
    m_value = object;
}

JSONValue::JSONValue(const QList<JSONValue> &elements)
{
    QJsonArray array;
    for (const JSONValue &element : elements)
        array.append(element.m_value);
    m_value = array;
}

JSONValue JSONValue::fromJson(const QJsonValue &value)
{
    JSONValue result;
    result.m_value = normalised(value);
    return result;
}

// Number covers whole and fractional values alike, since QJsonValue reports both as Double.
JSONValue::Kind JSONValue::kind() const
{
    switch (m_value.type()) {
    case QJsonValue::String:
        return Kind::String;
    case QJsonValue::Double:
        return Kind::Number;
    case QJsonValue::Bool:
        return Kind::Bool;
    case QJsonValue::Object:
        return Kind::Object;
    case QJsonValue::Array:
        return Kind::Array;
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return Kind::Null;
}

std::optional<QString> JSONValue::string() const
{
    return m_value.isString() ? std::optional(m_value.toString()) : std::nullopt;
}

// A string "5" gives nullopt, not 5.
std::optional<double> JSONValue::number() const
{
    return m_value.isDouble() ? std::optional(m_value.toDouble()) : std::nullopt;
}

std::optional<bool> JSONValue::boolean() const
{
    return m_value.isBool() ? std::optional(m_value.toBool()) : std::nullopt;
}

// Builds a fresh map on each call and walks the nested values again, so keep the result when
// reading several members. An empty object gives an empty map; nullopt means another kind.
std::optional<QMap<QString, JSONValue>> JSONValue::object() const
{
    if (!m_value.isObject())
        return std::nullopt;
    QMap<QString, JSONValue> members;
    const QJsonObject object = m_value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        members.insert(it.key(), fromJson(it.value()));
    return members;
}

std::optional<QList<JSONValue>> JSONValue::array() const
{
    if (!m_value.isArray())
        return std::nullopt;
    QList<JSONValue> elements;
    // Keeps the order of the JSON array, nulls included as Null elements.
    for (const QJsonValue &element : m_value.toArray())
        elements.append(fromJson(element));
    return elements;
}

} // namespace murmela::MindClient
