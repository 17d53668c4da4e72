// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_job.h"

#include <QHash>
#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace korvel {

class JobRow;

// "Print Jobs": the service's last jobs, newest first, each with Reprint once it has ended.
// Rows are kept per job and updated in place, so a job that moves on does not rebuild the list
// under the person's pointer.
class JobHistoryCard : public QWidget {
    Q_OBJECT
public:
    explicit JobHistoryCard(QWidget* parent = nullptr);

    // Newest first.
    void setJobs(const std::vector<PrintJobPtr>& jobs);

    // The row of a job shown now, or null.
    JobRow* rowFor(const QString& jobId) const;
    QList<JobRow*> rows() const;
    // Marks the job's row (and only it); returns it, or null when the job is not listed.
    JobRow* highlight(const QString& jobId);

Q_SIGNALS:
    void reprintRequested(const korvel::PrintJobPtr& job);

private:
    QVBoxLayout* list_;
    QLabel* empty_;
    QHash<QString, JobRow*> rows_;
};

} // namespace korvel
