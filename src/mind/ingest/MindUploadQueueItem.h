#pragma once

#include <algorithm>
#include <optional>

#include <QList>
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

    bool isActive() const
    {
        return status == Status::pending || status == Status::uploading || status == Status::retrying
            || status == Status::processing;
    }
    // The percentage the row shows: none before it starts or once cancelled, all when done, a
    // service-side processing between 55 and 95, else the progress within 0..100.
    int shownPercent() const
    {
        switch (status) {
        case Status::pending:
        case Status::cancelled:
            return 0;
        case Status::done:
            return 100;
        case Status::processing:
            return std::clamp(progress, 55, 95);
        case Status::uploading:
        case Status::retrying:
        case Status::error:
            break;
        }
        return std::clamp(progress, 0, 100);
    }
};

// The batch's figures over its rows.
namespace MindUploadQueue {

// The mean of the shown percentages, the remainder dropped; 0 for no rows.
inline int overallPercent(const QList<MindUploadQueueItem> &items)
{
    if (items.isEmpty())
        return 0;
    int sum = 0;
    for (const MindUploadQueueItem &item : items)
        sum += item.shownPercent();
    return sum / int(items.size());
}

inline int doneCount(const QList<MindUploadQueueItem> &items)
{
    return int(std::count_if(items.begin(), items.end(),
        [](const MindUploadQueueItem &item) { return item.status == MindUploadQueueItem::Status::done; }));
}

inline int activeCount(const QList<MindUploadQueueItem> &items)
{
    return int(
        std::count_if(items.begin(), items.end(), [](const MindUploadQueueItem &item) { return item.isActive(); }));
}

} // namespace MindUploadQueue

} // namespace murmela
