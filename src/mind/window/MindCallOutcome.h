#pragma once

#include <concepts>
#include <exception>
#include <optional>
#include <type_traits>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/Error.h"
#include "mind/window/MindFailureText.h"

namespace murmela {

// What an awaited service call of a window operation gave: its value, or why it failed.
template <typename T> struct MindCallOutcome
{
    std::optional<T> value;
    QString failure;
    // The service answered that it has no such record or address.
    bool gone = false;

    explicit operator bool() const { return value.has_value(); }
};

namespace mindcall {

template <typename> struct TaskValue;
template <typename T> struct TaskValue<QCoro::Task<T>>
{
    using type = T;
};

// A callable that starts a service call: the client throws while building a request it refuses
// (an identifier it will not put in a path), so the call is started inside the failure path.
template <typename Make>
concept CallMaker = std::invocable<Make &> && requires
{
    typename TaskValue<std::invoke_result_t<Make &>>::type;
};

template <typename Make> using CallValue = typename TaskValue<std::invoke_result_t<Make &>>::type;

// The window shows no error's own text: the service's words go to the log only.
inline QString failureText(const std::exception &e, const QString &context)
{
    return mindFailureText(e, context.isEmpty() ? QStringLiteral("Mind window call") : context);
}

} // namespace mindcall

// Starts and awaits the call `make` gives, turning what it throws (building the request or
// answering) into the sentence the window shows for it (the error itself logged under `context`).
template <mindcall::CallMaker Make>
requires(!std::is_void_v<mindcall::CallValue<Make>>) QCoro::Task<MindCallOutcome<mindcall::CallValue<Make>>> outcomeOf(
    Make make, QString context = {})
{
    MindCallOutcome<mindcall::CallValue<Make>> outcome;
    try {
        auto call = make();
        outcome.value = co_await std::move(call);
    } catch (const std::exception &e) {
        outcome.failure = mindcall::failureText(e, context);
        outcome.gone = mindIsGone(e);
    }
    co_return outcome;
}

// The text of what the call `make` gives threw, as outcomeOf gives it; none when it went through.
// What the call answers, if anything, is not kept.
template <mindcall::CallMaker Make> QCoro::Task<std::optional<QString>> failureOf(Make make, QString context = {})
{
    std::optional<QString> failure;
    try {
        auto call = make();
        co_await std::move(call);
    } catch (const std::exception &e) {
        failure = mindcall::failureText(e, context);
    }
    co_return failure;
}

} // namespace murmela
