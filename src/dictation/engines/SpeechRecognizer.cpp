/*
 * Turns a blocking load into an awaitable one: the pool task's completion and the stop callback
 * both fire one shared latch, and the value its wait returns decides between outcome and
 * cancellation.
 */
#include "dictation/engines/SpeechRecognizer.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "base/AsyncTimeout.h"
#include "base/Error.h"
#include "base/Latch.h"

namespace murmela {

namespace {

// A load's outcome, handed back by value from the pool thread.
struct LoadOutcome
{
    std::shared_ptr<SpeechRecognizer> recognizer;
    std::exception_ptr failure;
};

} // namespace

QCoro::Task<std::shared_ptr<SpeechRecognizer>> loadInBackground(
    std::function<std::shared_ptr<SpeechRecognizer>()> load, std::stop_token stop)
{
    enum : int { Loaded = 1, Stopped = 2 };
    auto done = std::make_shared<Latch>();
    QFuture<LoadOutcome> future = QtConcurrent::run(QThreadPool::globalInstance(), [load = std::move(load)] {
        LoadOutcome outcome;
        try {
            outcome.recognizer = load();
        } catch (...) {
            // Kept as data because QFuture would report a type not derived from QException as
            // QUnhandledException, hiding it from the caller.
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    fireWhenFinished(future, done, Loaded);
    // Runs at once, on this thread, if stop was already requested; the load is queued by then
    // regardless.
    std::stop_callback onStop(stop, [done] { done->fire(Stopped); });
    auto pendingWait = done->wait();
    if (co_await std::move(pendingWait) == Stopped)
        throw CancelledError();
    LoadOutcome outcome = future.result();
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return outcome.recognizer;
}

} // namespace murmela
