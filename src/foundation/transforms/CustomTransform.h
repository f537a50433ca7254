#pragma once

#include <optional>
#include <tuple>

#include <QString>

#include "base/JsonCodec.h"
#include "foundation/config/HotkeyBinding.h"

namespace murmela {

// The user's own spoken command for rewriting selected text. Its JSON keys are the field names
// ("updatedAt" too), unlike the snake_case configuration around it.
struct CustomTransform
{
    QString id; // canonical upper-case UUID text for new transforms
    QString name; // the words the user speaks, stored as typed
    QString prompt; // the instruction applied to the selection
    std::optional<HotkeyBinding> shortcut; // tap shortcut that applies the transform
    bool enabled = true;
    std::optional<QString> updatedAt; // ISO-8601 UTC time of the last save from the editor

    bool operator==(const CustomTransform &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        using T = CustomTransform;
        return std::tuple {field("id", &T::id), field("name", &T::name), field("prompt", &T::prompt),
            field("shortcut", &T::shortcut), field("enabled", &T::enabled), field("updatedAt", &T::updatedAt)};
    }
};

} // namespace murmela
