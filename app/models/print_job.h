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
std::optional<PrintJobStatus> printJobStatusFromName(const QString& name);

// One print request and its progress. Shared (by shared_ptr) between the orchestrator that
// runs it, the job store and whoever shows it; only the orchestrator writes to it while it
// runs, and the service ends it when it stops first.
struct PrintJob {
    QString id;
    QString type;
    qint64 recordId = 0;
    QDateTime requestedAt;
    PrintJobStatus status = PrintJobStatus::queued;
    std::optional<QString> customerName;
    std::optional<double> total;
    std::optional<QString> error;

    // When the job last changed; set by the job store.
    QDateTime updatedAt;
    // The fetched record's own number (the receipt's invoice number); none until fetched.
    std::optional<QString> number;
    // What the page sent to tie its retries together, and the request's "id" as text, so a
    // key reused for another record can be told from a retry.
    std::optional<QString> idempotencyKey;
    QString requestedId;
    // The request's "printer": the role of the printer to print on; empty for the default one.
    QString printerRole;
    // The printer it went to, as the window names it; empty until the job reaches one.
    QString printerName;
    // Not stored: the job holds the printer's turn, so its receipt may be coming out now.
    bool atPrinter = false;

    bool isFinished() const { return status == PrintJobStatus::done || status == PrintJobStatus::failed; }

    // "id", "type", "recordId", "status", "customerName", "total", "error", "requestedAt".
    Json toEventMap() const;
    // The event form, then "updatedAt", "number" and, for a failure, "message": the cause and
    // what to do in the words of the person at the till ("error" keeps the technical text).
    // What the local API shows of a job.
    Json toApiMap() const;
    // How the person at the till knows the receipt: the record's own number once fetched,
    // else "#" and the number the page asked for.
    QString receiptNumber() const;
    // The API form with what a restart needs besides; read back by fromStoredJson, which
    // gives none for a record it cannot use.
    Json toStoredJson() const;
    static std::optional<PrintJob> fromStoredJson(const Json& stored);

    // A new job (status queued, made now) for a /print request: "type" as text ("invoice"
    // when missing or null), "id" read as a record number (0 when it is not a whole number).
    static std::shared_ptr<PrintJob> fromRequest(const Json& request, QString id = {});
};

using PrintJobPtr = std::shared_ptr<PrintJob>;

// The request's "id" as a record number: an integer as it is, text when it is a whole decimal
// number, otherwise 0 (missing, null, a fraction, or text that is not a whole number).
qint64 recordIdOfRequest(const Json& request);
// The request's "type" as text, "invoice" when missing or null.
QString typeOfRequest(const Json& request);

// A job's identifier: now, in milliseconds since the epoch, as decimal text; one more than the
// last one given when the clock has not moved on, so two jobs never share an id.
QString newJobId();
// Ids given from now on are greater than this one (jobs kept from an earlier run).
void reserveJobIdsThrough(qint64 id);

// Local time in ISO 8601 extended form with milliseconds, and microseconds when they are not
// zero; no zone designator.
QString isoLocalTimestamp(const QDateTime& time);

} // namespace korvel
