/*
 * Converts shared-state scalars between Qt's JSON values and a typed variant, and builds the
 * change that activates a persona. The typed getters never convert: a number 1 gives nothing from
 * boolean().
 */
#include "self/records/SelfStateRecords.h"

#include "base/Dates.h"

namespace murmela {

JSONValue JSONValue::fromJson(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble();
    throw Error(QStringLiteral("json"), 0, QStringLiteral("unsupported json value"));
}

QJsonValue JSONValue::toJson() const
{
    // A default JSONValue holds the variant's first type, so it is written as an empty string, not
    // as null.
    return std::visit([](const auto &value) { return QJsonValue(value); }, m_value);
}

std::optional<QString> JSONValue::string() const
{
    if (const auto *text = std::get_if<QString>(&m_value))
        return *text;
    return std::nullopt;
}

std::optional<bool> JSONValue::boolean() const
{
    if (const auto *flag = std::get_if<bool>(&m_value))
        return *flag;
    return std::nullopt;
}

std::optional<double> JSONValue::number() const
{
    if (const auto *number = std::get_if<double>(&m_value))
        return *number;
    return std::nullopt;
}

SelfStateChange SelfStateChange::personaActivate(const QString &id, const QString &deviceID)
{
    SelfStateChange change;
    change.type = QStringLiteral("personaActivate");
    change.entity_id = id;
    // The id is repeated in the payload because SelfStateSync::applyRemote reads it there and
    // ignores entity_id.
    change.payload = QMap<QString, JSONValue> {{QStringLiteral("active_persona_id"), JSONValue(id)}};
    change.timestamp = Dates::toIso8601(QDateTime::currentDateTimeUtc());
    change.device_id = deviceID;
    return change;
}

} // namespace murmela
