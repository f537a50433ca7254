#pragma once

#include <functional>

#include <QString>

#include <QCoro/QCoroTask>

namespace murmela {

// Receives what a detached task threw; the application points it at the log.
using UncaughtHandler = std::function<void(const QString &message)>;
void setUncaughtHandler(UncaughtHandler handler);
void reportUncaught(const QString &message);

// Runs `task` to its end without anyone awaiting it. Whatever it throws is caught here and
// reported with `what`, so no exception leaves the event loop.
void detach(QCoro::Task<void> task, QString what);

} // namespace murmela
