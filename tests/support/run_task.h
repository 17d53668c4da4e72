#pragma once

#include <QCoroTask>

#include <utility>

namespace korvel::test {

// Runs a coroutine to completion on a nested event loop and returns its result.
template <typename T> T run(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
inline void run(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

} // namespace korvel::test
