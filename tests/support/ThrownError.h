#pragma once

#include <optional>

#include <QString>

#include <QCoro/QCoroTask>

#include "base/Error.h"
#include "support/TestCoro.h"

namespace murmela::test {

// The murmela::Error a call threw, as what a caller sees of it.
struct ThrownError
{
    QString domain;
    int code = 0;
    QString message;
};

// What `call` threw, or none when it returned.
template <typename F> std::optional<ThrownError> thrownBy(F &&call)
{
    try {
        call();
    } catch (const Error &error) {
        return ThrownError {error.domain(), error.code(), error.message()};
    }
    return std::nullopt;
}

// What the task threw when run to its end, or none.
template <typename T> std::optional<ThrownError> failureOf(QCoro::Task<T> task)
{
    return thrownBy([&] { runTask(std::move(task)); });
}

} // namespace murmela::test
