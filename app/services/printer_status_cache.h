// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

namespace korvel {

// A printer's condition as the spooler tells it: "ready", "printing", "stopped", "offline" or
// "unknown", and the spooler's reasons.
struct PrinterCondition {
    QString state = QStringLiteral("unknown");
    QStringList reasons;
};

// The chosen printer's condition for /health, which must stay fast: an answer is kept for
// maxAge, and a request waits at most maxWait for the spooler, after which it gets the last
// answer (or "unknown") while the question goes on for the next request. One question at a
// time, on a worker thread, since a spooler may take long to answer.
class PrinterStatusCache {
public:
    // Blocking; run on a worker thread.
    using Query = std::function<PrinterCondition(QString printerName)>;

    explicit PrinterStatusCache(Query query, std::chrono::milliseconds maxAge = std::chrono::seconds(1),
                                std::chrono::milliseconds maxWait = std::chrono::milliseconds(200));
    ~PrinterStatusCache();

    // {"name", "state", "reasons"} of the printer the spooler knows as `address`, shown as
    // `name`.
    QCoro::Task<Json> status(QString address, QString name);

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace korvel
