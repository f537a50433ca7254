#pragma once

#include <optional>
#include <tuple>

#include <QDateTime>
#include <QString>

#include "base/JsonCodec.h"

namespace murmela {

// One row of the dictation history.
struct HistoryEntry
{
    qint64 id = 0;
    QDateTime createdAt;
    QString engine;
    QString appName;
    QString rawText;
    QString polishedText;
    // Empty until the row is uploaded or when it came from the cloud with its id.
    std::optional<QString> cloudId;

    // Dates as seconds since 2001, the form the other records of these files use.
    static auto jsonFields()
    {
        using namespace json;
        return std::tuple {field("id", &HistoryEntry::id),
            field("created_at", &HistoryEntry::createdAt, DateCoding::ReferenceSeconds),
            field("engine", &HistoryEntry::engine), field("app_name", &HistoryEntry::appName),
            field("raw_text", &HistoryEntry::rawText), field("polished_text", &HistoryEntry::polishedText),
            field("cloud_id", &HistoryEntry::cloudId)};
    }
};

} // namespace murmela
