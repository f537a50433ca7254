#pragma once

#include <optional>
#include <tuple>

#include <QDateTime>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// A folder of the notes folder tree.
struct NoteFolder
{
    QString id;
    // Absent for a top-level folder.
    std::optional<QString> parentID;
    QString name;
    // Symbol image shown for the folder ("folder", "tray" for the Inbox).
    QString icon;
    // Position among the folders of the same parent; smaller first.
    qint64 sortOrder = 0;
    // Seeded by the database itself, not made by the user.
    bool isSystem = false;
    QDateTime updatedAt;

    bool operator==(const NoteFolder &) const = default;

    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &NoteFolder::id), field("parent_id", &NoteFolder::parentID),
            field("name", &NoteFolder::name), field("icon", &NoteFolder::icon),
            field("sort_order", &NoteFolder::sortOrder), field("is_system", &NoteFolder::isSystem),
            field("updated_at", &NoteFolder::updatedAt)};
    }
};

} // namespace murmela
