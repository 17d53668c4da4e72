// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_job.h"

#include <QWidget>

class QVBoxLayout;

namespace korvel {

// "Last Print Job": the badge, the record, what the job knows of the customer and the total,
// its error and when it was requested.
class LastJobCard : public QWidget {
    Q_OBJECT
public:
    explicit LastJobCard(QWidget* parent = nullptr);

    void setJob(const PrintJobPtr& job);

    // day/month/year hour:minute, two digits each but the year, 24-hour clock.
    static QString timeText(const QDateTime& time);
    // The total with exactly two decimals.
    static QString totalText(double total);

private:
    QVBoxLayout* body_;
};

} // namespace korvel
