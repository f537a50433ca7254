#pragma once

#include <exception>
#include <optional>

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

    explicit operator bool() const { return value.has_value(); }
};

// Awaits `call`, turning what it throws into the failure's text: with a `context`, the sentence
// the window's row shows (the error itself logged under that context); else the error's own text.
template <typename T> QCoro::Task<MindCallOutcome<T>> outcomeOf(QCoro::Task<T> call, QString context = {})
{
    MindCallOutcome<T> outcome;
    try {
        outcome.value = co_await std::move(call);
    } catch (const std::exception &e) {
        outcome.failure = context.isEmpty() ? describe(e) : mindFailureText(e, context);
    }
    co_return outcome;
}

// The text of what `call` threw, as outcomeOf gives it; none when it went through.
inline QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<void> call, QString context = {})
{
    std::optional<QString> failure;
    try {
        co_await std::move(call);
    } catch (const std::exception &e) {
        failure = context.isEmpty() ? describe(e) : mindFailureText(e, context);
    }
    co_return failure;
}

} // namespace murmela
