// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/base/strings.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace korvel {

// Declaration order is the index; the names appear in events.
enum class PrintJobStatus { queued, fetching, printing, done, failed };

QString printJobStatusName(PrintJobStatus status);

// One print request and its progress. Shared (by shared_ptr) between the orchestrator that
// runs it and whoever shows it as the last job; only the orchestrator writes to it.
struct PrintJob {
    QString id;
    QString type;
    qint64 recordId = 0;
    QDateTime requestedAt;
    PrintJobStatus status = PrintJobStatus::queued;
    std::optional<QString> customerName;
    std::optional<double> total;
    std::optional<QString> error;

    // "id", "type", "recordId", "status", "customerName", "total", "error", "requestedAt".
    Json toEventMap() const;
};

using PrintJobPtr = std::shared_ptr<PrintJob>;

// A job's identifier: now, in milliseconds since the epoch, as decimal text.
QString newJobId();

// Local time in ISO 8601 extended form with milliseconds, and microseconds when they are not
// zero; no zone designator.
QString isoLocalTimestamp(const QDateTime& time);

} // namespace korvel
