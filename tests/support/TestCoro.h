#pragma once

#include <exception>
#include <optional>
#include <type_traits>

#include <QCoro/QCoroTask>

namespace murmela::test {

// Runs a coroutine to its end in a test, serving the event loop meanwhile; rethrows what it threw.
// QCoro::waitFor alone never returns when the task throws, so the task is wrapped to catch first.
template <typename T> T runTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto guarded = [&]() -> QCoro::Task<void> {
            try {
                co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
        };
        QCoro::waitFor(guarded());
        if (error)
            std::rethrow_exception(error);
    } else {
        auto guarded = [&]() -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
            co_return std::nullopt;
        };
        std::optional<T> result = QCoro::waitFor(guarded());
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace murmela::test
