// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/print_job.h"

#include "app/models/cashier_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace korvel {
namespace {

// The last id handed out, shared by newJobId and reserveJobIdsThrough; it only grows, and starts
// at 0, so the first id is the current clock reading.
qint64 g_lastJobId = 0;

// Only a JSON string counts: a number, null or any other kind under the key gives none, so
// fromStoredJson never turns a stray value into text.
std::optional<QString> optionalText(const Json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return qs(it->get<std::string>());
}

// Only an integer count of milliseconds is read; a missing key, a fraction or text gives an
// invalid QDateTime, which fromStoredJson treats as missing.
QDateTime timeFromMs(const Json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) {
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(it->get<qint64>());
}

} // namespace

// These names are the stored and event form of a status, and printJobStatusFromName searches the
// same strings, so renaming one leaves stored jobs with the old name unreadable.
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

// Exact, case-sensitive match against each status's name: "Done" or "" gives none.
std::optional<PrintJobStatus> printJobStatusFromName(const QString& name)
{
    for (const PrintJobStatus status : {PrintJobStatus::queued, PrintJobStatus::fetching, PrintJobStatus::printing,
                                        PrintJobStatus::done, PrintJobStatus::failed}) {
        if (printJobStatusName(status) == name) {
            return status;
        }
    }
    return std::nullopt;
}

QString newJobId()
{
    // Taking the larger of the clock and last+1 keeps ids strictly increasing: two calls in
    // millisecond 1000 give 1000 then 1001, and a clock that steps back still gets last+1.
    g_lastJobId = std::max(QDateTime::currentMSecsSinceEpoch(), g_lastJobId + 1);
    return QString::number(g_lastJobId);
}

void reserveJobIdsThrough(qint64 id)
{
    // Never lowers the counter, so reserving an id below one already given changes nothing.
    g_lastJobId = std::max(g_lastJobId, id);
}

QString isoLocalTimestamp(const QDateTime& time)
{
    // QDateTime keeps milliseconds only, so the microsecond part is always zero here.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

qint64 recordIdOfRequest(const Json& request)
{
    const auto it = request.find("id");
    if (it == request.end()) {
        return 0;
    }
    // An unsigned value also counts as an integer here, so it is left to the next branch.
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        return it->get<qint64>();
    }
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        // An unsigned value above the qint64 maximum is not a record number and gives 0.
        return value <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()) ? static_cast<qint64>(value) : 0;
    }
    if (!it->is_string()) {
        return 0;
    }
    const std::string text = ss(qs(it->get<std::string>()).trimmed());
    // An optional leading sign is skipped before the digits; empty text starts at 0 and fails the
    // next check before front() is ever read.
    std::size_t i = text.empty() || (text.front() != '+' && text.front() != '-') ? 0 : 1;
    const std::size_t firstDigit = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    // No digits, or anything after them, gives 0: "+", "12.5" and "12a" all read as 0, while " -7
    // " reads as -7 after trimming.
    if (i == firstDigit || i != text.size()) {
        return 0;
    }
    // from_chars takes '-' but not '+'; a number beyond 64 bits is not a record number.
    const std::size_t start = text.front() == '+' ? 1 : 0;
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value);
    (void)end;
    // from_chars reports out of range for text beyond 64 bits, such as "99999999999999999999",
    // which gives 0.
    return ec == std::errc() ? value : 0;
}

QString typeOfRequest(const Json& request)
{
    const auto it = request.find("type");
    return it == request.end() || it->is_null() ? QStringLiteral("invoice") : jsonToText(*it);
}

PrintJobPtr PrintJob::fromRequest(const Json& request, QString id)
{
    auto job = std::make_shared<PrintJob>();
    const QDateTime now = QDateTime::currentDateTime();
    // A caller-supplied id is kept as given; only an empty one draws from newJobId and advances
    // the shared counter.
    job->id = id.isEmpty() ? newJobId() : std::move(id);
    job->type = typeOfRequest(request);
    job->recordId = recordIdOfRequest(request);
    const auto requested = request.find("id");
    // requestedId keeps the raw "id" as text even when recordId reads it as 0; receiptNumber uses
    // it to show what the page asked for.
    job->requestedId = requested == request.end() ? QString() : jsonToText(*requested);
    const auto role = request.find("printer");
    // Trimmed, as PrinterConfig::fromJson trims a configured role, so surrounding blanks do not
    // make a different role.
    job->printerRole = role == request.end() || role->is_null() ? QString() : jsonToText(*role).trimmed();
    job->requestedAt = now;
    job->updatedAt = now;
    job->status = PrintJobStatus::queued;
    return job;
}

