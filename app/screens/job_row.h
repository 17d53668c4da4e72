// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_job.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace korvel {

class FailureView;
class StatusBadge;

// One print job as the history lists it: the status, the receipt's own number, the customer,
// the total, for a failure what went wrong and what to do, when it was asked for and where it
// went, and Reprint once the job has ended.
class JobRow : public QWidget {
    Q_OBJECT
public:
    explicit JobRow(QWidget* parent = nullptr);

    void setJob(const PrintJobPtr& job);
    const PrintJobPtr& job() const { return job_; }

    // Marks the row the person came to look at (from a notification).
    void setHighlighted(bool highlighted);

    // The receipt as the shop knows it: its own number when the backend gave one, else the
    // record's: "INVOICE KV-2026-0042", "ORDER #7".
    static QString receiptText(const PrintJob& job);
    // Where the job went: "Bar_Printer", "Bar_Printer (kitchen)", or the role alone when it
    // never reached a printer; empty when neither is known.
    static QString printerText(const PrintJob& job);
    // day/month/year hour:minute, two digits each but the year, 24-hour clock.
    static QString timeText(const QDateTime& time);
    // The total with exactly two decimals.
    static QString totalText(double total);

    StatusBadge* badge() const { return badge_; }
    QLabel* receiptLabel() const { return receipt_; }
    FailureView* failureView() const { return failure_; }
    QPushButton* reprintButton() const { return reprint_; }

Q_SIGNALS:
    void reprintRequested(const korvel::PrintJobPtr& job);

private:
    PrintJobPtr job_;
    StatusBadge* badge_;
    QLabel* receipt_;
    QPushButton* reprint_;
    QLabel* customer_;
    QLabel* total_;
    FailureView* failure_;
    QLabel* time_;
};

} // namespace korvel
