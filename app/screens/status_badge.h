// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_job.h"

#include <QColor>
#include <QLabel>

namespace korvel {

// A job's status as a small rounded label in the status colour.
class StatusBadge : public QLabel {
    Q_OBJECT
public:
    explicit StatusBadge(PrintJobStatus status, QWidget* parent = nullptr);

    void setStatus(PrintJobStatus status);

    static QString labelFor(PrintJobStatus status);
    static QColor colourFor(PrintJobStatus status);
    QColor colour() const { return colour_; }

private:
    QColor colour_;
};

} // namespace korvel