Json PrintJob::toEventMap() const
{
    Json event = Json::object();
    event["id"] = ss(id);
    event["type"] = ss(type);
    event["recordId"] = recordId;
    event["status"] = ss(printJobStatusName(status));
    // Absent optionals become JSON null rather than a missing key, so each event carries the same
    // eight keys.
    event["customerName"] = customerName ? Json(ss(*customerName)) : Json(nullptr);
    event["total"] = total ? Json(*total) : Json(nullptr);
    event["error"] = error ? Json(ss(*error)) : Json(nullptr);
    event["requestedAt"] = ss(isoLocalTimestamp(requestedAt));
    return event;
}

Json PrintJob::toApiMap() const
{
    Json job = toEventMap();
    // A job the store has not touched yet has an invalid updatedAt; requestedAt stands in for it.
    job["updatedAt"] = ss(isoLocalTimestamp(updatedAt.isValid() ? updatedAt : requestedAt));
    job["number"] = number ? Json(ss(*number)) : Json(nullptr);
    // The technical text stays under "error"; "message" is its cashier wording, built with the
    // printer name, which is empty until the job reaches a printer.
    job["message"] = error ? Json(ss(jobFailureText(*error, printerName).line())) : Json(nullptr);
    return job;
}

QString PrintJob::receiptNumber() const
{
    // An empty number counts as none and falls through to the "#" form.
    if (number && !number->isEmpty()) {
        return *number;
    }
    // A job refused before it ran keeps record 0 (as the events give it); the request says
    // which record was meant.
    const QString asked = recordId == 0 && !requestedId.isEmpty() ? requestedId : QString::number(recordId);
    return QStringLiteral("#") + asked;
}

Json PrintJob::toStoredJson() const
{
    Json stored = toApiMap();
    // The shown times are local and rounded to what a page needs; these read back exactly.
    stored["requestedAtMs"] = requestedAt.toMSecsSinceEpoch();
    stored["updatedAtMs"] = (updatedAt.isValid() ? updatedAt : requestedAt).toMSecsSinceEpoch();
    stored["requestedId"] = ss(requestedId);
    stored["idempotencyKey"] = idempotencyKey ? Json(ss(*idempotencyKey)) : Json(nullptr);
    // atPrinter is not written, so a job read back starts with it false.
    stored["printerRole"] = ss(printerRole);
    stored["printerName"] = ss(printerName);
    return stored;
}

std::optional<PrintJob> PrintJob::fromStoredJson(const Json& stored)
{
    if (!stored.is_object()) {
        return std::nullopt;
    }
    const std::optional<QString> id = optionalText(stored, "id");
    const std::optional<QString> statusName = optionalText(stored, "status");
    const std::optional<PrintJobStatus> status = statusName ? printJobStatusFromName(*statusName) : std::nullopt;
    const QDateTime requestedAt = timeFromMs(stored, "requestedAtMs");
    // A record is dropped unless it has a non-empty id, a known status name and an integer
    // requestedAtMs; every other field falls back to a default.
    if (!id || id->isEmpty() || !status || !requestedAt.isValid()) {
        return std::nullopt;
    }
    PrintJob job;
    job.id = *id;
    // A type that is missing or not text reads as "invoice", as typeOfRequest does for a request.
    job.type = optionalText(stored, "type").value_or(QStringLiteral("invoice"));
    const auto recordId = stored.find("recordId");
    // Only a JSON integer is taken; a fraction or text leaves record 0.
    job.recordId = recordId != stored.end() && recordId->is_number_integer() ? recordId->get<qint64>() : 0;
    job.requestedAt = requestedAt;
    job.status = *status;
    job.customerName = optionalText(stored, "customerName");
    const auto total = stored.find("total");
    if (total != stored.end() && total->is_number()) {
        job.total = total->get<double>();
    }
    job.error = optionalText(stored, "error");
    // Left invalid when updatedAtMs is missing; toApiMap then shows requestedAt in its place.
    job.updatedAt = timeFromMs(stored, "updatedAtMs");
    job.number = optionalText(stored, "number");
    job.idempotencyKey = optionalText(stored, "idempotencyKey");
    job.requestedId = optionalText(stored, "requestedId").value_or(QString());
    job.printerRole = optionalText(stored, "printerRole").value_or(QString());
    job.printerName = optionalText(stored, "printerName").value_or(QString());
    return job;
}

} // namespace korvel
