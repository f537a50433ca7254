#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

namespace murmela {

// The sync status of the Self window: what waits to reach the service and when it last did.
namespace SelfSyncStatus {

// ~/.murmela/self_offline_queue.json.
QString queueFilePath();
// The entries of the offline queue file; 0 when it is missing, unreadable or not a JSON array.
int queuedRequestCount(const QString &path = queueFilePath());
// The status line: the offline line for a backlog of 1 or more, else the last-sync line when a
// sync happened, else none. Filled in the UI language.
std::optional<QString> statusLine(int backlog, const std::optional<QDateTime> &lastSyncedAt);

} // namespace SelfSyncStatus

} // namespace murmela
