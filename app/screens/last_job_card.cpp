// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/last_job_card.h"

#include "app/screens/status_badge.h"
#include "app/screens/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace korvel {
namespace {

// Unlike the job row's helper, this one does not force plain text, so each label's format follows
// Qt's automatic detection.
QLabel* line(const QString& text, const QString& name, int size, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    theme::setPointSize(label, size);
    return label;
}

} // namespace

LastJobCard::LastJobCard(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = theme::makeCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 14);
    auto* title = new QLabel(QStringLiteral("Last Print Job"), card);
    title->setObjectName(QStringLiteral("lastJobTitle"));
    theme::setPointSize(title, 14, false, QFont::Medium);
    column->addWidget(title);
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E1E3EA;"));
    column->addWidget(divider);
    // Everything below the divider lives in this layout and is rebuilt by each setJob.
    body_ = new QVBoxLayout;
    body_->setSpacing(4);
    column->addLayout(body_);
    // The card starts out showing the no-jobs text.
    setJob(nullptr);
}

void LastJobCard::setJob(const PrintJobPtr& job)
{
    // Each call tears down the previous contents: the widgets directly in body_, and the widgets
    // of nested layouts such as the badge row.
    while (QLayoutItem* item = body_->takeAt(0)) {
        delete item->widget();
        // The nested row layout is emptied here; the delete of the item below then deletes that
        // layout, since the item is the layout itself.
        if (QLayout* layout = item->layout()) {
            while (QLayoutItem* inner = layout->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item;
    }
    // New widgets are parented to the card, the widget that owns body_.
    QWidget* host = body_->parentWidget();
    if (!job) {
        auto* none = line(QStringLiteral("No print jobs yet."), QStringLiteral("noJobs"), 14, host);
        theme::setTextColor(none, theme::grey);
        body_->addWidget(none);
        return;
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new StatusBadge(job->status, host));
    // The record is shown as the type and the record id, so type "order" with recordId 7 gives
    // "ORDER #7".
    auto* record = line(job->type.toUpper() + QStringLiteral(" #") + QString::number(job->recordId),
                        QStringLiteral("jobRecord"), 14, host);
    QFont font = record->font();
    font.setWeight(QFont::DemiBold);
    record->setFont(font);
    row->addWidget(record, 1);
    body_->addLayout(row);
    // The customer, total and error lines are added only when the job has them, so the card's
    // height follows the job.
    if (job->customerName) {
        body_->addWidget(line(*job->customerName, QStringLiteral("jobCustomer"), 13, host));
    }
    if (job->total) {
        body_->addWidget(
            line(QStringLiteral("Total: ") + totalText(*job->total), QStringLiteral("jobTotal"), 13, host));
    }
    if (job->error) {
        auto* error = line(*job->error, QStringLiteral("jobError"), 12, host);
        // The raw error text is shown in red, with no separate advice line.
        theme::setTextColor(error, theme::red);
        body_->addWidget(error);
    }
    auto* time = line(timeText(job->requestedAt), QStringLiteral("jobTime"), 11, host);
    theme::setTextColor(time, theme::grey);
    body_->addWidget(time);
}

QString LastJobCard::timeText(const QDateTime& time)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // Zero-padded fields, so hour 9 and minute 5 give "09:05".
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(date.day()) + QLatin1Char('/') + two(date.month()) + QLatin1Char('/') + QString::number(date.year()) +
           QLatin1Char(' ') + two(clock.hour()) + QLatin1Char(':') + two(clock.minute());
}

QString LastJobCard::totalText(double total)
{
    // For example, 10 gives "10.00".
    return QString::number(total, 'f', 2);
}

} // namespace korvel
