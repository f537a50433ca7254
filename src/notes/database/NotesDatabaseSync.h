#pragma once

#include <optional>

#include <QString>

#include "storage/SQLiteConnection.h"

// Pieces the snapshot import and the incremental delta share.
namespace murmela::NotesDatabaseSync {

// An absent value binds NULL.
inline SQLiteBind bindOrNull(const std::optional<QString> &text)
{
    return text ? SQLiteBind(*text) : SQLiteBind(std::monostate {});
}

inline SQLiteBind bindOrNull(const std::optional<double> &value)
{
    return value ? SQLiteBind(*value) : SQLiteBind(std::monostate {});
}

inline SQLiteBind bindOrNull(const std::optional<qint64> &value)
{
    return value ? SQLiteBind(*value) : SQLiteBind(std::monostate {});
}

// A record is a tombstone when its deletion time says something: an empty text reads as live.
inline std::optional<QString> deletion(const std::optional<QString> &deletedAt)
{
    if (deletedAt && !deletedAt->isEmpty())
        return deletedAt;
    return std::nullopt;
}

// A sync time as stored: a time ahead of now is stored as now.
QString notLaterThanNow(const QString &text);

} // namespace murmela::NotesDatabaseSync
