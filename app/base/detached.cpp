// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/base/detached.h"

#include "app/base/app_exception.h"
#include "app/base/log.h"

namespace korvel {
namespace {

// Only exceptions derived from std::exception are caught and logged; anything else is not caught
// here.
QCoro::Task<void> logFailure(QCoro::Task<void> task, QString tag, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        logLine(tag + what + QStringLiteral(" failed: ") + errorText(e));
    }
}

} // namespace

void detach(QCoro::Task<void> task, QString tag, QString what)
{
    // The returned task is not kept or awaited by the caller.
    logFailure(std::move(task), std::move(tag), std::move(what));
}

} // namespace korvel
