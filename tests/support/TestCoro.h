#pragma once

#include <QCoro/QCoroTask>

namespace murmela::test {

// Runs a coroutine to its end in a test, serving the event loop meanwhile; rethrows what it threw.
template<typename T>
T runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

} // namespace murmela::test
