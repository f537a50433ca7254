#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

namespace murmela {

// Tells the callers that joined a run that it has ended.
class FlightLatch final : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void landed();
};

// At most one run of an asynchronous operation at a time: a caller that arrives while a run is in
// flight waits for it and gets its result (or its error) instead of starting another. Used on one
// thread (the main thread), so the test of the slot and the start of a run are one step.
template <typename T> class SingleFlight final
{
public:
    using Operation = std::function<QCoro::Task<T>()>;

    bool isInFlight() const { return m_slot->current != nullptr; }

    // The result of the run in flight, or of a new run of `operation` when none is.
    QCoro::Task<T> run(Operation operation)
    {
        // Only the shared slot is touched after a suspension: the owner may be gone by then.
        const std::shared_ptr<Slot> slot = m_slot;
        if (std::shared_ptr<Flight> flight = slot->current) {
            auto pendingQCoro = qCoro(&flight->latch, &FlightLatch::landed);
            co_await std::move(pendingQCoro);
            co_return flight->take();
        }
        auto flight = std::make_shared<Flight>();
        slot->current = flight;
        try {
            auto pendingOperation = operation();
            flight->value = co_await std::move(pendingOperation);
        } catch (...) {
            flight->error = std::current_exception();
        }
        if (slot->current == flight)
            slot->current.reset();
        Q_EMIT flight->latch.landed();
        co_return flight->take();
    }

private:
    struct Flight
    {
        FlightLatch latch;
        std::optional<T> value;
        std::exception_ptr error;

        T take() const
        {
            if (error)
                std::rethrow_exception(error);
            return *value;
        }
    };

    struct Slot
    {
        std::shared_ptr<Flight> current;
    };

    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
};

} // namespace murmela
