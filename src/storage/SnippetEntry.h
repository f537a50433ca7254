#pragma once

#include <tuple>

#include <QDateTime>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// One snippet: a spoken trigger phrase and the text it expands to.
struct SnippetEntry
{
    qint64 id = 0;
    QString trigger;
    QString expansion;
    QDateTime updatedAt;

    bool operator==(const SnippetEntry &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &SnippetEntry::id), field("trigger", &SnippetEntry::trigger),
            field("expansion", &SnippetEntry::expansion),
            field("updated_at", &SnippetEntry::updatedAt, DateCoding::ReferenceSeconds)};
    }
};

} // namespace murmela
