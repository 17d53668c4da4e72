// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace korvel {

// The small progress circle shown while something is under way.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size, QColor color, QWidget* parent = nullptr);

    void setColor(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor color_;
    QTimer* timer_;
    int angle_ = 0;
};

} // namespace korvel
