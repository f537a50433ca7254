#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// An action the assistant offers: a reminder, an event, a mail draft, a capture to Mind or to the
// life section, by `type` ("remind_me", "schedule", "send_email", "save_to_mind",
// "save_to_life"). `at` is ISO-8601 text.
struct SelfAction
{
    QString id;
    QString label;
    QString icon;
    QString type;
    std::optional<QString> to;
    std::optional<QString> at;
    std::optional<QString> text;
    std::optional<QString> notebook;

    bool operator==(const SelfAction &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using T = SelfAction;
        return std::tuple {field("id", &T::id), field("label", &T::label), field("icon", &T::icon),
            field("type", &T::type), field("to", &T::to), field("at", &T::at), field("text", &T::text),
            field("notebook", &T::notebook)};
    }
};

} // namespace murmela
