// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/models/cashier_text.h"
#include "app/screens/failure_view.h"
#include "app/screens/job_history_card.h"
#include "app/screens/job_row.h"
#include "app/screens/print_count_card.h"
#include "app/screens/status_badge.h"
#include "app/screens/theme.h"
#include "tests/unit/screens/screen_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace korvel::test {
namespace {

// The texts of the card's lines that are shown, by object name.
QMap<QString, QString> shownLines(QWidget& card)
{
    // A QMap is keyed and sorted by object name, so the comparison with the expected lines does
    // not depend on the order of the card's children.
    QMap<QString, QString> lines;
    for (QLabel* label : card.findChildren<QLabel*>()) {
        // Unnamed labels and the fixed title are left out. isVisibleTo(&card) judges visibility
        // relative to the card, so it works while the card is never shown.
        if (!label->objectName().isEmpty() && label->objectName() != QLatin1String("jobHistoryTitle") &&
            label->isVisibleTo(&card)) {
            lines.insert(label->objectName(), label->text());
        }
    }
    return lines;
}

TEST(StatusBadge, EachStatusHasItsLabelAndColour)
{
    // One row per status: the badge's text, its theme colour and, for every status, an 11 px font.
    struct Case {
        PrintJobStatus status;
        const char* label;
        QColor colour;
    };
    for (const Case& c :
         {Case{PrintJobStatus::queued, "Queued", theme::grey}, Case{PrintJobStatus::fetching, "Fetching", theme::blue},
          Case{PrintJobStatus::printing, "Printing", theme::blue}, Case{PrintJobStatus::done, "Printed", theme::green},
          Case{PrintJobStatus::failed, "Failed", theme::red}}) {
        StatusBadge badge(c.status);
        EXPECT_EQ(badge.text(), QString::fromLatin1(c.label));
        EXPECT_EQ(badge.colour(), c.colour) << c.label;
        EXPECT_EQ(badge.font().pixelSize(), 11);
    }
}

TEST(FmtTime, DayMonthYearHourMinute)
{
    struct Case {
        QDateTime time;
        const char* text;
    };
    // Day and month are zero-padded and seconds are dropped, so 00:00:59 shows as 00:00; a
    // three-digit year stays three digits, unpadded.
    for (const Case& c : {Case{QDateTime(QDate(2025, 3, 5), QTime(9, 7)), "05/03/2025 09:07"},
                          Case{QDateTime(QDate(2025, 3, 9), QTime(19, 5)), "09/03/2025 19:05"},
                          Case{QDateTime(QDate(2024, 12, 31), QTime(0, 0, 59)), "31/12/2024 00:00"},
                          Case{QDateTime(QDate(999, 1, 2), QTime(23, 59)), "02/01/999 23:59"}}) {
        EXPECT_EQ(JobRow::timeText(c.time), QString::fromLatin1(c.text));
    }
}

TEST(JobHistoryCard, ShowsEachPartOnlyWhenTheJobHasIt)
{
    // Each job has the same id, type, record 1024 and request time, so the cases differ only in
    // the fields set below.
    auto job = [](PrintJobStatus status) {
        auto j = std::make_shared<PrintJob>();
        j->id = QStringLiteral("1");
        j->type = QStringLiteral("invoice");
        j->recordId = 1024;
        j->requestedAt = QDateTime(QDate(2025, 3, 9), QTime(19, 5));
        j->status = status;
        return j;
    };
    struct Case {
        const char* name;
        PrintJobPtr job;
        QMap<QString, QString> lines;
    };
    const QString time = QStringLiteral("09/03/2025 19:05");
    // Every optional part is set: the number replaces "#1024" on the record line, and the printer
    // name with its role in parentheses follows the time after a middle dot.
    auto full = job(PrintJobStatus::done);
    full->customerName = QStringLiteral("Asha Verma");
    full->total = 12.5;
    full->number = QStringLiteral("KV-2026-0042");
    full->printerName = QStringLiteral("Kitchen_Printer");
    full->printerRole = QStringLiteral("kitchen");
    // Type "order" gives "ORDER". The raw error is not shown as is; it becomes a plain-language
    // failureLine that names the printer.
    auto failed = job(PrintJobStatus::failed);
    failed->type = QStringLiteral("order");
    failed->error = QStringLiteral("Exception: Printer offline");
    failed->printerName = QStringLiteral("Till");
    // Refused before it ran: the events give record 0, the row the record asked for.
    auto refused = job(PrintJobStatus::failed);
    // With record 0 the record line falls back to the requested id, "INVOICE #77". With a role but
    // no printer name, only the role follows the time.
    refused->recordId = 0;
    refused->requestedId = QStringLiteral("77");
    refused->printerRole = QStringLiteral("bar");
    refused->error = QStringLiteral("No printer for role bar");
    auto fetching = job(PrintJobStatus::fetching);
    // The total has two decimals and no thousands separator: 1234.0 gives "Total: 1234.00".
    fetching->total = 1234.0;
    const QList<Case> cases{
        {"none", nullptr, {{QStringLiteral("noJobs"), QStringLiteral("No print jobs yet.")}}},
        {"queued_minimal",
         job(PrintJobStatus::queued),
         {{QStringLiteral("statusBadge"), QStringLiteral("Queued")},
          {QStringLiteral("jobRecord"), QStringLiteral("INVOICE #1024")},
          {QStringLiteral("jobTime"), time}}},
        {"fetching_total",
         fetching,
         {{QStringLiteral("statusBadge"), QStringLiteral("Fetching")},
          {QStringLiteral("jobRecord"), QStringLiteral("INVOICE #1024")},
          {QStringLiteral("jobTotal"), QStringLiteral("Total: 1234.00")},
          {QStringLiteral("jobTime"), time}}},
        {"printing",
         job(PrintJobStatus::printing),
         {{QStringLiteral("statusBadge"), QStringLiteral("Printing")},
          {QStringLiteral("jobRecord"), QStringLiteral("INVOICE #1024")},
          {QStringLiteral("jobTime"), time}}},
        {"done_full",
         full,
         {{QStringLiteral("statusBadge"), QStringLiteral("Printed")},
          {QStringLiteral("jobRecord"), QStringLiteral("INVOICE KV-2026-0042")},
          {QStringLiteral("jobCustomer"), QStringLiteral("Asha Verma")},
          {QStringLiteral("jobTotal"), QStringLiteral("Total: 12.50")},
          {QStringLiteral("jobTime"), time + QStringLiteral(" · Kitchen_Printer (kitchen)")}}},
        {"failed_error",
         failed,
         {{QStringLiteral("statusBadge"), QStringLiteral("Failed")},
          {QStringLiteral("jobRecord"), QStringLiteral("ORDER #1024")},
          {QStringLiteral("failureLine"),
           QStringLiteral("The printer “Till” is offline — check its power and cable, then Reprint")},
          {QStringLiteral("jobTime"), time + QStringLiteral(" · Till")}}},
        {"refused_for_role",
         refused,
         {{QStringLiteral("statusBadge"), QStringLiteral("Failed")},
          {QStringLiteral("jobRecord"), QStringLiteral("INVOICE #77")},
          {QStringLiteral("failureLine"), jobFailureText(*refused->error, QString()).line()},
          {QStringLiteral("jobTime"), time + QStringLiteral(" · bar")}}},
    };
    for (const Case& c : cases) {
        JobHistoryCard card;
        // Width is fixed at 520 before and after adjustSize, so the wrapped labels lay out at a
        // known width and sizeHint gives the height for that width.
        card.resize(520, 10);
        // setJobs takes a list; a null case becomes an empty list, not a list holding null.
        card.setJobs(c.job ? std::vector<PrintJobPtr>{c.job} : std::vector<PrintJobPtr>{});
        card.adjustSize();
        card.resize(520, card.sizeHint().height());
        EXPECT_EQ(shownLines(card), c.lines) << c.name;
        screenshot(&card, QStringLiteral("last_job_") + QString::fromLatin1(c.name));
    }
}

TEST(StatusBadge, EveryStatusIsARoundedBadge)
{
    for (PrintJobStatus status : {PrintJobStatus::queued, PrintJobStatus::fetching, PrintJobStatus::printing,
                                  PrintJobStatus::done, PrintJobStatus::failed}) {
        // Inside a card, as it is shown: a window of its own would fill its corners.
        QWidget card;
        // The badge is a child of a plain widget, not a top-level window, so its corners stay
        // unpainted and can be checked.
        auto* badge = new StatusBadge(status, &card);
        badge->adjustSize();
        // The corner radius of 10 fits a height of 20 exactly.
        EXPECT_EQ(badge->height(), 20);
        // The corners are checked against colourFor(status), the same colour the badge is filled
        // with; the badge text names the failing status.
        EXPECT_TRUE(hasRoundedCorners(badge, StatusBadge::colourFor(status))) << badge->text().toStdString();
    }
}

TEST(JobRow, TheCauseIsShownTheTechnicalTextOneClickAway)
{
    auto j = std::make_shared<PrintJob>();
    j->status = PrintJobStatus::failed;
    // The raw error carries a system error code and the printer's state; the row turns it into a
    // cause and a next step, and keeps the raw text for the details view.
    j->error = QStringLiteral("GDI_FAILED: OpenPrinter failed (err=1286): Printer \"Bar_Printer\" is disabled");
    j->printerName = QStringLiteral("Bar_Printer");
    JobRow row;
    row.setJob(j);
    row.resize(520, row.sizeHint().height());
    auto* line = row.findChild<QLabel*>(QStringLiteral("failureLine"));
    ASSERT_NE(line, nullptr);
    // startsWith, because the line may carry more text after the cause.
    EXPECT_TRUE(line->text().startsWith(
        QStringLiteral("The printer “Bar_Printer” is switched off or disabled — turn it on, then Reprint")));
    // The failure line uses theme::error, not the badge's theme::red.
    EXPECT_EQ(line->palette().color(QPalette::WindowText), theme::error);
    EXPECT_EQ(row.findChild<QLabel*>(QStringLiteral("jobTime"))->font().pixelSize(), 11);
    // The technical text is hidden until Details is clicked, and is then shown unchanged.
    EXPECT_FALSE(row.failureView()->technicalLabel()->isVisibleTo(&row));
    row.failureView()->detailsButton()->click();
    EXPECT_TRUE(row.failureView()->technicalLabel()->isVisibleTo(&row));
    EXPECT_EQ(row.failureView()->technicalLabel()->text(), *j->error);
    // A failed job has ended, so it offers Reprint.
    EXPECT_TRUE(row.reprintButton()->isVisibleTo(&row));
    // Resized again after the details open, so the screenshot includes the technical text.
    row.resize(520, row.sizeHint().height());
    screenshot(&row, QStringLiteral("job_failed_details"));
}

TEST(JobHistoryCard, NewestFirstRowsKeptAndUpdatedInPlace)
{
    // These jobs have no request time; only the id, the record and the status matter here.
    const auto job = [](const char* id, qint64 record, PrintJobStatus status) {
        auto j = std::make_shared<PrintJob>();
        j->id = QString::fromLatin1(id);
        j->type = QStringLiteral("invoice");
        j->recordId = record;
        j->status = status;
        return j;
    };
    const PrintJobPtr older = job("1", 101, PrintJobStatus::done);
    const PrintJobPtr newer = job("2", 102, PrintJobStatus::printing);
    JobHistoryCard card;
    // Rows follow the order of the list given, newest first, not any order of their own.
    card.setJobs({newer, older});
    ASSERT_EQ(card.rows().size(), 2);
    EXPECT_EQ(card.rows().at(0)->receiptLabel()->text(), QStringLiteral("INVOICE #102"));
    EXPECT_EQ(card.rows().at(1)->receiptLabel()->text(), QStringLiteral("INVOICE #101"));
    // Reprint only for jobs that have ended.
    EXPECT_FALSE(card.rows().at(0)->reprintButton()->isVisibleTo(&card));
    EXPECT_TRUE(card.rows().at(1)->reprintButton()->isVisibleTo(&card));

    // Kept to prove that a job whose id is still present keeps the same row object after the next
    // setJobs.
    JobRow* kept = card.rowFor(QStringLiteral("2"));
    // The job is changed in place through the shared pointer; the next setJobs must refresh the
    // kept row's badge from it.
    newer->status = PrintJobStatus::failed;
    newer->error = QStringLiteral("x");
    const PrintJobPtr newest = job("3", 103, PrintJobStatus::queued);
    // Job 3 is new and takes the top row; job 1 is gone, so its row is removed and rowFor returns
    // null.
    card.setJobs({newest, newer});
    ASSERT_EQ(card.rows().size(), 2);
    EXPECT_EQ(card.rows().at(0)->job(), newest);
    EXPECT_EQ(card.rowFor(QStringLiteral("2")), kept);
    EXPECT_EQ(kept->badge()->text(), QStringLiteral("Failed"));
    EXPECT_EQ(card.rowFor(QStringLiteral("1")), nullptr);

    QList<PrintJobPtr> reprinted;
    // reprintRequested carries the row's own job pointer, so the receiver gets the very object
    // that was passed in.
    QObject::connect(&card, &JobHistoryCard::reprintRequested, [&](const PrintJobPtr& j) { reprinted.append(j); });
    kept->reprintButton()->click();
    EXPECT_EQ(reprinted, QList<PrintJobPtr>{newer});
}

TEST(PrintCountCard, ShowsTheCount)
{
    PrintCountCard card;
    card.setCount(42);
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("printCount"))->text(), QStringLiteral("42"));
    card.resize(520, card.sizeHint().height());
    screenshot(&card, QStringLiteral("print_count"));
}

} // namespace
} // namespace korvel::test
