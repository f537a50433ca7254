#pragma once

#include <functional>
#include <utility>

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

// The same for a task whose answer nobody takes.
template <typename T> void detach(QCoro::Task<T> task, QString what)
{
    auto dropping = [](QCoro::Task<T> running) -> QCoro::Task<void> { co_await std::move(running); };
    detach(dropping(std::move(task)), std::move(what));
}

} // namespace murmela
