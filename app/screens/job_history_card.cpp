// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/screens/job_history_card.h"

#include "app/screens/job_row.h"
#include "app/screens/theme.h"

#include <QFrame>
#include <QLabel>
#include <QSet>
#include <QVBoxLayout>

namespace korvel {

JobHistoryCard::JobHistoryCard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("jobHistoryCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The card is the only child of this widget's margin-less layout, so the widget takes the
    // card's shape.
    auto* card = theme::makeCard(this);
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Print Jobs"), card);
    title->setObjectName(QStringLiteral("jobHistoryTitle"));
    title->setContentsMargins(4, 0, 0, 0);
    theme::setPointSize(title, 14, false, QFont::Medium);
    column->addWidget(title);
    auto* divider = new QFrame(card);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: #E1E3EA;"));
    column->addWidget(divider);
    empty_ = new QLabel(QStringLiteral("No print jobs yet."), card);
    empty_->setObjectName(QStringLiteral("noJobs"));
    empty_->setContentsMargins(4, 0, 0, 0);
    theme::setPointSize(empty_, 14);
    theme::setTextColor(empty_, theme::grey);
    column->addWidget(empty_);
    // Rows go into this inner layout, below the empty-list text, so setJobs can clear it without
    // touching the title or divider.
    list_ = new QVBoxLayout;
    list_->setSpacing(4);
    column->addLayout(list_);
}

void JobHistoryCard::setJobs(const std::vector<PrintJobPtr>& jobs)
{
    // Holds the job ids placed in this pass; it is used to skip duplicates and, afterwards, to
    // find the rows to delete.
    QSet<QString> listed;
    // Taken out and put back in the new order; rows of jobs no longer listed go.
    while (list_->count() > 0) {
        // takeAt removes only the layout item; the row widgets stay alive in rows_ to be reused.
        delete list_->takeAt(0);
    }
    for (const PrintJobPtr& job : jobs) {
        // Null entries and repeated ids are skipped, so each job id gets one row, at its first
        // position.
        if (!job || listed.contains(job->id)) {
            continue;
        }
        listed.insert(job->id);
        JobRow* row = rows_.value(job->id);
        if (row == nullptr) {
            // New rows are parented to the card, the widget that holds the layout.
            row = new JobRow(list_->parentWidget());
            connect(row, &JobRow::reprintRequested, this, &JobHistoryCard::reprintRequested);
            rows_.insert(job->id, row);
        }
        row->setJob(job);
        list_->addWidget(row);
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (!listed.contains(it.key())) {
            // A row not seen in this pass is deleted; its layout item was already taken out above,
            // so the layout holds no pointer to it.
            delete it.value();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    // The empty text shows when nothing was listed, including a list holding only nulls.
    empty_->setVisible(rows_.isEmpty());
}

JobRow* JobHistoryCard::rowFor(const QString& jobId) const
{
    return rows_.value(jobId);
}

QList<JobRow*> JobHistoryCard::rows() const
{
    QList<JobRow*> result;
    for (int i = 0; i < list_->count(); ++i) {
        // Returns rows in layout order, the order of the last setJobs, unlike rows_, whose hash
        // order is unspecified.
        if (auto* row = qobject_cast<JobRow*>(list_->itemAt(i)->widget())) {
            result.append(row);
        }
    }
    return result;
}

JobRow* JobHistoryCard::highlight(const QString& jobId)
{
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        // Every row is set, which clears the previous mark; an unknown id clears all of them and
        // returns null.
        it.value()->setHighlighted(it.key() == jobId);
    }
    return rows_.value(jobId);
}

} // namespace korvel
