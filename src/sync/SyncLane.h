#pragma once

#include <exception>
#include <functional>
#include <memory>

#include <QCoro/QCoroTask>

#include "account/SingleFlight.h"

namespace murmela {

// One pass of a sync domain at a time. A caller that arrives while no pass runs starts one; a
// caller that arrives during a pass waits for the one pass queued after it, which every such
// caller shares, so that it sees what changed after the running pass read its data. Each caller
// gets the result (or the error) of the pass it waited for. Main thread.
class SyncLane final
{
public:
    using Operation = std::function<QCoro::Task<int>()>;

    bool isRunning() const { return m_slot->running != nullptr; }
    bool hasQueued() const { return m_slot->queued != nullptr; }

    // The queued pass runs the operation of the latest caller that joined it (its token is the
    // freshest).
    QCoro::Task<int> run(Operation operation);

private:
    struct Pass
    {
        FlightLatch latch;
        Operation operation;
        bool done = false;
        int value = 0;
        std::exception_ptr error;
    };

    struct Slot
    {
        std::shared_ptr<Pass> running;
        std::shared_ptr<Pass> queued;
    };

    static QCoro::Task<void> drive(std::shared_ptr<Slot> slot);

    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
};

} // namespace murmela
