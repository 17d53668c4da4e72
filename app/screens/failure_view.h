// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/cashier_text.h"

#include <QWidget>

class QLabel;
class QToolButton;

namespace korvel {

// A failure as the person at the till sees it: the cause and what to do in one line, and the
// technical text behind a "Details" button, for whoever they call for help.
class FailureView : public QWidget {
    Q_OBJECT
public:
    explicit FailureView(QWidget* parent = nullptr);

    void setFailure(const CashierText& text, const QString& technical);
    // Opens or closes the technical text, as the button does.
    void setDetailsShown(bool shown);
    bool detailsShown() const;

    QLabel* lineLabel() const { return line_; }
    QToolButton* detailsButton() const { return details_; }
    QLabel* technicalLabel() const { return technical_; }

private:
    QLabel* line_;
    QToolButton* details_;
    QLabel* technical_;
};

} // namespace korvel
