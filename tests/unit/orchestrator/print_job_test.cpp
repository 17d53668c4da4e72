// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/print_job.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// Casts 0 to 4 to the enum, which ties the names to the declared order: 0 is queued and 4 is
// failed.
TEST(PrintJobStatus, NamesFollowTheDeclarationOrder)
{
    const char* names[] = {"queued", "fetching", "printing", "done", "failed"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(printJobStatusName(static_cast<PrintJobStatus>(i)), QString::fromUtf8(names[i]));
    }
}

TEST(PrintJob, EventMapHasEveryMemberInOrderWithNullsForWhatIsUnknown)
{
    PrintJob job;
    job.id = QStringLiteral("1765789507042");
    job.type = QStringLiteral("order");
    job.recordId = 57;
    job.requestedAt = QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7, 42));
    job.status = PrintJobStatus::fetching;
    // The dump is compared as text, so both the key order and the nulls for unset optional fields
    // are fixed.
    EXPECT_EQ(job.toEventMap().dump(),
              R"({"id":"1765789507042","type":"order","recordId":57,"status":"fetching",)"
              R"("customerName":null,"total":null,"error":null,"requestedAt":"2026-12-15T09:05:07.042"})");

    job.status = PrintJobStatus::failed;
    job.customerName = QStringLiteral("Ravi");
    job.total = 250.0;
    job.error = QStringLiteral("Print failed");
    // A total of 250.0 is dumped as 250.0 with its decimal point, not as 250.
    EXPECT_EQ(job.toEventMap().dump(),
              R"({"id":"1765789507042","type":"order","recordId":57,"status":"failed",)"
              R"("customerName":"Ravi","total":250.0,"error":"Print failed","requestedAt":"2026-12-15T09:05:07.042"})");
}

TEST(PrintJob, RequestedAtIsLocalTimeWithMillisecondsAndNoZone)
{
    const struct {
        QDateTime time;
        QString expected;
    } cases[] = {
        {QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 0)), QStringLiteral("2026-01-02T03:04:05.000")},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)), QStringLiteral("2026-12-31T23:59:59.999")},
        {QDateTime(QDate(2026, 6, 1), QTime(13, 0)), QStringLiteral("2026-06-01T13:00:00.000")},
    };
    // The milliseconds always have three digits, including .000 when the time has none. No offset
    // or Z is added.
    for (const auto& c : cases) {
        EXPECT_EQ(isoLocalTimestamp(c.time), c.expected);
    }
    // A time given in UTC is shown in local time.
    const QDateTime utc(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    // A UTC time and its local conversion give the same text. The length is always 23: 10 for the
    // date, 1 for T and 12 for hh:mm:ss.mmm.
    EXPECT_EQ(isoLocalTimestamp(utc), isoLocalTimestamp(utc.toLocalTime()));
    EXPECT_EQ(isoLocalTimestamp(utc).size(), 23);
}

TEST(PrintJob, IdIsTheCurrentTimeInMilliseconds)
{
    // The id must parse as a whole number no smaller than the time read before it was made.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    bool ok = false;
    const qint64 id = newJobId().toLongLong(&ok);
    ASSERT_TRUE(ok);
    EXPECT_GE(id, before);
}

} // namespace
} // namespace korvel
