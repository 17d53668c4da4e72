// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QPushButton;

namespace korvel {

// What the home screen shows while no vendor is logged in.
class SetupRequiredView : public QWidget {
    Q_OBJECT
public:
    explicit SetupRequiredView(QWidget* parent = nullptr);

    QPushButton* button() const { return button_; }

Q_SIGNALS:
    void goToSettings();

private:
    QPushButton* button_;
};

} // namespace korvel
