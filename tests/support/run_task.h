// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <utility>

namespace korvel::test {

namespace detail {

// Stores the task's value or exception, then sets done and quits the loop. done covers a task that
// finishes before run reaches exec, when quit has no running loop to stop.
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T>& result, std::exception_ptr& error, bool& done,
                        QEventLoop& loop)
{
    try {
        T value = co_await std::move(task);
        result.emplace(std::move(value));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> drive(QCoro::Task<void> task, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

// Runs a coroutine to completion on a nested event loop and returns its result, rethrowing
// what it threw. (QCoro::waitFor hangs when the task throws.)
template <typename T>
T run(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    // The driver starts at once and runs until its first suspension, so a task that never suspends
    // is already done here.
    auto driver = detail::drive<T>(std::move(task), result, error, done, loop);
    // Without this check, a finished task would leave exec waiting for a quit that already
    // happened.
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    // result is always set when no exception was stored.
    return std::move(*result);
}

// Same as above for a task without a value.
inline void run(QCoro::Task<void>&& task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::drive(std::move(task), error, done, loop);
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace korvel::test
