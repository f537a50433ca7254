#pragma once

#include <optional>

#include <QString>

namespace murmela {

// One file of an upload batch as its strip row shows it. Progress goes in fixed steps per file:
// 0 at creation, 15 when started, 20/30/40 at attempts 1 to 3, 100 when done.
struct MindUploadQueueItem
{
    enum class Status { pending, uploading, retrying, processing, done, error, cancelled };

    QString id; // the file's path
    QString filename;
    int progress = 0;
    Status status = Status::pending;
    std::optional<QString> error;
    std::optional<QString> sourceID;
    int attempt = 1;

    bool operator==(const MindUploadQueueItem &) const = default;
};

} // namespace murmela
