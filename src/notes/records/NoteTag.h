#pragma once

#include <optional>
#include <tuple>

#include <QDateTime>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// A tag that notes can carry.
struct NoteTag
{
    QString id;
    // Normalized key, unique among tags.
    QString slug;
    QString displayName;
    // The folder the tag belongs to; absent when it has none.
    std::optional<QString> anchorFolderID;
    QDateTime updatedAt;

    bool operator==(const NoteTag &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &NoteTag::id), field("slug", &NoteTag::slug),
            field("display_name", &NoteTag::displayName), field("anchor_folder_id", &NoteTag::anchorFolderID),
            field("updated_at", &NoteTag::updatedAt)};
    }
};

} // namespace murmela
