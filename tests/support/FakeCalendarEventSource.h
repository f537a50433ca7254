#pragma once

#include <memory>
#include <optional>

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include "base/Error.h"
#include "platform/CalendarEventSource.h"

namespace murmela::test {

// A calendar whose answers the test sets; the store owns the source, the test keeps `state`.
// With `holdAccess`, every access request waits at a gate of its own until the test opens it.
class FakeCalendarEventSource final : public CalendarEventSource
{
public:
    struct State
    {
        Access access = Access::granted;
        std::optional<Error> failure;
        // Returned where they overlap the asked window, in this order.
        QList<CalendarEvent> events;
        bool holdAccess = false;
        QList<std::shared_ptr<QPromise<void>>> gates;
        int accessRequests = 0;

        // Lets the `index`th held request answer.
        void open(int index) { gates[index]->finish(); }
    };

    explicit FakeCalendarEventSource(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
    }

    QCoro::Task<Access> requestAccess() override
    {
        const std::shared_ptr<State> state = m_state;
        ++state->accessRequests;
        if (state->holdAccess) {
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            state->gates.append(gate);
            QFuture<void> opened = gate->future();
            co_await std::move(opened);
        }
        if (state->failure)
            throw *state->failure;
        co_return state->access;
    }

    QCoro::Task<QList<CalendarEvent>> events(QDateTime start, QDateTime end) override
    {
        QList<CalendarEvent> overlapping;
        for (const CalendarEvent &event : m_state->events)
            if (event.start < end && (event.end > start || (event.end == event.start && event.start >= start)))
                overlapping.append(event);
        co_return overlapping;
    }

private:
    std::shared_ptr<State> m_state;
};

} // namespace murmela::test
