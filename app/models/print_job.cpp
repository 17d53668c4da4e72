// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/print_job.h"

namespace korvel {

QString printJobStatusName(PrintJobStatus status)
{
    switch (status) {
    case PrintJobStatus::queued:
        return QStringLiteral("queued");
    case PrintJobStatus::fetching:
        return QStringLiteral("fetching");
    case PrintJobStatus::printing:
        return QStringLiteral("printing");
    case PrintJobStatus::done:
        return QStringLiteral("done");
    case PrintJobStatus::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString newJobId()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}

QString isoLocalTimestamp(const QDateTime& time)
{
    // QDateTime keeps milliseconds only, so the microsecond part is always zero here.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json PrintJob::toEventMap() const
{
    Json event = Json::object();
    event["id"] = ss(id);
    event["type"] = ss(type);
    event["recordId"] = recordId;
    event["status"] = ss(printJobStatusName(status));
    event["customerName"] = customerName ? Json(ss(*customerName)) : Json(nullptr);
    event["total"] = total ? Json(*total) : Json(nullptr);
    event["error"] = error ? Json(ss(*error)) : Json(nullptr);
    event["requestedAt"] = ss(isoLocalTimestamp(requestedAt));
    return event;
}

} // namespace korvel
