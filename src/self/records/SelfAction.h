#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// One action offered with an assistant's chat reply, shown as a chip. The executor acts on the
// types "remind_me", "schedule", "save_to_mind", "save_to_life" and "send_email"; any other type
// is carried and does nothing. Identity `id`; equal when all eight fields are.
struct SelfAction
{
    QString id;
    QString label;
    QString icon;
    QString type;
    // Recipient of a mail draft.
    std::optional<QString> to;
    // Due or start time, an ISO-8601 date-time text.
    std::optional<QString> at;
    // The body of the reminder, event, mail or saved text.
    std::optional<QString> text;
    // Title of the knowledge-base notebook for "save_to_mind".
    std::optional<QString> notebook;

    bool operator==(const SelfAction &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using A = SelfAction;
        return std::tuple {field("id", &A::id), field("label", &A::label), field("icon", &A::icon),
            field("type", &A::type), field("to", &A::to), field("at", &A::at), field("text", &A::text),
            field("notebook", &A::notebook)};
    }
};

} // namespace murmela
