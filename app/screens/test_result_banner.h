// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/models/print_result.h"

#include <QWidget>

namespace korvel {

// How the last test print went: green on success, red with the error on failure.
class TestResultBanner : public QWidget {
    Q_OBJECT
public:
    explicit TestResultBanner(const PrintResult& result, QWidget* parent = nullptr);

    QString text() const { return text_; }
    bool isSuccess() const { return success_; }

private:
    QString text_;
    bool success_;
};

} // namespace korvel
