#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela::SyncService {

// The most usage events one upload carries.
inline constexpr int kInsightsBatch = 100;

// Uploads the oldest usage events not uploaded yet, at most kInsightsBatch, and marks each with
// its cloud id once the service has taken the batch; the rest go with later calls. Nothing is
// marked when the service refuses the batch or its answer is unreadable. Throws on a transport
// failure. Main thread.
QCoro::Task<void> syncInsights(QString baseURL, QString token);

} // namespace murmela::SyncService
