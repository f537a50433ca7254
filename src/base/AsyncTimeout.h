#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>

#include <QTimer>

#include <QCoro/QCoroTask>

#include "base/Error.h"
#include "base/Latch.h"

namespace murmela {

// Thrown by a bounded call whose caller asked it to stop.
class CancelledError final : public Error
{
public:
    CancelledError()
        : Error(QStringLiteral("Cancelled"), 0, QStringLiteral("The operation was cancelled."))
    {
    }
};

// Bounds one asynchronous operation by a time limit: the operation races a timer, the first to
// end decides, the other is cancelled, and the call returns only once the operation has ended.
// Cancellation is cooperative: the operation gets a stop token and should end soon after a stop
// is requested; one that ignores it keeps the call waiting.
class AsyncTimeout final
{
public:
    AsyncTimeout() = delete;

    // Runs `operation(std::stop_token) -> QCoro::Task<T>` against `limit`. Returns its value or
    // rethrows its error; throws `error` when the limit is reached first, and CancelledError
    // when `callerStop` is requested first. Awaited on a thread with an event loop.
    template <typename T, typename Operation, typename E>
    static QCoro::Task<T> run(
        std::chrono::milliseconds limit, E error, Operation operation, std::stop_token callerStop = {})
    {
        auto decided = std::make_shared<Latch>();
        auto ended = std::make_shared<Latch>();
        auto outcome = std::make_shared<Outcome<T>>();
        std::stop_source operationStop;
        QCoro::Task<void> child
            = runOperation<T>(std::move(operation), operationStop.get_token(), outcome, decided, ended);

        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, [decided] { decided->fire(LimitReached); });
        timer.start(limit);
        std::stop_callback onCallerStop(callerStop, [decided] { decided->fire(CallerCancelled); });

        auto pendingWait2 = decided->wait();
        const int winner = co_await std::move(pendingWait2);
        timer.stop();
        if (winner != OperationEnded)
            operationStop.request_stop();
        auto pendingWait = ended->wait();
        co_await std::move(pendingWait);

        if (winner == LimitReached)
            throw error;
        if (winner == CallerCancelled)
            throw CancelledError();
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        if constexpr (!std::is_void_v<T>)
            co_return std::move(*outcome->value);
    }

private:
    enum : int { OperationEnded = 1, LimitReached = 2, CallerCancelled = 3 };

    template <typename T> struct Outcome
    {
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value {};
        std::exception_ptr error;
    };

    template <typename T, typename Operation>
    static QCoro::Task<void> runOperation(Operation operation, std::stop_token stop,
        std::shared_ptr<Outcome<T>> outcome, std::shared_ptr<Latch> decided, std::shared_ptr<Latch> ended)
    {
        try {
            auto running = operation(stop);
            if constexpr (std::is_void_v<T>)
                co_await std::move(running);
            else
                outcome->value.emplace(co_await std::move(running));
        } catch (...) {
            outcome->error = std::current_exception();
        }
        decided->fire(OperationEnded);
        ended->fire();
    }
};

// Sleeps for `duration`; ends early, with false, when `stop` is requested. True after the full
// sleep. Awaited on a thread with an event loop.
inline QCoro::Task<bool> sleepUnlessStopped(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return false;
    auto woken = std::make_shared<Latch>();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [woken] { woken->fire(1); });
    timer.start(duration);
    std::stop_callback onStop(stop, [woken] { woken->fire(0); });
    auto pendingWait = woken->wait();
    co_return co_await std::move(pendingWait) == 1;
}

} // namespace murmela
