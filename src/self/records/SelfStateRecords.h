#pragma once

#include <optional>
#include <tuple>
#include <variant>

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// A JSON scalar of the assistant's shared state: a string, a boolean or a number (0 and 1 are
// numbers). Not the knowledge-base client's free-form value: null, arrays and objects are refused.
class JSONValue
{
public:
    JSONValue() = default;
    JSONValue(QString text)
        : m_value(std::move(text))
    {
    }
    JSONValue(bool flag)
        : m_value(flag)
    {
    }
    JSONValue(double number)
        : m_value(number)
    {
    }

    // Tried as a string, then a boolean, then a number; anything else throws Error (domain
    // "json") "unsupported json value", which fails the record that holds it.
    static JSONValue fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    std::optional<QString> string() const;
    std::optional<bool> boolean() const;
    std::optional<double> number() const;

    bool operator==(const JSONValue &) const = default;

private:
    std::variant<QString, bool, double> m_value;
};

// One change to the assistant's shared state. The application makes "personaActivate" and
// reacts to "personaActivate" and "personaUpdate".
struct SelfStateChange
{
    QString type;
    // The entity the change concerns; for persona changes the persona id.
    std::optional<QString> entity_id;
    std::optional<QMap<QString, JSONValue>> payload;
    // ISO-8601 in UTC with whole seconds and "Z".
    QString timestamp;
    std::optional<QString> device_id;

    bool operator==(const SelfStateChange &) const = default;

    // The activation of persona `id` on device `deviceID`, stamped now.
    static SelfStateChange personaActivate(const QString &id, const QString &deviceID);

    static auto jsonFields()
    {
        using namespace json;
        using C = SelfStateChange;
        return std::tuple {field("type", &C::type), field("entity_id", &C::entity_id), field("payload", &C::payload),
            field("timestamp", &C::timestamp), field("device_id", &C::device_id)};
    }
};

// One chat open on one of the user's devices.
struct SelfOpenChat
{
    QString id;
    std::optional<QString> mode;
    std::optional<QString> title;
    std::optional<QString> updated_at;

    bool operator==(const SelfOpenChat &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using C = SelfOpenChat;
        return std::tuple {field("id", &C::id), field("mode", &C::mode), field("title", &C::title),
            field("updated_at", &C::updated_at)};
    }
};

// The service's whole shared state; a diff is based on its `version`.
struct SelfStateSnapshot
{
    std::optional<QString> active_persona_id;
    std::optional<QList<SelfOpenChat>> open_chats;
    std::optional<QMap<QString, JSONValue>> preferences;
    std::optional<qint64> version;
    std::optional<QString> updated_at;

    static auto jsonFields()
    {
        using namespace json;
        using S = SelfStateSnapshot;
        return std::tuple {field("active_persona_id", &S::active_persona_id), field("open_chats", &S::open_chats),
            field("preferences", &S::preferences), field("version", &S::version), field("updated_at", &S::updated_at)};
    }
};

namespace json {

template <> struct Codec<JSONValue>
{
    static std::optional<JSONValue> decode(const QJsonValue &v, DateCoding) { return JSONValue::fromJson(v); }
    static QJsonValue encode(const JSONValue &v, DateCoding) { return v.toJson(); }
};

} // namespace json

} // namespace murmela
