// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoroTask>
#include <QString>

namespace korvel {

// Runs a task that nobody awaits. What it throws is logged as one line, the component tag,
// what it was doing and the error ("[BackgroundService] restart failed: Exception: …"),
// instead of vanishing with the task. The task must hold its own guarded pointers: it may
// outlive whoever started it.
void detach(QCoro::Task<void> task, QString tag, QString what);

} // namespace korvel
