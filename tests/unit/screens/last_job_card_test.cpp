// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/last_job_card.h"
#include "app/screens/print_count_card.h"
#include "app/screens/status_badge.h"
#include "app/screens/theme.h"
#include "tests/unit/screens/screen_fixture.h"

#include <QLabel>

namespace korvel::test {
namespace {

// The texts of the card's lines that are shown, by object name.
QMap<QString, QString> shownLines(LastJobCard& card)
{
    // Keyed by object name, so label order does not matter; the comparison is against the whole
    // map, so an unexpected visible line fails the test.
    QMap<QString, QString> lines;
    for (QLabel* label : card.findChildren<QLabel*>()) {
        // The fixed title is skipped; visibility is judged relative to the card, which is never
        // shown.
        if (!label->objectName().isEmpty() && label->objectName() != QLatin1String("lastJobTitle") &&
            label->isVisibleTo(&card)) {
            lines.insert(label->objectName(), label->text());
        }
    }
    return lines;
}

TEST(StatusBadge, EachStatusHasItsLabelAndColour)
{
    struct Case {
        PrintJobStatus status;
        const char* label;
        QColor colour;
    };
    // Same statuses, labels and colours as the history rows use, so both views stay alike.
    for (const Case& c :
         {Case{PrintJobStatus::queued, "Queued", theme::grey}, Case{PrintJobStatus::fetching, "Fetching", theme::blue},
          Case{PrintJobStatus::printing, "Printing", theme::blue}, Case{PrintJobStatus::done, "Printed", theme::green},
          Case{PrintJobStatus::failed, "Failed", theme::red}}) {
        StatusBadge badge(c.status);
        EXPECT_EQ(badge.text(), QString::fromLatin1(c.label));
        EXPECT_EQ(badge.colour(), c.colour) << c.label;
        // Every badge uses an 11 px font, whatever its status.
        EXPECT_EQ(badge.font().pixelSize(), 11);
    }
}

TEST(FmtTime, DayMonthYearHourMinute)
{
    struct Case {
        QDateTime time;
        const char* text;
    };
    // Zero-padded day and month, seconds dropped (00:00:59 shows as 00:00), and a three-digit year
    // left unpadded.
    for (const Case& c : {Case{QDateTime(QDate(2025, 3, 5), QTime(9, 7)), "05/03/2025 09:07"},
                          Case{QDateTime(QDate(2025, 3, 9), QTime(19, 5)), "09/03/2025 19:05"},
                          Case{QDateTime(QDate(2024, 12, 31), QTime(0, 0, 59)), "31/12/2024 00:00"},
                          Case{QDateTime(QDate(999, 1, 2), QTime(23, 59)), "02/01/999 23:59"}}) {
        // Here the formatting is a static of LastJobCard.
        EXPECT_EQ(LastJobCard::timeText(c.time), QString::fromLatin1(c.text));
    }
}

TEST(LastJobCard, ShowsEachPartOnlyWhenTheJobHasIt)
{
    // All cases share the id, type, record and request time; each case sets only the parts it
    // shows.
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
    // Only customer and total are added: this card's record line keeps "#1024", and its time line
    // carries no printer.
    auto full = job(PrintJobStatus::done);
    full->customerName = QStringLiteral("Asha Verma");
    full->total = 12.5;
    auto failed = job(PrintJobStatus::failed);
    failed->type = QStringLiteral("order");
    // The error text is shown verbatim in jobError; this card does not rewrite it.
    failed->error = QStringLiteral("Exception: Printer offline");
    auto fetching = job(PrintJobStatus::fetching);
    fetching->total = 1234.0;
    // The first case passes null to setJob directly: the card then shows only the noJobs line.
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
          {QStringLiteral("jobRecord"), QStringLiteral("INVOICE #1024")},
          {QStringLiteral("jobCustomer"), QStringLiteral("Asha Verma")},
          {QStringLiteral("jobTotal"), QStringLiteral("Total: 12.50")},
          {QStringLiteral("jobTime"), time}}},
        {"failed_error",
         failed,
         {{QStringLiteral("statusBadge"), QStringLiteral("Failed")},
          {QStringLiteral("jobRecord"), QStringLiteral("ORDER #1024")},
          {QStringLiteral("jobError"), QStringLiteral("Exception: Printer offline")},
          {QStringLiteral("jobTime"), time}}},
    };
    for (const Case& c : cases) {
        LastJobCard card;
        // Width 520 before and after adjustSize, so wrapped labels get a known width before the
        // height is taken from sizeHint.
        card.resize(520, 10);
        card.setJob(c.job);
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
        // Parented to a plain widget, so it is not a window of its own and its corners can be
        // checked.
        auto* badge = new StatusBadge(status, &card);
        badge->adjustSize();
        // The corner radius of 10 fits a height of 20 exactly.
        EXPECT_EQ(badge->height(), 20);
        // The badge's text is printed on failure so the failing status is named.
        EXPECT_TRUE(hasRoundedCorners(badge, StatusBadge::colourFor(status))) << badge->text().toStdString();
    }
}

TEST(LastJobCard, ErrorIsRedAndSmall)
{
    // A bare failed job: only status and error are set, yet the jobTime label still exists and is
    // checked.
    auto j = std::make_shared<PrintJob>();
    j->status = PrintJobStatus::failed;
    j->error = QStringLiteral("x");
    LastJobCard card;
    card.setJob(j);
    auto* error = card.findChild<QLabel*>(QStringLiteral("jobError"));
    ASSERT_NE(error, nullptr);
    // This card's error uses theme::red, not the theme::error of the history rows.
    EXPECT_EQ(error->palette().color(QPalette::WindowText), theme::red);
    // Error at 12 px, time at 11 px.
    EXPECT_EQ(error->font().pixelSize(), 12);
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("jobTime"))->font().pixelSize(), 11);
}

TEST(PrintCountCard, ShowsTheCount)
{
    PrintCountCard card;
    // The count is shown as a plain integer with no grouping.
    card.setCount(42);
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("printCount"))->text(), QStringLiteral("42"));
    card.resize(520, card.sizeHint().height());
    screenshot(&card, QStringLiteral("print_count"));
}

} // namespace
} // namespace korvel::test
