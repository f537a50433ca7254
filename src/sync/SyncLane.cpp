#include "sync/SyncLane.h"

#include <QCoro/QCoroSignal>

#include "base/Coro.h"

namespace murmela {

QCoro::Task<int> SyncLane::run(Operation operation)
{
    const std::shared_ptr<Slot> slot = m_slot;
    std::shared_ptr<Pass> pass;
    if (!slot->running) {
        pass = std::make_shared<Pass>();
        pass->operation = std::move(operation);
        slot->running = pass;
        detach(drive(slot), QStringLiteral("Sync pass"));
    } else {
        if (!slot->queued)
            slot->queued = std::make_shared<Pass>();
        slot->queued->operation = std::move(operation);
        pass = slot->queued;
    }
    // A pass that never suspended has already ended.
    if (!pass->done) {
        auto pendingQCoro = qCoro(&pass->latch, &FlightLatch::landed);
        co_await std::move(pendingQCoro);
    }
    if (pass->error)
        std::rethrow_exception(pass->error);
    co_return pass->value;
}

QCoro::Task<void> SyncLane::drive(std::shared_ptr<Slot> slot)
{
    std::shared_ptr<Pass> pass = slot->running;
    while (pass) {
        try {
            QCoro::Task<int> task = pass->operation();
            pass->value = co_await std::move(task);
        } catch (...) {
            pass->error = std::current_exception();
        }
        pass->operation = nullptr;
        pass->done = true;
        // The next pass is in place before the waiters resume: one that calls again joins or
        // queues behind it, and one that finds the lane idle starts a drive of its own.
        std::shared_ptr<Pass> next = std::exchange(slot->queued, nullptr);
        slot->running = next;
        Q_EMIT pass->latch.landed();
        pass = std::move(next);
    }
}

} // namespace murmela
