#pragma once

#include "app/base/app_exception.h"
#include "tests/support/run_task.h"

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace korvel::test {

// Runs a task that may throw to completion and rethrows its failure here, so EXPECT_THROW
// works; a throwing task passed straight to run() would leave the nested loop running.
template <typename T> QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> settle_(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    try {
        T value = co_await std::move(task);
        co_return std::pair<std::optional<T>, std::exception_ptr>{std::move(value), nullptr};
    } catch (...) {
        failure = std::current_exception();
    }
    co_return std::pair<std::optional<T>, std::exception_ptr>{std::nullopt, failure};
}

// QCoro's task keeps its own exception_ptr beside the value, so it cannot carry a bare one.
struct Settled {
    std::exception_ptr failure;
};

inline QCoro::Task<Settled> settleVoid_(QCoro::Task<void> task)
{
    Settled settled;
    try {
        co_await std::move(task);
    } catch (...) {
        settled.failure = std::current_exception();
    }
    co_return settled;
}

template <typename T> T runOrThrow(QCoro::Task<T>&& task)
{
    auto [value, failure] = run(settle_(std::move(task)));
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*value);
}

inline void runOrThrow(QCoro::Task<void>&& task)
{
    const Settled settled = run(settleVoid_(std::move(task)));
    if (settled.failure) {
        std::rethrow_exception(settled.failure);
    }
}

// The text form of what `action` throws (as a job or a screen would show it), or "" when it
// throws nothing.
template <typename Action> QString thrownText(Action&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

} // namespace korvel::test
