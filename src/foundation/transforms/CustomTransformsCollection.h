#pragma once

#include <optional>
#include <tuple>

#include <QList>
#include <QString>

#include "base/JsonCodec.h"
#include "foundation/transforms/CustomTransform.h"

namespace murmela {

// The user's custom transforms in stored order, which is the display order and the order in
// which spoken names are matched. At most kMaxItems are added; decoding keeps whatever is stored.
struct CustomTransformsCollection
{
    static constexpr int kMaxItems = 8;

    QList<CustomTransform> items;

    bool operator==(const CustomTransformsCollection &) const = default;

    static auto jsonFields() { return std::tuple {json::field("items", &CustomTransformsCollection::items)}; }

    static CustomTransformsCollection empty() { return {}; }

    QList<CustomTransform> enabledItems() const;

    // Replaces the first item with the same id; otherwise appends, unless the list is full, in
    // which case nothing changes.
    void upsert(const CustomTransform &transform);

    // The prompt of the first enabled transform whose name the spoken command is, or begins with
    // followed by a space; compared trimmed and lower-cased.
    std::optional<QString> matchingPrompt(const QString &spokenCommand) const;
};

} // namespace murmela
