// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;

namespace korvel {

// "Total Prints This Session" and the count.
class PrintCountCard : public QWidget {
    Q_OBJECT
public:
    explicit PrintCountCard(QWidget* parent = nullptr);

    void setCount(qint64 count);

private:
    QLabel* count_;
};

} // namespace korvel
