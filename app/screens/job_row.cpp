// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/job_row.h"

#include "app/models/cashier_text.h"
#include "app/screens/failure_view.h"
#include "app/screens/icons.h"
#include "app/screens/status_badge.h"
#include "app/screens/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvel {
namespace {

// A label for one line of job data: plain text, so text from the job is never read as markup, and
// wrapped and mouse-selectable so it can be copied.
QLabel* line(const QString& name, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setPointSize(label, size);
    return label;
}

} // namespace

JobRow::JobRow(QWidget* parent)
    : QWidget(parent)
    , badge_(new StatusBadge(PrintJobStatus::queued, this))
    , receipt_(line(QStringLiteral("jobRecord"), 14, this))
    , reprint_(new QPushButton(QStringLiteral("Reprint"), this))
    , customer_(line(QStringLiteral("jobCustomer"), 13, this))
    , total_(line(QStringLiteral("jobTotal"), 13, this))
    , failure_(new FailureView(this))
    , time_(line(QStringLiteral("jobTime"), 11, this))
{
    setObjectName(QStringLiteral("jobRow"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 4, 6);
    column->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(badge_);
    // The receipt line keeps the point size line() gave it and only gains a heavier weight.
    QFont font = receipt_->font();
    font.setWeight(QFont::DemiBold);
    receipt_->setFont(font);
    // Stretch 1 gives the receipt the free width, keeping the badge and Reprint at their natural
    // sizes.
    top->addWidget(receipt_, 1);
    reprint_->setObjectName(QStringLiteral("reprintButton"));
    reprint_->setProperty("kind", QStringLiteral("text"));
    reprint_->setIcon(icons::make(Icon::print, theme::primary));
    reprint_->setCursor(Qt::PointingHandCursor);
    top->addWidget(reprint_);
    column->addLayout(top);
    column->addWidget(customer_);
    column->addWidget(total_);
    column->addWidget(failure_);
    theme::setTextColor(time_, theme::grey);
    column->addWidget(time_);
    connect(reprint_, &QPushButton::clicked, this, [this] {
        // A row whose job is null emits nothing.
        if (job_) {
            Q_EMIT reprintRequested(job_);
        }
    });
}

void JobRow::setJob(const PrintJobPtr& job)
{
    job_ = job;
    // A null job only clears job_; the labels keep the previous job's text.
    if (!job) {
        return;
    }
    badge_->setStatus(job->status);
    receipt_->setText(receiptText(*job));
    // Reprint shows for done or failed jobs; for any other status it is hidden.
    const bool ended = job->status == PrintJobStatus::done || job->status == PrintJobStatus::failed;
    reprint_->setVisible(ended);
    reprint_->setToolTip(QStringLiteral("Print ") + receiptText(*job) + QStringLiteral(" again"));
    customer_->setVisible(job->customerName.has_value());
    // value_or gives empty text when there is no customer, and the label is hidden in that case.
    customer_->setText(job->customerName.value_or(QString()));
    total_->setVisible(job->total.has_value());
    total_->setText(job->total ? QStringLiteral("Total: ") + totalText(*job->total) : QString());
    const bool failed = job->error.has_value();
    failure_->setVisible(failed);
    if (failed) {
        // The failure view gets the wording built from the error and the printer's name, together
        // with the raw error.
        failure_->setFailure(jobFailureText(*job->error, job->printerName), *job->error);
    }
    QString when = timeText(job->requestedAt);
    if (const QString printer = printerText(*job); !printer.isEmpty()) {
        // The line reads as the time, a middle dot, then the printer text; when no printer is
        // known, the time stands alone.
        when += QStringLiteral(" \u00B7 ") + printer;
    }
    time_->setText(when);
}

void JobRow::setHighlighted(bool highlighted)
{
    // An empty style sheet removes the mark; the selector names only this row's object name, so
    // child widgets keep their own backgrounds.
    setStyleSheet(highlighted ? QStringLiteral("#jobRow { background: %1; border-radius: 8px; }")
                                    .arg(theme::cssAlpha(theme::primary, 0.10))
                              : QString());
}

QString JobRow::receiptText(const PrintJob& job)
{
    // The type is upper-cased and receiptNumber() supplies the rest, joined by one space.
    return job.type.toUpper() + QLatin1Char(' ') + job.receiptNumber();
}

QString JobRow::printerText(const PrintJob& job)
{
    // With the name empty, the role is returned alone, and it may itself be empty.
    if (job.printerName.isEmpty()) {
        return job.printerRole;
    }
    if (job.printerRole.isEmpty()) {
        return job.printerName;
    }
    return job.printerName + QStringLiteral(" (") + job.printerRole + QLatin1Char(')');
}

QString JobRow::timeText(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // Pads with zeros to two digits: 7 becomes "07", while 12 stays "12".
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(date.day()) + QLatin1Char('/') + two(date.month()) + QLatin1Char('/') + QString::number(date.year()) +
           QLatin1Char(' ') + two(clock.hour()) + QLatin1Char(':') + two(clock.minute());
}

QString JobRow::totalText(double total)
{
    // Fixed notation with two decimals: 12.5 gives "12.50" and 3.456 gives "3.46".
    return QString::number(total, 'f', 2);
}

} // namespace korvel
